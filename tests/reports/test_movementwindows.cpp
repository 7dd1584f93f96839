// The goods movement detail with its query dialog, the product and salesman details opened from commands and
// summaries, the cumulative table's workbook, the gross-profit detail's preset and the product sales chart.
#include "billeditor.h"
#include "clock.h"
#include "codecs/zipreader.h"
#include "commandtable.h"
#include "datagrid.h"
#include "movementfixture.h"
#include "movementwindows.h"
#include "reportswindows.h"
#include "reportwindowtest.h"
#include "reportwindow.h"
#include "saletotalexport.h"
#include "scriptedprompter.h"
#include "session.h"
#include "codecs/spreadsheet.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmfindtotstod.h"
#include "tfrmsaleedit.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#ifdef HAVE_QT_CHARTS
#include "salecharts.h"
#include "tfrmsalechartprd.h"
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPrinter>

namespace test_movementwindows {
#endif

namespace {

using ReportFixture::B;
using ReportFixture::E;

using namespace ReportWindowTest;

// A query dialog script: March, the kind box as it is, then `fill`, then "确定(&Y)".
ScriptedPrompter::DialogScript confirm(std::function<void(TFrmFindTotStoD *)> fill = {})
{
    // The script returns an int dialog result; any dialog other than the movement query is
    // rejected untouched.
    return [fill](QDialog *d) {
        auto *q = qobject_cast<TFrmFindTotStoD *>(d);
        if (!q) return int(QDialog::Rejected);
        // The dates are set before `fill`, so a fill function could still change them; accept()
        // runs before Accepted is returned.
        q->beginEdit()->setDate(B);
        q->endEdit()->setDate(E);
        if (fill) fill(q);
        q->accept();
        return int(QDialog::Accepted);
    };
}

} // namespace

// `p` is replaced with a newly installed prompter in every init.
class TestMovementWindows : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase()
    {
        // Window types are registered once for the whole run, before any test opens one.
        registerSaleEditWindows();
        registerReportWindows();
    }
    // The prompter is installed and the hand-over state reset before the fixture is seeded, so
    // each test starts with no queued scripts or answers and no leftover hand-over values.
    void init()
    {
        TESTDB_SETUP();
        p = ScriptedPrompter::install();
        resetHandOver();
        MovementFixture::seed();
    }
    // Open windows are deleted while the database still exists; the export opener and the clock go
    // back to their defaults so a replacement set in one test cannot reach the next.
    void cleanup()
    {
        deleteOpenWindows();
        SaleTotalExport::setOpener({});
        Clock::setNow({});
        TestDb::tearDown();
    }

    // The first showing asks once; a blank kind lists the first kind; the footer sums the quantities.
    void moveDetailFirstShow_data()
    {
        // "out" is written to session().IsReturnBill before opening: true gives the outbound
        // listing, false the inbound one.
        QTest::addColumn<bool>("out");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("quantityTitle");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<QString>("footer");
        // The footer sums the quantities in two decimals: 10 + 12.35 = 22.35.
        QTest::newRow("out") << true << "货品出库明细" << "出库数" << QStringList{"XS1", "XS2"} << "22.35";
        QTest::newRow("in") << false << "货品入库明细" << "入库数" << QStringList{"JH1"} << "15.00";
    }
    void moveDetailFirstShow()
    {
        QFETCH(bool, out);
        QFETCH(QString, caption);
        QFETCH(QString, quantityTitle);
        QFETCH(QStringList, bills);
        QFETCH(QString, footer);
        // The flag must be set before open(), since the caption and column titles already reflect
        // it before the window is shown.
        session().IsReturnBill = out;
        std::unique_ptr<ReportWindow> w(open(WindowIds::GoodsMoveDetail));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), caption);
        // The heading label repeats the caption with 表 appended.
        QCOMPARE(w->findChild<QLabel *>("HeadingLabel")->text(), caption + u'表');
        QCOMPARE(w->model()->headerData(w->model()->columnOf("SumQty"), Qt::Horizontal).toString(), quantityTitle);
        // The script is queued before show(), because the query dialog is asked for only once the
        // window is shown; QTRY_COMPARE waits for that.
        p->dialogScripts.enqueue(confirm());
        w->show();
        QTRY_COMPARE(p->dialogs.size(), 1);
        QCOMPARE(p->dialogs.first(), QStringLiteral("TFrmFindTotStoD"));
        QCOMPARE(column(w.get(), "EditId"), bills);
        QCOMPARE(w->grid()->footerText(w->model()->columnOf("SumQty")), footer);
        // Hiding and showing again must not ask again; processEvents lets anything queued by the
        // second show run before the count is checked.
        w->hide();
        w->show();
        QCoreApplication::processEvents();
        QCOMPARE(p->dialogs.size(), 1);
    }

    // A partner chosen and cleared again no longer restricts; a cancelled dialog leaves the list; a row opens its bill.
    void moveDetailQueries()
    {
        // The shown code K-02 resolves to customer 西城百货, leaving only XS2.
        session().IsReturnBill = true;
        std::unique_ptr<ReportWindow> w(open(WindowIds::GoodsMoveDetail));
        QVERIFY(w);
        p->dialogScripts.enqueue(confirm([](TFrmFindTotStoD *q) { q->choosePartyCode("K-02"); }));
        QVERIFY(MovementWindows::findMoves(w.get()));
        QCOMPARE(column(w.get(), "EditId"), QStringList{"XS2"});
        QCOMPARE(column(w.get(), "CSId"), QStringList{"西城百货"});

        // Choosing K-02 and then clearing the box must leave no partner restriction, so both sales
        // come back.
        p->dialogScripts.enqueue(confirm([](TFrmFindTotStoD *q) {
            q->choosePartyCode("K-02");
            q->partyBox()->clear();
        }));
        QVERIFY(MovementWindows::findMoves(w.get()));
        QCOMPARE(column(w.get(), "EditId"), (QStringList{"XS1", "XS2"}));

        // No script: the dialog is rejected.
        QVERIFY(!MovementWindows::findMoves(w.get()));
        QCOMPARE(column(w.get(), "EditId"), (QStringList{"XS1", "XS2"}));

        p->dialogScripts.enqueue(confirm([](TFrmFindTotStoD *q) {
            q->kindBox()->setCurrentIndex(1);   // 现款销售
            // The warehouse text carries surrounding spaces and still selects 二号库, where XC1 was
            // issued.
            q->wareBox()->setEditText(QStringLiteral(" 二号库 "));
        }));
        QVERIFY(MovementWindows::findMoves(w.get()));
        QCOMPARE(column(w.get(), "EditId"), QStringList{"XC1"});
        // Drilling down from the XC1 row opens the sale editor on that bill, in cash-sale mode.
        select(w.get(), "EditId", "XC1");
        w->drillDown();
        auto *editor = topLevel<BillEditor>("TFrmSaleEdit");
        QVERIFY(editor);
        QCOMPARE(editor->document().billId(), QStringLiteral("XC1"));
        QVERIFY(editor->IsCashSale());
    }

    // From its command the product detail covers today only; from the summary it takes the summary's period and
    // product, in the summary's own purpose even when the flag changed since.
    void productDetail()
    {
        // Opened from its command, the detail starts and ends at E, so only XC1's line falls
        // inside it.
        std::unique_ptr<ReportWindow> today(open(WindowIds::GoodsSalesDetail, QStringLiteral("report.sale.goodsdetail")));
        QVERIFY(today);
        QCOMPARE(today->beginDate(), E);
        QCOMPARE(column(today.get(), "ywname"), (QStringList{"墨水 单位:瓶", "往来销售", "-小计-"}));
        today.reset();

        // The summary is opened in the purchase purpose; the flag is flipped back before the
        // drill-down, and the detail must still follow the summary's purpose.
        session().IsReturnBill = true;
        std::unique_ptr<ReportWindow> sum(open(WindowIds::GoodsSalesSummary));
        QVERIFY(sum->run());
        session().IsReturnBill = false;
        select(sum.get(), "Prodid", "P001");
        sum->drillDown();
        auto *detail = topLevel<ReportWindow>("TFrmRepSalePrd");
        QVERIFY(detail);
        QCOMPARE(detail->windowTitle(), QStringLiteral("货品采购明细表"));
        QCOMPARE(detail->beginDate(), B);
        // Title and sub-total rows have no bill code, hence the empty first and last entries.
        QCOMPARE(column(detail, "EditSaleId"), (QStringList{"", "JH1", "JT1", ""}));
        // The sub-total matches the procedure test: 51.75 − 3.45 = 48.3.
        QCOMPARE(moneyOf(detail->model()->value(3, "TaxAmt")), Money::fromVariant("48.3"));
    }

    // The salesman summary's "明细" opens the salesman's bills with tax at 17 %, and a return opens in return mode.
    void salesmanDetail()
    {
        // The summary's selected row decides which salesman the detail receives through its
        // hand-over.
        std::unique_ptr<ReportWindow> sum(open(WindowIds::SalesmanSummary));
        QVERIFY(sum);
        select(sum.get(), "SaleName", QStringLiteral("李四"));
        sum->drillDown();
        auto *detail = topLevel<ReportWindow>("TFrmRepSaleYw");
        QVERIFY(detail);
        // The salesman's name travels as the hand-over's itemKey.
        QCOMPARE(detail->handOver().itemKey, QStringLiteral("李四"));
        QCOMPARE(column(detail, "EditSaleId"), (QStringList{"", "XS1", "XT1", "XS2", ""}));
        // SumAmt on a line is amount plus 17 % tax: 50 + 8.5 = 58.5.
        QCOMPARE(moneyOf(detail->model()->value(1, "SumAmt")), Money::fromVariant("58.5"));   // 50.00 + 8.50
        QCOMPARE(detail->model()->headerData(detail->model()->columnOf("TaxAmt"), Qt::Horizontal).toString(),
                 QStringLiteral("销售锐额"));
        // Drilling into the return XT1 opens the editor in return mode.
        select(detail, "EditSaleId", "XT1");
        detail->drillDown();
        auto *editor = topLevel<BillEditor>("TFrmSaleEdit");
        QVERIFY(editor);
        QVERIFY(editor->IsReturnBill());
    }

    // The workbook: title merged over A1:I1 in 宋体 18 bold, the ten titles, a row per customer; then opened.
    void saleTotalExport()
    {
        // Three customers; the SyqkAmt footer is 70 + 123 = 193, C002's zero adding nothing.
        std::unique_ptr<ReportWindow> w(open(WindowIds::SaleTotal));
        QVERIFY(w);
        QVERIFY(w->run());
        QCOMPARE(w->model()->rowCount(), 3);
        QCOMPARE(w->grid()->footerText(w->model()->columnOf("SyqkAmt")), QStringLiteral("193.00"));   // 70 + 123
        QString opened;
        // The opener is replaced so no outside program is launched; it records the written path
        // and reports success.
        SaleTotalExport::setOpener([&opened](const QString &path) {
            opened = path;
            return true;
        });
        // The confirmation defaults to No, so a Yes must be queued for the file to be written.
        p->answers.enqueue(Prompter::Yes);
        QVERIFY(MovementWindows::exportSaleTotal(w.get()));
        QCOMPARE(p->texts(), (QStringList{"您确认要导出数据吗？", "数据导出成功!"}));
        QCOMPARE(p->messages.first().defaultButton, Prompter::No);
        QVERIFY(QFile::exists(opened));

        QString error;
        // Five rows: the title, the column titles and one row per customer; the discount is
        // written as a fraction, 0.9, where the procedure gives 90.
        const auto sheet = ReadSpreadsheet(opened, &error);
        QVERIFY2(sheet, qPrintable(error));
        QCOMPARE(sheet->rows.size(), 5);
        QCOMPARE(sheet->rows[0].value(0), QStringLiteral("销售累计明细表"));
        QCOMPARE(sheet->rows[1], SaleTotalExport::columnTitles());
        QCOMPARE(sheet->rows[2], (QStringList{"K-01", "华东商行", "70", "40", "0.9", "36", "2.5", "-9", "13.5", "7.77"}));
        QCOMPARE(sheet->rows[4].mid(0, 4), (QStringList{"K-03", "南门五金", "123", "43.05"}));

        // The workbook is opened as a zip to check the title merge and font, which the spreadsheet
        // reader does not return.
        QFile f(opened);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto zip = codecs::ZipReader::open(f.readAll(), &error);
        QVERIFY2(zip, qPrintable(error));
        const QString sheetXml = QString::fromUtf8(zip->read("xl/worksheets/sheet1.xml", &error).value_or(QByteArray()));
        QVERIFY(sheetXml.contains(QStringLiteral("<mergeCell ref=\"A1:I1\"/>")));
        const QString styles = QString::fromUtf8(zip->read("xl/styles.xml", &error).value_or(QByteArray()));
        QVERIFY(styles.contains(QStringLiteral("<b/><sz val=\"18\"/>")));
        QVERIFY(styles.contains(QStringLiteral("宋体")));
    }

    // No answer queued means the default No, so nothing is written and the opener is never called.
    void saleTotalExportRefused()
    {
        std::unique_ptr<ReportWindow> w(open(WindowIds::SaleTotal));
        QVERIFY(w->run());
        int opens = 0;
        SaleTotalExport::setOpener([&opens](const QString &) { return ++opens, false; });
        // "No" (the default) writes and opens nothing.
        QVERIFY(!MovementWindows::exportSaleTotal(w.get()));
        QCOMPARE(opens, 0);
        QCOMPARE(p->texts(), QStringList{"您确认要导出数据吗？"});
        // With Yes the file is written and the opener is called once; its false result yields the
        // not-installed message and a false return.
        p->answers.enqueue(Prompter::Yes);
        QVERIFY(!MovementWindows::exportSaleTotal(w.get()));
        QCOMPARE(opens, 1);
        QCOMPARE(p->lastText(), QStringLiteral("Excel没有安装！"));
        QCOMPARE(p->messages.last().caption, QStringLiteral("提示信息"));
    }

    // From its command the gross-profit detail covers the last ten days.
    void grossProfitDetailPreset()
    {
        // A stale RepRelaId must not reach a window opened from its command: the hand-over's
        // relaId is "*ALL".
        session().RepRelaId = QStringLiteral("C002");   // left over from an earlier drill-down
        std::unique_ptr<ReportWindow> w(open(WindowIds::GrossProfitDetail, QStringLiteral("report.sale.profitdetail")));
        QVERIFY(w);
        // The preset start is a fixed day before E, and the end is E itself.
        QCOMPARE(w->beginDate(), QDate(2026, 3, 21));
        QCOMPARE(w->endDate(), E);
        QCOMPARE(w->handOver().relaId, QStringLiteral("*ALL"));
    }

    // The gross-profit detail opens on its first rows with the whole listing's sums in its footer; the rest keeps them.
    void grossProfitDetailFirstPage()
    {
        std::unique_ptr<ReportWindow> w(open(WindowIds::GrossProfitDetail, QStringLiteral("report.sale.profitdetail")));
        QVERIFY(w);
        // The model tester is deleted because it calls fetchMore itself, which would load the
        // remaining rows behind the test's back.
        delete w->findChild<QAbstractItemModelTester *>();   // it calls fetchMore itself
        // Giving XS1 a cost price makes CostAmt non-zero and AmtML differ from Amt, so equal
        // footers below cannot come from two zero sums.
        runSql(dm().Cnn(), "UPDATE SaleDetail SET CostPric = 3.37 WHERE SaleId = 'XS1'");
        w->setPeriod(B, E);
        QVERIFY(w->refresh());
        ReportModel *model = w->model();
        const int whole = model->rowCount();
        QVERIFY(whole >= 3);
        QVERIFY(!model->isPartial());
        const QStringList fields{"Quantity", "Amt", "CostAmt", "AmtML"};
        QStringList footers;
        for (const QString &f : fields) footers << w->grid()->footerText(model->columnOf(f));
        QVERIFY2(footers[2] != QStringLiteral("0.00") && footers[3] != footers[1], qPrintable(footers.join(u' ')));

        // With two rows on the first page the model is partial, yet each footer must still show
        // the whole listing's sum.
        w->setFirstPageRows(2);
        QVERIFY(w->refresh());
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(model->isPartial());
        for (int i = 0; i < fields.size(); ++i) QCOMPARE(w->grid()->footerText(model->columnOf(fields[i])), footers[i]);
        // Processing events must neither load more rows nor change the footers, which do not read
        // the grid's rows.
        QCoreApplication::processEvents();   // the footer reads no rows for its sums
        QCOMPARE(model->rowCount(), 2);
        // Fetching the rest loads every row, and the footers stay as they were.
        model->fetchMore({});
        QCOMPARE(model->rowCount(), whole);
        for (int i = 0; i < fields.size(); ++i) QCOMPARE(w->grid()->footerText(model->columnOf(fields[i])), footers[i]);
    }

#ifdef HAVE_QT_CHARTS
    // Bars follow the product and customer boxes; an emptied box means all again; the charts print.
    void productSaleChart()
    {
        // The window is created directly from its id, with no query dialog in between.
        std::unique_ptr<TFrmSaleChart_Prd> w(qobject_cast<TFrmSaleChart_Prd *>(createWindow(WindowIds::ProductSaleChart, {})));
        QVERIFY(w);
        const auto bars = [&w] {
            QList<qreal> out;
            auto *series = qobject_cast<QBarSeries *>(w->barChart()->series().value(0));
            if (series && !series->barSets().isEmpty())
                for (int i = 0; i < series->barSets().first()->count(); ++i) out << series->barSets().first()->at(i);
            return out;
        };
        // With no filter there is one bar: 93.7609 + 50.3685, i.e. 43.05 × 1.17 for XC1.
        QCOMPARE(bars(), QList<qreal>{144.1294});   // 93.7609 + 43.05 × 1.17
        w->chooseProductCode("P001");
        QCOMPARE(w->prodBox()->text(), QStringLiteral("钢笔"));
        QCOMPARE(bars(), QList<qreal>{46.8});       // (50 − 10) × 1.17
        // No bill pairs P001 with K-02, so the chart has no bars.
        w->chooseCustomerCode("K-02");
        QCOMPARE(bars(), QList<qreal>{});
        // Clearing the product box resets the product to "*ALL", leaving only the customer filter:
        // XS2 alone.
        w->prodBox()->clear();
        QCOMPARE(w->prodId(), QStringLiteral("*ALL"));
        QCOMPARE(bars(), QList<qreal>{46.9609});    // 40.1375 × 1.17 = 46.960875

        w->show();
        // The charts are painted to a PDF first; a file over 1000 bytes is taken as a real page.
        // The print button must then open the preview dialog through the prompter.
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("chart.pdf"));
        SaleCharts::paintCharts(&printer, w->windowTitle(), {w->findChild<QChartView *>()});
        QVERIFY(QFileInfo(dir.filePath("chart.pdf")).size() > 1000);
        w->findChild<QPushButton *>("PrintButton")->click();
        QCOMPARE(p->dialogs, QStringList{"ChartPrintPreview"});
    }
#endif
};

SD_TEST_MAIN(TestMovementWindows)
} // namespace test_movementwindows
#include "test_movementwindows.moc"
