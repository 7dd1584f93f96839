// Printed bills: templates expanded with the bill's values, rendered to PDF and read back as text.
#include "billfixture.h"
#include "billprint.h"
#include "clock.h"
#include "codecs/spreadsheet.h"
#include "pdftext.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include "tfrmadjuedit.h"
#include "tfrmorderedit.h"
#include "tfrmsaleedit.h"
#include "tfrmzlfhedit.h"
#include "utilty.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

using namespace BillFixture;

namespace {
// Tests bill printing from start to finish. Built-in and user templates are filled with a bill's
// values, the HTML is written to PDF and read back as text, and the text is searched for names,
// numbers and amounts. Each row starts from seeded data, a fixed clock and a previewer that stores
// every print job in m_jobs instead of showing it. printed() presses an editor's print button,
// writes the newest job to a PDF in a temporary folder and returns that PDF's text. Other tests
// check the errors a template reports, when user template files are written or kept, and the page
// size, page count, repeated header and margins of the PDF.
const QString kCompany = QStringLiteral("星河贸易");

// Runs the pdfinfo tool on the file and returns what it prints, waiting up to 60 seconds. If the
// tool cannot start or prints nothing, the result is an empty string, so the page-size check that
// reads it fails.
QString pdfInfo(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds a bill editor of type W as a normal or return bill. IsReturnBill is set only around the
// constructor, so later code sees a normal-bill session again. WA_DeleteOnClose is cleared because
// the returned unique_ptr owns the widget.
template <class W>
std::unique_ptr<W> editor(bool returnBill = false)
{
    session().IsReturnBill = returnBill;
    std::unique_ptr<W> w(new W);
    session().IsReturnBill = false;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

// Chooses the customer whose item data is C001 and the first operator. The print checks expect
// this customer to print as 华东商行 and, for the exchange bill, to carry a 95 discount.
void fillHeader(BillEditor *w)
{
    auto *box = child<QComboBox>(w, QStringLiteral("CustId"));
    box->setCurrentIndex(box->findData(QStringLiteral("C001")));
    child<QComboBox>(w, QStringLiteral("Operater"))->setCurrentIndex(0);
}

// Types a code, a quantity and a price into one line through setData, the same way the grid does.
// A failing QVERIFY here logs the failure and returns from this helper only.
void typeLine(BillLineModel *m, int line, const QString &code, const QString &qty, const QString &price)
{
    QVERIFY(m->setData(m->index(line, m->columnOf(QStringLiteral("EditProdId"))), code));
    QVERIFY(m->setData(m->index(line, m->columnOf(QStringLiteral("Quantity"))), qty));
    QVERIFY(m->setData(m->index(line, m->columnOf(QStringLiteral("UnitPric"))), price));
}

// Gives a fixed bill for the tests that fill templates without an editor. It has master values
// keyed by placeholder name and one line with a product and a quantity. "capitals" is 1234 in
// capital numerals, so layouts can be checked for 壹仟贰佰叁拾肆元整.
BillPrint::PrintedBill sample()
{
    BillPrint::PrintedBill b;
    b.values = {{QStringLiteral("party"), QStringLiteral("华东商行")},
                {QStringLiteral("number"), QStringLiteral("DH240305001")},
                {QStringLiteral("operater"), QStringLiteral("张三")},
                {QStringLiteral("capitals"), AmountInCapitals(Money(1234))},
                {QStringLiteral("total"), QStringLiteral("1234.00")}};
    b.lines = {{{QStringLiteral("ProdName"), QStringLiteral("钢笔")}, {QStringLiteral("Quantity"), QStringLiteral("3.00")}}};
    return b;
}
} // namespace

// Every test row runs once for each backend row added in initTestCase_data. The members carry the
// recorded jobs and the output folder across the rows.
class TestBillPrint : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;
    // Filled in call order by the previewer installed in init. printed() compares its size before
    // and after a click to see whether any job was made.
    QList<BillPrint::PrintJob> m_jobs;
    // Created with the test object and removed with it. PDFs are named by job count, so each print
    // within one object gets its own file.
    QTemporaryDir m_out;

    // Prints the editor's bill through its "打印(&P)" and returns the PDF's text ("" when nothing was shown).
    QString printed(BillEditor *w, QString *pdf = nullptr)
    {
        // If the click made no new job, for example because a message was shown in its place, the
        // empty string tells the caller nothing printed. If writePdf fails, "<no pdf>" is
        // returned, a text no check matches.
        const int before = int(m_jobs.size());
        button(w, "btnPrint")->click();
        if (m_jobs.size() == before) return {};
        const QString path = m_out.filePath(QStringLiteral("bill%1.pdf").arg(m_jobs.size()));
        if (!BillPrint::writePdf(m_jobs.last().html, path)) return QStringLiteral("<no pdf>");
        if (pdf) *pdf = path;
        return pdfText(path);
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Sets up the database before seed() fills it. The clock is fixed so new bills date and print
    // as 2024-03-05. The previewer stores jobs rather than opening a window, and m_jobs is emptied
    // because the object outlives each row.
    void init()
    {
        TESTDB_SETUP();
        m_prompter = ScriptedPrompter::install();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        seed();
        // Sets the company name that titles print in front of the bill name. That is why checks
        // search for kCompany followed by the title.
        PrintCompanyName(true, kCompany);
        BillPrint::registerPrintHandlers();
        BillPrint::setPreviewer([this](const BillPrint::PrintJob &job, QWidget *) { m_jobs << job; });
        m_jobs.clear();
    }
    void cleanup()
    {
        // Puts back the program's own preview, the real clock and a plain session, so the next row
        // and the next backend start from the same state.
        BillPrint::setPreviewer({});
        Clock::setNow({});
        resetSession();
        TestDb::tearDown();
    }

    void templateErrorsNameFileAndLine_data();
    void templateErrorsNameFileAndLine();
    void builtInLayouts_data();
    void builtInLayouts();
    void saleTemplate1();
    void returnOnTemplate2();
    void editedTemplateIsUsedAndKept();
    void brokenOrMissingTemplate_data();
    void brokenOrMissingTemplate();
    void exchangeAndPartsBills();
    void longBillFlowsWithHeaderRepeated();
    void printOptionsMenu();
    void orderTemplateItem();
    void previewExports();
    void otherBillKinds_data();
    void otherBillKinds();
};

void TestBillPrint::templateErrorsNameFileAndLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what");
    QTest::newRow("unknown name") << "<p>\n{{mclient}}\n{{mclinet}}</p>" << 3 << "mclinet";
    QTest::newRow("line field outside the block") << "<p>{{ProdName}}</p>" << 1 << "ProdName";
    QTest::newRow("unclosed placeholder") << "<p>\n\n<b>{{mDaxie</b>\n}}" << 3 << "}}";
    QTest::newRow("block never closed") << "<table>\n<!--lines--><tr><td>{{ProdName}}</td></tr>\n</table>" << 2
                                        << "<!--/lines-->";
    QTest::newRow("close without open") << "<table>\n\n\n\n<!--/lines--></table>" << 5 << "开始标记";
    QTest::newRow("nested block") << "<!--lines-->\n<!--lines--><!--/lines--><!--/lines-->" << 2 << "嵌套";
}

// expand returns no value on failure and fills error. The path is passed only so the message can
// name it, and the message must name both the path and the line in the form 第 N 行.
void TestBillPrint::templateErrorsNameFileAndLine()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, what);
    QString error;
    QVERIFY(!BillPrint::expand(text, sample(), QStringLiteral("/data/RpSale.html"), &error));
    QVERIFY2(error.contains(QStringLiteral("/data/RpSale.html")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(error));
    QVERIFY2(error.contains(what), qPrintable(error));
}

// Each row lists texts that the built-in layout must contain once filled with sample(). The same
// bill serves sale and purchase layouts, so its party name appears under each layout's own label.
void TestBillPrint::builtInLayouts_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QStringList>("texts");
    using L = BillPrint::Layout;
    QTest::newRow("sale order form")
        << int(L::SaleOrderForm)
        << QStringList{"NO:DH240305001", "供应商:华东商行", "合        计", "<大写>壹仟贰佰叁拾肆元整", "<小写>1234.00",
                       "开单人：张三", "货款", "钢笔"};
    QTest::newRow("purchase order form") << int(L::PurchaseOrderForm) << QStringList{"销货单位(章)：", "交货日期:"};
    QTest::newRow("purchase bill") << int(L::PurchaseBill) << QStringList{"供应商：华东商行", "壹仟贰佰叁拾肆元整"};
    QTest::newRow("exchange") << int(L::Exchange) << QStringList{"换入/换出", "折后金额"};
}

// The HTML goes through a QTextDocument to get plain text. Non-breaking spaces are turned into
// plain ones so padded labels such as "合        计" match. The last check pins AmountInCapitals
// itself, apart from any layout.
void TestBillPrint::builtInLayouts()
{
    QFETCH(int, layout);
    QFETCH(QStringList, texts);
    QString error;
    const auto html = BillPrint::expand(BillPrint::builtInTemplate(BillPrint::Layout(layout)), sample(), {}, &error);
    QVERIFY2(html, qPrintable(error));
    QTextDocument doc;
    doc.setHtml(*html);
    const QString plain = doc.toPlainText().replace(QChar(0xa0), u' ');
    for (const QString &t : texts) QVERIFY2(plain.contains(t), qPrintable(t));
    QCOMPARE(AmountInCapitals(Money(1234)), QStringLiteral("壹仟贰佰叁拾肆元整"));
}

void TestBillPrint::saleTemplate1()
{
    // With true the value is stored. printOptionsMenu reads the same key back with false.
    ProgramSetting(BillPrint::SalePrintKey, QStringLiteral("print1"), true);
    session().IsCashSale = false;
    auto w = editor<TFrmSaleEdit>();
    fillHeader(w.get());
    typeLine(w->linesModel(), 0, QStringLiteral("P001"), QStringLiteral("3"), QStringLiteral("12.35"));
    typeLine(w->linesModel(), w->addLine(), QStringLiteral("P002"), QStringLiteral("2"), QStringLiteral("4.5"));
    const QString number = w->document().text(QStringLiteral("EditSaleId"));
    const QString text = printed(w.get());
    QVERIFY2(shows(text, kCompany + QStringLiteral("销售出货单")), qPrintable(text));
    QVERIFY(shows(text, number));
    QVERIFY(shows(text, QStringLiteral("2024-03-05")));
    QVERIFY(shows(text, QStringLiteral("华东商行")));
    QVERIFY(shows(text, QStringLiteral("钢笔")));
    QVERIFY(shows(text, QStringLiteral("笔记本")));
    QVERIFY(shows(text, QStringLiteral("37.05")));   // 3 × 12.35
    // 税后金额 at tax 0: 37.05 + 9 = 46.05.
    QVERIFY2(shows(text, AmountInCapitals(Money::parse(QStringLiteral("46.05")).value())), qPrintable(text));
    // The built-in layout writes no user file.
    QVERIFY(!QFile::exists(BillPrint::userTemplatePath(BillPrint::UserTemplate::Sale)));
}

// A return bill with 4 × 2.5 = 10 prints the capitals of 10. The padded return title is checked in
// the job's HTML, and the user file must equal the default text byte for byte.
void TestBillPrint::returnOnTemplate2()
{
    // No SalePrint value: template 2, the user file, written from the default.
    auto w = editor<TFrmSaleEdit>(true);
    fillHeader(w.get());
    typeLine(w->linesModel(), 0, QStringLiteral("P003"), QStringLiteral("4"), QStringLiteral("2.5"));
    const QString text = printed(w.get());
    QVERIFY2(shows(text, QStringLiteral("退货单")), qPrintable(text));
    QVERIFY(!shows(text, QStringLiteral("销售单")));
    QVERIFY(shows(text, QStringLiteral("华东商行")));   // mclient
    QVERIFY(shows(text, QStringLiteral("主仓库")));     // mStore
    QVERIFY(shows(text, QStringLiteral("墨水")));
    QVERIFY(shows(text, AmountInCapitals(Money(10))));  // mDaxie
    QVERIFY(m_jobs.last().html.contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;退货单&nbsp;&nbsp;&nbsp;")));
    QFile f(BillPrint::userTemplatePath(BillPrint::UserTemplate::Sale));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), BillPrint::defaultUserTemplate(BillPrint::UserTemplate::Sale));
}

// The user file exists before the editor opens, so printing must use it as written. With 1.5 × 10
// + 2 × 5 = 25, the lines are numbered from 1 by {{Cs}}, quantities print with two decimals, and
// the file is left unchanged afterwards.
void TestBillPrint::editedTemplateIsUsedAndKept()
{
    const QString path = BillPrint::userTemplatePath(BillPrint::UserTemplate::Sale);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray mine = QStringLiteral("<p>我的样式 {{mclient}} / {{mDaxie}}</p>\n<table><!--lines--><tr><td>"
                                           "行{{Cs}}:{{ProdName}}×{{Quantity}}</td></tr><!--/lines--></table>")
                                .toUtf8();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }
    auto w = editor<TFrmSaleEdit>();
    fillHeader(w.get());
    typeLine(w->linesModel(), 0, QStringLiteral("P001"), QStringLiteral("1.5"), QStringLiteral("10"));
    typeLine(w->linesModel(), w->addLine(), QStringLiteral("P002"), QStringLiteral("2"), QStringLiteral("5"));
    const QString text = printed(w.get());
    QVERIFY2(shows(text, QStringLiteral("我的样式 华东商行 / ") + AmountInCapitals(Money(25))), qPrintable(text));
    QVERIFY(shows(text, QStringLiteral("行1:钢笔×1.50")));
    QVERIFY(shows(text, QStringLiteral("行2:笔记本×2.00")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), mine);
}

void TestBillPrint::brokenOrMissingTemplate_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("broken") << false;
    QTest::newRow("missing") << true;
}

// In the broken case the file's third line holds the unknown placeholder {{客户}}. In both cases
// printing must stop with one message naming the native path, and produce no job.
void TestBillPrint::brokenOrMissingTemplate()
{
    QFETCH(bool, missing);
    const QString path = BillPrint::userTemplatePath(BillPrint::UserTemplate::Sale);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (missing) {
        // A folder where the file should be: it can be neither written nor read.
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html>\n<body>\n<p>{{mclient}} {{客户}}</p>\n</body></html>");
    }
    auto w = editor<TFrmSaleEdit>();
    fillHeader(w.get());
    typeLine(w->linesModel(), 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("10"));
    // Taken before printing, so the compare below shows a failed print leaves the header
    // unchanged. The SaleMaster count of 0 shows printing did not save the bill.
    const QVariantMap master = w->document().master();
    // Drops messages raised while the bill was filled, so the single message counted is the one
    // from printing.
    m_prompter->clear();
    QVERIFY(printed(w.get()).isEmpty());
    QCOMPARE(m_prompter->messages.size(), 1);
    const QString message = m_prompter->lastText();
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    if (!missing) QVERIFY2(message.contains(QStringLiteral("第 3 行")), qPrintable(message));
    QCOMPARE(w->document().master(), master);
    QCOMPARE(w->document().lineCount(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")), 0);
}

void TestBillPrint::exchangeAndPartsBills()
{
    // The exchange bill has two line models, linesModel and outModel, and both are discounted. Its
    // title is checked to print without the company name, unlike the parts bill further down.
    auto x = editor<TFrmZlFhEdit>();
    fillHeader(x.get());   // C001: discount 95
    typeLine(x->linesModel(), 0, QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("15"));
    typeLine(x->outModel(), 0, QStringLiteral("P003"), QStringLiteral("3"), QStringLiteral("7.5"));
    QString text = printed(x.get());
    QVERIFY2(shows(text, QStringLiteral("销售换货单")), qPrintable(text));
    QVERIFY(!shows(text, kCompany));
    QVERIFY(shows(text, QStringLiteral("95%")));
    QVERIFY(shows(text, QStringLiteral("换入")));
    QVERIFY(shows(text, QStringLiteral("换出")));
    QVERIFY(shows(text, QStringLiteral("28.50")));   // 30 × 95 %
    QVERIFY(shows(text, QStringLiteral("21.38")));   // 22.5 × 95 % = 21.375

    auto p = editor<TFrmAdjuEdit>();
    fillHeader(p.get());
    typeLine(p->linesModel(), 0, QStringLiteral("P002"), QStringLiteral("2"), QStringLiteral("10"));
    text = printed(p.get());
    QVERIFY2(shows(text, kCompany + QStringLiteral("配件销售单")), qPrintable(text));
    QVERIFY(shows(text, QStringLiteral("笔记本")));
}

// With 90 lines on layout 1, the printout must flow onto at least two A4 pages. The line amounts
// grow up to 90 × 1.01 = 90.90.
void TestBillPrint::longBillFlowsWithHeaderRepeated()
{
    ProgramSetting(BillPrint::SalePrintKey, QStringLiteral("print1"), true);
    auto w = editor<TFrmSaleEdit>();
    fillHeader(w.get());
    const int lines = 90;
    for (int i = 0; i < lines; ++i)
        typeLine(w->linesModel(), i == 0 ? 0 : w->addLine(), QStringLiteral("P001"), QString::number(i + 1),
                 QStringLiteral("1.01"));
    QString pdf;
    const QString text = printed(w.get(), &pdf);
    QVERIFY(!pdf.isEmpty());
    const QString info = pdfInfo(pdf);
    // pdfinfo reports A4 as 595 by 841 or 842 points, with or without decimals. The pattern
    // accepts each of these forms.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    // If pdfinfo printed no page count, the empty capture becomes 0 and the check below fails.
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    QVERIFY2(pages >= 2, qPrintable(info));
    // Every line is there: the quantities 1.00 … 90.00, and the last amount 90 × 1.01.
    for (int i = 1; i <= lines; ++i) QVERIFY2(shows(text, QStringLiteral("%1.00").arg(i)), qPrintable(QString::number(i)));
    QVERIFY(shows(text, QStringLiteral("90.90")));
    // Pages count from 1. Every page must repeat the bill title and the 商品名称 column header.
    for (int page = 1; page <= pages; ++page) {
        const QString t = pdfText(pdf, page);
        QVERIFY2(shows(t, kCompany + QStringLiteral("销售出货单")), qPrintable(t));
        QVERIFY2(shows(t, QStringLiteral("商品名称")), qPrintable(t));
    }
    // Nothing is printed in the 10 mm margins (28.35 pt) of the 595.28 × 841.89 pt page.
    const QString boxes = pdfText(pdf, 0, {QStringLiteral("-bbox")});
    const QRegularExpression word(QStringLiteral(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\""));
    int words = 0;
    // Both start at 1000, above any coordinate on the page, so the first word box sets them.
    double left = 1000, top = 1000;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        ++words;
        left = std::min(left, m.captured(1).toDouble());
        top = std::min(top, m.captured(2).toDouble());
        // Each word box must lie at least 28 pt inside every edge, slightly less than the 28.35 pt
        // of a 10 mm margin.
        QVERIFY2(m.captured(1).toDouble() >= 28.0 && m.captured(2).toDouble() >= 28.0, qPrintable(m.captured(0)));
        QVERIFY2(m.captured(3).toDouble() <= 595.28 - 28.0 && m.captured(4).toDouble() <= 841.89 - 28.0,
                 qPrintable(m.captured(0)));
    }
    // More words than lines shows the box output was parsed. A loop that never ran would otherwise
    // pass the margin checks.
    QVERIFY(words > lines);
    // And the page is used up to them, not to a wider default margin (2 cm = 56.7 pt).
    QVERIFY2(left < 45 && top < 45, qPrintable(QStringLiteral("%1 %2").arg(left).arg(top)));
}

// With no setting, the style is 2. Item 0 stores "print1" and confirms with "OK", and item 1
// stores "print2".
void TestBillPrint::printOptionsMenu()
{
    auto w = editor<TFrmSaleEdit>();
    auto *options = w->findChild<QMenu *>(QStringLiteral("menuPrintOptions"));
    QVERIFY(options);
    const QList<QAction *> items = options->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("样板1"));
    QCOMPARE(items[2]->text(), QStringLiteral("自定义"));
    QCOMPARE(BillPrint::salePrintStyle(), 2);
    items[0]->trigger();
    QCOMPARE(ProgramSetting(BillPrint::SalePrintKey, {}, false), QStringLiteral("print1"));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("OK"));
    QCOMPARE(BillPrint::salePrintStyle(), 1);
    items[1]->trigger();
    QCOMPARE(ProgramSetting(BillPrint::SalePrintKey, {}, false), QStringLiteral("print2"));

    // "自定义": the editor on the user file, written from the default first; saving writes the text.
    m_prompter->dialogScripts.enqueue([](QDialog *d) {
        auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("templateText"));
        text->setPlainText(text->toPlainText() + QStringLiteral("<p>{{mclient}}</p>"));
        d->findChild<QPushButton *>(QStringLiteral("btnSaveTemplate"))->click();
        return d->result();
    });
    items[2]->trigger();
    QCOMPARE(m_prompter->dialogs.value(0), QStringLiteral("TemplateEditor"));
    QFile f(BillPrint::userTemplatePath(BillPrint::UserTemplate::Sale));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()),
             BillPrint::defaultUserTemplate(BillPrint::UserTemplate::Sale) + QStringLiteral("<p>{{mclient}}</p>"));
}

// "自定义单据" of the sales order grid: the order template written once from the default, then the user's.
void TestBillPrint::orderTemplateItem()
{
    // A purchase order editor must not get the order template item. It is never shown or closed,
    // so the unique_ptr alone deletes it.
    std::unique_ptr<TFrmStocOrdeEdit> purchase(new TFrmStocOrdeEdit);
    QVERIFY(!purchase->findChild<QAction *>(QStringLiteral("actOrderTemplate")));
    auto w = editor<TFrmSaleOrdeEdit>();
    auto *item = w->findChild<QAction *>(QStringLiteral("actOrderTemplate"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("自定义单据"));
    QVERIFY(w->grid()->popupMenu()->actions().contains(item));

    const QString path = BillPrint::userTemplatePath(BillPrint::UserTemplate::OrderSale);
    const QString mine = BillPrint::defaultUserTemplate(BillPrint::UserTemplate::OrderSale)
                         + QStringLiteral("<p>致{{mclient}}：请核对订单</p>");
    QVERIFY(!QFile::exists(path));
    QStringList shown;
    // Returns a dialog script that records the text it was shown. It then either rejects, or
    // appends a paragraph and saves. The script holds shown by reference and runs inside
    // trigger(), while shown is still alive.
    const auto script = [&shown](bool save) {
        return [&shown, save](QDialog *d) {
            auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("templateText"));
            shown << text->toPlainText();
            if (!save) return int(QDialog::Rejected);
            text->setPlainText(text->toPlainText() + QStringLiteral("<p>致{{mclient}}：请核对订单</p>"));
            d->findChild<QPushButton *>(QStringLiteral("btnSaveTemplate"))->click();
            return d->result();
        };
    };
    // Reads the order template, giving an empty string when the file cannot be opened. The first
    // check before any trigger shows the file does not exist yet.
    const auto fileText = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    m_prompter->dialogScripts.enqueue(script(true));
    item->trigger();
    QCOMPARE(shown.value(0), BillPrint::defaultUserTemplate(BillPrint::UserTemplate::OrderSale));
    QCOMPARE(fileText(), mine);
    // Opened again: the user's file as it stands; closing without saving leaves it.
    m_prompter->dialogScripts.enqueue(script(false));
    item->trigger();
    QCOMPARE(shown.value(1), mine);
    QCOMPARE(fileText(), mine);
    QCOMPARE(m_prompter->dialogs, (QList<QString>{"TemplateEditor", "TemplateEditor"}));

    // The order prints through the edited file.
    fillHeader(w.get());
    typeLine(w->linesModel(), 0, QStringLiteral("P003"), QStringLiteral("4"), QStringLiteral("2.35"));
    const QString text = printed(w.get());
    QVERIFY2(shows(text, QStringLiteral("致华东商行：请核对订单")), qPrintable(text));
    QVERIFY(shows(text, QStringLiteral("墨水")));
    // 4 × 2.35 = 9.40. The last check shows printing through the edited file leaves it as it was.
    QVERIFY(shows(text, QStringLiteral("9.40")));
    QCOMPARE(fileText(), mine);
}

void TestBillPrint::previewExports()
{
    // Clearing the previewer brings up the program's own BillPrintPreview dialog instead of
    // recording the job.
    BillPrint::setPreviewer({});   // the program's own preview
    ProgramSetting(BillPrint::SalePrintKey, QStringLiteral("print1"), true);
    auto w = editor<TFrmAdjuEdit>();
    fillHeader(w.get());
    typeLine(w->linesModel(), 0, QStringLiteral("P002"), QStringLiteral("2"), QStringLiteral("4.5"));
    const QString pdf = m_out.filePath(QStringLiteral("preview.pdf"));
    const QString xlsx = m_out.filePath(QStringLiteral("preview.xlsx"));
    // The prompter answers file dialogs from this queue in order. The PDF export is expected to
    // ask before the Excel one.
    m_prompter->fileNames.enqueue(pdf);
    m_prompter->fileNames.enqueue(xlsx);
    QStringList actions;
    m_prompter->dialogScripts.enqueue([&actions](QDialog *d) {
        for (QAction *a : d->findChildren<QAction *>()) {
            actions << a->text();
            if (a->text() == QStringLiteral("导出PDF") || a->text() == QStringLiteral("导出Excel")) a->trigger();
        }
        return int(QDialog::Rejected);
    });
    button(w.get(), "btnPrint")->click();
    QCOMPARE(m_prompter->dialogs, QList<QString>{QStringLiteral("BillPrintPreview")});
    QVERIFY(actions.contains(QStringLiteral("导出PDF")));
    QVERIFY(actions.contains(QStringLiteral("导出Excel")));
    QVERIFY2(shows(pdfText(pdf), kCompany + QStringLiteral("配件销售单")), qPrintable(pdfText(pdf)));
    const auto sheet = ReadSpreadsheet(xlsx);
    QVERIFY(sheet);
    // The sheet holds a header row and one bill line, and that line's amount is 2 × 4.5 = 9.00. No
    // messages means both exports finished without a prompt.
    QCOMPARE(sheet->rows.size(), 2);
    QCOMPARE(sheet->rows[0].mid(0, 3), (QStringList{"货品编号", "商品条码", "商品名称"}));
    QCOMPARE(sheet->rows[1].mid(0, 3), (QStringList{"P002", "6900002", "笔记本"}));
    QVERIFY(sheet->rows[1].contains(QStringLiteral("9.00")));
    QVERIFY(m_prompter->messages.isEmpty());
}

void TestBillPrint::otherBillKinds_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("returnBill");
    QTest::addColumn<QStringList>("texts");
    // 37.5 + 8.5 = 46. An empty style stores no setting, so template 2 is used, and 2024-03-09 is
    // the date the test sets on the bill.
    const QString capitals = AmountInCapitals(Money(46));   // 3 × 12.5 + 2 × 4.25
    QTest::newRow("sale order, template 2")
        << "SaleOrderMaster" << "" << false << QStringList{kCompany + "销售订单", "华东商行", capitals, "钢笔", "笔记本"};
    QTest::newRow("sale order, template 1")
        << "SaleOrderMaster" << "print1" << false
        << QStringList{"销售订货单", "供应商:华东商行", "交货日期:2024-03-09", "<大写>" + capitals, "<小写>46.00", "货款"};
    QTest::newRow("purchase order") << "StockOrderMaster" << "" << false
                                    << QStringList{"采购订货单", "供应商:远方供应", "开单人:张三", capitals};
    QTest::newRow("purchase bill") << "StockMaster" << "print2" << false
                                   << QStringList{kCompany + "采购收货单", "远方供应", "主仓库", "37.50"};
    QTest::newRow("purchase return") << "StockMaster" << "" << true << QStringList{kCompany + "采购退货单"};
}

void TestBillPrint::otherBillKinds()
{
    // The handlers are keyed by master table: a bare editor over each table prints as that kind will.
    QFETCH(QString, master);
    QFETCH(QString, style);
    QFETCH(bool, returnBill);
    QFETCH(QStringList, texts);
    runSql(cnn(), QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES ('S01', 'S01', '远方供应')"));
    if (!style.isEmpty()) ProgramSetting(BillPrint::SalePrintKey, style, true);
    const bool sale = master.startsWith(QStringLiteral("Sale"));
    const bool order = master.contains(QStringLiteral("Order"));
    BillDescriptor d;
    d.masterTable = master;
    // Names are derived from the master table. StockOrderMaster gives detail StockOrderDetail, key
    // StocOrdeId and number column EditStocOrdeId. StockMaster gives StocId and EditStocId.
    d.detailTable = QString(master).replace(QStringLiteral("Master"), QStringLiteral("Detail"));
    d.keyColumn = order ? (sale ? QStringLiteral("SaleOrdeId") : QStringLiteral("StocOrdeId")) : QStringLiteral("StocId");
    d.numberColumn = QStringLiteral("Edit") + d.keyColumn;
    d.normalKind = d.returnKind = QStringLiteral("I");
    d.partyColumn = sale ? QStringLiteral("CustId") : QStringLiteral("SuppId");
    d.lineColumns = {{.caption = QStringLiteral("货品编号"), .field = QStringLiteral("EditProdId")},
                     {.caption = QStringLiteral("数量"), .field = QStringLiteral("Quantity")},
                     {.caption = QStringLiteral("单价"), .field = QStringLiteral("UnitPric")}};
    // Set only around construction, as in editor(). The flag makes StockMaster print as a purchase
    // return.
    session().IsReturnBill = returnBill;
    BillEditor w(d, std::make_shared<BillRules>());
    session().IsReturnBill = false;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    BillDocument &doc = w.document();
    doc.setValue(d.partyColumn, sale ? QStringLiteral("C001") : QStringLiteral("S01"));
    // Only non-order bills get a warehouse. The date goes to SaleDate for sale tables and to
    // ShipDate otherwise.
    if (!order) doc.setValue(QStringLiteral("WareName"), QStringLiteral("主仓库"));
    doc.setValue(QStringLiteral("Operater"), QStringLiteral("张三"));
    doc.setValue(sale ? QStringLiteral("SaleDate") : QStringLiteral("ShipDate"), QDateTime(QDate(2024, 3, 9), QTime()));
    for (const auto &[code, qty, price] : {std::tuple{"P001", "3", "12.5"}, std::tuple{"P002", "2", "4.25"}}) {
        // Reuses the document's line when it is the only one and has no product yet, and appends a
        // line otherwise. The two products therefore fill exactly two lines.
        const int i = doc.lineCount() == 1 && doc.lineValue(0, QStringLiteral("EditProdId")).isNull() ? 0 : doc.appendLine();
        doc.setLineValue(i, QStringLiteral("EditProdId"), QString::fromLatin1(code));
        doc.setLineValue(i, QStringLiteral("Quantity"), QString::fromLatin1(qty));
        doc.setLineValue(i, QStringLiteral("UnitPric"), QString::fromLatin1(price));
    }
    const QString text = printed(&w);
    for (const QString &t : texts) QVERIFY2(shows(text, t), qPrintable(t + u'\n' + text));
    // Every kind must also print the number the editor gave the bill.
    QVERIFY(shows(text, doc.text(d.numberColumn)));
}

SD_TEST_MAIN(TestBillPrint)
#include "test_billprint.moc"
