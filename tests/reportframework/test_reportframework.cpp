// Report framework: period defaults and check, hand-over values, in-memory filter with its footer,
// filter dialogs, drill-down to a detail window and to the bill, export.
#include "billeditor.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "db.h"
#include "reportwindow.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmfilt.h"
#include "tfrmfiltcust.h"
#include "tfrmfind.h"
#include "tfrmsaleedit.h"
#include "tfrmshow.h"
#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }

// Writes a posted, non-voided, non-cash bill dated at midnight of conf, with one detail line of
// quantity 1, so the line's amount equals amount. ret sets RetuTag only.
void addSale(const QString &id, const QString &cust, const QDate &conf, const QString &amount, bool ret = false)
{
    runSql(cnn(),
           "INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, MakeDate, ConfDate, ConfTag, CancTag, RetuTag, CashTag, "
           "SaleMan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '李四')",
           {id, id, cust, Dialect::dateTime(conf.startOfDay()), Dialect::dateTime(conf.startOfDay()),
            Dialect::flag(true), Dialect::flag(false), Dialect::flag(ret), Dialect::flag(false)});
    runSql(cnn(), "INSERT INTO SaleDetail (SaleId, ProdId, EditProdId, Quantity, UnitPric, Cs) VALUES (?, 'P001', "
                  "'P001', 1, ?, 1)",
           {id, amount});
}

// All dates in the tests count from this fixed day; seed() also makes it the clock's "now".
const QDate Today(2026, 3, 15);

// Seeds four posted sales. With the default period (first of the month to today), XS1, XS2 and XS3
// are in and XS4 (15 February) is out. The shown amounts sum to 1000.25 + 250 + 99.99 = 1350.24.
void seed()
{
    Clock::setNow(QDateTime(Today, QTime(9, 0)));
    runSql(cnn(), "INSERT INTO Customers (CustId, EditCustId, CustName, MemoCode) VALUES "
                  "('C001', 'K-01', '华东商行', 'HDSH'), ('C002', 'K-02', '西城百货', 'XCBH')");
    runSql(cnn(), "INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricSale) VALUES ('P001', 'P001', '钢笔', '支', 10)");
    addSale("XS1", "C001", Today.addDays(-5), "1000.25");
    addSale("XS2", "C001", Today.addDays(-1), "250");
    addSale("XS3", "C002", Today, "99.99");
    addSale("XS4", "C002", Today.addMonths(-1), "5000");
}

// A detail-like report: one row per posted bill line in the period, with the customer's name.
const QString SalesSql = QStringLiteral(
    "SELECT M.SaleId, M.CustId, C.CustName, M.ConfDate, M.RetuTag, D.Quantity, D.UnitPric AS Amt "
    "FROM SaleMaster M JOIN SaleDetail D ON D.SaleId = M.SaleId LEFT JOIN Customers C ON C.CustId = M.CustId "
    "WHERE M.ConfDate >= ? AND M.ConfDate < ? AND ? IN (M.CustId, '*ALL') ORDER BY M.SaleId");

// The binder turns the period into a half-open range: end 2026-03-15 binds 2026-03-16 00:00, so
// anything on the last day matches "ConfDate < ?". relaId '*ALL' matches every row through the IN
// list. runs, if given, counts each time parameters are built, i.e. each run that reaches the
// query.
ReportWindow *salesReport(int *runs = nullptr)
{
    auto *w = new ReportWindow(QStringLiteral("客户销售明细表"));
    w->setColumns({{"SaleId", "单号"},
                   {"CustName", "客户名称"},
                   {"ConfDate", "日期", ReportColumn::Kind::Date},
                   {"RetuTag", "退货", ReportColumn::Kind::Flag},
                   {"Quantity", "数量", ReportColumn::Kind::Qty, true},
                   {"Amt", "金额", ReportColumn::Kind::Money, true},
                   {"CustId", "", ReportColumn::Kind::Text, false, true}});
    w->setStatement(SalesSql, [runs](const ReportParams &p) {
        if (runs) ++*runs;
        return QVariantList{Dialect::dateTime(p.begin.startOfDay()), Dialect::dateTime(p.end.addDays(1).startOfDay()),
                            p.keys.relaId};
    });
    w->setFilter(ReportWindow::FilterKind::Customers, "CustName");
    // The tester is parented to the window, so it is deleted with it and checks every model signal
    // the test triggers.
    new QAbstractItemModelTester(w->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, w);
    return w;
}

// Reads the SaleId of each visible grid row through sourceRow, so the list shows the filtered view
// in display order.
QStringList shownIds(const ReportWindow *w)
{
    QStringList out;
    for (int r = 0; r < w->grid()->rowCount(); ++r) out << w->model()->value(w->grid()->sourceRow(r), "SaleId").toString();
    return out;
}

int columnOf(const ReportWindow *w, const char *field) { return w->model()->columnOf(field); }

} // namespace

// p is installed afresh in init() and records messages and dialogs; it answers dialogs from
// dialogScripts and save dialogs from fileNames.
class TestReportFramework : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    // Every test runs once per database backend row.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase() { registerSaleEditWindows(); }
    // The hand-over values are reset to empty dates and '*ALL' keys so a window using
    // PeriodDefault::HandOver never sees values left by another test.
    void init()
    {
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        Session &s = session();
        s.RepBeginDate = s.RepEndDate = QString();
        s.RepRelaId = s.RepItemKey = s.RepSaleName = s.RepWareName = QStringLiteral("*ALL");
        s.clearBillFlags();
        seed();
    }
    // The clock override is cleared and the TestDetail factory that drillDownToDetail registers is
    // removed, so neither outlives the test.
    void cleanup()
    {
        Clock::setNow({});
        unregisterWindowFactory("TestDetail");
        TestDb::tearDown();
    }

    // The default period runs from the first of today's month to today, so on the first day it
    // covers one day.
    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("begin");
        QTest::newRow("mid month") << QDate(2026, 3, 15) << QDate(2026, 3, 1);
        QTest::newRow("first day: one-day period") << QDate(2026, 3, 1) << QDate(2026, 3, 1);
        QTest::newRow("year end") << QDate(2025, 12, 31) << QDate(2025, 12, 1);
    }
    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, begin);
        // 23:59 checks that the time of day does not move the default dates.
        Clock::setNow(QDateTime(today, QTime(23, 59)));
        std::unique_ptr<ReportWindow> w(salesReport());
        QCOMPARE(w->beginDate(), begin);
        QCOMPARE(w->endDate(), today);
        QVERIFY(w->run());
        QVERIFY(p->messages.isEmpty());
    }

    // The period's last day counts whole; a bill of the previous month is outside.
    void runCoversWholeLastDay()
    {
        std::unique_ptr<ReportWindow> w(salesReport());
        // 18:45 on the last day is matched only because the upper bound is the next midnight.
        runSql(cnn(), "UPDATE SaleMaster SET ConfDate = ? WHERE SaleId = 'XS3'",
               {Dialect::dateTime(QDateTime(Today, QTime(18, 45)))});
        QVERIFY(w->run());
        QCOMPARE(shownIds(w.get()), (QStringList{"XS1", "XS2", "XS3"}));
        // 1000.25 + 250 + 99.99 = 1350.24, shown with a thousands separator.
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "Amt")), QStringLiteral("1,350.24"));
        // The footer of the first column carries the total caption instead of a sum.
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "SaleId")), Reports::TotalText);
    }

    // An inverted period is refused before the binder runs: runs stays at 1 and exactly one
    // message is shown.
    void invertedPeriodRefused()
    {
        int runs = 0;
        std::unique_ptr<ReportWindow> w(salesReport(&runs));
        QVERIFY(w->run());
        QCOMPARE(runs, 1);
        w->setPeriod(Today, Today.addDays(-1));
        QVERIFY(!w->run());
        QCOMPARE(runs, 1);
        QCOMPARE(p->texts(), QStringList{Reports::InvertedPeriodMessage});
        // The rows of the last run stay as they were.
        QCOMPARE(w->grid()->rowCount(), 3);
    }

    // Filtering by a customer name keeps only that customer's rows; the footer sums follow.
    void filterFooterFollows_data()
    {
        // Footers follow the shown rows: one customer gives 1000.25 + 250 = 1250.25 over 2 lines.
        // Trailing blanks in the name are ignored, no match gives zero sums, and an empty name
        // shows every row again.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("one customer") << QStringLiteral("华东商行") << QStringList{"XS1", "XS2"} << "1,250.25" << "2.00";
        QTest::newRow("trailing blanks") << QStringLiteral("西城百货  ") << QStringList{"XS3"} << "99.99" << "1.00";
        QTest::newRow("no such name") << QStringLiteral("无此客户") << QStringList{} << "0.00" << "0.00";
        QTest::newRow("empty clears") << QString() << QStringList{"XS1", "XS2", "XS3"} << "1,350.24" << "3.00";
    }
    void filterFooterFollows()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, bills);
        QFETCH(QString, amount);
        QFETCH(QString, quantity);
        std::unique_ptr<ReportWindow> w(salesReport());
        QVERIFY(w->run());
        // Applying "西城百货" first shows that the dialog's filter replaces it rather than narrowing
        // it, since the "华东商行" row still expects XS1 and XS2.
        w->applyFilter(QStringLiteral("西城百货"));   // replaced by the next filter
        QString seenCaption;
        // The script runs when the dialog opens; it records the caption, types the name and
        // presses OK, returning the dialog's own result code.
        p->dialogScripts.enqueue([&](QDialog *d) {
            seenCaption = d->windowTitle();
            d->findChild<QLineEdit *>("FilterText")->setText(name);
            d->findChild<QPushButton *>("OkButton")->click();
            return d->result();
        });
        QVERIFY(w->filter());
        QCOMPARE(p->dialogs, QStringList{"TFrmFiltCust"});
        QCOMPARE(seenCaption, TFrmFiltCust::Caption);
        QCOMPARE(shownIds(w.get()), bills);
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "Amt")), amount);
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "Quantity")), quantity);

        // "刷新" keeps the filter.
        QVERIFY(w->refresh());
        QCOMPARE(shownIds(w.get()), bills);
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "Amt")), amount);
    }

    // Cancel leaves the previous filter in place. A new period then reruns without it: from 15
    // February, XS4 on the first day is included and the total becomes 1350.24 + 5000 = 6350.24.
    void filterCancelledAndPeriodChange()
    {
        std::unique_ptr<ReportWindow> w(salesReport());
        QVERIFY(w->run());
        w->applyFilter(QStringLiteral("华东商行"));
        p->dialogScripts.enqueue([](QDialog *d) {
            d->findChild<QLineEdit *>("FilterText")->setText(QStringLiteral("西城百货"));
            d->findChild<QPushButton *>("CancelButton")->click();
            return d->result();
        });
        QVERIFY(!w->filter());
        QCOMPARE(shownIds(w.get()), (QStringList{"XS1", "XS2"}));
        // Another period reruns the result set without the filter.
        w->setPeriod(Today.addMonths(-1), Today);
        QVERIFY(w->run());
        QCOMPARE(shownIds(w.get()), (QStringList{"XS1", "XS2", "XS3", "XS4"}));
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "Amt")), QStringLiteral("6,350.24"));
    }

    // The ellipsis looks up a code; the dialog returns the name behind it.
    void lookUpPutsName()
    {
        auto *d = new TFrmFiltCust;
        d->setKind(TFrmFiltCust::Kind::Customers);
        d->setLabel(QStringLiteral("员工姓名"));
        QCOMPARE(d->label(), QStringLiteral("员工姓名"));
        p->dialogScripts.enqueue([](QDialog *dlg) {
            auto *f = qobject_cast<TFrmFind *>(dlg);
            if (!f) return int(QDialog::Rejected);
            f->load();
            for (int r = 0; r < f->rowCount(); ++r)
                if (f->grid()->model()->index(r, 0).data().toString().trimmed() == "K-02")
                    f->grid()->setCurrentIndex(f->grid()->model()->index(r, 0));
            f->choose();
            return int(QDialog::Accepted);
        });
        d->lookUp();
        QCOMPARE(d->result(), QStringLiteral("西城百货"));
        QCOMPARE(TFrmFiltCust::nameForCode(TFrmFiltCust::Kind::Products, "P001"), QStringLiteral("钢笔"));
        // The test expects a code containing quote marks to match no customer and give an empty
        // string.
        QCOMPARE(TFrmFiltCust::nameForCode(TFrmFiltCust::Kind::Customers, "K-99' OR '1'='1"), QString());
        delete d;
    }

    // The filter kind changes to product name while the filtered column stays CustName. The script
    // accepts without a button click, and blanks on both sides of the text are still ignored.
    void productNameFilter()
    {
        std::unique_ptr<ReportWindow> w(salesReport());
        w->setFilter(ReportWindow::FilterKind::ProductName, "CustName");
        QVERIFY(w->run());
        p->dialogScripts.enqueue([](QDialog *d) {
            d->findChild<QLineEdit *>("ProdName")->setText(QStringLiteral(" 西城百货 "));
            return int(QDialog::Accepted);
        });
        QVERIFY(w->filter());
        QCOMPARE(p->dialogs, QStringList{"TFrmFilt"});
        QCOMPARE(shownIds(w.get()), QStringList{"XS3"});
    }

    // Hand-over values are copied when the window is created; a detail window starts on them.
    void handOverCopiedAtCreation()
    {
        Session &s = session();
        s.RepBeginDate = "2026-02-03";
        s.RepEndDate = "2026-03-10 00:00:00";
        s.RepRelaId = "C002";
        std::unique_ptr<ReportWindow> w(salesReport());
        w->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
        s.RepRelaId = "C001";
        QCOMPARE(w->beginDate(), QDate(2026, 2, 3));
        QCOMPARE(w->endDate(), QDate(2026, 3, 10));
        QCOMPARE(w->handOver().relaId, QStringLiteral("C002"));
        QCOMPARE(w->handOver().itemKey, QStringLiteral("*ALL"));
        QVERIFY(w->run());
        QCOMPARE(shownIds(w.get()), QStringList{"XS4"});
    }

    // "明细" on a summary row: the detail window gets the summary's period and the row's key.
    void drillDownToDetail()
    {
        registerWindowFactory("TestDetail", [](const WindowRequest &) -> QWidget * {
            auto *d = salesReport();
            d->setPeriodDefault(ReportWindow::PeriodDefault::HandOver);
            d->run();
            return d;
        });
        std::unique_ptr<ReportWindow> summary(salesReport());
        QWidget *opened = nullptr;
        summary->setDrillDown([&](int row) {
            opened = summary->openDetail("TestDetail", HandOverKey::RelaId,
                                         summary->model()->value(row, "CustId").toString());
        });
        summary->setPeriod(Today.addMonths(-1), Today);
        QVERIFY(summary->run());
        summary->grid()->view()->setCurrentIndex(summary->grid()->view()->model()->index(0, 0));  // XS1, C001
        summary->findChild<QPushButton *>("DetailButton")->click();
        // The opened window has no parent here, so the test takes ownership to delete it.
        std::unique_ptr<QWidget> owned(opened);
        auto *detail = qobject_cast<ReportWindow *>(opened);
        QVERIFY(detail);
        QCOMPARE(TFrmShow::lastShownText(), TFrmShow::DefaultText);
        QCOMPARE(detail->beginDate(), Today.addMonths(-1));
        QCOMPARE(detail->endDate(), Today);
        QCOMPARE(detail->handOver().relaId, QStringLiteral("C001"));
        QCOMPARE(shownIds(detail), (QStringList{"XS1", "XS2"}));
    }

    // A detail row of a sales return opens the sales bill editor in return mode on that bill.
    void drillDownToBill_data()
    {
        QTest::addColumn<bool>("ret");
        QTest::newRow("return") << true;
        QTest::newRow("sale") << false;
    }
    // TX1 is unposted after insertion but still listed, since SalesSql does not test ConfTag. The
    // wanted row is found by scanning the visible rows. The editor must open in return mode
    // exactly when RetuTag is set, and session().IsReturnBill must be false again afterwards.
    void drillDownToBill()
    {
        QFETCH(bool, ret);
        addSale("TX1", "C002", Today, "30", true);
        runSql(cnn(), "UPDATE SaleMaster SET ConfTag = ? WHERE SaleId = 'TX1'", {Dialect::flag(false)});
        std::unique_ptr<ReportWindow> w(salesReport());
        QWidget *opened = nullptr;
        w->setDrillDown([&](int row) {
            opened = ReportWindow::openSaleBill(w->model()->value(row, "SaleId").toString(),
                                                w->model()->value(row, "RetuTag").toBool(), false);
        });
        QVERIFY(w->run());
        const QString wanted = ret ? "TX1" : "XS3";
        for (int r = 0; r < w->grid()->rowCount(); ++r)
            if (w->model()->value(w->grid()->sourceRow(r), "SaleId").toString() == wanted)
                w->grid()->view()->setCurrentIndex(w->grid()->view()->model()->index(r, 0));
        w->drillDown();
        std::unique_ptr<QWidget> owned(opened);
        auto *editor = qobject_cast<BillEditor *>(opened);
        QVERIFY(editor);
        QCOMPARE(editor->IsReturnBill(), ret);
        QCOMPARE(editor->document().billId(), wanted);
        QVERIFY(!session().IsReturnBill);
    }

    // After a statement that fails to prepare, refresh returns false, empties the grid, reports
    // one error and zeroes the money footer; columnOf still works because the column setup is
    // unchanged.
    void failingStatementLeavesGridEmpty()
    {
        std::unique_ptr<ReportWindow> w(salesReport());
        QVERIFY(w->run());
        w->setStatement("SELECT NoSuchColumn FROM SaleMaster", {});
        QVERIFY(!w->refresh());
        QCOMPARE(w->grid()->rowCount(), 0);
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages.first().icon, Prompter::Icon::Error);
        QCOMPARE(w->grid()->footerText(columnOf(w.get(), "Amt")), QStringLiteral("0.00"));
    }

    // Export covers only rows left by the filter. The scripted file name has no extension and the
    // file appears with ".xlsx" added. After clear() no file name is queued, so the save dialog
    // counts as cancelled and no message appears.
    void exportShownRows()
    {
        std::unique_ptr<ReportWindow> w(salesReport());
        QVERIFY(w->run());
        w->applyFilter(QStringLiteral("西城百货"));
        QCOMPARE(w->grid()->exportRows().size(), 1);
        QTemporaryDir dir;
        const QString path = dir.filePath("report");
        p->fileNames.enqueue(path);
        w->findChild<QPushButton *>("ExportButton")->click();
        QVERIFY(QFileInfo::exists(path + ".xlsx"));
        // Cancelled save dialog: nothing happens.
        p->clear();
        w->findChild<QPushButton *>("ExportButton")->click();
        QVERIFY(p->messages.isEmpty());
    }

    // "预览" and "打印" go to the grid printer with the title and today's date as page header.
    void previewAndPrint()
    {
        std::unique_ptr<ReportWindow> w(salesReport());
        QVERIFY(w->run());
        w->findChild<QPushButton *>("PreviewButton")->click();
        w->findChild<QPushButton *>("PrintButton")->click();
        QCOMPARE(p->dialogs, (QStringList{"GridPrintPreview", "GridPrintDialog"}));
        QCOMPARE(w->grid()->pageHeaderText(), QStringLiteral("客户销售明细表    2026-03-15"));
    }
};

SD_TEST_MAIN(TestReportFramework)
#include "test_reportframework.moc"
