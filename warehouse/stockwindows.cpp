/*
 * Builds two report windows over the StockList procedure: stock on hand, with reference-price
 * totals and warehouse and product filters, and a stock warning list filtered by warehouse. Both
 * reuse a ReportWindow: its period panel is emptied and refilled with their own boxes, and their
 * data source is wrapped so each fetch runs behind a wait panel that is removed when the rows
 * arrive. The stock-on-hand window fetches when built, when the warehouse text changes and after a
 * product pick. The warning window stays empty until the warehouse changes or a refresh is asked
 * for. registerStockWindows ties both builders to their window ids.
 */
#include "stockwindows.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "procedures/stock.h"
#include "prompter.h"
#include "salebill.h"
#include "session.h"
#include "tdm.h"
#include "tfrmfind.h"
#include "tfrmshow.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace StockWindows {

namespace {

// Passed to StockList in place of a product or warehouse to mean no filter on that field.
const QString kAll = QStringLiteral("*ALL");

// The period panel of a report window, emptied for the stock windows' own boxes.
QHBoxLayout *clearedPanel(ReportWindow *w)
{
    auto *panel = w->findChild<QFrame *>(QStringLiteral("PeriodPanel"));
    auto *layout = panel ? qobject_cast<QHBoxLayout *>(panel->layout()) : nullptr;
    if (!layout) return nullptr;
    // The old widgets are hidden, not deleted. Deleting the layout items only takes them out of
    // the layout, so hiding keeps them from showing in their old places.
    for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) child->hide();
    while (layout->count() > 0) delete layout->takeAt(0);
    return layout;
}

QComboBox *warehouseBox(ReportWindow *w, QHBoxLayout *panel)
{
    auto *box = new QComboBox(w);
    box->setObjectName(QStringLiteral("WareName"));
    box->setEditable(true);
    box->addItems(SaleBill::warehouses());
    // Starts with no warehouse chosen. The empty text then turns into kAll through filterOf, so
    // every warehouse is listed until one is picked.
    box->setCurrentIndex(-1);
    box->setMinimumWidth(140);
    panel->addWidget(new QLabel(QStringLiteral("选择仓库"), w));
    panel->addWidget(box);
    return box;
}

QString filterOf(const QString &text)
{
    // "  " gives kAll; " 主仓库 " gives "主仓库".
    const QString t = text.trimmed();
    return t.isEmpty() ? kAll : t;
}

void noFilterButton(ReportWindow *w)
{
    // 过滤 has no action in these windows, 明细 has no detail to go to.
    if (auto *b = w->findChild<QPushButton *>(QStringLiteral("FilterButton"))) b->setEnabled(false);
    if (auto *b = w->findChild<QPushButton *>(QStringLiteral("DetailButton"))) b->hide();
}

// The procedure runs behind the wait panel "正从数据库获取数据...", freed as soon as the rows are there.
ReportWindow::Source behindWaitPanel(ReportWindow *w, ReportWindow::Source source)
{
    // The guard lives only while source(p) runs, so the wait panel shows during the fetch and is
    // gone once the rows return.
    return [w, source = std::move(source)](const ReportParams &p) {
        TFrmShowGuard wait(w);
        return source(p);
    };
}

} // namespace

// Returns StockList's rows with two added columns, InPriceSum and OutPriceSum. Each row gets
// PricStoc × Qty and PricSale × Qty as text; for example, Qty 10 with PricStoc 6 gives an
// InPriceSum of 60.
ReportData stockRows(const QString &prodFilter, const QString &wareFilter)
{
    ReportData d = ReportData::fromProcedure(StockList(prodFilter, wareFilter, QStringLiteral("A")));
    const qsizetype qty = d.columns.indexOf(QStringLiteral("Qty"));
    const qsizetype in = d.columns.indexOf(QStringLiteral("PricStoc"));
    const qsizetype out = d.columns.indexOf(QStringLiteral("PricSale"));
    d.columns << QStringLiteral("InPriceSum") << QStringLiteral("OutPriceSum");
    for (QVariantList &row : d.rows) {
        const Quantity q = Quantity::fromVariant(row.value(qty));
        QVariant inSum, outSum;
        // inSum is computed first. If it overflows, both sums stay empty; if only outSum
        // overflows, inSum keeps its value.
        try {
            inSum = (Money::fromVariant(row.value(in)) * q).toString();
            outSum = (Money::fromVariant(row.value(out)) * q).toString();
        } catch (const FixedOverflow &) {
            // Left empty rather than wrong.
        }
        // Every row gets both cells, possibly empty, so rows stay aligned with the two added
        // columns.
        row << inSum << outSum;
    }
    return d;
}

ReportWindow *createStockOnHand(QWidget *parent)
{
    auto *w = new ReportWindow(QStringLiteral("即时库存"), parent);
    w->setObjectName(QStringLiteral("TFrmGetStor"));
    w->grid()->setPrintTitle(QStringLiteral("即时库存表    %[Today]"));
    using K = ReportColumn::Kind;
    // Entries marked true are summed in the footer: Qty, InPriceSum and OutPriceSum.
    w->setColumns({{QStringLiteral("EditProdId"), QStringLiteral("货品编号")},
                   {QStringLiteral("ProdName"), QStringLiteral("货品名称")},
                   {QStringLiteral("Unit"), QStringLiteral("单位")},
                   {QStringLiteral("Qty"), QStringLiteral("库存量"), K::Qty, true},
                   {QStringLiteral("PricStoc"), QStringLiteral("参考进价"), K::Money},
                   {QStringLiteral("PricSale"), QStringLiteral("参考售价"), K::Money},
                   {QStringLiteral("InPriceSum"), QStringLiteral("进价小计"), K::Money, true},
                   {QStringLiteral("OutPriceSum"), QStringLiteral("售价小计"), K::Money, true},
                   {QStringLiteral("WareName"), QStringLiteral("仓库")}});
    w->grid()->setFooterText(0, QString());
    w->grid()->setFooterText(1, QStringLiteral("   合         计"));
    noFilterButton(w);

    QHBoxLayout *panel = clearedPanel(w);
    QComboBox *ware = warehouseBox(w, panel);
    auto *product = new QLineEdit(w);
    product->setObjectName(QStringLiteral("ProdName"));
    auto *pick = new QToolButton(w);
    pick->setObjectName(QStringLiteral("btnProduct"));
    pick->setText(QStringLiteral("..."));
    panel->addWidget(new QLabel(QStringLiteral("货品"), w));
    panel->addWidget(product);
    panel->addWidget(pick);
    panel->addStretch();

    // The product filter is the id kept from the last pick; clearing the box goes back to every product.
    auto prodId = std::make_shared<QString>();
    w->setSource(behindWaitPanel(w, [ware, product, prodId](const ReportParams &) {
        // Text typed into the box without a pick has no id, so the window still lists every
        // product.
        const QString prod = product->text().trimmed().isEmpty() || prodId->isEmpty() ? kAll : *prodId;
        return stockRows(prod, filterOf(ware->currentText()));
    }));
    QObject::connect(product, &QLineEdit::textChanged, w, [prodId](const QString &t) {
        // Emptying the box forgets the picked id, so the next fetch lists every product again.
        if (t.trimmed().isEmpty()) prodId->clear();
    });
    QObject::connect(pick, &QToolButton::clicked, w, [w, product, prodId] {
        const QString code = TFrmFind::lookUpProduct(w);
        // An empty code means the lookup was cancelled, and nothing changes.
        if (code.isEmpty()) return;
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("SELECT ProdId, ProdName FROM Products WHERE EditProdId = ?"),
                             {code});
        // A code with no Products row leaves both the id and the box as they were.
        if (!q.next()) return;
        *prodId = q.value(0).toString().trimmed();
        // Blocks signals so setting the name here does not run the textChanged handler above.
        const QSignalBlocker block(product);
        product->setText(q.value(1).toString().trimmed());
        w->refresh();
    });
    // The box is editable, so typed warehouse text refreshes too, not only picks from the list.
    QObject::connect(ware, &QComboBox::currentTextChanged, w, [w] { w->refresh(); });
    // Fetches once while building, so the window opens filled.
    w->refresh();
    return w;
}

ReportWindow *createStockWarning(QWidget *parent)
{
    auto *w = new ReportWindow(QStringLiteral("库存警报表"), parent);
    w->setObjectName(QStringLiteral("TFrmStorWarn"));
    using K = ReportColumn::Kind;
    w->setColumns({{QStringLiteral("EditProdId"), QStringLiteral("货品编号")},
                   {QStringLiteral("ProdBarCode"), QStringLiteral("商品条码")},
                   {QStringLiteral("ProdName"), QStringLiteral("商品名称")},
                   {QStringLiteral("Unit"), QStringLiteral("单位")},
                   {QStringLiteral("Qty"), QStringLiteral("库存量"), K::Qty, true},
                   {QStringLiteral("StorUppe"), QStringLiteral("上限数量")},
                   {QStringLiteral("StorLowe"), QStringLiteral("下限数量")},
                   {QStringLiteral("WareName"), QStringLiteral("仓库")}});
    // LimitHint is shown on both the grid and the warehouse box.
    w->grid()->setToolTip(LimitHint);
    noFilterButton(w);

    QHBoxLayout *panel = clearedPanel(w);
    auto *title = new QLabel(QStringLiteral("库存警报表"), w);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    // The title sits between two stretches, 6 points larger and bold.
    title->setFont(f);
    QComboBox *ware = warehouseBox(w, panel);
    ware->setToolTip(LimitHint);
    panel->addStretch();
    panel->addWidget(title);
    panel->addStretch();
    // Every product is asked for; only the warehouse filters.
    w->setSource(behindWaitPanel(w, [ware](const ReportParams &) {
        return ReportData::fromProcedure(StockList(kAll, filterOf(ware->currentText()), QStringLiteral("U")));
    }));
    // Empty until a warehouse is chosen or 刷新 is pressed.
    QObject::connect(ware, &QComboBox::currentTextChanged, w, [w] { w->refresh(); });
    return w;
}

} // namespace StockWindows

void registerStockWindows()
{
    // The factories ignore the request and build their windows with no parent.
    registerWindowFactory(WindowIds::StockOnHand,
                          [](const WindowRequest &) -> QWidget * { return StockWindows::createStockOnHand(); });
    registerWindowFactory(WindowIds::StockWarning,
                          [](const WindowRequest &) -> QWidget * { return StockWindows::createStockWarning(); });
}
