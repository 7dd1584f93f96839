/*
 * The label printing window. A category chosen in the tree fills the product grid, and m_shown
 * keeps a PrintRow for each grid row at the same position. Selected or double-clicked rows, or a
 * scanned barcode, append PrintRows to the print list. Printing asks for copies and options,
 * refuses too many labels, builds the labels and draws them in a print preview with the settings
 * last loaded by reloadSettings. reloadSettings runs on creation through the window factory and
 * again after the setup dialog.
 */
#include "tfrmprnbarcode.h"
#include "categorytree.h"
#include "datagrid.h"
#include "db.h"
#include "printlistmodel.h"
#include "products.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrm_printbarcodesetup.h"
#include "tfrmbarcodefenshu.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <algorithm>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The role under which fillCategoryTree stores each tree item's category id; showCategory reads it
// back.
enum { IdRole = Qt::UserRole + 1 };

// rowOf and showCategory read these columns by position (0 to 5), so their order must not change.
const QString ProductColumns = QStringLiteral(
    "SELECT ProdId, ProdBarCode, ProdName, ProdSpec, Unit, PricSale FROM Products");

PrintRow rowOf(const QSqlQuery &q)
{
    PrintRow r;
    r.prodId = q.value(0).toString();
    r.barcode = q.value(1).toString().trimmed();
    r.name = q.value(2).toString().trimmed();
    r.prodSpec = q.value(3).toString().trimmed();
    // The list keeps the sale price rounded to two decimals.
    r.price = Money::fromUnits(fixedpoint::roundDiv(moneyOf(q.value(5)).units(), 100) * 100);
    return r;
}

void inform(const QString &text, Prompter::Icon icon = Prompter::Icon::Information)
{
    prompter().inform(text, session().BoxCaption, icon);
}
}

TFrmPrnBarCode::TFrmPrnBarCode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmPrnBarCode"));
    setWindowTitle(Caption);
    buildLayout();
    loadTree();
}

void TFrmPrnBarCode::buildLayout()
{
    auto *advice = new QLabel(Advice, this);
    advice->setWordWrap(true);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvCategory"));
    m_tree->setHeaderLabel(QStringLiteral("查询条件"));
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showCategory(item); });

    m_productModel = new QStandardItemModel(0, 5, this);
    m_productModel->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("商品名称"), QStringLiteral("规格"),
                                               QStringLiteral("单位"), QStringLiteral("销售价")});
    m_products = new DataGrid(this);
    m_products->setObjectName(QStringLiteral("gridProducts"));
    m_products->setModel(m_productModel);
    m_products->setMultiSelection(true);
    m_products->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_products->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_products->setFooterVisible(false);
    const int widths[] = {100, 150, 100, 60, 80};
    for (int c = 0; c < 5; ++c) m_products->setColumnWidth(c, widths[c]);
    connect(m_products->view(), &QTableView::doubleClicked, this, [this] { addSelected(); });

    auto *add = new QPushButton(this);
    add->setObjectName(QStringLiteral("btnAdd"));
    add->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(add, &QPushButton::clicked, this, &TFrmPrnBarCode::addSelected);

    m_scan = new QLineEdit(this);
    m_scan->setObjectName(QStringLiteral("edtScan"));
    m_scan->setToolTip(QStringLiteral("(回车)"));
    m_scan->setProperty("keepEnter", true);
    connect(m_scan, &QLineEdit::returnPressed, this, &TFrmPrnBarCode::scanEntered);

    m_list = new PrintListModel(this);
    m_printGrid = new DataGrid(this);
    m_printGrid->setObjectName(QStringLiteral("gridPrintList"));
    m_printGrid->setModel(m_list);
    m_printGrid->setColumnWidth(PrintListModel::Barcode, 128);
    m_printGrid->setColumnWidth(PrintListModel::Name, 148);
    m_printGrid->setColumnWidth(PrintListModel::Count, 60);
    m_printGrid->setFooterSum(PrintListModel::Count, QStringLiteral("0"));
    QFont bold = m_printGrid->footerBar()->font();
    bold.setBold(true);
    m_printGrid->footerBar()->setFont(bold);

    auto *remove = new QPushButton(QStringLiteral("  移除"), this);
    remove->setObjectName(QStringLiteral("btnRemove"));
    auto *setup = new QPushButton(QStringLiteral("打印设置"), this);
    setup->setObjectName(QStringLiteral("btnSetup"));
    auto *print = new QPushButton(QStringLiteral("打印条码"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    for (QPushButton *b : {add, remove, setup, print}) b->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &TFrmPrnBarCode::removeCurrent);
    connect(setup, &QPushButton::clicked, this, &TFrmPrnBarCode::openSetup);
    connect(print, &QPushButton::clicked, this, &TFrmPrnBarCode::printLabelsClicked);

    auto *scanRow = new QHBoxLayout;
    scanRow->addWidget(add);
    scanRow->addWidget(new QLabel(QStringLiteral("扫描条码"), this));
    scanRow->addWidget(m_scan, 1);
    scanRow->addWidget(remove);
    scanRow->addWidget(setup);
    scanRow->addWidget(print);
    auto *right = new QVBoxLayout;
    right->addWidget(m_products, 1);
    right->addLayout(scanRow);
    right->addWidget(m_printGrid, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(advice);
    layout->addLayout(body, 1);
    resize(820, 560);
}

void TFrmPrnBarCode::loadTree()
{
    try {
        fillCategoryTree(m_tree, ProductRules::categories(), IdRole);
    } catch (const DbError &e) {
        inform(e.message(), Prompter::Icon::Error);
    }
}

bool TFrmPrnBarCode::reloadSettings()
{
    if (loadSettings(&m_settings)) return true;
    inform(LabelText::LoadFailed, Prompter::Icon::Warning);
    return false;
}

void TFrmPrnBarCode::showCategory(QTreeWidgetItem *item)
{
    if (!item) return;
    // The grid and m_shown are cleared together, so that grid row r keeps matching m_shown[r].
    m_productModel->removeRows(0, m_productModel->rowCount());
    m_shown.clear();
    try {
        const auto filter = ProductRules::categoryFilter(ProductRules::categories(), item->data(0, IdRole).toInt());
        QSqlQuery q = runSql(dm().Cnn(), ProductColumns + QStringLiteral(" WHERE ") + filter.where
                                             + QStringLiteral(" ORDER BY EditProdId"), filter.params);
        while (q.next()) {
            const PrintRow r = rowOf(q);
            m_shown << r;
            QList<QStandardItem *> cells;
            // The unit column is shown only in the grid and is not kept in the PrintRow. The grid
            // shows the stored price, while m_shown keeps the rounded one.
            for (const QString &t : {r.barcode, r.name, r.prodSpec, q.value(4).toString().trimmed(),
                                     moneyOf(q.value(5)).format(2)})
                cells << new QStandardItem(t);
            cells.last()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_productModel->appendRow(cells);
        }
    } catch (const DbError &e) {
        inform(e.message(), Prompter::Icon::Error);
    }
}

void TFrmPrnBarCode::addSelected()
{
    QList<int> rows;
    for (const QModelIndex &i : m_products->view()->selectionModel()->selectedRows())
        rows << m_products->sourceRow(i.row());
    // Sorting makes the rows go into the print list in source order, whatever order they were
    // selected in. A product added twice gives two separate rows.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        if (r >= 0 && r < m_shown.size()) m_list->append(m_shown[r]);
}

void TFrmPrnBarCode::scanEntered()
{
    const QString code = m_scan->text();
    // The text is not trimmed; only an empty box is ignored.
    if (code.isEmpty()) return;
    try {
        QSqlQuery q = runSql(dm().Cnn(), ProductColumns + QStringLiteral(" WHERE ProdBarCode = ? ORDER BY EditProdId"), {code});
        // With several products sharing the barcode, the first one by EditProdId is taken. When
        // none matches, the text is kept and focus returns to the box for correction.
        if (!q.next()) {
            inform(NoProduct);
            m_scan->setFocus();
            return;
        }
        m_list->append(rowOf(q));
        m_scan->clear();
    } catch (const DbError &e) {
        inform(e.message(), Prompter::Icon::Error);
    }
}

void TFrmPrnBarCode::removeCurrent() { m_list->removeAt(m_printGrid->currentSourceRow()); }

void TFrmPrnBarCode::openSetup()
{
    auto *dlg = new TFrm_PrintBarcodeSetup(this);
    // The settings are reloaded after the dialog closes, whether it was saved or cancelled, and
    // loadSettings warns when they fail to load.
    prompter().exec(dlg);
    delete dlg;
    reloadSettings();
}

void TFrmPrnBarCode::printLabelsClicked()
{
    if (m_list->rows().isEmpty()) {
        inform(NoData);
        return;
    }
    std::optional<int> copies;
    PrintOptions options;
    {
        TFrmBarcodeFenshu dlg(this);
        if (prompter().exec(&dlg) != QDialog::Accepted) return;
        copies = dlg.copies();
        options = dlg.options();
        // Copies are checked only after the dialog is accepted, by which point confirm has already
        // saved the flags.
        if (!copies) {
            inform(NotWhole.arg(dlg.copiesBox()->text()), Prompter::Icon::Error);
            return;
        }
    }
    qint64 total = 0;
    // The total is counted in 64 bits, because copies × count can exceed int: 100000 copies of a
    // row with count 32767 make about 3.3 billion. Negative products count as 0.
    for (const PrintRow &r : m_list->rows()) total += std::max<qint64>(0, qint64(*copies) * r.count);
    if (total > MaxLabels) {
        inform(TooMany.arg(total).arg(MaxLabels), Prompter::Icon::Warning);
        return;
    }
    // The labels and options are kept in members because the preview can ask for the pages again,
    // for example when printing from it.
    m_lastLabels = buildLabels(m_list->rows(), *copies, m_settings.title);
    m_lastOptions = options;

    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("LabelPreview"));
    QStringList errors;
    // Each repaint replaces errors, so the message after the preview reflects the last drawing.
    // Capturing by reference is possible because exec blocks until the preview closes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *p) {
        errors = printLabels(p, m_lastLabels, m_settings, m_lastOptions);
    });
    prompter().exec(&preview);
    if (!errors.isEmpty()) inform(NotDrawn + errors.join(u'\n'), Prompter::Icon::Warning);
}
