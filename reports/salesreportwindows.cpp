/*
 * Builds the sales and purchase report windows on ReportWindow and registers their factories. Each
 * builder creates a window through ReportBinding::make, then gives it columns, a source, a filter,
 * a run button and a drill-down. The source is either a SalesReports function or a registry
 * procedure with its named parameters. Summaries drill into a detail window by writing a hidden
 * key column into a hand-over value, which the detail window copies when it is created. Several
 * builders read the process-wide hand-over flag at creation to pick the sales or purchase variant.
 */
#include "salesreportwindows.h"
#include "commandtable.h"
#include "reportbinding.h"
#include "reportwindow.h"
#include "procedures/salesreports.h"
#include "db.h"
#include "tdm.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#ifdef HAVE_QT_CHARTS
#include "tfrmsalechart.h"
#endif

namespace SalesReportWindows {

namespace {

using Kind = ReportColumn::Kind;
using Side = SalesReports::Side;

using ReportBinding::make;
using ReportBinding::periodOf;

} // namespace

// The bill behind a detail row (not the group rows).
void openRowBill(ReportWindow *w, int row, bool purchases)
{
    // Rows whose cs is not 1 are left alone. SaleId, cs, RetuTag and CashTag come from the hidden
    // columns that customerDetail adds.
    const ReportModel *m = w->model();
    if (m->value(row, QStringLiteral("cs")).toInt() != 1) return;
    const QString id = m->value(row, QStringLiteral("SaleId")).toString().trimmed();
    const bool ret = m->value(row, QStringLiteral("RetuTag")).toBool();
    // Purchase bills pick their kind by the return tag alone. Sales bills also pass the cash tag,
    // so openSaleBill can choose among the sales kinds.
    if (purchases) ReportWindow::openBill(ret ? QStringLiteral("采购退货") : QStringLiteral("采购入库"), id);
    else ReportWindow::openSaleBill(id, ret, m->value(row, QStringLiteral("CashTag")).toBool());
}

ReportWindow *customerSummary(bool purchases)
{
    ReportWindow *w = purchases ? make("TFrmStocSum", QStringLiteral("供应商采购汇总表"))
                                : make("TFrmSaleSum", QStringLiteral("客户销售汇总表"));
    // The purchase variant calls SalesReports::partySummary directly. The sales variant runs the
    // registry procedure Stp_CustSum with the period parameters only.
    if (purchases) {
        // The trailing hidden CustId column holds the drill-down key. The initialisers read in
        // order field, title, kind, sum, hidden.
        w->setColumns({{"EditId", "供应商编号"},
                       {"RelaName", "供应商名称"},
                       {"SumAmt", "采购货款", Kind::Money, true},
                       {"SumTax", "折后货款", Kind::Money, true},
                       {"CustId", "", Kind::Text, false, true}});
        w->setSource([](const ReportParams &p) {
            return ReportData::fromProcedure(SalesReports::partySummary(dm().Cnn(), Side::Purchases, periodOf(p)));
        });
        w->setFilter(ReportWindow::FilterKind::Suppliers, QStringLiteral("RelaName"));
    } else {
        w->setColumns({{"EditId", "客户编号"},
                       {"RelaName", "客户名称"},
                       {"SumAmt", "销售货款", Kind::Money, true},
                       {"Discount", "折扣率", Kind::Rate},
                       {"SumTax", "折后售款", Kind::Money, true},
                       {"AdjAmt", "配件销售额", Kind::Money, true},
                       {"CustId", "", Kind::Text, false, true}});
        w->setProcedure(QStringLiteral("Stp_CustSum"), ReportBinding::period);
        w->setFilter(ReportWindow::FilterKind::Customers, QStringLiteral("RelaName"));
    }
    w->setRunButtonText(QStringLiteral("查询(&F)"));
    // The drill-down on a row writes its CustId into the hand-over RelaId and opens the matching
    // detail window for the pickers' period.
    ReportBinding::drillTo(w, purchases ? WindowIds::SupplierPurchaseDetail : WindowIds::CustomerSalesDetail,
                           HandOverKey::RelaId, QStringLiteral("CustId"));
    return w;
}

ReportWindow *customerDetail(bool purchases)
{
    ReportWindow *w = purchases ? make("TFrmRepStocD", QStringLiteral("供应商采购明细表"))
                                : make("TFrmRepSaleDeta", QStringLiteral("客户销售明细表"));
    // The sales and purchase details share these columns; only the titles of the money columns
    // differ.
    QList<ReportColumn> cols{{"ConfDate", "记帐日期", Kind::Date},
                             {"CustName", "往来单位"},
                             {"ywname", "业务类型"},
                             {"EditSaleId", "单号"},
                             {"ProdName", "货品名称"},
                             {"Unit", "单位"},
                             {"UnitPric", "单价", Kind::Money},
                             {"Quantity", "数量", Kind::Qty},
                             {"Amt", purchases ? "采购货款" : "销售货款", Kind::Money},
                             {"Discount", "折扣率", Kind::Rate},
                             {"TaxAmt", purchases ? "折后货款" : "折后售款", Kind::Money}};
    // Only the sales detail shows the accessory sales amount.
    if (!purchases) cols << ReportColumn{"AdjAmt", "配件销售额", Kind::Money};
    // These hidden columns are what openRowBill reads when a row is drilled.
    for (const char *hidden : {"SaleId", "cs", "RetuTag", "CashTag"}) cols << ReportColumn{hidden, "", Kind::Text, false, true};
    w->setColumns(cols);
    // The period comes from the hand-over values, which a summary's drill-down has just written,
    // in place of this month.
    w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
    if (purchases) {
        w->setSource([](const ReportParams &p) {
            return ReportData::fromProcedure(
                SalesReports::partyDetail(dm().Cnn(), Side::Purchases, periodOf(p), p.keys.relaId));
        });
        w->setFilter(ReportWindow::FilterKind::Suppliers, QStringLiteral("CustName"));
    } else {
        w->setProcedure(QStringLiteral("Stp_CustList"), [](const ReportParams &p) {
            QVariantMap m = ReportBinding::period(p);
            // The partner comes from the copied hand-over RelaId, which is "*ALL" when nothing was
            // handed over.
            m.insert(QStringLiteral("@CustId"), p.keys.relaId);
            return m;
        });
        w->setFilter(ReportWindow::FilterKind::Customers, QStringLiteral("CustName"));
    }
    w->setRunButtonText(QStringLiteral("查询"));
    // The window stores this lambda, so the captured window pointer is valid whenever the lambda
    // runs.
    w->setDrillDown([w, purchases](int row) { openRowBill(w, row, purchases); });
    return w;
}

ReportWindow *productSummary()
{
    // The variant is fixed by the hand-over flag at creation; later changes to the flag do not
    // switch this window.
    const bool purchases = ReportHandOver::current().returnBill;
    ReportWindow *w = make("TFrmSaleSumPrd", purchases ? QStringLiteral("货品采购汇总") : QStringLiteral("商品销售汇总表"));
    w->setColumns({{"EditProdId", "货品编号"},
                   {"ProdName", "货品名称"},
                   {"SumAmt", purchases ? "采购货款" : "销售货款", Kind::Money, true},
                   {"SumTax", purchases ? "采购税款" : "折后售款", Kind::Money, true},
                   {"Prodid", "", Kind::Text, false, true}});
    // purchases is captured by value, so every rerun keeps the variant chosen here.
    w->setSource([purchases](const ReportParams &p) {
        return ReportData::fromProcedure(
            SalesReports::productSummary(dm().Cnn(), purchases ? Side::Purchases : Side::Sales, periodOf(p)));
    });
    w->setFilter(ReportWindow::FilterKind::ProductName, QStringLiteral("ProdName"));
    w->setRunButtonText(QStringLiteral("查询"));
    // Both variants drill into the same goods detail window, writing the hidden Prodid into the
    // hand-over ItemKey.
    ReportBinding::drillTo(w, WindowIds::GoodsSalesDetail, HandOverKey::ItemKey, QStringLiteral("Prodid"));
    return w;
}

ReportWindow *salesmanSummary()
{
    const bool purchases = ReportHandOver::current().returnBill;
    ReportWindow *w = make("TFrmSaleSumYw", purchases ? QStringLiteral("业务员采购汇总") : QStringLiteral("业务员销售汇总表"));
    w->setColumns({{"SaleName", "业务员名称"},
                   {"SumAmt", purchases ? "采购货款" : "销售货款", Kind::Money, true},
                   {"SumTax", purchases ? "采购税款" : "销售税款", Kind::Money, true},
                   {"SumAmtTax", "价税合计", Kind::Money, true}});
    w->setSource([purchases](const ReportParams &p) {
        return ReportData::fromProcedure(
            SalesReports::salesmanSummary(dm().Cnn(), purchases ? Side::Purchases : Side::Sales, periodOf(p)));
    });
    // Every change of either date reruns this report, without the period check.
    w->setRunOnDateChange(true);
    // The employee look-up filters on SaleName, and the label "员工姓名" replaces the default one.
    w->setFilter(ReportWindow::FilterKind::Employees, QStringLiteral("SaleName"), QStringLiteral("员工姓名"));
    // The salesman's name itself goes into the hand-over ItemKey, not an id.
    ReportBinding::drillTo(w, WindowIds::SalesmanDetail, HandOverKey::ItemKey, QStringLiteral("SaleName"));
    return w;
}

ReportWindow *salesmanPerformance()
{
    ReportWindow *w = make("TFrmSaleSumYJ", QStringLiteral("业务员业绩统计表"));
    w->setPurchases(false);   // sales only: its drill-down opens the sales detail whatever the flag was
    w->setColumns({{"SaleMan", "业务员名称"},
                   {"TaxAmt", "销售金额", Kind::Money, true},
                   {"RTaxAmt", "退货金额", Kind::Money, true},
                   {"PayAmt", "已收金额", Kind::Money, true},
                   {"NoAmt", "未收金额", Kind::Money, true}});
    w->setSource([](const ReportParams &p) {
        return ReportData::fromProcedure(SalesReports::salesmanPerformance(dm().Cnn(), periodOf(p)));
    });
    w->setRunOnDateChange(true);
    w->setFilter(ReportWindow::FilterKind::Employees, QStringLiteral("SaleMan"), QStringLiteral("员工姓名"));
    ReportBinding::drillTo(w, WindowIds::SalesmanDetail, HandOverKey::ItemKey, QStringLiteral("SaleMan"));
    return w;
}

ReportWindow *summaryStatistics(bool purchases)
{
    ReportWindow *w = make("TFrmTotaDetail", purchases ? QStringLiteral("采购综合统计表") : QStringLiteral("销售综合统计表"));
    // PricSale and SaleAmt are hidden in the sales variant. They are shown only for purchases,
    // where SaleAmt is also summed.
    w->setColumns({{"ProdBarcode", "商品条码"},
                   {"ProdName", "商品名称"},
                   {"Unit", "单位"},
                   {"UnitPric", "单  价", Kind::Money},
                   {"Qty", "数 量", Kind::Qty, true},
                   {"Amt", "金  额", Kind::Money, true},
                   {"DisAmt", "折后金额", Kind::Money, true},
                   {"PricSale", "销售价格", Kind::Money, false, !purchases},
                   {"SaleAmt", "销售金额", Kind::Money, true, !purchases}});
    // The filter boxes beside the period: barcode and name prefixes, the partner's name.
    QLineEdit *barcode = new QLineEdit(w), *name = new QLineEdit(w);
    // The partner box is editable, so a name missing from its list can still be typed.
    auto *party = new QComboBox(w);
    party->setEditable(true);
    barcode->setObjectName(QStringLiteral("ProdBarcode"));
    name->setObjectName(QStringLiteral("ProdName"));
    party->setObjectName(QStringLiteral("CustName"));
    // When the period panel or its horizontal layout is not found, the boxes are not placed in it,
    // but the binder still reads them.
    if (auto *panel = w->findChild<QFrame *>(QStringLiteral("PeriodPanel")))
        if (auto *layout = qobject_cast<QHBoxLayout *>(panel->layout())) {
            // For example, with six items, the label and box pairs go in at 4, 5, 6 and onward.
            // All of them stay ahead of the last two items.
            int at = layout->count() - 2;   // before the run button and the stretch
            for (auto [label, box] : {std::pair<const char *, QWidget *>{"条码:", barcode}, {"品名:", name}, {"往来单位:", party}}) {
                layout->insertWidget(at++, new QLabel(QString::fromUtf8(label), panel));
                layout->insertWidget(at++, box);
            }
        }
    try {
        QSqlQuery q = runSql(dm().Cnn(), purchases ? QStringLiteral("SELECT SuppName FROM Suppliers ORDER BY SuppName")
                                                   : QStringLiteral("SELECT CustName FROM Customers ORDER BY CustName"));
        // The leading empty entry lets the box start blank, which the binder sends as "*ALL".
        party->addItem(QString());
        while (q.next()) party->addItem(q.value(0).toString().trimmed());
    } catch (const DbError &) {
        // The list only helps typing; the box still takes a typed name.
    }
    // The binder reads the boxes on each run, so edits apply to the next query. The boxes are
    // children of w, so they last as long as the source that captures them.
    w->setProcedure(QStringLiteral("TotaDetail"), [purchases, barcode, name, party](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        const QString partner = party->currentText().trimmed();
        // The procedure's @OutType gets 2 for purchases and 1 for sales.
        m.insert(QStringLiteral("@OutType"), purchases ? 2 : 1);
        m.insert(QStringLiteral("@WareName"), QStringLiteral("*ALL"));
        // Appending '%' turns each text into a prefix pattern; an empty box sends '%' alone.
        m.insert(QStringLiteral("@ProdBarcode"), barcode->text().trimmed() + u'%');
        m.insert(QStringLiteral("@ProdName"), name->text().trimmed() + u'%');
        m.insert(QStringLiteral("@CustName"), partner.isEmpty() ? QStringLiteral("*ALL") : partner);
        return m;
    });
    w->setRunButtonText(QStringLiteral("查询(&F)"));
    w->setFilter(ReportWindow::FilterKind::ProductName, QStringLiteral("ProdName"));
    // No drill-down is set here, and the detail button is also disabled directly.
    if (auto *b = w->findChild<QPushButton *>(QStringLiteral("DetailButton"))) b->setEnabled(false);
    return w;
}

ReportWindow *book(bool receivables)
{
    ReportWindow *w = receivables ? make("TFrmTotPay_Ys", QStringLiteral("应收款帐薄"))
                                  : make("TFrmTotPay_Yf", QStringLiteral("应付款帐薄"));
    // Receivables and payables differ only in field names and titles. The hidden RelaId or SuppId
    // column is the drill-down key.
    if (receivables)
        w->setColumns({{"CustName", "客户称"},
                       {"bNsAmt", "期初应收款", Kind::Money},
                       {"bqNsAmt", "本期应收款", Kind::Money},
                       {"bqYsAmt", "本期已收款", Kind::Money},
                       {"eNsAmt", "期未应收款", Kind::Money},
                       {"RelaId", "", Kind::Text, false, true}});
    else
        w->setColumns({{"SuppName", "供应商名称"},
                       {"bNfAmt", "期初应付款", Kind::Money},
                       {"bqNfAmt", "本期应付款", Kind::Money},
                       {"bqYfAmt", "本期已付款", Kind::Money},
                       {"eNfAmt", "期未应付款", Kind::Money},
                       {"SuppId", "", Kind::Text, false, true}});
    // Both books run TotaPay1 over every partner (@RelaId "*ALL"). @Tag is true for receivables.
    w->setProcedure(QStringLiteral("TotaPay1"), [receivables](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@RelaId"), QStringLiteral("*ALL"));
        m.insert(QStringLiteral("@Tag"), receivables);
        return m;
    });
    w->setFilter(receivables ? ReportWindow::FilterKind::Customers : ReportWindow::FilterKind::Suppliers,
                 receivables ? QStringLiteral("CustName") : QStringLiteral("SuppName"));
    w->setRunButtonText(QStringLiteral("查询"));
    // The detail window is opened under the same id that bookDetail creates its window with.
    ReportBinding::drillTo(w, QString::fromLatin1(receivables ? ReceivableDetail : PayableDetail), HandOverKey::RelaId,
                           receivables ? QStringLiteral("RelaId") : QStringLiteral("SuppId"));
    return w;
}

ReportWindow *bookDetail(bool receivables)
{
    ReportWindow *w = receivables ? make(ReceivableDetail, QStringLiteral("应收款帐薄明细表"))
                                  : make(PayableDetail, QStringLiteral("应付款帐薄明细表"));
    // The suffix builds the field names: receivables read bqNsAmt, bqYsAmt and eYsAmt, and
    // payables read bqNfAmt, bqYfAmt and eYfAmt.
    const QString p = receivables ? QStringLiteral("s") : QStringLiteral("f");
    w->setColumns({{"ConfDate", "记帐日期", Kind::Date},
                   {"YwName", "业务类型"},
                   {"BillId", "单据编号"},
                   {"bqN" + p + "Amt", receivables ? "应收金额" : "应付金额", Kind::Money},
                   {"bqY" + p + "Amt", receivables ? "已收金额" : "已付金额", Kind::Money},
                   {"eY" + p + "Amt", "期未结存金额", Kind::Money}});
    w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
    // The opening balance is the partner's own, worked out by the procedure as the book does.
    w->setProcedure(receivables ? QStringLiteral("TotaPay_Ysd") : QStringLiteral("TotaPay_d"), [](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        // Only the partner handed over by the book's drill-down is listed.
        m.insert(QStringLiteral("@RelaId"), p.keys.relaId);
        return m;
    });
    w->setRunButtonText(QStringLiteral("查询"));
    // The row's business type name is passed to openBill as the bill kind.
    w->setDrillDown([w](int row) {
        ReportWindow::openBill(w->model()->value(row, QStringLiteral("YwName")).toString().trimmed(),
                               w->model()->value(row, QStringLiteral("BillId")).toString().trimmed());
    });
    return w;
}

ReportWindow *stream(StreamKind kind)
{
    // The three tables are indexed by the kind's integer value, so their order must match the
    // order of StreamKind.
    static const char *names[] = {"TFrmDateStream", "TFrmCustStream", "TFrmSuppStream"};
    static const char *captions[] = {"时间段流水帐", "客户流水帐", "供应商流水帐"};
    static const char *procs[] = {"DateStream", "CustStream", "SuppStream"};
    const int k = static_cast<int>(kind);
    ReportWindow *w = make(names[k], QString::fromUtf8(captions[k]));
    QList<ReportColumn> cols{{"YwName", "业务类型"}, {"BillId", "单号"}, {"ConfDate", "记帐日期", Kind::Date}};
    // Only the date stream shows the partner's name column.
    if (kind == StreamKind::Date) cols << ReportColumn{"RelaName", "往来单位"};
    cols << ReportColumn{"Amt", "金额", Kind::Money} << ReportColumn{"Remark", "备注"};
    w->setColumns(cols);
    w->setProcedure(QString::fromLatin1(procs[k]), [](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@RelaId"), QStringLiteral("*ALL"));
        return m;
    });
    w->setRunOnDateChange(true);
    // The supplier stream uses the supplier look-up; the date and customer streams use the
    // customer look-up. All of them compare RelaName.
    w->setFilter(kind == StreamKind::Suppliers ? ReportWindow::FilterKind::Suppliers : ReportWindow::FilterKind::Customers,
                 QStringLiteral("RelaName"));
    w->setDrillDown([w](int row) {
        ReportWindow::openBill(w->model()->value(row, QStringLiteral("YwName")).toString().trimmed(),
                               w->model()->value(row, QStringLiteral("BillId")).toString().trimmed());
    });
    return w;
}

void registerWindows()
{
#ifdef HAVE_QT_CHARTS
    // The chart window is registered only in builds with Qt Charts.
    registerWindowFactory(WindowIds::SaleChart, [](const WindowRequest &) -> QWidget * { return new TFrmSaleChart; });
#endif
    // Most factories pass the new window through ReportBinding::running. The customer and supplier
    // summaries, the goods summary and the summary statistics return the window as built.
    registerWindowFactory(WindowIds::SalesmanSummary, [](const WindowRequest &) { return ReportBinding::running(salesmanSummary()); });
    registerWindowFactory(WindowIds::SalesmanPerformance, [](const WindowRequest &) { return ReportBinding::running(salesmanPerformance()); });
    // The variant follows the command's right: purchases under "0521", sales under "0511".
    registerWindowFactory(WindowIds::SummaryStatistics, [](const WindowRequest &r) -> QWidget * {
        // When the command is found, the purchase variant is chosen only for code "0521";
        // otherwise the hand-over flag decides.
        const Commands::Command *c = Commands::find(r.commandId);
        return summaryStatistics(c ? c->code == QLatin1String("0521") : ReportHandOver::current().returnBill);
    });
    registerWindowFactory(WindowIds::DateStream, [](const WindowRequest &) { return ReportBinding::running(stream(StreamKind::Date)); });
    registerWindowFactory(WindowIds::CustomerStream, [](const WindowRequest &) { return ReportBinding::running(stream(StreamKind::Customers)); });
    registerWindowFactory(WindowIds::SupplierStream, [](const WindowRequest &) { return ReportBinding::running(stream(StreamKind::Suppliers)); });
    registerWindowFactory(WindowIds::CustomerSalesSummary, [](const WindowRequest &) -> QWidget * { return customerSummary(false); });
    registerWindowFactory(WindowIds::SupplierPurchaseSummary, [](const WindowRequest &) -> QWidget * { return customerSummary(true); });
    registerWindowFactory(WindowIds::CustomerSalesDetail, [](const WindowRequest &r) {
        // This runs before the window is built, because the window copies the hand-over values at
        // construction and sees no later change.
        ReportBinding::presetMonthFromCommand(r);
        return ReportBinding::running(customerDetail(false));
    });
    registerWindowFactory(WindowIds::SupplierPurchaseDetail, [](const WindowRequest &r) {
        ReportBinding::presetMonthFromCommand(r);
        return ReportBinding::running(customerDetail(true));
    });
    registerWindowFactory(WindowIds::GoodsSalesSummary, [](const WindowRequest &) -> QWidget * { return productSummary(); });
    registerWindowFactory(WindowIds::Receivables, [](const WindowRequest &) { return ReportBinding::running(book(true)); });
    registerWindowFactory(WindowIds::Payables, [](const WindowRequest &) { return ReportBinding::running(book(false)); });
    registerWindowFactory(QString::fromLatin1(ReceivableDetail), [](const WindowRequest &) { return ReportBinding::running(bookDetail(true)); });
    registerWindowFactory(QString::fromLatin1(PayableDetail), [](const WindowRequest &) { return ReportBinding::running(bookDetail(false)); });
}

} // namespace SalesReportWindows
