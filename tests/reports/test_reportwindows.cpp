// Report windows opened through their commands' factories: figures in the grid and footer, drill-down from
// summary to detail to the bill, and from the receivable book to its detail.
#include "billeditor.h"
#include "clock.h"
#include "commandtable.h"
#include "datagrid.h"
#include "reportfixture.h"
#include "reportswindows.h"
#include "reportwindow.h"
#include "reportwindowtest.h"
#include "salesreportwindows.h"
#include "scriptedprompter.h"
#include "session.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmsaleedit.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#ifdef HAVE_QT_CHARTS
#include "tfrmsalechart.h"
#include <QBarSeries>
#include <QDateEdit>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>

namespace test_reportwindows {
#endif

namespace {

using namespace ReportWindowTest;

} // namespace

class TestReportWindows : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase()
    {
        registerSaleEditWindows();
        registerReportWindows();
    }
    void init()
    {
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        resetHandOver();
        ReportFixture::seed();
    }
    void cleanup()
    {
        deleteOpenWindows();
        Clock::setNow({});
        TestDb::tearDown();
    }

    void customerSummaryToDetailToBill()
    {
        std::unique_ptr<ReportWindow> sum(open(WindowIds::CustomerSalesSummary));
        QVERIFY(sum);
        QCOMPARE(sum->objectName(), QStringLiteral("TFrmSaleSum"));
        QCOMPARE(sum->beginDate(), ReportFixture::B);
        QCOMPARE(sum->model()->rowCount(), 0);   // empty until "查询(&F)"
        QVERIFY(sum->run());
        QCOMPARE(sum->model()->rowCount(), 2);
        {
            // Every column shows at the size the window opens with, where there is room for them.
            QMdiArea area;
            area.resize(1600, 900);
            area.show();
            QMdiSubWindow *sub = area.addSubWindow(sum.get());
            sub->show();
            QCoreApplication::processEvents();
            QVERIFY(sum->grid()->view()->width() >= sum->grid()->columnsWidth());
            sub->setWidget(nullptr);
            sum->setParent(nullptr);
        }
        // 40.00 + 40.1375 and 36.00 + 38.1306.
        QCOMPARE(sum->grid()->footerText(sum->model()->columnOf("SumAmt")), QStringLiteral("80.14"));
        QCOMPARE(sum->grid()->footerText(sum->model()->columnOf("SumTax")), QStringLiteral("74.13"));

        select(sum.get(), "CustId", "C001");
        sum->drillDown();
        auto *detail = topLevel<ReportWindow>("TFrmRepSaleDeta");
        QVERIFY(detail);
        QCOMPARE(detail->handOver().relaId, QStringLiteral("C001"));
        QCOMPARE(detail->beginDate(), ReportFixture::B);
        QCOMPARE(detail->model()->rowCount(), 3);   // XS1, XT1, "-小计-"
        QVERIFY(p->messages.isEmpty());

        select(detail, "SaleId", "XT1");
        detail->drillDown();
        auto *editor = topLevel<BillEditor>("TFrmSaleEdit");
        QVERIFY(editor);
        QVERIFY(editor->IsReturnBill());
        QCOMPARE(editor->document().billId(), QStringLiteral("XT1"));
    }

    // Opens on this month and shows amounts, with the returns taken off what is still owed.
    void salesmanPerformance()
    {
        std::unique_ptr<ReportWindow> w(open(WindowIds::SalesmanPerformance));
        QVERIFY(w);
        QCOMPARE(w->beginDate(), ReportFixture::B);
        QCOMPARE(w->model()->rowCount(), 1);
        QCOMPARE(w->model()->headerData(w->model()->columnOf("TaxAmt"), Qt::Horizontal).toString(), QStringLiteral("销售金额"));
        // 45.00 + 38.1306 − 9.00, nothing allocated.
        QCOMPARE(moneyOf(w->model()->value(0, "NoAmt")), Money::fromVariant("74.1306"));
        // "明细" opens the salesman's detail.
        QVERIFY(w->findChild<QPushButton *>("DetailButton")->isEnabled());
    }

#ifdef HAVE_QT_CHARTS
    // One bar for March (93.7609 with tax) and a slice per product, then per customer.
    void saleChart()
    {
        std::unique_ptr<TFrmSaleChart> w(qobject_cast<TFrmSaleChart *>(createWindow(WindowIds::SaleChart, {})));
        QVERIFY(w);
        QCOMPARE(w->beginEdit()->date(), ReportFixture::B);
        auto *bars = qobject_cast<QBarSeries *>(w->barChart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->barSets().value(0)->count(), 1);
        QCOMPARE(bars->barSets().value(0)->at(0), 93.7609);
        const auto labels = [&w] {
            QStringList out;
            if (auto *pie = qobject_cast<QPieSeries *>(w->pieChart()->series().value(0)))
                for (QPieSlice *s : pie->slices()) out << s->label();
            out.sort();
            return out;
        };
        QCOMPARE(labels(), (QStringList{"墨水", "钢笔"}));
        // Each query puts a new chart with its own slices in the old one's place; the old one goes with its slices.
        QPointer<QChart> byProduct = w->pieChart();
        w->findChildren<QRadioButton *>().value(1)->setChecked(true);
        QVERIFY(byProduct.isNull());
        QCOMPARE(w->pieChart()->title(), QStringLiteral("按客户统计图"));
        QCOMPARE(labels(), (QStringList{"华东商行", "西城百货"}));
        QPointer<QChart> wholeMonth = w->pieChart();
        w->beginEdit()->setDate(ReportFixture::E);   // the last day: only XS2
        QVERIFY(wholeMonth.isNull());
        QCOMPARE(w->pieChart()->series().size(), 1);
        QCOMPARE(labels(), QStringList{"西城百货"});
        QCOMPARE(w->findChildren<QChartView *>().size(), 2);   // the bars' view and the pie's
    }

    // Opened in the main window's area, chart and report windows keep the size they ask for: the charts and rows are readable.
    void windowsOpenAtTheirSize_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("sales share") << QString(WindowIds::SaleChart);
        QTest::newRow("product sales") << QString(WindowIds::ProductSaleChart);
        QTest::newRow("warehouse journal") << QString(WindowIds::WarehouseStream);
        QTest::newRow("sales summary") << QString(WindowIds::SummaryStatistics);
    }
    // The height asked for, and at least the width (a report window widens to its columns).
    void windowsOpenAtTheirSize()
    {
        QFETCH(QString, id);
        QMdiArea area;
        area.resize(1280, 860);
        area.show();
        QWidget *w = createWindow(id, {});
        QVERIFY(w);
        const QSize asked = w->size();
        QMdiSubWindow *sub = area.addSubWindow(w);
        w->show();
        sub->show();
        QCoreApplication::processEvents();
        QCOMPARE(w->height(), asked.height());
        QVERIFY(w->width() >= asked.width());
        for (QChartView *v : w->findChildren<QChartView *>()) QVERIFY2(v->height() >= 300, qPrintable(id));
        if (auto *r = qobject_cast<ReportWindow *>(w)) QVERIFY(r->grid()->height() >= 300);
    }
#endif

    // The purchase variant shows the two sale-price columns, the sales one hides them; the boxes filter the rows.
    void summaryStatistics_data()
    {
        QTest::addColumn<bool>("purchases");
        QTest::newRow("sales") << false;
        QTest::newRow("purchases") << true;
    }
    void summaryStatistics()
    {
        QFETCH(bool, purchases);
        session().IsReturnBill = purchases;
        std::unique_ptr<ReportWindow> w(open(WindowIds::SummaryStatistics));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), purchases ? QStringLiteral("采购综合统计表") : QStringLiteral("销售综合统计表"));
        QCOMPARE(w->grid()->view()->isColumnHidden(w->model()->columnOf("SaleAmt")), !purchases);
        QCOMPARE(w->model()->rowCount(), 0);
        w->findChild<QLineEdit *>("ProdName")->setText(QStringLiteral("钢"));
        QVERIFY(w->run());
        QCOMPARE(w->model()->rowCount(), 1);
        // Sales 10 − 2; purchases 15 − 1.
        QCOMPARE(qtyOf(w->model()->value(0, "Qty")), Quantity::fromVariant(purchases ? "14" : "8"));
    }

    void receivableBookToDetail()
    {
        std::unique_ptr<ReportWindow> book(open(WindowIds::Receivables));
        QVERIFY(book);
        QCOMPARE(book->model()->rowCount(), 3);   // ran on opening
        select(book.get(), "RelaId", "C001");
        book->drillDown();
        auto *detail = topLevel<ReportWindow>(QString::fromLatin1(SalesReportWindows::ReceivableDetail));
        QVERIFY(detail);
        const int last = detail->model()->rowCount() - 1;
        QCOMPARE(last, 2);
        QCOMPARE(moneyOf(detail->model()->value(last, "eYsAmt")), Money::fromVariant("80.45"));
    }

    // Switching to "按商品方式" reruns by product and retitles the first column; a drill-down hands over the
    // product and no stale customer.
    void grossProfitModes()
    {
        runSql(ReportFixture::cnn(), "UPDATE SaleDetail SET CostPric = 3.47 WHERE ProdId = 'P001'");
        session().RepRelaId = QStringLiteral("C002");   // left over from an earlier drill-down
        std::unique_ptr<ReportWindow> sum(open(WindowIds::GrossProfitSummary));
        QVERIFY(sum);
        auto *mode = sum->findChild<QComboBox *>("ModeBox");
        QCOMPARE(mode->currentIndex(), -1);
        QCOMPARE(mode->placeholderText(), QStringLiteral("按客户方式"));
        QCOMPARE(sum->model()->value(0, "TmpId").toString(), QStringLiteral("C001"));
        mode->setCurrentIndex(1);
        QCOMPARE(sum->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
        QCOMPARE(sum->model()->rowCount(), 2);
        select(sum.get(), "TmpId", "P001");
        // 36.00 − (10 − 2) × 3.47.
        QCOMPARE(moneyOf(sum->model()->value(sum->grid()->currentSourceRow(), "AmtML")), Money::fromVariant("8.24"));
        sum->drillDown();
        auto *detail = topLevel<ReportWindow>("TFrmTotSale_MLD");
        QVERIFY(detail);
        QCOMPARE(detail->handOver().itemKey, QStringLiteral("P001"));
        QCOMPARE(detail->handOver().relaId, QStringLiteral("*ALL"));
        QCOMPARE(detail->model()->rowCount(), 2);   // XS1 and its return XT1
    }
};

SD_TEST_MAIN(TestReportWindows)
} // namespace test_reportwindows
#include "test_reportwindows.moc"
