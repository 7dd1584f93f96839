/*
 * Builds the three gross-profit report windows and registers their factories. The summary has a
 * mode box whose index (customer, product, salesman) goes to TotSale_ML as @Tag and decides the
 * first column, the filter and the drill-down key. Changing the mode clears the filter, swaps the
 * columns and reruns. Drill-down from the summary opens the detail window with one hand-over key,
 * and the detail and by-bill windows open the row's bill.
 */
#include "grossprofitwindows.h"
#include "commandtable.h"
#include "reportbinding.h"
#include "reportwindow.h"
#include "session.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>

namespace GrossProfitWindows {

namespace {

using Kind = ReportColumn::Kind;

const QStringList &modeNames()
{
    static const QStringList names{QStringLiteral("按客户方式"), QStringLiteral("按商品方式"), QStringLiteral("按业务员方式")};
    return names;
}

QList<ReportColumn> summaryColumns(int mode)
{
    // Indexed by mode, which must be 0 to 2; the callers pass 0 or modeOf(), never -1.
    static const char *first[] = {"客户名称", "商品名称", "业务员名称"};
    return {{"RelaName", first[mode]},
            {"Amt", "销售金额", Kind::Money, true},
            {"CostAmt", "销售成本", Kind::Money, true},
            {"AmtML", "销售毛利", Kind::Money, true},
            {"TmpId", "", Kind::Text, false, true}};
}

void openRowBill(ReportWindow *w, int row)
{
    ReportWindow::openBill(w->model()->value(row, QStringLiteral("YwName")).toString().trimmed(),
                           w->model()->value(row, QStringLiteral("SaleId")).toString().trimmed());
}

} // namespace

ReportWindow *summary()
{
    auto *w = new ReportWindow(QStringLiteral("销售毛利汇总表(不含税)"));
    w->setObjectName(QStringLiteral("TFrmTotSale_ML"));
    auto *mode = new QComboBox(w);
    mode->setObjectName(QStringLiteral("ModeBox"));
    mode->addItems(modeNames());
    // Until a mode is picked the box shows the customer mode and works as it.
    mode->setPlaceholderText(modeNames().first());
    // Index -1 shows the placeholder; modeOf maps it to 0.
    mode->setCurrentIndex(-1);
    // Placed before the panel layout's last item; without a PeriodPanel frame with a horizontal
    // layout the box is only a child of the window and is not laid out.
    if (auto *panel = w->findChild<QFrame *>(QStringLiteral("PeriodPanel")))
        if (auto *layout = qobject_cast<QHBoxLayout *>(panel->layout())) layout->insertWidget(layout->count() - 1, mode);
    const auto modeOf = [mode] { return std::max(0, mode->currentIndex()); };
    w->setColumns(summaryColumns(0));
    w->setProcedure(QStringLiteral("TotSale_ML"), [modeOf](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@RelaId"), QStringLiteral("*ALL"));
        // @Tag is 0, 1 or 2 for customer, product and salesman mode.
        m.insert(QStringLiteral("@Tag"), modeOf());
        return m;
    });
    w->setFilter(ReportWindow::FilterKind::Customers, QStringLiteral("RelaName"));
    w->setRunOnDateChange(true);
    QObject::connect(mode, &QComboBox::currentIndexChanged, w, [w, modeOf] {
        const int m = modeOf();
        static const ReportWindow::FilterKind kinds[] = {ReportWindow::FilterKind::Customers,
                                                         ReportWindow::FilterKind::Products,
                                                         ReportWindow::FilterKind::Employees};
        static const char *labels[] = {"", "货品名称", "员工姓名"};
        // Clears the old filter text before the RelaName column changes content with the mode.
        w->applyFilter(QString());
        w->setColumns(summaryColumns(m));
        // Mode 0 passes an empty label, modes 1 and 2 the product and employee captions.
        w->setFilter(kinds[m], QStringLiteral("RelaName"), QString::fromUtf8(labels[m]));
        w->run();
    });
    w->setDrillDown([w, modeOf](int row) {
        const QString key = w->model()->value(row, QStringLiteral("TmpId")).toString().trimmed();
        Session &s = session();
        // All three session hand-over keys are reset to "*ALL"; openDetail then receives the
        // single key chosen for the mode.
        s.RepRelaId = s.RepItemKey = s.RepSaleName = QStringLiteral("*ALL");
        const int m = modeOf();
        // Mode 1 hands over TmpId as item key, mode 2 the row's RelaName as salesman name, mode 0
        // TmpId as customer id; e.g. in salesman mode a row named X opens the detail for salesman
        // X.
        w->openDetail(WindowIds::GrossProfitDetail,
                      m == 1 ? HandOverKey::ItemKey : m == 2 ? HandOverKey::SaleName : HandOverKey::RelaId,
                      m == 2 ? w->model()->value(row, QStringLiteral("RelaName")).toString().trimmed() : key);
    });
    return w;
}

ReportWindow *detail()
{
    auto *w = new ReportWindow(QStringLiteral("商品销售毛利明细表(不含税)"));
    w->setObjectName(QStringLiteral("TFrmTotSale_MLD"));
    w->setColumns({{"YwName", "业务类型"},
                   {"SaleId", "单号"},
                   {"CustName", "往来单位"},
                   {"ConfDate", "记帐日期", Kind::Date},
                   {"Quantity", "数量", Kind::Qty, true},
                   {"UnitPric", "销售价", Kind::Money},
                   {"CostPric", "成本价", Kind::Money},
                   {"Amt", "销售收入", Kind::Money, true},
                   {"CostAmt", "销售成本", Kind::Money, true},
                   {"AmtML", "销售毛利", Kind::Money, true}});
    // The period comes from the hand-over, and the three keys in ReportParams go to the procedure
    // as customer, product and salesman.
    w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
    w->setProcedure(QStringLiteral("TotSale_MLD"), [](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@CustId"), p.keys.relaId);
        m.insert(QStringLiteral("@ProdId"), p.keys.itemKey);
        m.insert(QStringLiteral("@SaleName"), p.keys.saleName);
        return m;
    });
    w->setRunOnDateChange(true);
    w->setFilter(ReportWindow::FilterKind::Customers, QStringLiteral("CustName"));
    w->setDrillDown([w](int row) { openRowBill(w, row); });
    return w;
}

ReportWindow *byBill()
{
    auto *w = new ReportWindow(QStringLiteral("按单销售毛利表(不含税)"));
    w->setObjectName(QStringLiteral("TFrmTotSale_MLB"));
    w->setColumns({{"YwName", "业务类型"},
                   {"SaleId", "单号"},
                   {"CustName", "往来单位"},
                   {"ConfDate", "记帐日期", Kind::Date},
                   {"Amt", "销售收入", Kind::Money, true},
                   {"CostAmt", "销售成本", Kind::Money, true},
                   {"AmtML", "销售毛利", Kind::Money, true}});
    // ReportBinding::period alone supplies the parameters.
    w->setProcedure(QStringLiteral("TotSale_MlB"), ReportBinding::period);
    w->setRunOnDateChange(true);
    w->setFilter(ReportWindow::FilterKind::Customers, QStringLiteral("CustName"));
    w->setDrillDown([w](int row) { openRowBill(w, row); });
    return w;
}

void registerWindows()
{
    // ReportBinding::running wraps each new window; the summary and by-bill windows take nothing
    // from the request.
    registerWindowFactory(WindowIds::GrossProfitSummary, [](const WindowRequest &) { return ReportBinding::running(summary()); });
    // From the main window: the last ten days.
    registerWindowFactory(WindowIds::GrossProfitDetail, [](const WindowRequest &r) {
        ReportBinding::presetFromCommand(r, 10);
        return ReportBinding::running(detail());
    });
    registerWindowFactory(WindowIds::GrossProfitByBill, [](const WindowRequest &) { return ReportBinding::running(byBill()); });
}

} // namespace GrossProfitWindows
