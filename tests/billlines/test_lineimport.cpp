// Collector files (formats A and B), the line sheet import (.xls and .xlsx) and the export of the lines,
// on the fixture files written by other programs.
#include "lineimport.h"
#include "linefixture.h"
#include "scriptedprompter.h"
#include "session.h"
#include "codecs/spreadsheet.h"
#include "datagrid.h"
#include "testbackends.h"
#include "testmain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace test_lineimport {

using namespace LineImport;

namespace {

QByteArray readFixture(const QString &name)
{
    QFile f(LineFixture::fixture(name));
    // An unreadable or missing fixture yields an empty array, which collectorRecords rejects with
    // its non-empty check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Kept as text and parsed through Quantity and Money at comparison, so "2.5" and "2.50" compare
// equal.
struct Expected {
    QString code;
    QString quantity;
    QString price;
};

void compareLines(const BillLineModel &model, const QList<Expected> &expected)
{
    // The count is checked first, so the loop never indexes past the model's lines.
    QCOMPARE(model.lineCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(model.lineValue(i, "EditProdId").toString(), expected.at(i).code);
        // The seed gives every product the same ProdId and EditProdId, so both fields must equal
        // the expected code.
        QCOMPARE(model.lineValue(i, "ProdId").toString(), expected.at(i).code);
        QCOMPARE(Quantity::fromVariant(model.lineValue(i, "Quantity")), Quantity::fromVariant(expected.at(i).quantity));
        QCOMPARE(Money::fromVariant(model.lineValue(i, "UnitPric")), Money::fromVariant(expected.at(i).price));
    }
}

// Runs with the current folder set to dir.
class CurrentDir {
public:
    // Restores the previous folder in the destructor, which also runs when a failing QCOMPARE
    // returns early from the test.
    explicit CurrentDir(const QString &dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentDir() { QDir::setCurrent(m_old); }
private:
    QString m_old;
};

} // namespace

class TestLineImport : public QObject {
    Q_OBJECT

private slots:
    // Without a database.
    void collectorLayouts();
    void collectorLayoutOddLines();
    void collectorRecords_data();
    void collectorRecords();

    void initTestCase_data() { TestDb::addBackendRows(); }
    // Runs before every slot, including the collector parsing tests that use no database.
    void init()
    {
        TESTDB_SETUP();
        LineFixture::seed();
        m_prompter = ScriptedPrompter::install();
        // Replacing the pointer in the next init destroys the previous folder, which QTemporaryDir
        // removes by default.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }
    void cleanup() { TestDb::tearDown(); }

    void collectorFormatA();
    void collectorFormatAStopsAtUnknownCode();
    void collectorFormatBSkipsUnknownCodes();
    void collectorCommandQuestionAndFile();
    void collectorGbkMatchesUtf8Twin();
    void sheetImport_data();
    void sheetImport();
    void sheetWrongHeader_data();
    void sheetWrongHeader();
    void sheetPriceSideAndMalformedRow();
    void sheetRenameFailure();
    void unreadableSheetLeavesLines_data();
    void unreadableSheetLeavesLines();
    void exportWritesTheGridRows();

private:
    ScriptedPrompter *m_prompter = nullptr;
    std::unique_ptr<QTemporaryDir> m_tmp;
    // Valid only after init has created the folder.
    QTemporaryDir &dir() { return *m_tmp; }
};

void TestLineImport::collectorLayouts()
{
    // parseCollector only splits the bytes into records, with no database look-up.
    const auto a = parseCollector(readFixture("In-format-A.txt"), CollectorFormat::A);
    QCOMPARE(a.size(), 3);
    QCOMPARE(a.at(0).barcode, QStringLiteral("12345"));
    QCOMPARE(a.at(1).barcode, QStringLiteral("67890"));
    QCOMPARE(a.at(2).barcode, QStringLiteral("12345"));
    // Format A records carry no quantity of their own; each counts as 1.
    for (const auto &r : a) QCOMPARE(r.quantity, Quantity(1));
    QCOMPARE(a.first().source, 2);

    const auto b = parseCollector(readFixture("In-format-B.txt"), CollectorFormat::B);
    QCOMPARE(b.size(), 3);
    QCOMPARE(b.at(0).barcode, QStringLiteral("6901234567892"));
    QCOMPARE(b.at(0).quantity, Quantity(12));
    QCOMPARE(b.at(1).quantity, Quantity(3));
    // A barcode with no product is still a valid record here; only readCollector decides what
    // happens to unknown codes.
    QCOMPARE(b.at(2).barcode, QStringLiteral("6909999999999"));
    for (const auto &r : b) QVERIFY(r.valid);
}

void TestLineImport::collectorLayoutOddLines()
{
    // Blank lines (a trailing line end) are no records; a B quantity that is not a number is marked.
    const QByteArray a("HEAD\r\n00011234500001\r\n\r\n   \r\n");
    // The header line, the blank line and the whitespace-only line give no records, leaving the
    // one data line.
    QCOMPARE(parseCollector(a, CollectorFormat::A).size(), 1);
    const QByteArray b("123                 ,0000x5\n456                 ,  2.50\n");
    const auto recs = parseCollector(b, CollectorFormat::B);
    QCOMPARE(recs.size(), 2);
    // The record with a non-numeric quantity is kept but marked invalid, so its source can still
    // be reported.
    QVERIFY(!recs.at(0).valid);
    QVERIFY(recs.at(1).valid);
    // Leading spaces are allowed; "  2.50" reads as 2.5.
    QCOMPARE(recs.at(1).quantity, Quantity::fromVariant("2.5"));
}

void TestLineImport::collectorRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<CollectorFormat>("format");
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<QStringList>("quantities"); // "" where the quantity is not a number
    QTest::addColumn<QList<int>>("sources");

    QTest::newRow("A, CR line ends") << readFixture("hostile/In-A-cr-only-line-ends.txt") << CollectorFormat::A
                                     << QStringList{"12345", "67890", "12345"} << QStringList{"1", "1", "1"}
                                     << QList<int>{2, 3, 4};
    QTest::newRow("B, CR line ends") << readFixture("hostile/In-B-cr-only-line-ends.txt") << CollectorFormat::B
                                     << QStringList{"6901234567892", "6901234567908", "6909999999999"}
                                     << QStringList{"12", "3", "1"} << QList<int>{1, 2, 3};
    QTest::newRow("B, mixed line ends")
        << QByteArray("6901234567892       ,000012\r\n6901234567908       ,000003\n\r6909999999999       ,000001")
        << CollectorFormat::B << QStringList{"6901234567892", "6901234567908", "6909999999999"}
        << QStringList{"12", "3", "1"} << QList<int>{1, 2, 4};
    // Six digits with no leading zeros: a field read one byte late would give 20000 and 23456.
    QTest::newRow("B, six-digit quantities")
        << QByteArray("6901234567892       ,120000\n6901234567908       ,123456\n6909999999999       ,  2.50\n")
        << CollectorFormat::B << QStringList{"6901234567892", "6901234567908", "6909999999999"}
        << QStringList{"120000", "123456", "2.5"} << QList<int>{1, 2, 3};
    // "1,5" is not 15; 12.345 rounds half to even; a blank quantity and an exponent are not numbers.
    QTest::newRow("B, commas and other non-numbers") << readFixture("hostile/In-B-comma-quantity.txt") << CollectorFormat::B
                                                    << QStringList(5, "6901234567892")
                                                    << QStringList{"", "12.34", "-1", "", ""} << QList<int>{1, 2, 3, 4, 5};
}

void TestLineImport::collectorRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(CollectorFormat, format);
    QFETCH(QStringList, barcodes);
    QFETCH(QStringList, quantities);
    QFETCH(QList<int>, sources);
    QVERIFY(!content.isEmpty());

    const auto records = parseCollector(content, format);
    // Flattened into lists so that a mismatch prints the whole list at once.
    QStringList gotBarcodes, gotQuantities;
    QList<int> gotSources;
    for (const CollectorRecord &r : records) {
        gotBarcodes << r.barcode;
        gotQuantities << (r.valid ? r.quantity.toString() : QString());
        gotSources << r.source;
    }
    QStringList expectedQuantities;
    // Expected quantities go through Quantity's own text form, so "2.5" matches however the parser
    // prints it; empty stays empty for invalid records.
    for (const QString &q : quantities) expectedQuantities << (q.isEmpty() ? q : Quantity::fromVariant(q).toString());
    QCOMPARE(gotBarcodes, barcodes);
    QCOMPARE(gotQuantities, expectedQuantities);
    QCOMPARE(gotSources, sources);
}

void TestLineImport::collectorFormatA()
{
    // readCollector parses the bytes and looks each barcode up among the seeded products.
    const auto r = readCollector(LineFixture::cnn(), readFixture("In-format-A.txt"), CollectorFormat::A);
    QVERIFY(r.error.isEmpty());
    BillLineModel model(LineFixture::columns());
    // The lines are added through the collector entry path, which picks the prices checked below.
    addLines(model, r.lines, BillLines::EntryPath::Collector);
    // Purchase price on a sales-side bill, quantity 1 each.
    compareLines(model, {{"C12", "1", "2"}, {"C67", "1", "4"}, {"C12", "1", "2"}});
}

void TestLineImport::collectorFormatAStopsAtUnknownCode()
{
    runSql(LineFixture::cnn(), QStringLiteral("DELETE FROM Products WHERE EditProdId = ?"), {"C67"});
    const auto r = readCollector(LineFixture::cnn(), readFixture("In-format-A.txt"), CollectorFormat::A);
    QCOMPARE(r.error, BillLines::BlankProductText);
    QCOMPARE(r.errorSource, 3);
    QCOMPARE(r.lines.size(), 1);
}

void TestLineImport::collectorFormatBSkipsUnknownCodes()
{
    BillLineModel model(LineFixture::columns());
    model.setPriceSide(BillLines::PriceSide::Purchase);
    const auto r = readCollector(LineFixture::cnn(), readFixture("In-format-B.txt"), CollectorFormat::B);
    // In format B the unknown 6909999999999 is skipped without an error.
    QVERIFY(r.error.isEmpty());
    addLines(model, r.lines, BillLines::EntryPath::Collector);
    // Purchase side, so A001 and A002 take their purchase prices of 1.2 and 4.1.
    compareLines(model, {{"A001", "12", "1.2"}, {"A002", "3", "4.1"}});
}

void TestLineImport::collectorCommandQuestionAndFile()
{
    BillLineModel model(LineFixture::columns());
    // A blank line, which a later import must fill instead of adding after it.
    const int blank = model.appendLine();
    Q_UNUSED(blank);

    // "No" (the default) stops before anything is read.
    QTemporaryDir work;
    // The copy is named In.txt, the name the command reads from the current folder.
    QVERIFY(LineFixture::copyFixture("In-format-B.txt", work.path(), "In.txt").size());
    // Declared after work, so it is destroyed first and the old folder is restored before the
    // temporary folder is removed.
    CurrentDir cd(work.path());
    QCOMPARE(ImportDetailsFromCollector(model, CollectorFormat::B), 0);
    QCOMPARE(m_prompter->messages.size(), 1);
    QCOMPARE(m_prompter->messages.first().text, CollectorQuestionB);
    QCOMPARE(m_prompter->messages.first().defaultButton, Prompter::No);
    // The question uses the session's box caption.
    QCOMPARE(m_prompter->messages.first().caption, session().BoxCaption);
    QCOMPARE(model.lineCount(), 1);

    // "Yes": In.txt of the current folder is read without a dialog; the blank line is used first.
    m_prompter->clear();
    m_prompter->answers.enqueue(Prompter::Yes);
    // Two lines are added (A001 and A002; the unknown barcode is skipped), and the first one fills
    // the blank line, so the count is 2, not 3.
    QCOMPARE(ImportDetailsFromCollector(model, CollectorFormat::B), 2);
    QVERIFY(m_prompter->fileDialogCaptions.isEmpty());
    QCOMPARE(model.lineCount(), 2);
    QCOMPARE(model.lineValue(0, "EditProdId").toString(), QStringLiteral("A001"));

    // Without In.txt the file comes from the open dialog; format A stops at its unknown code.
    QFile::remove(QDir(work.path()).filePath("In.txt"));
    runSql(LineFixture::cnn(), QStringLiteral("DELETE FROM Products WHERE EditProdId = ?"), {"C67"});
    // Copied into the per-test folder, not into work, so the current folder still has no In.txt.
    const QString other = LineFixture::copyFixture("In-format-A.txt", dir().path());
    m_prompter->clear();
    m_prompter->answers.enqueue(Prompter::Yes);
    m_prompter->fileNames.enqueue(other);
    // Only C12 is added before the import stops at the now unknown C67.
    QCOMPARE(ImportDetailsFromCollector(model, CollectorFormat::A), 1);
    QCOMPARE(m_prompter->fileDialogCaptions.size(), 1);
    QCOMPARE(m_prompter->messages.first().text, CollectorQuestionA);
    QCOMPARE(m_prompter->lastText(), BillLines::BlankProductText);
    QCOMPARE(m_prompter->messages.last().icon, Prompter::Icon::Error);
    QCOMPARE(model.lineCount(), 3);
    // The C12 line follows the two lines from the format B import.
    QCOMPARE(model.lineValue(2, "EditProdId").toString(), QStringLiteral("C12"));
}

void TestLineImport::collectorGbkMatchesUtf8Twin()
{
    // An in-house barcode in Chinese: collectors pad it to 20 bytes of their own encoding.
    LineFixture::addProduct("G01", QStringLiteral("赠品杯"), QStringLiteral("赠品01"), "6", "3.5");
    // The third barcode has no product and is skipped; the others have six-digit, padded decimal
    // and six-digit quantities.
    const QStringList lines{QStringLiteral("6901234567892"), QStringLiteral("赠品01"), QStringLiteral("6909999999999"),
                            QStringLiteral("6901234567915")};
    const QStringList quantities{QStringLiteral("120000"), QStringLiteral("  2.50"), QStringLiteral("000001"),
                                 QStringLiteral("123456")};
    auto file = [&](QStringEncoder encoder, const QByteArray &lineEnd) {
        QByteArray bytes;
        for (int i = 0; i < lines.size(); ++i) {
            QByteArray code = encoder.encode(lines.at(i));
            // Padding counts bytes, not characters: "赠品01" is 8 bytes in UTF-8 (padded by 12) and
            // 6 bytes in GBK (padded by 14), so the comma sits at byte 20 in both files.
            code += QByteArray(20 - code.size(), ' ');
            // Encoded text after the quantity and the different line ends make the two files
            // differ in more than the barcode bytes.
            bytes += code + ',' + quantities.at(i).toLatin1() + encoder.encode(QStringLiteral(" 备注")) + lineEnd;
        }
        return bytes;
    };
    const QByteArray utf8 = file(QStringEncoder(QStringEncoder::Utf8), "\n");
    const QByteArray gbk = file(QStringEncoder("GBK"), "\r");
    QVERIFY(gbk.contains("\xd4\xf9\xc6\xb7")); // 赠品 in GBK

    const auto fromUtf8 = readCollector(LineFixture::cnn(), utf8, CollectorFormat::B);
    const auto fromGbk = readCollector(LineFixture::cnn(), gbk, CollectorFormat::B);
    // Both files must give the same three lines at purchase prices: A001 1.2, G01 3.5 and A003
    // 9.9.
    for (const auto *r : {&fromUtf8, &fromGbk}) {
        QVERIFY2(r->error.isEmpty(), qPrintable(r->error));
        BillLineModel model(LineFixture::columns());
        model.setPriceSide(BillLines::PriceSide::Purchase);
        addLines(model, r->lines, BillLines::EntryPath::Collector);
        compareLines(model, {{"A001", "120000", "1.2"}, {"G01", "2.5", "3.5"}, {"A003", "123456", "9.9"}});
    }
}

void TestLineImport::sheetImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << "bill-lines.xls";
    QTest::newRow("xlsx") << "bill-lines.xlsx";
}

void TestLineImport::sheetImport()
{
    QFETCH(QString, file);
    // A writable copy, because a successful import renames the file it read.
    const QString path = LineFixture::copyFixture(file, dir().path());
    QVERIFY(!path.isEmpty());
    BillLineModel model(LineFixture::columns());
    // A blank line that the import fills first, so three imported lines leave lineCount 3.
    model.appendLine();
    m_prompter->fileNames.enqueue(path);
    QCOMPARE(ImportDetailsFromExcel(model), 3);

    // Sheet price when given, else the sales price; the padded barcode is found; blank and unknown
    // barcodes add nothing but are counted.
    compareLines(model, {{"A001", "24", "1.5"}, {"A002", "12", "7.3"}, {"A003", "2.5", "12.8"}});
    // The done message counts the 5 rows read, while the function returns the 3 lines added.
    QCOMPARE(m_prompter->texts(), QStringList{doneText(5)});
    // The exact wording is pinned, including the two spaces before the count.
    QCOMPARE(doneText(5), QStringLiteral("导入数据完成！共导入  5条记录！"));
    QVERIFY(!QFile::exists(path));
    // The read file now carries ImportedPrefix in front of its name, in the same folder.
    QVERIFY(QFile::exists(QDir(dir().path()).filePath(ImportedPrefix + file)));
}

void TestLineImport::sheetWrongHeader_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << "bill-lines-wrong-header.xls";
    QTest::newRow("xlsx") << "bill-lines-wrong-header.xlsx";
}

void TestLineImport::sheetWrongHeader()
{
    QFETCH(QString, file);
    const QString path = LineFixture::copyFixture(file, dir().path());
    BillLineModel model(LineFixture::columns());
    m_prompter->fileNames.enqueue(path);
    // The header is refused before any row is read, so nothing is added.
    QCOMPARE(ImportDetailsFromExcel(model), 0);
    QCOMPARE(model.lineCount(), 0);
    QCOMPARE(m_prompter->texts(), QStringList{WrongHeaderText});
    // A refused file keeps its name.
    QVERIFY(QFile::exists(path));

    // Cancelling the dialog does nothing at all.
    m_prompter->clear();
    // No file name is queued this time.
    QCOMPARE(ImportDetailsFromExcel(model), 0);
    QVERIFY(m_prompter->messages.isEmpty());
}

void TestLineImport::sheetPriceSideAndMalformedRow()
{
    const QString path = QDir(dir().path()).filePath("lines.xlsx");
    // Rows: A002 with a blank price, an empty row, a quantity that is not a number, then A003,
    // which is never reached.
    QVERIFY(WriteXlsx(path, sheetHeader(),
                      {{"6901234567908", "x", "2", ""},
                       {"", "", "", ""},
                       {"6901234567892", "y", "not a number", "1"},
                       {"6901234567915", "z", "1", "1"}}));
    // Purchase side: a blank price takes the purchase price.
    BillLineModel model(LineFixture::columns());
    model.setPriceSide(BillLines::PriceSide::Purchase);
    m_prompter->fileNames.enqueue(path);
    QCOMPARE(ImportDetailsFromExcel(model), 1);
    // Only the first row is added before the failure, with A002's purchase price of 4.1.
    compareLines(model, {{"A002", "2", "4.1"}});
    // The failure counts the rows up to the one that failed; the file is not renamed.
    QCOMPARE(m_prompter->texts(), QStringList{failedText(3)});
    QCOMPARE(failedText(3), QStringLiteral("导入数据时出错！当处理到  3条记录时出错！"));
    QVERIFY(QFile::exists(path));

    // A file that is no spreadsheet fails before any row.
    const QString junk = QDir(dir().path()).filePath("junk.xls");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    f.close();
    m_prompter->clear();
    m_prompter->fileNames.enqueue(junk);
    QCOMPARE(ImportDetailsFromExcel(model), 0);
    // The file fails to open as a workbook, so the count in the message is 0.
    QCOMPARE(m_prompter->texts(), QStringList{failedText(0)});
}

void TestLineImport::sheetRenameFailure()
{
    const QString path = LineFixture::copyFixture("bill-lines.xlsx", dir().path());
    // The target name is taken: the rename fails after the import completed.
    QVERIFY(QDir(dir().path()).mkdir(ImportedPrefix + "bill-lines.xlsx"));
    BillLineModel model(LineFixture::columns());
    m_prompter->fileNames.enqueue(path);
    QCOMPARE(ImportDetailsFromExcel(model), 3);
    // The done message comes first, then the rename failure; the three lines stay added.
    QCOMPARE(m_prompter->texts(), (QStringList{doneText(5), RenameFailedText}));
    QVERIFY(QFile::exists(path));
}

void TestLineImport::unreadableSheetLeavesLines_data()
{
    QTest::addColumn<QString>("file");
    // Each row is a workbook the reader cannot turn into rows.
    QTest::newRow("xls that crashes the reader") << "hostile/xls-freexl-parse_SST-SEGV.xls";
    QTest::newRow("xls that makes the reader loop") << "hostile/xls-freexl-difat-loop-hang-OOM.xls";
    QTest::newRow("xlsx bomb") << "hostile/xlsx-width-bomb-262KB.xlsx";
}

void TestLineImport::unreadableSheetLeavesLines()
{
    QFETCH(QString, file);
    // Passing the bare file name puts the copy directly in the temporary folder, without the
    // fixture's subfolder.
    const QString path = LineFixture::copyFixture(file, dir().path(), QFileInfo(file).fileName());
    QVERIFY(!path.isEmpty());
    BillLineModel model(LineFixture::columns());
    const int line = model.appendLine();
    // A line entered before the import, which a failed read must leave untouched, at A002's sale
    // price of 7.3.
    model.enterProduct(line, QStringLiteral("A002"), BillLines::EntryPath::Typed);
    model.setLineValue(line, "Quantity", "3");
    m_prompter->fileNames.enqueue(path);
    QCOMPARE(ImportDetailsFromExcel(model), 0);
    QCOMPARE(m_prompter->texts(), QStringList{failedText(0)});
    compareLines(model, {{"A002", "3", "7.3"}});
    // A file that failed to import keeps its name.
    QVERIFY(QFile::exists(path));
}

void TestLineImport::exportWritesTheGridRows()
{
    BillLineModel model(LineFixture::columns());
    DataGrid grid;
    // The export reads what the grid shows, so the grid needs the model attached.
    grid.setModel(&model);
    const int line = model.appendLine();
    model.enterProduct(line, QStringLiteral("A003"), BillLines::EntryPath::Typed);
    model.setLineValue(line, "Quantity", "2.5");
    const QString out = QDir(dir().path()).filePath("out.xlsx");
    m_prompter->fileNames.enqueue(out);
    // The file name comes from the prompter's queued answer.
    QVERIFY(ExportDetailsToExcel(grid));
    const auto sheet = ReadSpreadsheet(out);
    QVERIFY(sheet);
    // One caption row plus the single line.
    QCOMPARE(sheet->rows.size(), 2);
    QCOMPARE(sheet->rows.at(0).value(0), QStringLiteral("货品编号"));
    QCOMPARE(sheet->rows.at(1).value(0), QStringLiteral("A003"));
    // Column 2 holds the name looked up from A003; column 1 is the barcode column.
    QCOMPARE(sheet->rows.at(1).value(2), QStringLiteral("保温杯"));
    QCOMPARE(Quantity::fromVariant(sheet->rows.at(1).value(3)), Quantity::fromVariant("2.5"));
}

SD_TEST_MAIN(TestLineImport)
} // namespace test_lineimport
#include "test_lineimport.moc"
