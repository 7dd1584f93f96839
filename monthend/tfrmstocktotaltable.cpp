/*
 * Shows the month balance table (closing quantity, unit cost and amount per product) and lets the
 * user find a row by barcode, print the grid, or hand-correct one product's closing cost and
 * quantity. refresh rebuilds every row from MonthEnd::balanceRows. The correction dialog,
 * TfrmStockTotalModifyPrice, writes through MonthEnd::adjust. After it the table is reloaded and
 * the row at the same shown position is selected again. The hidden ProdId column carries the key
 * that the correction needs.
 */
#include "tfrmstocktotaltable.h"
#include "datagrid.h"
#include "dialogbuttons.h"
#include "monthend.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

TfrmStocktotalTable::TfrmStocktotalTable(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TfrmStocktotalTable"));
    setWindowTitle(QStringLiteral("库存结存表"));
    auto *top = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout;
    // Each tool gets a button and a shortcut bound to the same slot. The buttons take no focus, so
    // a click leaves the focus and current row in the grid. WidgetWithChildrenShortcut makes F5,
    // F10 and F12 fire only while the focus is inside this window, so other open windows keep
    // those keys.
    const auto tool = [&](const QString &caption, const QString &name, QKeySequence key, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, slot);
        auto *s = new QShortcut(key, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
        tools->addWidget(b);
    };
    tool(QStringLiteral("查找-F5"), QStringLiteral("btnFind"), QKeySequence(Qt::Key_F5), &TfrmStocktotalTable::findBarcode);
    tool(QStringLiteral("打印-F10"), QStringLiteral("btnPrint"), QKeySequence(Qt::Key_F10), &TfrmStocktotalTable::printGrid);
    tool(QStringLiteral("退出-F12"), QStringLiteral("btnExit"), QKeySequence(Qt::Key_F12), &QWidget::close);
    tools->addStretch();
    top->addLayout(tools);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("结存库存数量"),
                                        QStringLiteral("结存成本单价"), QStringLiteral("结存成本"), QStringLiteral("ProdId")});
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    // The ProdId column stays in the model while hidden, because adjustCurrent reads the selected
    // product's key from it.
    m_grid->setColumnHidden(ProdId, true);
    m_grid->setColumnFormat(Price, QStringLiteral("0.000"));
    m_grid->setColumnFormat(Amount, QStringLiteral("0.000"));
    // Quantities are numeric(9,2): the sum shows their two decimals, as the rows do.
    m_grid->setFooterSum(Qty, QStringLiteral("0.00"));
    m_grid->setFooterSum(Amount, QStringLiteral("0.000"));
    m_grid->setSortingEnabled(true);
    m_grid->setPrintTitle(QStringLiteral("月结存表"));
    // Cells are read-only. Figures change only through the 调价 menu item, which writes to the
    // database and reloads the table.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto menuItem = [this](const QString &text, const QString &name, auto slot) {
        auto *a = new QAction(text, m_grid->view());
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        m_grid->view()->addAction(a);
    };
    menuItem(QStringLiteral("查找"), QStringLiteral("actFind"), &TfrmStocktotalTable::findBarcode);
    menuItem(QStringLiteral("打印"), QStringLiteral("actPrint"), &TfrmStocktotalTable::printGrid);
    menuItem(QStringLiteral("调价"), QStringLiteral("actAdjust"), &TfrmStocktotalTable::adjustCurrent);
    top->addWidget(m_grid, 1);
    resize(640, 480);
    refresh();
}

void TfrmStocktotalTable::refresh()
{
    QList<MonthEnd::BalanceRow> rows;
    try {
        // A database error returns before the model is cleared, so the grid keeps its previous
        // rows.
        rows = MonthEnd::balanceRows(dm().Cnn());
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    m_model->setRowCount(0);
    for (const MonthEnd::BalanceRow &r : std::as_const(rows)) {
        QList<QStandardItem *> items;
        // Values go in unconverted and in the order of the header labels. The null qty, price and
        // amount of a never-closed product stay null instead of becoming 0.
        for (const QVariant &v : {QVariant(r.barcode), QVariant(r.name), r.qty, r.price, r.amount, QVariant(r.prodId)}) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::DisplayRole);
            items << item;
        }
        m_model->appendRow(items);
    }
}

void TfrmStocktotalTable::findBarcode()
{
    QString code;
    if (!prompter().input(QStringLiteral("查找"), QStringLiteral("条码查找"), &code)) return;
    code = code.trimmed();
    if (code.isEmpty()) return;
    // Rows are walked in their shown, possibly sorted, order through the proxy, so the row found
    // is also the view row to select. Both sides are trimmed and compared without case, and the
    // first match wins.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QModelIndex idx = m_grid->proxy()->index(row, Barcode);
        if (idx.data().toString().trimmed().compare(code, Qt::CaseInsensitive) == 0) {
            m_grid->view()->setCurrentIndex(idx);
            m_grid->view()->selectRow(row);
            return;
        }
    }
    prompter().inform(QStringLiteral("查不到该条码"), session().BoxCaption, Prompter::Icon::Information);
}

void TfrmStocktotalTable::printGrid()
{
    m_grid->printWithDialog();
}

void TfrmStocktotalTable::adjustCurrent()
{
    // The source row reads the cells from the model whatever the sort order. The shown row is kept
    // because refresh rebuilds the model, so the selection is restored by position, not by
    // product.
    const int source = m_grid->currentSourceRow();
    if (source < 0) return;
    const int shownRow = m_grid->view()->currentIndex().row();
    const auto cell = [&](int column) { return m_model->index(source, column).data().toString(); };
    // Cells are passed as display text, so the dialog starts from the current figures. A
    // never-closed product's null cells become empty fields.
    auto *dialog = new TfrmStockTotalModifyPrice(cell(ProdId), cell(Barcode), cell(Price), cell(Qty), this);
    prompter().exec(dialog);
    // Reloads whether the dialog was accepted or cancelled.
    refresh();
    // The bounds check covers a reload that returned fewer rows than before.
    if (shownRow >= 0 && shownRow < m_grid->rowCount()) {
        m_grid->view()->setCurrentIndex(m_grid->proxy()->index(shownRow, Barcode));
        m_grid->view()->selectRow(shownRow);
    }
}

TfrmStockTotalModifyPrice::TfrmStockTotalModifyPrice(const QString &prodId, const QString &barcode,
                                                     const QString &price, const QString &qty, QWidget *parent)
    : TFrmb(parent), m_prodId(prodId)
{
    setObjectName(QStringLiteral("TfrmStockTotalModifyPrice"));
    setWindowTitle(QStringLiteral("库存调价"));
    auto *top = new QVBoxLayout(this);
    auto *panel = new QLabel(barcode, this);
    panel->setObjectName(QStringLiteral("lblBarcode"));
    panel->setFrameShape(QFrame::Panel);
    top->addWidget(panel);
    auto *form = new QFormLayout;
    // The fields start with the grid's text and are handed to adjust exactly as typed. adjust
    // decides whether they are numbers and in range.
    m_price = new QLineEdit(price, this);
    m_price->setObjectName(QStringLiteral("edPrice"));
    m_qty = new QLineEdit(qty, this);
    m_qty->setObjectName(QStringLiteral("edQty"));
    form->addRow(QStringLiteral("成本价："), m_price);
    form->addRow(QStringLiteral("数  量："), m_qty);
    top->addLayout(form);
    monthend::addConfirmRow(this, top, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)"), &TfrmStockTotalModifyPrice::confirm);
}

void TfrmStockTotalModifyPrice::confirm()
{
    using R = MonthEnd::AdjustResult;
    R r = R::Empty;
    try {
        r = MonthEnd::adjust(dm().Cnn(), m_prodId, m_price->text(), m_qty->text());
    } catch (const DbError &e) {
        prompter().inform(e.message(), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    // Only Adjusted shows the success text and accepts the dialog. NotNumber and OutOfRange warn
    // and leave the typed values for correction. Empty returns without any message.
    switch (r) {
    case R::Empty: return;
    case R::NotNumber:
        prompter().inform(MonthEnd::Text::NotNumber, session().BoxCaption, Prompter::Icon::Warning);
        return;
    case R::OutOfRange:
        prompter().inform(MonthEnd::Text::OutOfRange, session().BoxCaption, Prompter::Icon::Warning);
        return;
    case R::Adjusted:
        prompter().inform(MonthEnd::Text::Adjusted, session().BoxCaption);
        accept();
        return;
    }
}
