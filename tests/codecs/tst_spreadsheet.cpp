/*
 * Tests ReadSpreadsheet, WriteXlsx and the .xls helper against fixture files, hand-built archives
 * and damaged bytes. Small builders assemble SpreadsheetML parts that BuildZip packs, and
 * writeTemp puts the archive on disk because ReadSpreadsheet takes a path. Expected results are
 * Rows, a list of string lists compared whole against sheet->rows, so cell text, row count and row
 * width all count. Failure tests check that nothing is returned and that the error is non-empty or
 * holds a given fragment. CellTypes reopens written files with ZipReader to check how each cell
 * was stored.
 */
#include "tst_codecs.h"
#include "testzip.h"

#include "codecs/spreadsheet.h"
#include "codecs/xlshelper.h"
#include "codecs/zipreader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <QTest>

using Rows = QList<QStringList>;

namespace {

const QByteArray kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// This is a prefix: Relationship appends a short type such as worksheet or sharedStrings to it.
const QByteArray kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Every sheet claims dimension A1, yet rows such as the gaps case expect a wider table, so the
// result comes from the cells, not this element.
QByteArray Worksheet(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMainNs
        + "\"><dimension ref=\"A1\"/><sheetData>" + sheetData + "</sheetData></worksheet>";
}

// date1904 sets the workbookPr flag that moves serial 0 to 1904-01-01, as the 1904 row shows.
QByteArray Workbook(const QByteArray &sheets, bool date1904 = false)
{
    return "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">"
        + (date1904 ? QByteArray("<workbookPr date1904=\"1\"/>") : QByteArray("<workbookPr/>")) + "<sheets>" + sheets
        + "</sheets></workbook>";
}

QByteArray Relationship(const QByteArray &id, const QByteArray &type, const QByteArray &target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelType + type + "\" Target=\"" + target + "\"/>";
}

QByteArray Relationships(const QByteArray &items)
{
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + items
        + "</Relationships>";
}

// A one-sheet workbook laid out the usual way; sharedStrings/styles parts only when given.
QByteArray MakeXlsx(const QByteArray &sheetData, const QByteArray &sharedStrings = {}, const QByteArray &styles = {},
                    bool date1904 = false, bool deflate = true)
{
    // Workbook relationship targets are relative to xl/, so worksheets/sheet1.xml names the
    // xl/worksheets/sheet1.xml entry; rId1 is the id the sheet element uses.
    QByteArray rels = Relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), "<Types/>"},
        {QStringLiteral("xl/workbook.xml"), Workbook("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>", date1904)},
        {QStringLiteral("xl/worksheets/sheet1.xml"), Worksheet(sheetData)},
    };
    // Optional parts get fixed ids rId2 and rId3, so both can be present together without
    // clashing.
    if (!sharedStrings.isEmpty()) {
        rels += Relationship("rId2", "sharedStrings", "sharedStrings.xml");
        entries.append({QStringLiteral("xl/sharedStrings.xml"), "<sst xmlns=\"" + kMainNs + "\">" + sharedStrings + "</sst>"});
    }
    if (!styles.isEmpty()) {
        rels += Relationship("rId3", "styles", "styles.xml");
        entries.append({QStringLiteral("xl/styles.xml"), "<styleSheet xmlns=\"" + kMainNs + "\">" + styles + "</styleSheet>"});
    }
    // The rels entry is added last, once rels has collected every relationship the optional parts
    // added.
    entries.append({QStringLiteral("xl/_rels/workbook.xml.rels"), Relationships(rels)});
    // With deflate false every entry is stored uncompressed, which exercises the reader's stored
    // path.
    return BuildZip(entries, deflate);
}

// Style 0 general, 1 built-in date, 2 custom date-time, 3 built-in time, 4 "0.00", 5 East Asian date
// with literals, 6 a number format whose literal text holds date letters. The cell-style list
// carries a date format that must not be mistaken for cell style 0.
const QByteArray kStyles =
    "<numFmts count=\"4\">"
    "<numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"[Red]0.0&quot; days&quot;\"/>"
    "</numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"20\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs>";

// Cell type attribute ("" for numbers) of every cell in a written sheet, by reference.
QHash<QString, QString> CellTypes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString error;
    // The written file is reopened with the project's own ZipReader, so this check also depends on
    // that reader.
    const auto zip = codecs::ZipReader::open(file.readAll(), &error);
    if (!zip) return {};
    const auto sheet = zip->read(QStringLiteral("xl/worksheets/sheet1.xml"), &error);
    if (!sheet) return {};
    QHash<QString, QString> types;
    // Only c elements are recorded. A cell with no t attribute maps to "", which is how number
    // cells appear in expectedTypes.
    QXmlStreamReader xml(*sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"c")
            types.insert(xml.attributes().value(QLatin1String("r")).toString(),
                         xml.attributes().value(QLatin1String("t")).toString());
    }
    return types;
}

// A file that cannot be opened gives an empty array, which callers check before using the bytes.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestCodecs::readsFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Rows>("expected");

    // Values such as " 6901234567915 " and "12.80" must come back exactly as stored, so text cells
    // are neither trimmed nor reformatted.
    const Rows billLines{
        {"条码", "名称", "数量", "价格"},
        {"6901234567892", "矿泉水550ml", "24", "1.5"},
        {"6901234567908", "绿茶饮料", "12", ""},
        {"", "无条码行", "3", "2"},
        {"6909999999999", "不存在的货品", "5", "9.9"},
        {" 6901234567915 ", "方便面（五连包）", "2.5", "12.80"},
    };
    const Rows wrongHeader{
        {"条码", "名称", "数量", "单价"},
        {"6901234567892", "矿泉水550ml", "1", "1.5"},
    };
    const Rows products{
        {"条码", "名称", "单位", "进价", "销售价"},
        {"6920000000017", "长袖衬衫", "件", "45", "89"},
        {"6920000000024", "全棉Ｔ恤（白）", "件", "30.5", "59.9"},
        {"6920000000031", "", "双", "8", "15"},
        {"", "没有条码的货品", "个", "1", "2"},
        {"6920000000048", "不锈钢保温杯500ml", "个", "35", "68"},
    };
    // The same cells must come out of both formats.
    for (const char *ext : {"xls", "xlsx"}) {
        QTest::addRow("bill-lines.%s", ext) << QStringLiteral("bill-lines.%1").arg(ext) << billLines;
        QTest::addRow("bill-lines-wrong-header.%s", ext) << QStringLiteral("bill-lines-wrong-header.%1").arg(ext) << wrongHeader;
        QTest::addRow("products.%s", ext) << QStringLiteral("products.%1").arg(ext) << products;
    }
}

void TestCodecs::readsFixtures()
{
    QFETCH(QString, file);
    QFETCH(Rows, expected);

    QString error;
    // fixture() resolves against m_fixtures, which STOCKDESK_FIXTURES may point elsewhere.
    const auto sheet = ReadSpreadsheet(fixture(file), &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(sheet->rows, expected);
}

void TestCodecs::xlsxCellValues_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QByteArray>("sharedStrings");
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<bool>("deflate");
    QTest::addColumn<Rows>("expected");

    // The three shared strings are a plain one, a rich one split over two runs and a phonetic one.
    // The rich runs are joined and keep their preserved trailing space, and the phonetic run's
    // text must not be added.
    const QByteArray sst = "<si><t>条码</t></si>"
                           "<si><r><rPr><b/></rPr><t>名</t></r><r><t xml:space=\"preserve\">称 </t></r></si>"
                           "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>カンジ</t></rPh><phoneticPr fontId=\"1\"/></si>";
    // Cells of type s hold an index into the shared-string list, so 0, 1 and 2 name the three si
    // items in order.
    const QByteArray sstCells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    const Rows sstRows{{"条码", "名称 ", "漢字"}};
    // The same content appears stored and deflated so that both decoding paths of the zip reader
    // are run.
    QTest::newRow("shared strings, rich runs, phonetic hints (deflated)") << sstCells << sst << QByteArray() << false << true << sstRows;
    QTest::newRow("shared strings, rich runs, phonetic hints (stored)") << sstCells << sst << QByteArray() << false << false << sstRows;

    // Inline runs are joined, so a and b give ab. Booleans 1 and 0 read as TRUE and FALSE, and a
    // str formula cell gives its cached value rather than the formula. An error cell gives its
    // text, and a preserved whitespace-only string survives.
    QTest::newRow("inline strings, booleans, formula results, errors")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c>"
                      "<c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"b\"><v>0</v></c>"
                      "<c r=\"D1\" t=\"str\"><f>A1&amp;\"!\"</f><v>ab!</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c>"
                      "<c r=\"F1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  </t></is></c></row>")
        << QByteArray() << QByteArray() << false << true << Rows{{"ab", "TRUE", "FALSE", "ab!", "#DIV/0!", "  "}};

    const QByteArray gaps = "<row r=\"2\"><c r=\"C2\"><v>7</v></c></row>"
                            "<row r=\"4\"><c r=\"A4\"><v>1</v></c><c r=\"E4\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                            "<row r=\"6\"><c r=\"B6\" s=\"0\"/><c r=\"C6\" t=\"inlineStr\"><is><t></t></is></c></row>";
    // Missing rows before the last row with content become empty rows, and every row is padded to
    // the widest column, E, so each has five cells. Row 6 holds only an empty styled cell and an
    // empty string, so it is dropped along with row 5.
    const Rows gapRows{{"", "", "", "", ""}, {"", "", "7", "", ""}, {"", "", "", "", ""}, {"1", "", "", "", "x"}};
    QTest::newRow("gaps between cells and rows (deflated)") << gaps << QByteArray() << QByteArray() << false << true << gapRows;
    QTest::newRow("gaps between cells and rows (stored)") << gaps << QByteArray() << QByteArray() << false << false << gapRows;

    // Without r, a cell goes in the column after the previous one and a row follows the previous
    // row. In the second row, 3 lands in C after B2, and the first row is padded to three cells.
    QTest::newRow("cells and rows without references")
        << QByteArray("<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>b</t></is></c></row>"
                      "<row><c r=\"B2\"><v>2</v></c><c><v>3</v></c></row>")
        << QByteArray() << QByteArray() << false << true << Rows{{"1", "b", ""}, {"", "2", "3"}};

    // Numbers come back in a general style: 0.30000000000000004 shows as 0.3, 24.0 as 24 and 1E-05
    // as 0.00001, while 1.23E+20 keeps its exponent form.
    QTest::newRow("numbers as shown")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>24</v></c><c r=\"B1\"><v>1.5</v></c><c r=\"C1\"><v>12.8</v></c>"
                      "<c r=\"D1\"><v>0.30000000000000004</v></c><c r=\"E1\" t=\"n\"><v>-3</v></c><c r=\"F1\"><v>1E-05</v></c>"
                      "<c r=\"G1\"><v>6901234567892</v></c><c r=\"H1\"><v>24.0</v></c><c r=\"I1\"><v>1.23E+20</v></c></row>")
        << QByteArray() << QByteArray() << false << true
        << Rows{{"24", "1.5", "12.8", "0.3", "-3", "0.00001", "6901234567892", "24", "1.23E+20"}};

    // With kStyles, serial 45356 is 2024-03-05, .5 adds noon and 0.75 is 18:00:00. Style 4's 0.00
    // does not pad 12.8, and style 5's quoted literals still read as a date. Style 0 stays a
    // number despite the date in cellStyleXfs, and style 6 stays a number despite the date letters
    // in its literal. Serial 1 is 1900-01-01 and 61 is 1900-03-01.
    const QByteArray dateCells = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45356</v></c><c r=\"B1\" s=\"2\"><v>45356.5</v></c>"
                                 "<c r=\"C1\" s=\"3\"><v>0.75</v></c><c r=\"D1\" s=\"4\"><v>12.8</v></c>"
                                 "<c r=\"E1\" s=\"5\"><v>45356</v></c><c r=\"F1\" s=\"0\"><v>45356</v></c>"
                                 "<c r=\"G1\" s=\"6\"><v>2.5</v></c><c r=\"H1\" s=\"1\"><v>1</v></c>"
                                 "<c r=\"I1\" s=\"1\"><v>61</v></c></row>";
    QTest::newRow("dates and times by cell style")
        << dateCells << QByteArray() << kStyles << false << true
        << Rows{{"2024-03-05", "2024-03-05 12:00:00", "18:00:00", "12.8", "2024-03-05", "45356", "2.5", "1900-01-01", "1900-03-01"}};
    // In the 1904 system, serial 45356 is 2028-03-06, which is 1462 days after 2024-03-05, the
    // 1900-system date for the same serial.
    QTest::newRow("dates counted from 1904")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45356</v></c></row>")
        << QByteArray() << kStyles << true << true << Rows{{"1904-01-01", "2028-03-06"}};

    // Every integer up to 2^53 is exact in a double and comes back in full (long barcodes); past it
    // the general format's 15 digits apply.
    QTest::newRow("integers up to 2^53")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>8569688519290508</v></c><c r=\"B1\"><v>9007199254740992</v></c>"
                      "<c r=\"C1\"><v>-1234567890123456</v></c><c r=\"D1\"><v>9007199254740994</v></c></row>")
        << QByteArray() << QByteArray() << false << true
        << Rows{{"8569688519290508", "9007199254740992", "-1234567890123456", "9.00719925474099E+15"}};

    // Style 1 "[h]:mm:ss" (elapsed hours), 2 date-time, 3 date. The 1900 system counts day 0 and a
    // 29 February 1900; a time that rounds up to the next second moves the date.
    QTest::newRow("elapsed hours and the 1900 system's odd days")
        << QByteArray("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c><c r=\"B1\" s=\"1\"><v>0.2604166666666667</v></c>"
                      "<c r=\"C1\" s=\"2\"><v>59.9999999</v></c><c r=\"D1\" s=\"3\"><v>60</v></c>"
                      "<c r=\"E1\" s=\"3\"><v>61</v></c><c r=\"F1\" s=\"3\"><v>0</v></c>"
                      "<c r=\"G1\" s=\"3\"><v>2958465</v></c></row>")
        << QByteArray() << QByteArray("<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"46\"/><xf numFmtId=\"22\"/>"
                                      "<xf numFmtId=\"14\"/></cellXfs>")
        << false << true
        << Rows{{"36:00:00", "6:15:00", "1900-02-29 00:00:00", "1900-02-29", "1900-03-01", "1900-01-00", "9999-12-31"}};

    // _xHHHH_ escapes decode to that code unit, so _x000D_ becomes a carriage return and _x4E2D_
    // becomes 中. _x005F_ yields an underscore, which leaves the following x0041_ as literal text,
    // and a malformed _xZZZZ_ is kept as written. XML entities decode as usual.
    QTest::newRow("escaped characters")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x0041_</t></is></c>"
                      "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>&lt;&amp;&#x4E2D;&gt;</t></is></c></row>")
        << QByteArray("<si><t>_x4E2D__xZZZZ_</t></si>") << QByteArray() << false << true
        << Rows{{"a\rb_x0041_", "中_xZZZZ_", "<&中>"}};
}

void TestCodecs::xlsxCellValues()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QByteArray, sharedStrings);
    QFETCH(QByteArray, styles);
    QFETCH(bool, date1904);
    QFETCH(bool, deflate);
    QFETCH(Rows, expected);

    // Every row writes cells.xlsx in the shared temp folder, replacing the file from the row
    // before.
    const QString path = writeTemp(QStringLiteral("cells.xlsx"), MakeXlsx(sheetData, sharedStrings, styles, date1904, deflate));
    QString error;
    const auto sheet = ReadSpreadsheet(path, &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(sheet->rows, expected);
}

void TestCodecs::xlsxFindsFirstSheet_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<Rows>("expected");

    const QByteArray first = Worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>first</t></is></c></row>");
    const QByteArray second = Worksheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>second</t></is></c></row>");
    // The workbook lists 明细 (rId3) before Sheet1 (rId1), and rId3 points at sheet2.xml. Reading
    // "first" proves the reader follows workbook order and the relationship, not the file name.
    const QByteArray twoSheets = Workbook("<sheet name=\"明细\" sheetId=\"2\" r:id=\"rId3\"/><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>");
    const Rows firstRows{{"first"}};

    // Only the target of rId3 varies, and each spelling resolves to xl/worksheets/sheet2.xml.
    auto withTarget = [&](const QByteArray &target) {
        return BuildZip({{QStringLiteral("xl/workbook.xml"), twoSheets},
                         {QStringLiteral("xl/_rels/workbook.xml.rels"),
                          Relationships(Relationship("rId1", "worksheet", "worksheets/sheet1.xml")
                                        + Relationship("rId3", "worksheet", target))},
                         {QStringLiteral("xl/worksheets/sheet1.xml"), second},
                         {QStringLiteral("xl/worksheets/sheet2.xml"), first}},
                        true);
    };
    QTest::newRow("workbook order, relative target") << withTarget("worksheets/sheet2.xml") << firstRows;
    QTest::newRow("workbook order, absolute target") << withTarget("/xl/worksheets/sheet2.xml") << firstRows;
    QTest::newRow("workbook order, parent-relative target") << withTarget("../xl/worksheets/sheet2.xml") << firstRows;

    // With no workbook part, the reader falls back to xl/worksheets/sheet1.xml.
    QTest::newRow("no workbook: sheet1.xml")
        << BuildZip({{QStringLiteral("xl/worksheets/sheet1.xml"), first}}, false) << firstRows;

    // Both the sheet (data.xml) and the shared strings (strings/shared.xml) must be found through
    // their relationships, not through fixed file names.
    QTest::newRow("shared strings at a related path")
        << BuildZip({{QStringLiteral("xl/workbook.xml"), Workbook("<sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/>")},
                     {QStringLiteral("xl/_rels/workbook.xml.rels"),
                      Relationships(Relationship("rId1", "worksheet", "worksheets/data.xml")
                                    + Relationship("rId2", "sharedStrings", "strings/shared.xml"))},
                     {QStringLiteral("xl/worksheets/data.xml"), Worksheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
                     {QStringLiteral("xl/strings/shared.xml"), "<sst xmlns=\"" + kMainNs + "\"><si><t>first</t></si></sst>"}},
                    true)
        << firstRows;

    // Every element here carries the x: prefix, so the reader must match elements by local name
    // and namespace rather than by literal tag text.
    QTest::newRow("prefixed elements")
        << BuildZip({{QStringLiteral("xl/worksheets/sheet1.xml"),
                      "<x:worksheet xmlns:x=\"" + kMainNs + "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\">"
                      "<x:is><x:t>first</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>"}},
                    true)
        << firstRows;
}

void TestCodecs::xlsxFindsFirstSheet()
{
    QFETCH(QByteArray, zip);
    QFETCH(Rows, expected);

    QString error;
    const auto sheet = ReadSpreadsheet(writeTemp(QStringLiteral("first.xlsx"), zip), &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(sheet->rows, expected);
}

void TestCodecs::writeReadRoundTrip()
{
    const QStringList titles{"条码", "名称", "数量", "价格", "备注"};
    // The rows mix QVariant types: number-like strings, long and unsigned integers, a float, a
    // null QVariant, a 16-bit integer and a one-cell row.
    const QList<QVariantList> rows{
        {QStringLiteral("6901234567892"), QStringLiteral("矿泉水550ml"), 24, 1.5, QStringLiteral(" 带空格 ")},
        {qlonglong(6901234567908), QStringLiteral("全棉Ｔ恤（白）"), 12.8, QVariant(), QStringLiteral("_x0041_")},
        {QStringLiteral("00123"), QStringLiteral("12.80"), -3, 0.25f, QStringLiteral("第一行\n第二行\t制表")},
        {QStringLiteral("短行")},
        {qulonglong(18446744073709551615ull), QString(), uint(7), 0.1 + 0.2, QVariant::fromValue(qint16(-5))},
    };
    // The file name contains a space, and the file goes straight into the shared temp folder.
    const QString path = m_temp.filePath(QStringLiteral("round trip.xlsx"));
    QString error;
    QVERIFY2(WriteXlsx(path, titles, rows, &error), qPrintable(error));

    const auto sheet = ReadSpreadsheet(path, &error);
    QVERIFY2(sheet, qPrintable(error));
    // Titles form row 1, so data row n becomes sheet row n + 1. The short row is padded to five
    // empty cells, the null QVariant reads as empty, and qulonglong's maximum comes back in full.
    const Rows expected{
        titles,
        {"6901234567892", "矿泉水550ml", "24", "1.5", " 带空格 "},
        {"6901234567908", "全棉Ｔ恤（白）", "12.8", "", "_x0041_"},
        {"00123", "12.80", "-3", "0.25", "第一行\n第二行\t制表"},
        {"短行", "", "", "", ""},
        {"18446744073709551615", "", "7", "0.3", "-5"},
    };
    QCOMPARE(sheet->rows, expected);

    // Numeric values become number cells, strings stay text even when they look like numbers,
    // and integers too large for a double are kept as exact text.
    const QHash<QString, QString> types = CellTypes(path);
    // Cells left empty are not written, so they have no entry here: D3 from the null QVariant, B6
    // from the empty QString, and the rest of row 5. The hash comparison fails on any extra or
    // missing cell.
    const QHash<QString, QString> expectedTypes{
        {"A1", "s"}, {"B1", "s"}, {"C1", "s"}, {"D1", "s"}, {"E1", "s"},
        {"A2", "s"}, {"B2", "s"}, {"C2", ""},  {"D2", ""},  {"E2", "s"},
        {"A3", ""},  {"B3", "s"}, {"C3", ""},  {"E3", "s"},
        {"A4", "s"}, {"B4", "s"}, {"C4", ""},  {"D4", ""},  {"E4", "s"},
        {"A5", "s"},
        {"A6", "s"}, {"C6", ""},  {"D6", ""},  {"E6", ""},
    };
    QCOMPARE(types, expectedTypes);
}

void TestCodecs::writeFailureKeepsExistingFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QVariantList>>("rows");

    // 40000 characters exceed the 32767 a cell can hold, and 16385 columns exceed the 16384 a
    // sheet has.
    QTest::newRow("text longer than a cell holds")
        << QString() << QStringList{"备注"} << QList<QVariantList>{{QString(40000, QLatin1Char('x'))}};
    QTest::newRow("more columns than a sheet holds")
        << QString() << QStringList{"a"} << QList<QVariantList>{QVariantList(16385, 1)};
    // Here the write goes to a folder that does not exist, while the existing file sits at the top
    // of the temporary directory.
    QTest::newRow("folder does not exist")
        << QStringLiteral("missing/inner") << QStringList{"a"} << QList<QVariantList>{{1}};
}

void TestCodecs::writeFailureKeepsExistingFile()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, titles);
    QFETCH(QList<QVariantList>, rows);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("导出.xlsx"));
    // For the folder row, target stays the existing file at the top of dir, so the checks below
    // still look at it.
    const QString path = folder.isEmpty() ? target : dir.filePath(folder + QStringLiteral("/导出.xlsx"));
    // A previous file sits at the target so the test can show that a failed write leaves it byte
    // for byte.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous export");
    old.close();

    QString error;
    QVERIFY(!WriteXlsx(path, titles, rows, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(ReadAll(target), QByteArray("previous export"));
    // Nothing is left behind beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"导出.xlsx"});
}

void TestCodecs::damagedFilesGiveErrors_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("suffix");

    const QByteArray xlsx = ReadAll(fixture(QStringLiteral("bill-lines.xlsx")));
    const QByteArray xls = ReadAll(fixture(QStringLiteral("bill-lines.xls")));
    QVERIFY(!xlsx.isEmpty() && !xls.isEmpty());

    // Flip bytes inside the worksheet's compressed data (it follows the name in the local header).
    QByteArray damagedEntry = MakeXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    const QByteArray sheetName = "xl/worksheets/sheet1.xml";
    // indexOf finds the name's first copy, the one in the local header. The entry body follows it
    // directly because the extra field is empty, so the flipped bytes start four bytes into the
    // deflated body.
    const qsizetype sheetAt = damagedEntry.indexOf(sheetName) + sheetName.size() + 4;
    // The XOR changes every byte it touches, while the CRC and sizes in the headers stay as
    // written.
    for (int i = 0; i < 8; ++i) damagedEntry[sheetAt + i] = char(damagedEntry[sheetAt + i] ^ 0x5A);

    // Cutting 30 characters removes exactly the closing row, sheetData and worksheet tags, so the
    // XML ends just after the c element.
    const QByteArray cutSheet = Worksheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");

    QTest::newRow("missing file") << false << QByteArray() << "xlsx";
    QTest::newRow("empty file") << true << QByteArray() << "xlsx";
    QTest::newRow("plain text named .xlsx") << true << QByteArray("条码,名称,数量,价格\r\n") << "xlsx";
    QTest::newRow("plain text named .xls") << true << QByteArray("条码,名称,数量,价格\r\n") << "xls";
    QTest::newRow("random bytes") << true << QByteArray(4096, '\xA7') << "xls";
    QTest::newRow("zip signature only") << true << QByteArray("PK\x03\x04", 4) << "xlsx";
    // The .xlsx loses its last byte, and the .xls keeps only its first 512 bytes.
    QTest::newRow("xlsx cut in half") << true << xlsx.left(xlsx.size() / 2) << "xlsx";
    QTest::newRow("xlsx without its last byte") << true << xlsx.chopped(1) << "xlsx";
    QTest::newRow("xls cut in half") << true << xls.left(xls.size() / 2) << "xls";
    QTest::newRow("xls header block only") << true << xls.left(512) << "xls";
    QTest::newRow("zip without a worksheet")
        << true << BuildZip({{QStringLiteral("readme.txt"), "hello"}}, true) << "xlsx";
    QTest::newRow("damaged compressed entry") << true << damagedEntry << "xlsx";
    QTest::newRow("worksheet XML cut short")
        << true << BuildZip({{QStringLiteral("xl/worksheets/sheet1.xml"), cutSheet.left(cutSheet.size() - 30)}}, true) << "xlsx";
    // Index 5 points past the single shared string.
    QTest::newRow("shared string index out of range")
        << true << MakeXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>", "<si><t>only</t></si>") << "xlsx";
    // XFE is one past XFD, the 16384th and last column.
    QTest::newRow("cell reference beyond the sheet's last column")
        << true << MakeXlsx("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << "xlsx";
    // A reference made only of digits has no column letters.
    QTest::newRow("cell reference that is not one")
        << true << MakeXlsx("<row r=\"1\"><c r=\"12\"><v>1</v></c></row>") << "xlsx";
}

void TestCodecs::damagedFilesGiveErrors()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, suffix);

    // The missing-file row gets a path in the temp folder that is never written. An empty path
    // would mean writeTemp failed, which the next check reports.
    const QString path = exists ? writeTemp(QStringLiteral("damaged.") + suffix, content)
                                : m_temp.filePath(QStringLiteral("no such file.") + suffix);
    QVERIFY(!path.isEmpty());
    QString error;
    QVERIFY(!ReadSpreadsheet(path, &error));
    QVERIFY(!error.isEmpty());
}

void TestCodecs::damagedBytesNeverCrash_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("truncate");

    // Garbling is limited to .xlsx: that reader is ours. Damaged .xls content goes to the helper program.
    QTest::newRow("bill-lines.xlsx, garbled throughout") << "bill-lines.xlsx" << false;
    QTest::newRow("products.xlsx, garbled throughout") << "products.xlsx" << false;
    QTest::newRow("bill-lines.xlsx, cut at every length") << "bill-lines.xlsx" << true;
    QTest::newRow("bill-lines.xls, cut at every length") << "bill-lines.xls" << true;
}

void TestCodecs::damagedBytesNeverCrash()
{
    QFETCH(QString, file);
    QFETCH(bool, truncate);

    const QByteArray original = ReadAll(fixture(file));
    QVERIFY(!original.isEmpty());
    const QString suffix = QFileInfo(file).suffix();
    // Garbled windows of 8 bytes overlap by half, so every byte gets damaged twice. Each .xls read
    // starts the helper program: those files are cut every 16 bytes.
    const qsizetype step = !truncate ? 4 : suffix == u"xls" ? 16 : 1;
    for (qsizetype at = 0; at < original.size(); at += step) {
        // left(at) gives prefixes from empty up to one step short of the full file, never the
        // whole file.
        QByteArray bytes = truncate ? original.left(at) : original;
        if (!truncate) {
            // The window is clipped at the end of the file, so the last windows touch fewer than 8
            // bytes.
            for (qsizetype i = at; i < qMin(at + 8, bytes.size()); ++i) bytes[i] = char(bytes[i] ^ 0xA5);
        }
        // A fresh name each time: rewriting one file in place makes some file systems flush on close.
        const QString path = writeTemp(QStringLiteral("sweep-%1.").arg(at) + suffix, bytes);
        QString error;
        const auto sheet = ReadSpreadsheet(path, &error);
        // Each copy is removed right after reading so the sweep does not leave one file per offset
        // in the temp folder.
        QFile::remove(path);
        // A cut file always fails; a garbled one either fails with a message or still yields a sheet.
        if (truncate || !sheet) {
            QVERIFY2(!sheet, qPrintable(QStringLiteral("offset %1").arg(at)));
            QVERIFY2(!error.isEmpty(), qPrintable(QStringLiteral("offset %1").arg(at)));
        }
    }
}

void TestCodecs::hostileSpreadsheetsRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // part of the error text

    // The expected message is matched with contains, so only this fragment of the error text has
    // to stay the same.
    const QString xls = QStringLiteral("无法读取 .xls 文件");
    QTest::newRow("xls: crashes the reader") << "xls-freexl-parse_SST-SEGV.xls" << xls;
    QTest::newRow("xls: format record over-read") << "xls-freexl-format-heap-overread.xls" << xls;
    QTest::newRow("xls: directory name over-read") << "xls-freexl-dirname-overread.xls" << xls;
    QTest::newRow("xls: endless sector chain") << "xls-freexl-difat-loop-hang-OOM.xls" << xls;

    const QString tooLarge = QStringLiteral("表格太大");
    QTest::newRow("cells far to the right") << "xlsx-width-bomb-262KB.xlsx" << tooLarge;
    QTest::newRow("3000 rows of the last column") << "xlsx-width-3000rows-8KB-1.1GB.xlsx" << tooLarge;

    const QString bigPart = QStringLiteral("文件内容过大");
    QTest::newRow("15 million cells") << "xlsx-zipbomb-15M-cells.xlsx" << bigPart;
    QTest::newRow("255 MB blank sheet") << "xlsx-zipbomb-255MB-blank-sheet.xlsx" << bigPart;
    QTest::newRow("255 MB shared strings") << "xlsx-zipbomb-sharedstrings.xlsx" << bigPart;
    QTest::newRow("nesting in a 252 MB part") << "xlsx-deep-nesting-246KB-14GB.xlsx" << bigPart;

    const QString damaged = QStringLiteral("表格文件已损坏");
    QTest::newRow("nesting millions deep") << "xlsx-deep-nesting-9KB-530MB.xlsx" << damaged;
    QTest::newRow("unresolved external entity") << "xlsx-external-entity-silently-empty.xlsx" << damaged;

    // This row checks the full position and value text: row 1, column 1, serial 1e20.
    QTest::newRow("date serials out of range") << "xlsx-date-style-extreme-serials.xlsx" << QStringLiteral("日期超出范围（第 1 行第 1 列：1e20）");

    const QString zip = QStringLiteral("压缩包已损坏");
    QTest::newRow("directory past the end") << "zip-cd-past-end-rejected-ok.xlsx" << zip;
    QTest::newRow("entry larger than it says") << "zip-lying-size-rejected-ok.xlsx" << zip;
}

void TestCodecs::hostileSpreadsheetsRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, message);

    QString error;
    // hostile() always reads from the source tree, not from m_fixtures.
    QVERIFY(!ReadSpreadsheet(hostile(file), &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestCodecs::hostileLookingSpreadsheetsRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Rows>("expected");

    // These files look like the refused ones but must still read fully: an absolute target
    // containing .., and 16-digit integers written by the exporter.
    QTest::newRow("absolute target through ..")
        << "xlsx-absolute-target-with-dotdot-rejected.xlsx" << Rows{{"1"}};
    QTest::newRow("16-digit integers from our own export")
        << "xlsx-own-writer-16digit-integer-roundtrip.xlsx"
        << Rows{{"a", "b", "c", "d"}, {"8569688519290508", "999999999999999", "1234567890123456", "6901234567892"}};
}

void TestCodecs::hostileLookingSpreadsheetsRead()
{
    QFETCH(QString, file);
    QFETCH(Rows, expected);

    QString error;
    const auto sheet = ReadSpreadsheet(hostile(file), &error);
    QVERIFY2(sheet, qPrintable(error));
    QCOMPARE(sheet->rows, expected);
}

void TestCodecs::xlsHelperFailuresReported_data()
{
    QTest::addColumn<QByteArray>("script"); // the helper's stand-in; empty: no helper at all
    QTest::addColumn<QString>("message");

    QTest::newRow("no helper") << QByteArray() << QStringLiteral("找不到读取程序");
    // The script kills its own shell with SIGSEGV, and a crashed helper must be reported as a
    // damaged file.
    QTest::newRow("killed by a signal") << QByteArray("kill -SEGV $$") << QStringLiteral("文件已损坏");
    // exec replaces the shell with sleep, so the process being waited on is the sleeping one
    // itself.
    QTest::newRow("never ends") << QByteArray("exec sleep 30") << QStringLiteral("读取超时");
    // The script writes a few header bytes and then exits, so the output ends before a complete
    // result.
    QTest::newRow("stream cut short")
        << QByteArray("printf 'SDXL1\\n\\000\\000\\000\\000\\000\\000\\000\\000\\005\\000\\000\\000tab'")
        << QStringLiteral("读取结果不完整");
}

void TestCodecs::xlsHelperFailuresReported()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);

    QString helper = m_temp.filePath(QStringLiteral("missing-helper"));
    if (!script.isEmpty()) {
        // The data tag, with spaces turned to dashes, names the script, so each row writes its own
        // file; owner execute permission lets it be run.
        helper = writeTemp(QStringLiteral("helper-%1.sh").arg(QTest::currentDataTag()).replace(u' ', u'-'),
                           "#!/bin/sh\n" + script + "\n");
        QVERIFY(QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The helper is chosen through STOCKDESK_XLSREAD. It is unset right after the call so that
    // later .xls reads do not run these scripts.
    qputenv("STOCKDESK_XLSREAD", helper.toLocal8Bit());
    QString error;
    // The third argument is 500, and for the never-ends row the call must return no rows with the
    // timeout message.
    const auto rows = codecs::ReadXlsInHelper(fixture(QStringLiteral("bill-lines.xls")), &error, 500);
    qunsetenv("STOCKDESK_XLSREAD");
    QVERIFY(!rows);
    QVERIFY2(error.contains(message), qPrintable(error));
}
