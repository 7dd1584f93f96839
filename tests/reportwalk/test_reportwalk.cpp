// Walks every item of the 报表中心 menu as a clerk would, over small demo books: each window opens through the
// main window's command dispatch, its query dialog is confirmed, and its caption, period, rows, column widths
// and size are checked; summaries drill down to their details and details to the bills of every kind they
// list. The walk runs twice, the second time with hand-over values left behind by other windows.
#include "billeditor.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "demogenerator.h"
#include "documentwindows.h"
#include "monthendwindows.h"
#include "openbilleditor.h"
#include "reportwindow.h"
#include "reportwindows.h"
#include "scriptedprompter.h"
#include "session.h"
#include "startup.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tmainfrm.h"
#include "utilty.h"
#include "warehousewindows.h"
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#ifdef HAVE_QT_CHARTS
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#endif

namespace {

// The demo books cover January to March 2026; "today" is a day of March with sales and purchases posted.
const QDate BooksStart(2026, 1, 1);

// Which default period a window is expected to open on; None means the period is not checked at
// all for that item.
enum class Period { None, Month, Today, TenDays };

// An entry that gives only a caption expects the month to date and at least one row; the third
// value turns the row check off for reports the demo books leave empty.
struct Expect {
    QString caption;
    Period period = Period::Month;
    bool rows = true;   // the demo books give this report rows for its default period
};

// What each item shows when opened from the menu.
const QHash<QString, Expect> &expectations()
{
    // Built once on the first call and keyed by command id; an item missing here gets a default
    // Expect through value(), whose empty caption skips the caption check.
    static const QHash<QString, Expect> e{
        {"report.query.buyprice", {"进价查询"}},
        {"report.query.saleprice", {"销价查询"}},
        {"report.query.cost", {"查找成本"}},
        {"report.stat.buydaily", {"采购综合统计表"}},
        {"report.stat.indetail", {"货品入库明细"}},
        {"report.stat.suppdetail", {"供应商帐目明细表"}},
        {"report.stat.openpayable", {"待收付款汇总"}},
        {"report.sale.custsum", {"客户销售汇总表"}},
        {"report.sale.custdetail", {"客户销售明细表"}},
        {"report.sale.goodssum", {"商品销售汇总表"}},
        {"report.sale.goodsdetail", {"货品销售明细表", Period::Today}},
        {"report.sale.mansum", {"业务员销售汇总表"}},
        {"report.sale.mandetail", {"业务员销售明细表", Period::Today}},
        {"report.sale.manperf", {"业务员业绩统计表"}},
        {"report.sale.profitsum", {"销售毛利汇总表(不含税)"}},
        {"report.sale.profitdetail", {"商品销售毛利明细表(不含税)", Period::TenDays}},
        {"report.sale.profitbill", {"按单销售毛利表(不含税)"}},
        {"report.sale.avg.run", {"进销存月结(全月一次加权平均价)", Period::None, false}},
        {"report.sale.avg.table", {"库存结存表", Period::None, false}},
        {"report.buy.suppsum", {"供应商采购汇总表"}},
        {"report.buy.suppdetail", {"供应商采购明细表"}},
        {"report.buy.goodssum", {"货品采购汇总"}},
        {"report.buy.goodsdetail", {"货品采购明细表", Period::Today}},
        {"report.buy.mansum", {"业务员采购汇总"}},
        {"report.buy.mandetail", {"业务员采购明细表", Period::Today}},
        {"report.stock.movesum", {"进出仓库汇总表"}},
        {"report.stock.movedetail", {"进出仓库明细表"}},
        {"report.stock.onhand", {"即时库存", Period::None}},
        {"report.stock.warning", {"库存警报表", Period::None, false}},
        {"report.stream.date", {"时间段流水帐"}},
        {"report.stream.cust", {"客户流水帐"}},
        {"report.stream.supp", {"供应商流水帐"}},
        {"report.stream.ware", {"仓库流水帐"}},
        {"report.book.receivable", {"应收款帐薄"}},
        {"report.book.payable", {"应付款帐薄"}},
        {"report.chart.sale", {"销售统计图"}},
        {"report.chart.goods", {"商品销售统计图"}},
        {"report.saletotal", {"客户销售累计明细表"}},
    };
    return e;
}

// Today gives one day; TenDays counts back ten days and includes today, so a today of March 20
// gives March 10..March 20; Month and anything else give the first of today's month through today.
std::pair<QDate, QDate> expectedPeriod(Period p, const QDate &today)
{
    switch (p) {
    case Period::Today: return {today, today};
    case Period::TenDays: return {today.addDays(-10), today};
    default: return {QDate(today.year(), today.month(), 1), today};
    }
}

// What one opened window showed: compared between the clean walk and the walk over stale values.
struct Seen {
    // Every field takes part in the defaulted comparison, so the clean and the stale walk must
    // agree on name, caption, both dates, row count and visible column titles.
    QString objectName;
    QString caption;
    QDate begin, end;
    // Stays at -1 when the item opened nothing, which still compares equal across the two walks.
    int rows = -1;
    QStringList titles;
    bool operator==(const Seen &) const = default;
};

// One readable line per Seen, used when the two walks disagree.
QString describe(const Seen &s)
{
    return QStringLiteral("%1 \"%2\" %3..%4 rows %5 [%6]")
        .arg(s.objectName, s.caption, s.begin.toString(Qt::ISODate), s.end.toString(Qt::ISODate))
        .arg(s.rows)
        .arg(s.titles.join(u','));
}

// The report grids of a window, visible ones first.
QList<DataGrid *> gridsOf(QWidget *w)
{
    // Only grids visible relative to the window are kept, in findChildren order; hidden ones are
    // dropped entirely.
    QList<DataGrid *> out;
    for (DataGrid *g : w->findChildren<DataGrid *>())
        if (g->isVisibleTo(w)) out << g;
    return out;
}

// A report window counts the rows of its main grid; other windows take the largest count among
// their visible grids and, with charts, the longest bar set, so a chart of one month counts as one
// row.
int shownRows(QWidget *w)
{
    if (auto *r = qobject_cast<ReportWindow *>(w)) return r->grid()->rowCount();
    int rows = 0;
    for (DataGrid *g : gridsOf(w)) rows = std::max(rows, g->rowCount());
#ifdef HAVE_QT_CHARTS
    for (QChartView *v : w->findChildren<QChartView *>())
        for (QAbstractSeries *s : v->chart()->series())
            if (auto *bars = qobject_cast<QBarSeries *>(s))
                for (QBarSet *set : bars->barSets()) rows = std::max(rows, int(set->count()));
#endif
    return rows;
}

// Titles of the shown columns in the grid's visibleColumns order.
QStringList visibleTitles(DataGrid *g)
{
    QStringList out;
    for (int c : g->visibleColumns()) out << g->columnTitle(c);
    return out;
}

// The period a window shows: its pickers, else the last query dialog's.
std::pair<QDate, QDate> shownPeriod(QWidget *w, const std::pair<QDate, QDate> &dialogPeriod)
{
    // A report window's own pickers win; otherwise the first two date edits found; failing both,
    // the dates the query dialog last showed.
    if (auto *r = qobject_cast<ReportWindow *>(w)) return {r->beginDate(), r->endDate()};
    const QList<QDateEdit *> edits = w->findChildren<QDateEdit *>();
    if (edits.size() >= 2) return {edits[0]->date(), edits[1]->date()};
    return dialogPeriod;
}

// Column checks of one grid: bill numbers and codes show whole, discount rates carry "%", and the window is wide
// enough for its columns (or as wide as the room there is).
void checkGrid(const QString &where, DataGrid *g, QMdiArea *area, QStringList &problems)
{
    // Checks at most the first 300 rows, reporting at most one cut number and one bad rate per
    // column, then the window's width against its columns.
    QTableView *v = g->view();
    const QFontMetrics fm(v->font());
    // Padding added to a text's width before comparing with the column: with a focus-frame margin
    // of 2 the text needs 6 px more than its advance.
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    QAbstractItemModel *m = v->model();
    // Caps the rows scanned to keep large demo reports quick.
    const int rows = std::min(m->rowCount(), 300);
    for (int c : g->visibleColumns()) {
        const QString title = g->columnTitle(c);
        // Number and code columns are recognised only by their titles.
        const bool number = title.contains(u"单号") || title.contains(u"编号");
        const bool rate = title.contains(u"折扣率");
        for (int r = 0; r < rows; ++r) {
            const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
            // Blank cells are neither cut nor missing a percent sign, so they are skipped.
            if (text.trimmed().isEmpty()) continue;
            if (number && fm.horizontalAdvance(text) + margin > v->columnWidth(c)) {
                problems << QStringLiteral("%1: \"%2\" cut in column %3 (%4 px)").arg(where, text, title).arg(v->columnWidth(c));
                // The first cut cell is enough; the break keeps one problem per column.
                break;
            }
            if (rate && !text.endsWith(u'%')) {
                problems << QStringLiteral("%1: %2 shows \"%3\"").arg(where, title, text);
                break;
            }
        }
    }
    // Walks up the parents to the enclosing sub-window; a grid outside the MDI area skips the
    // width check.
    QMdiSubWindow *sub = nullptr;
    for (QWidget *p = g->parentWidget(); p && !sub; p = p->parentWidget()) sub = qobject_cast<QMdiSubWindow *>(p);
    if (!sub) return;
    // The window is faulted only if it could still have grown: a sub-window already as wide as the
    // viewport may show fewer columns.
    const bool roomLeft = sub->width() < area->viewport()->width();
    if (v->width() < g->columnsWidth() && roomLeft)
        problems << QStringLiteral("%1: opens %2x%3, its columns need %4 px")
                        .arg(where)
                        .arg(sub->width())
                        .arg(sub->height())
                        .arg(g->columnsWidth());
}

// First column of the first row, trimmed; an empty string when the query returns no row.
QString keyOf(const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = runSql(dm().Cnn(), sql, params);
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

} // namespace

// Holds the chosen "today", the period seen in the last query dialog and the faults collected
// across the whole walk.
class TestReportWalk : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;
    // Set in init to a March day with posted sales and purchases, and fed to Clock so windows
    // default to it.
    QDate m_today;
    // Reset before each item and filled by the dialog scripts when a dialog with two date edits is
    // confirmed.
    std::pair<QDate, QDate> m_dialogPeriod;
    QStringList m_problems;   // every fault the walk met, reported together

    // Confirms each query dialog as it comes with its defaults; look-ups are left without a choice ("*ALL").
    void scriptDialogs()
    {
        // Clears answers left from the previous item, then queues eight, so up to eight dialogs
        // during one item are answered.
        p->dialogScripts.clear();
        for (int i = 0; i < 8; ++i)
            p->dialogScripts.enqueue([this](QDialog *d) {
                // The look-up dialog is dismissed, leaving its selector at "*ALL".
                if (d->objectName() == QLatin1String("TFrmFind")) return int(QDialog::Rejected);
                const QList<QDateEdit *> edits = d->findChildren<QDateEdit *>();
                // The dates are read before accepting, while the dialog still shows them.
                if (edits.size() >= 2) m_dialogPeriod = {edits[0]->date(), edits[1]->date()};
                d->accept();
                // Returns the result set by accept, so the caller sees the dialog as accepted.
                return d->result();
            });
    }

    // One line per fault (a test message alone would be cut short), then the verdict.
    void reportProblems()
    {
        // Each fault gets its own warning line; the verification message then carries only the
        // count.
        for (const QString &problem : std::as_const(m_problems)) qWarning("%s", qUtf8Printable(problem));
        QVERIFY2(m_problems.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(m_problems.size())));
    }

    // Three rounds of processing events and deferred deletes, so windows opened or closed through
    // posted events, and what those in turn post, have settled.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Guarded pointers, because deleting one sub-window can take others with it; deleting a
    // pointer already nulled does nothing.
    static void closeAll(TMainFrm &main)
    {
        QList<QPointer<QMdiSubWindow>> subs;
        for (QMdiSubWindow *s : main.mdiArea()->subWindowList()) subs << s;
        for (const QPointer<QMdiSubWindow> &s : subs) delete s.data();
        settle();
    }

    // Leaves the hand-over values as other windows would: an old period, a partner, a product, a salesman, a
    // warehouse, and every variant flag set.
    void staleHandOver()
    {
        Session &s = session();
        // An old five-day span as text: a today of March 20 leaves 2026-01-04..2026-01-09.
        s.RepBeginDate = m_today.addDays(-75).toString(QStringLiteral("yyyy-MM-dd"));
        s.RepEndDate = m_today.addDays(-70).toString(QStringLiteral("yyyy-MM-dd"));
        // The largest keys pick a real customer, product, salesman and warehouse; a table with no
        // rows leaves an empty string.
        s.RepRelaId = keyOf(QStringLiteral("SELECT MAX(CustId) FROM Customers"));
        s.RepItemKey = keyOf(QStringLiteral("SELECT MAX(ProdId) FROM Products"));
        s.RepSaleName = keyOf(QStringLiteral("SELECT MAX(EmplName) FROM Employees"));
        s.RepWareName = keyOf(QStringLiteral("SELECT MAX(WareName) FROM WareHouse"));
        s.IsReturnBill = s.IsCashSale = s.IsReceipt = true;
    }

    static void cleanHandOver()
    {
        Session &s = session();
        // Empty dates and "*ALL" selectors, with the bill flags cleared, are the state a fresh
        // session hands over.
        s.RepBeginDate = s.RepEndDate = QString();
        s.RepRelaId = s.RepItemKey = s.RepSaleName = s.RepWareName = QStringLiteral("*ALL");
        s.clearBillFlags();
    }

    // Settles first so that windows opened through posted events are already in the area, then
    // returns the widgets absent from the snapshot.
    QList<QWidget *> newWindows(TMainFrm &main, const QSet<QWidget *> &before)
    {
        settle();
        QList<QWidget *> out;
        for (QMdiSubWindow *s : main.mdiArea()->subWindowList())
            if (s->widget() && !before.contains(s->widget())) out << s->widget();
        return out;
    }

    // Snapshot of the widgets in the MDI area, taken before a command or drill-down so its new
    // windows can be told apart.
    static QSet<QWidget *> openWindows(TMainFrm &main)
    {
        QSet<QWidget *> out;
        for (QMdiSubWindow *s : main.mdiArea()->subWindowList())
            if (s->widget()) out.insert(s->widget());
        return out;
    }

    void checkWindow(const QString &where, QWidget *w, TMainFrm &main)
    {
        // Runs the column checks on every visible grid of the window.
        for (DataGrid *g : gridsOf(w)) checkGrid(where, g, main.mdiArea(), m_problems);
    }

    // Drills from the rows of a report: a summary opens its detail (checked, then drilled itself), a detail opens
    // the bill of one row of every kind it lists.
    void drill(const QString &where, ReportWindow *w, TMainFrm &main, int depth)
    {
        // Nothing to drill from without an enabled "DetailButton" or with an empty grid.
        auto *detailButton = w->findChild<QPushButton *>(QStringLiteral("DetailButton"));
        if (!detailButton || !detailButton->isEnabled() || w->grid()->rowCount() == 0) return;
        const ReportModel *m = w->model();
        // The larger index picks whichever spelling of the kind column the model has, since an
        // absent column gives a negative index.
        const int kindColumn = std::max(m->columnOf(QStringLiteral("YwName")), m->columnOf(QStringLiteral("Ywname")));
        // A "cs" column marks grouped reports, where only rows with cs equal to 1 are detail rows;
        // subtotals and totals are skipped.
        const bool grouped = m->columnOf(QStringLiteral("cs")) >= 0;
        // One row per bill kind (detail rows only), or the first row of a summary.
        QList<int> rows;
        QSet<QString> kinds;
        for (int r = 0; r < w->grid()->rowCount(); ++r) {
            const int source = w->grid()->sourceRow(r);
            if (grouped && m->value(source, QStringLiteral("cs")).toInt() != 1) continue;
            // The kind key joins the bill kind with "/R" for returns and "/C" for cash sales, so a
            // cash return of a sale and a plain sale count as two kinds.
            QString kind = kindColumn >= 0 ? m->value(source, m->columns()[kindColumn].field).toString().trimmed() : QString();
            if (m->columnOf(QStringLiteral("RetuTag")) >= 0)
                kind += m->value(source, QStringLiteral("RetuTag")).toBool() ? QStringLiteral("/R") : QString();
            if (m->columnOf(QStringLiteral("CashTag")) >= 0)
                kind += m->value(source, QStringLiteral("CashTag")).toBool() ? QStringLiteral("/C") : QString();
            if (kinds.contains(kind)) continue;
            kinds.insert(kind);
            rows << r;
            // A summary has neither a kind column nor grouping, so only its first row is drilled.
            if (kindColumn < 0 && !grouped) break;
        }
        for (int r : rows) {
            const int source = w->grid()->sourceRow(r);
            const QString rowText = kindColumn >= 0 ? m->value(source, m->columns()[kindColumn].field).toString().trimmed()
                                                    : m->data(m->index(source, 0)).toString();
            const QString at = QStringLiteral("%1 row %2 (%3)").arg(where).arg(r).arg(rowText);
            const QSet<QWidget *> before = openWindows(main);
            // The grid's row r is in view order, hence the view's model for the index and
            // sourceRow for reading the report model.
            w->grid()->view()->setCurrentIndex(w->grid()->view()->model()->index(r, 0));
            w->drillDown();
            const QList<QWidget *> opened = newWindows(main, before);
            // A drill-down must open exactly one window; anything else is logged with the
            // prompter's messages and the row is skipped.
            if (opened.size() != 1) {
                m_problems << at + QStringLiteral(": opened %1 windows; messages %2").arg(opened.size()).arg(p->texts().join(u'|'));
                continue;
            }
            QWidget *next = opened.first();
            if (auto *editor = qobject_cast<BillEditor *>(next)) {
                if (editor->document().billId().isEmpty()) m_problems << at + QStringLiteral(": empty bill");
                // Where the report marks returns, the opened bill must be in the same return or
                // sale variant as its row.
                if (m->columnOf(QStringLiteral("RetuTag")) >= 0
                    && editor->IsReturnBill() != m->value(source, QStringLiteral("RetuTag")).toBool())
                    m_problems << at + QStringLiteral(": bill opened in the wrong variant");
                checkWindow(at, editor, main);
            } else if (auto *detail = qobject_cast<ReportWindow *>(next)) {
                const QString path = at + QStringLiteral(" > ") + detail->windowTitle();
                // Depth one is a detail; a detail opening a report is a fault, yet that report is
                // still checked.
                if (depth > 0) m_problems << path + QStringLiteral(": a detail opened another report");
                // A detail must take over the summary's period exactly.
                if (detail->beginDate() != w->beginDate() || detail->endDate() != w->endDate())
                    m_problems << path + QStringLiteral(": period %1..%2, the summary's %3..%4")
                                             .arg(detail->beginDate().toString(Qt::ISODate), detail->endDate().toString(Qt::ISODate),
                                                  w->beginDate().toString(Qt::ISODate), w->endDate().toString(Qt::ISODate));
                if (detail->grid()->rowCount() == 0) m_problems << path + QStringLiteral(": no rows");
                // The detail serves the summary's purpose (sales or purchases).
                const auto buys = [](const QString &t) { return t.contains(u"采购") || t.contains(u"供应商"); };
                if (buys(w->windowTitle()) != buys(detail->windowTitle())) m_problems << path + QStringLiteral(": wrong purpose");
                checkWindow(path, detail, main);
                // Recursion stops after one level: summary, then detail, then bills.
                if (depth == 0) drill(path, detail, main, depth + 1);
            } else {
                m_problems << at + QStringLiteral(": opened ") + next->objectName();
            }
        }
    }

    // Opens one menu item, checks what it shows and drills down from its rows.
    Seen walkItem(TMainFrm &main, const Commands::Command &c)
    {
        Seen seen;
        // An item not listed gets a default Expect: no caption check, month period and rows
        // expected.
        const Expect expect = expectations().value(c.id);
        const QString where = c.pathText();
        scriptDialogs();
        m_dialogPeriod = {};
        const QSet<QWidget *> before = openWindows(main);
        // The command may open its window through a posted event and return null; a single new
        // window then stands for it.
        QWidget *w = main.runCommand(c.id);
        settle();
        const QList<QWidget *> opened = newWindows(main, before);
        if (!w && opened.size() == 1) w = opened.first();
        if (!w) {
            m_problems << where + QStringLiteral(": nothing opened; messages ") + p->texts().join(u'|');
            return seen;
        }
        seen.objectName = w->objectName();
        seen.caption = w->windowTitle();
        if (!expect.caption.isEmpty() && seen.caption != expect.caption)
            m_problems << QStringLiteral("%1: caption \"%2\", expected \"%3\"").arg(where, seen.caption, expect.caption);
        // Reports with a run button stay empty until it is pressed.
        if (auto *r = qobject_cast<ReportWindow *>(w)) {
            // Only an empty report is run, with QueryButton preferred to RunButton, whichever is
            // visible.
            if (r->model()->rowCount() == 0) {
                auto *runButton = r->findChild<QPushButton *>(QStringLiteral("RunButton"));
                auto *queryButton = r->findChild<QPushButton *>(QStringLiteral("QueryButton"));
                if (queryButton && queryButton->isVisibleTo(r)) queryButton->click();
                else if (runButton && runButton->isVisibleTo(r)) runButton->click();
                settle();
            }
        }
        std::tie(seen.begin, seen.end) = shownPeriod(w, m_dialogPeriod);
        seen.rows = shownRows(w);
        if (auto *r = qobject_cast<ReportWindow *>(w)) seen.titles = visibleTitles(r->grid());
        // Listed items are always checked for their period; unlisted ones only when a begin date
        // was found, so a window without dates is not judged.
        if (expect.period != Period::None && (expectations().contains(c.id) || seen.begin.isValid())) {
            const auto [b, e] = expectedPeriod(expect.period, m_today);
            if (seen.begin != b || seen.end != e)
                m_problems << QStringLiteral("%1: period %2..%3, expected %4..%5")
                                  .arg(where, seen.begin.toString(Qt::ISODate), seen.end.toString(Qt::ISODate),
                                       b.toString(Qt::ISODate), e.toString(Qt::ISODate));
        }
        // A fault only where rows are expected; the prompter's messages often say why none came.
        if (expect.rows && seen.rows <= 0) m_problems << where + QStringLiteral(": no rows; messages ") + p->texts().join(u'|');
        checkWindow(where, w, main);
        // Only report windows are drilled; charts and other windows stop at the general checks.
        if (auto *r = qobject_cast<ReportWindow *>(w)) drill(where, r, main, 0);
        return seen;
    }

    // Items under the top-level "报表中心", available in this build and not modal.
    QList<const Commands::Command *> reportItems()
    {
        QList<const Commands::Command *> out;
        for (const Commands::Command &c : Commands::table())
            if (c.path.value(0) == QStringLiteral("报表中心") && Commands::isAvailable(c) && !c.modal) out << &c;
        return out;
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Registers the window factories the main window's commands dispatch to, before any test opens
    // one.
    void initTestCase()
    {
        Startup::registerShellWindows();
        registerDocumentWindows();
        registerWarehouseWindows();
        registerReportWindows();
        registerMonthendWindows();
    }
    void init()
    {
        // The database comes first, then the prompter, the clean hand-over and the demo books
        // built on them.
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        m_problems.clear();
        cleanHandOver();
        // A fixed seed makes the demo books, and so the chosen today, repeat from run to run.
        Demo::Options o;
        o.products = 50;
        o.customers = 8;
        o.suppliers = 4;
        o.lines = 2000;
        o.months = 3;
        o.seed = 11;
        o.start = BooksStart;
        try {
            Demo::generate(o);
        } catch (const std::exception &e) {
            // A generator failure ends the test at once, with the exception's text.
            QFAIL(e.what());
        }
        // "Today": the latest day of the last month, not past the 25th, with posted sales and purchases
        // on it, so that the one-day details have rows too.
        QSet<QDate> sales, buys;
        // Dates of posted sales and purchase bills that carry a salesman, so that both sides of
        // the reports have data on the chosen day.
        for (auto [set, sql] : {std::pair{&sales, "SELECT ConfDate FROM SaleMaster WHERE ConfTag = ? AND SaleMan IS NOT NULL"},
                                std::pair{&buys, "SELECT ConfDate FROM StockMaster WHERE ConfTag = ? AND SaleMan IS NOT NULL"}}) {
            QSqlQuery q = runSql(dm().Cnn(), QString::fromLatin1(sql), {Dialect::flag(true)});
            while (q.next()) set->insert(dateTimeOf(q.value(0)).date());
        }
        m_today = {};
        // Walks back from March 25 to March 1 and stops at the first day in both sets.
        for (QDate d(2026, 3, 25); d.month() == 3; d = d.addDays(-1))
            if (sales.contains(d) && buys.contains(d)) {
                m_today = d;
                break;
            }
        QVERIFY2(m_today.isValid(), "the demo books have no day in March with both sales and purchases");
        // Ten in the morning of that day becomes "now" for every window's default period.
        Clock::setNow(QDateTime(m_today, QTime(10, 0)));
    }
    void cleanup()
    {
        cleanHandOver();
        Clock::setNow({});
        TestDb::tearDown();
    }

    // Every item, then every item again over the values other windows leave behind: the same windows show the
    // same period, rows and columns.
    void walkEveryReport()
    {
        MachineNumber(true, QStringLiteral("07"));   // no machine-number question when the main window shows
        TMainFrm main;
        main.resize(1280, 900);
        main.show();
        const QList<const Commands::Command *> items = reportItems();
        QStringList unavailable;
        for (const Commands::Command &c : Commands::table())
            if (c.path.value(0) == QStringLiteral("报表中心") && c.kind == Commands::Kind::Window && !Commands::isAvailable(c))
                unavailable << c.pathText();
        // At least 30 items must be walkable; the message lists the report windows that were not
        // available.
        QVERIFY2(items.size() >= 30, qPrintable(QStringLiteral("not available: ") + unavailable.join(u',')));
        QHash<QString, Seen> clean;
        // Clean walk: a fresh hand-over and an empty MDI area for every item.
        for (const Commands::Command *c : items) {
            if (!expectations().contains(c->id)) qWarning("%s: walked with the general checks only", qPrintable(c->id));
            cleanHandOver();
            clean.insert(c->id, walkItem(main, *c));
            closeAll(main);
        }
        // Second walk: windows stay open, and each command (and each drill-down) finds what the earlier ones left.
        for (const Commands::Command *c : items) {
            staleHandOver();
            const Seen again = walkItem(main, *c);
            // Any difference between the two walks of an item is reported with both descriptions.
            if (again != clean.value(c->id))
                m_problems << c->pathText() + QStringLiteral(" after other windows:\n    clean  ") + describe(clean.value(c->id)) +
                                  QStringLiteral("\n    stale  ") + describe(again);
        }
        // Closes what the stale walk left open before the verdict.
        closeAll(main);
        reportProblems();
    }

    // "明细帐目" of a sales and a purchase bill opens the partner's detail report on this month, with rows.
    void billDetailButtons_data()
    {
        // Bill kind for OpenBillEditor, the query finding a posted, non-return bill, and the
        // object name of the report its button must open.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("billSql");
        QTest::addColumn<QString>("report");
        QTest::newRow("sales") << "往来销售" << "SELECT MAX(SaleId) FROM SaleMaster WHERE RetuTag = ? AND CashTag = ? AND ConfTag = ?"
                               << "TFrmRepSaleDeta";
        QTest::newRow("purchases") << "采购入库" << "SELECT MAX(StocId) FROM StockMaster WHERE RetuTag = ? AND ConfTag = ?"
                                   << "TFrmRepStocD";
    }
    void billDetailButtons()
    {
        QFETCH(QString, kind);
        QFETCH(QString, billSql);
        QFETCH(QString, report);
        MachineNumber(true, QStringLiteral("07"));   // no machine-number question when the main window shows
        TMainFrm main;
        main.resize(1280, 900);
        main.show();
        // Not a return (nor a cash sale), posted.
        QVariantList flags{Dialect::flag(false), Dialect::flag(true)};
        // The sales query has three placeholders (return, cash, posted), so an extra false goes
        // first: false, false, true; purchases use false, true.
        if (billSql.count(u'?') == 3) flags.prepend(Dialect::flag(false));
        const QString billId = keyOf(billSql, flags);
        QVERIFY(!billId.isEmpty());
        // The button must behave the same after a clean hand-over and after a stale one.
        for (bool stale : {false, true}) {
            if (stale) staleHandOver();
            else cleanHandOver();
            BillEditor *e = OpenBillEditor(kind, billId);
            QVERIFY(e);
            QAction *detail = nullptr;
            // The last action with that text is the one triggered.
            for (QAction *a : e->findChildren<QAction *>())
                if (a->text() == QStringLiteral("明细帐目")) detail = a;
            QVERIFY(detail && detail->isEnabled());
            const QSet<QWidget *> before = openWindows(main);
            detail->trigger();
            const QList<QWidget *> opened = newWindows(main, before);
            QCOMPARE(opened.size(), 1);
            auto *w = qobject_cast<ReportWindow *>(opened.first());
            QVERIFY(w);
            QCOMPARE(w->objectName(), report);
            const auto [b, end] = expectedPeriod(Period::Month, m_today);
            QCOMPARE(w->beginDate(), b);
            QCOMPARE(w->endDate(), end);
            // The report hands over the bill's own partner: its customer for sales, its supplier
            // for purchases.
            QCOMPARE(w->handOver().relaId, e->document().text(kind == QStringLiteral("往来销售") ? "CustId" : "SuppId").trimmed());
            checkWindow(report, w, main);
            // Closes the report and editor so the stale pass starts from an empty area.
            closeAll(main);
        }
        reportProblems();
    }
};

SD_TEST_MAIN(TestReportWalk)
#include "test_reportwalk.moc"
