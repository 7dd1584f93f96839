/*
 * Builds report windows on the shared ReportWindow made by ReportBinding::make and registers their
 * factories. The goods movement detail keeps its query choices as dynamic properties on the
 * window: findMoves fills them from a TFrmFindTotStoD dialog, and the procedure's parameter lambda
 * reads them on each run. A FirstShow filter calls findMoves once after the window first appears.
 * The product and salesman details read the hand-over's returnBill to pick the purchase or sale
 * side. The cumulative customer table rewires its export button to exportSaleTotal, which writes
 * the rows shown to a workbook.
 */
#include "movementwindows.h"
#include "appsettings.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "procedures.h"
#include "procedures/movementreports.h"
#include "procedures/salesdetails.h"
#include "prompter.h"
#include "reportbinding.h"
#include "reportwindow.h"
#include "salesreportwindows.h"
#include "saletotalexport.h"
#include "session.h"
#include "tdm.h"
#include "tfrmfindtotstod.h"
#include "tfrmshow.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#ifdef HAVE_QT_CHARTS
#include "tfrmsalechartprd.h"
#endif

namespace MovementWindows {

namespace {

using Kind = ReportColumn::Kind;
using ReportBinding::make;
using ReportBinding::periodOf;

// Returns the period panel's layout, or null when the window has no frame named PeriodPanel or
// when its layout is not a QHBoxLayout; callers then skip adding widgets.
QHBoxLayout *periodPanel(ReportWindow *w)
{
    auto *panel = w->findChild<QFrame *>(QStringLiteral("PeriodPanel"));
    return panel ? qobject_cast<QHBoxLayout *>(panel->layout()) : nullptr;
}

// Finds a button by object name among all descendants of the window. It returns null when there is
// none, so every caller checks the result first.
QPushButton *button(ReportWindow *w, const char *name)
{
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Runs `then` once, after the watched window was first shown.
class FirstShow : public QObject {
public:
    // Making the watched widget the filter's parent ties the filter's lifetime to that widget.
    FirstShow(QWidget *watched, std::function<void()> then) : QObject(watched), m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On the first Show the filter removes itself, so later showings do nothing. It queues
        // m_then on the watched object, so m_then runs after the show has been handled rather than
        // inside the event.
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(watched, m_then, Qt::QueuedConnection);
        }
        // Returning false lets every event, the Show included, go on to the widget.
        return false;
    }

private:
    std::function<void()> m_then;
};

// The query's choices, kept on the window between runs.
const char *const KindProperty = "moveKind";
// These are dynamic property names. goodsMoveDetail seeds the properties, findMoves overwrites
// them after an accepted dialog, and the procedure lambda reads them, so each run uses the last
// confirmed choices.
const char *const WareProperty = "moveWare";
const char *const PartyProperty = "moveParty";
const char *const ProdProperty = "moveProd";
const char *const OutProperty = "moveOut";

} // namespace

ReportWindow *goodsMoveDetail(bool out)
{
    ReportWindow *w = make("TFrmTotaOutD", out ? QStringLiteral("货品出库明细") : QStringLiteral("货品入库明细"));
    const QString heading = out ? QStringLiteral("货品出库明细表") : QStringLiteral("货品入库明细表");
    w->setProperty(OutProperty, out);
    w->setProperty(KindProperty, -1);   // the kind box starts blank
    // Warehouse, party and product start as *ALL and are passed to the procedure as they stand
    // until a query replaces them.
    for (const char *p : {WareProperty, PartyProperty, ProdProperty}) w->setProperty(p, QStringLiteral("*ALL"));
    w->setColumns({{"ConfDate", "记帐日期", Kind::Date},
                   {"EditId", "单据编号"},
                   {"YwName", "业务名称"},
                   {"CSId", "往来单位"},
                   {"SumQty", out ? "出库数" : "入库数", Kind::Qty, true},
                   {"WareName", "仓库"},
                   {"BillId", "", Kind::Text, false, true},
                   {"BillKind", "", Kind::Text, false, true}});
    // out picks both the procedure and its parameter names: TotaOutDetail with @OutType and
    // @CustId, or TotaStoc with @StocType and @SuppId.
    w->setProcedure(out ? QStringLiteral("TotaOutDetail") : QStringLiteral("TotaStoc"), [w, out](const ReportParams &p) {
        QVariantMap m = ReportBinding::period(p);
        // The blank starting kind of -1 is sent as 0. For example, std::max(0, -1) gives 0, while
        // a stored kind of 2 stays 2.
        m.insert(out ? QStringLiteral("@OutType") : QStringLiteral("@StocType"), std::max(0, w->property(KindProperty).toInt()));
        m.insert(QStringLiteral("@WareName"), w->property(WareProperty).toString());
        m.insert(QStringLiteral("@ProdId"), w->property(ProdProperty).toString());
        m.insert(out ? QStringLiteral("@CustId") : QStringLiteral("@SuppId"), w->property(PartyProperty).toString());
        return m;
    });
    w->setFilter(out ? ReportWindow::FilterKind::Customers : ReportWindow::FilterKind::Suppliers, QStringLiteral("CSId"));
    w->setPrintHeading(heading);
    // Double-clicking a row opens its bill using the hidden BillKind and BillId columns.
    w->setDrillDown([w](int row) {
        ReportWindow::openBill(w->model()->value(row, QStringLiteral("BillKind")).toString(),
                               w->model()->value(row, QStringLiteral("BillId")).toString());
    });
    // The heading goes first, with the find and quit buttons at the end of the panel. With no
    // period panel this whole block is skipped and the window gets none of these widgets.
    if (QHBoxLayout *top = periodPanel(w)) {
        auto *label = new QLabel(heading, w);
        label->setObjectName(QStringLiteral("HeadingLabel"));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        top->insertWidget(0, label);
        auto *find = new QPushButton(QStringLiteral("查找"), w);
        find->setObjectName(QStringLiteral("FindButton"));
        QObject::connect(find, &QPushButton::clicked, w, [w] { findMoves(w); });
        auto *quit = new QPushButton(QStringLiteral("退出"), w);
        quit->setObjectName(QStringLiteral("QuitButton"));
        QObject::connect(quit, &QPushButton::clicked, w, &QWidget::close);
        top->addWidget(find);
        top->addWidget(quit);
    }
    // The first showing runs findMoves through the queued call, so the query dialog opens just
    // after the window appears.
    new FirstShow(w, [w] { findMoves(w); });
    return w;
}

bool findMoves(ReportWindow *w)
{
    // QPointer is used because the dialog is parented to w and may be destroyed while exec runs.
    // The null check after exec then returns false without touching the dialog.
    QPointer<TFrmFindTotStoD> d = new TFrmFindTotStoD(w->property(OutProperty).toBool(), w);
    d->beginEdit()->setDate(w->beginDate());
    d->endEdit()->setDate(w->endDate());
    // The dialog starts from the window's current period and stored kind, so a later 查找 reopens
    // with the previous choices.
    d->kindBox()->setCurrentIndex(w->property(KindProperty).toInt());
    const int rc = prompter().exec(d);
    if (!d) return false;
    if (rc != QDialog::Accepted) {
        delete d.data();
        return false;
    }
    // The choices are stored before the run so that the procedure lambda can read them. The dates
    // are copied out because the dialog is deleted before the run.
    w->setProperty(KindProperty, d->takeKind());
    w->setProperty(WareProperty, d->wareName());
    w->setProperty(PartyProperty, d->partyId());
    w->setProperty(ProdProperty, d->prodId());
    const QDate begin = d->beginEdit()->date(), end = d->endEdit()->date();
    delete d.data();
    // The wait notice stays up until run returns, and run's result becomes the result of
    // findMoves.
    TFrmShowGuard wait(w);
    w->setPeriod(begin, end);
    return w->run();
}

ReportWindow *productDetail()
{
    // returnBill is read once, when the window is made, so the side stays fixed for the window's
    // life.
    const bool purchases = ReportHandOver::current().returnBill;
    ReportWindow *w = make("TFrmRepSalePrd", purchases ? QStringLiteral("货品采购明细表") : QStringLiteral("货品销售明细表"));
    QList<ReportColumn> cols{{"ConfDate", "记帐日期", Kind::Date},
                             {"ywname", "业务类型"},
                             {"EditSaleId", "单号"},
                             {"CustName", "往来单位"},
                             {"UnitPric", "单价", Kind::Money},
                             {"Quantity", "数量", Kind::Qty},
                             {"Amt", purchases ? "采购货款" : "销售货款", Kind::Money},
                             {"Discount", "折扣率", Kind::Rate},
                             {"TaxAmt", purchases ? "折后货款" : "折后售款", Kind::Money}};
    // These four columns are added as hidden columns, so they stay in the model without being
    // displayed.
    for (const char *hidden : {"SaleId", "cs", "RetuTag", "CashTag"}) cols << ReportColumn{hidden, "", Kind::Text, false, true};
    w->setColumns(cols);
    w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
    w->setSource([purchases](const ReportParams &p) {
        return ReportData::fromProcedure(SalesDetails::productDetail(
            dm().Cnn(), purchases ? SalesDetails::Side::Purchases : SalesDetails::Side::Sales, periodOf(p), p.keys.itemKey));
    });
    w->setFilter(purchases ? ReportWindow::FilterKind::Suppliers : ReportWindow::FilterKind::Customers,
                 QStringLiteral("CustName"));
    w->setRunButtonText(QStringLiteral("查询"));
    // "刷新" is "查询" here: the period is checked again.
    if (QPushButton *refresh = button(w, "RefreshButton")) {
        // Every clicked connection is removed first, so the refresh button calls only run and no
        // earlier handler also fires.
        QObject::disconnect(refresh, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(refresh, &QPushButton::clicked, w, [w] { w->run(); });
    }
    w->setDrillDown([w, purchases](int row) { SalesReportWindows::openRowBill(w, row, purchases); });
    return w;
}

ReportWindow *salesmanDetail()
{
    const bool purchases = ReportHandOver::current().returnBill;
    ReportWindow *w = make("TFrmRepSaleYw", purchases ? QStringLiteral("业务员采购明细表") : QStringLiteral("业务员销售明细表"));
    QList<ReportColumn> cols{{"ywname", "业务类型"},
                             {"EditSaleId", "单号"},
                             {"ConfDate", "记帐日期", Kind::Date},
                             {"CustName", "往来单位"},
                             {"Amt", purchases ? "采购货款" : "销售货款", Kind::Money},
                             {"TaxAmt", purchases ? "采购税额" : "销售锐额", Kind::Money},
                             {"SumAmt", "价税合计", Kind::Money}};
    for (const char *hidden : {"SaleName", "SaleId", "cs", "RetuTag", "CashTag"})
        cols << ReportColumn{hidden, "", Kind::Text, false, true};
    w->setColumns(cols);
    w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
    w->setSource([purchases](const ReportParams &p) {
        return ReportData::fromProcedure(SalesDetails::salesmanDetail(
            dm().Cnn(), purchases ? SalesDetails::Side::Purchases : SalesDetails::Side::Sales, periodOf(p), p.keys.itemKey));
    });
    // Unlike the product detail, the salesman detail reruns whenever a date changes.
    w->setRunOnDateChange(true);
    w->setFilter(ReportWindow::FilterKind::Employees, QStringLiteral("SaleName"), QStringLiteral("员工姓名"));
    w->setDrillDown([w, purchases](int row) { SalesReportWindows::openRowBill(w, row, purchases); });
    return w;
}

ReportWindow *saleTotal()
{
    ReportWindow *w = make("TFrmSale_Total", QStringLiteral("客户销售累计明细表"));
    w->setColumns({{"EditCustID", "客户编号"},
                   {"CustName", "客户名称"},
                   {"SyqkAmt", "上月欠款", Kind::Money, true},
                   {"SumAmt", "销售货款", Kind::Money, true},
                   {"discount", "折扣率", Kind::Rate},
                   {"SumAmt_disc", "折后售款", Kind::Money, true},
                   {"AdjAmt", "配件销售额", Kind::Money, true},
                   {"SumRet", "滞销货折后额", Kind::Money, true},
                   {"QualAmt", "质量换货折后额", Kind::Money, true},
                   {"OrthAmt", "其他收款", Kind::Money},
                   {"CustId", "", Kind::Text, false, true}});
    // The wait notice covers the procedure call inside the source. @CustID is always *ALL, and
    // narrowing to customers is left to the window's filter on CustName.
    w->setSource([w](const ReportParams &p) {
        TFrmShowGuard wait(w);
        QVariantMap m = ReportBinding::period(p);
        m.insert(QStringLiteral("@CustID"), QStringLiteral("*ALL"));
        return ReportData::fromProcedure(Procedures::call(QStringLiteral("Stp_SaleTotal"), m));
    });
    w->setRunButtonText(QStringLiteral("查询(&F)"));
    w->setFilter(ReportWindow::FilterKind::Customers, QStringLiteral("CustName"));
    // No drill-down is set for this table, and the detail button is disabled.
    if (QPushButton *detail = button(w, "DetailButton")) detail->setEnabled(false);
    if (QPushButton *exportButton = button(w, "ExportButton")) {
        // As with refresh above, the existing click handlers are dropped before the export is
        // connected.
        QObject::disconnect(exportButton, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(exportButton, &QPushButton::clicked, w, [w] { exportSaleTotal(w); });
    }
    return w;
}

bool exportSaleTotal(ReportWindow *w)
{
    static const QString info = QStringLiteral("提示信息");
    // Any answer other than Yes, with No as the default, ends without writing anything.
    if (prompter().ask(QStringLiteral("您确认要导出数据吗？"), QStringLiteral("Zorvan软件提示"), Prompter::Yes | Prompter::No,
                       Prompter::No)
        != Prompter::Yes)
        return false;
    // The rows shown, filter included, in the sheet's column order.
    QList<QVariantList> rows;
    // Rows are walked in grid order, and sourceRow maps each one to its model row, so the grid's
    // sorting and filtering decide what is written. For example, a filter showing 2 of 10
    // customers writes 2 rows.
    for (int r = 0; r < w->grid()->rowCount(); ++r) {
        const int source = w->grid()->sourceRow(r);
        QVariantList row;
        for (const QString &f : SaleTotalExport::fields()) row << w->model()->value(source, f);
        rows << row;
    }
    // Files go under exports in the data directory, named by the sheet title and the current time
    // to the second, so runs in different seconds never share a name.
    const QDir dir(dataDir());
    dir.mkpath(QStringLiteral("exports"));
    const QString path = dir.filePath(QStringLiteral("exports/%1-%2.xlsx")
                                          .arg(SaleTotalExport::Title, Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString error;
    // A failed write and a failed open show different messages and both return false. When the
    // open fails, the workbook has already been written.
    if (!SaleTotalExport::writeWorkbook(path, rows, &error)) {
        prompter().inform(QStringLiteral("导入数据出错！请检查文件的格式是否正确！"), info, Prompter::Icon::Information);
        return false;
    }
    if (!SaleTotalExport::open(path)) {
        prompter().inform(QStringLiteral("Excel没有安装！"), info, Prompter::Icon::Information);
        return false;
    }
    prompter().inform(QStringLiteral("数据导出成功!"), QStringLiteral("警告"), Prompter::Icon::Warning);
    return true;
}

void registerWindows()
{
    using ReportBinding::running;
    registerWindowFactory(WindowIds::GoodsMoveDetail, [](const WindowRequest &) -> QWidget * {
        return goodsMoveDetail(ReportHandOver::current().returnBill);
    });
    registerWindowFactory(WindowIds::GoodsSalesDetail, [](const WindowRequest &r) {
        ReportBinding::presetFromCommand(r, 0);
        return running(productDetail());
    });
    registerWindowFactory(WindowIds::SalesmanDetail, [](const WindowRequest &r) {
        ReportBinding::presetFromCommand(r, 0);
        return running(salesmanDetail());
    });
    registerWindowFactory(WindowIds::SaleTotal, [](const WindowRequest &) -> QWidget * { return saleTotal(); });
#ifdef HAVE_QT_CHARTS
    registerWindowFactory(WindowIds::ProductSaleChart, [](const WindowRequest &) -> QWidget * { return new TFrmSaleChart_Prd; });
#endif
}

} // namespace MovementWindows
