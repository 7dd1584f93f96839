// Label settings, options, layout, pages and barcodes decoded back with a real decoder.
#include "appsettings.h"
#include "db.h"
#include "labellayout.h"
#include "labelsettings.h"
#include "printlistmodel.h"
#include "scriptedprompter.h"
#include "tdm.h"
#include "testbackends.h"
#include "tfrm_printbarcodesetup.h"
#include "tfrmbarcodefenshu.h"
#include "tfrmprnbarcode.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTreeWidget>
#include <QTableView>
#include "datagrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Stored key names in the order used by the value lists given to writeSettings, so index 0 is
// PageW, 2 PageL, 4 Lanshu, 6 BcType, 8 BarcodeRatio and 9 BarcodeZoon. defaults() only lines up
// with these when settingKeys() lists the same ten keys in this order.
const QStringList Keys = {QStringLiteral("PageW"), QStringLiteral("PageH"), QStringLiteral("PageL"), QStringLiteral("PageT"),
                          QStringLiteral("Lanshu"), QStringLiteral("LanJu"), QStringLiteral("BcType"), QStringLiteral("BarcodeH"),
                          QStringLiteral("BarcodeRatio"), QStringLiteral("BarcodeZoon")};

// Empties an ini file through QSettings, which caches what it read.
void clearIni(const QString &file)
{
    // Clearing and syncing first empties any values QSettings has cached for this path.
    QSettings ini(QDir(configDir()).filePath(file), QSettings::IniFormat);
    ini.clear();
    ini.sync();
    // The file is then deleted as well, so the next load sees no file at all rather than an empty
    // one.
    QFile::remove(ini.fileName());
}

// Rewrites the settings file from scratch and pairs each value with Keys by position. A null
// QString skips its key, leaving it missing, while "" stores an empty value. The "PageW missing"
// and "PageW empty" rows rely on that difference. The title is written only when one is passed.
void writeSettings(const QStringList &values, const QString &title = QString())
{
    clearIni(LabelKeys::SettingsFile);
    for (int i = 0; i < values.size(); ++i)
        if (!values[i].isNull()) storeValue(Keys[i], values[i]);
    if (!title.isNull()) storeValue(LabelKeys::Title, title);
}

// Collects the reset default of every setting key in settingKeys() order, ready for writeSettings.
QStringList defaults()
{
    QStringList v;
    for (const SettingKey &k : settingKeys()) v << k.resetDefault;
    return v;
}

// The price text must be something Money::parse accepts, since its result is dereferenced without
// a check.
PrintRow row(const QString &barcode, const QString &name, const QString &price, int count)
{
    PrintRow r;
    r.barcode = barcode;
    r.name = name;
    r.price = *Money::parse(price);
    r.count = count;
    return r;
}

// Decodes every symbol of an image with zbarimg; "" entries are never returned.
QStringList decode(const QImage &image, const QString &dir)
{
    // Any failure returns a single marker entry instead of throwing, so the caller's QCOMPARE
    // fails and shows the reason.
    const QString path = QDir(dir).filePath(QStringLiteral("labels.png"));
    if (!image.save(path)) return {QStringLiteral("<not saved>")};
    QProcess zbar;
    // --raw prints only each symbol's data, one per line, and -q drops the summary, so stdout
    // holds nothing but decoded values.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(60000)) return {QStringLiteral("<zbarimg did not finish>")};
    QStringList out = QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorted because zbarimg's reporting order is not tied to label positions; callers sort their
    // expected list the same way.
    out.sort();
    return out;
}
}

// Settings, options, layout and painting tests. They share one scripted prompter and one temporary
// config directory for the whole run.
class TestLabels : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;
    // Lives as long as the test object, so every test function writes into the same directory,
    // reset by init.
    QTemporaryDir config;

private slots:
    void initTestCase()
    {
        // Installed once for the object; its recorded state is cleared before each test in init.
        p = ScriptedPrompter::install();
    }
    void init()
    {
        qputenv("STOCKDESK_CONFIG_DIR", config.path().toUtf8());
        clearIni(LabelKeys::SettingsFile);
        clearIni(LabelKeys::OptionsFile);
        // Resets recorded messages, answers and dialogs, so lastText() and messages refer only to
        // the current test.
        p->clear();
    }

    void defaultsLoad()
    {
        // Loading the reset defaults gives page width 95 mm from the stored "9.5", because
        // loadSettings multiplies PageW by ten. The title is stored beside the ten keys and read
        // back unchanged.
        writeSettings(defaults(), QStringLiteral("万家便利店"));
        LabelSettings s;
        QVERIFY(loadSettings(&s));
        QCOMPARE(s.pageWidthMm, 95);
        QCOMPARE(s.pageHeightMm, 20);
        QCOMPARE(s.left, 10);
        QCOMPARE(s.top, 10);
        QCOMPARE(s.columns, 3);
        QCOMPARE(s.pitch, 120);
        QCOMPARE(symbologyNames().at(s.symbology), QStringLiteral("CodeEAN13"));
        QCOMPARE(s.barHeight, 40);
        QCOMPARE(s.ratio, 2);
        QCOMPARE(s.zoom, 1);
        QCOMPARE(s.title, QStringLiteral("万家便利店"));
        // The symbology list has 23 entries; everyListedSymbologyDraws_data keeps a sample per
        // entry against this count.
        QCOMPARE(symbologyNames().size(), 23);
    }

    void loadingStopsAtTheFirstBadValue_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("leftPx");      // PageL after the load (kept at 7 when not reached)
        QTest::addColumn<int>("widthMm");
        // Both fields start at the sentinel 7. A field still holding 7 shows that the loader
        // stopped before reaching it, so a bad PageW leaves both at 7. A bad PageL keeps only the
        // left offset at 7.
        QTest::newRow("PageW empty") << 0 << QString("") << false << 7 << 7;
        QTest::newRow("PageW missing") << 0 << QString() << false << 7 << 7;
        QTest::newRow("PageL not a number") << 2 << QString("1mm") << false << 7 << 95;
        QTest::newRow("Lanshu 0") << 4 << QString("0") << false << 10 << 95;
        QTest::newRow("Lanshu fraction") << 4 << QString("2.5") << false << 10 << 95;
        // Values are multiplied by ten and rounded half to even: 9.45 gives 94.5, which becomes
        // 94, and 9.55 gives 95.5, which becomes 96.
        QTest::newRow("PageW half to even down") << 0 << QString("9.45") << true << 10 << 94;
        QTest::newRow("PageW half to even up") << 0 << QString("9.55") << true << 10 << 96;
        // The same rule applies to PageL: 1.25 gives 12.5, which rounds to 12 px.
        QTest::newRow("PageL 1.25 mm") << 2 << QString("1.25") << true << 12 << 95;
        // Empty or missing ratio and zoom still load, falling back to 2 and 1. A non-numeric zoom
        // fails, as does an empty or missing PageW.
        QTest::newRow("ratio empty") << 8 << QString("") << true << 10 << 95;
        QTest::newRow("zoom missing") << 9 << QString() << true << 10 << 95;
        QTest::newRow("zoom bad") << 9 << QString("x") << false << 10 << 95;
    }
    void loadingStopsAtTheFirstBadValue()
    {
        QFETCH(int, key);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QFETCH(int, leftPx);
        QFETCH(int, widthMm);
        QStringList values = defaults();
        values[key] = value;
        writeSettings(values);
        LabelSettings s;
        // Sentinels that the loader overwrites only when it reaches the field.
        s.left = 7;
        s.pageWidthMm = 7;
        QCOMPARE(loadSettings(&s), ok);
        QCOMPARE(s.left, leftPx);
        QCOMPARE(s.pageWidthMm, widthMm);
        // Ratio and zoom are checked only on success, where the fallback values must have been
        // applied.
        if (ok) {
            QCOMPARE(s.ratio, 2);
            QCOMPARE(s.zoom, 1);
        }
    }

    void unknownSymbologyIsTheFirst()
    {
        QStringList values = defaults();
        // An unrecognised name in BcType maps to index 0 instead of failing the load.
        values[6] = QStringLiteral("QRCode");
        writeSettings(values);
        LabelSettings s;
        QVERIFY(loadSettings(&s));
        QCOMPARE(s.symbology, 0);
        QCOMPARE(symbologyNames().first(), QStringLiteral("Code_2_5_interleaved"));
    }

    void setupDialogResetsSavesAndRefuses()
    {
        // Stored values differ from the reset defaults, so the dialog visibly changes when it
        // resets. The title 东城店 must survive the reset.
        writeSettings({QStringLiteral("6"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2"),
                       QStringLiteral("30"), QStringLiteral("Code39"), QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("2")},
                      QStringLiteral("东城店"));
        TFrm_PrintBarcodeSetup dlg;
        QCOMPARE(dlg.box(QStringLiteral("LanJu"))->text(), QStringLiteral("30"));
        QCOMPARE(dlg.typeBox()->currentText(), QStringLiteral("Code39"));

        // A No answer to the reset question leaves every box as loaded, so PageW still shows "6".
        p->answers.enqueue(Prompter::No);
        dlg.resetDefaults();
        QCOMPARE(dlg.box(QStringLiteral("PageW"))->text(), QStringLiteral("6"));
        // A Yes answer fills the defaults into the boxes but keeps the title box.
        p->answers.enqueue(Prompter::Yes);
        dlg.resetDefaults();
        QCOMPARE(p->messages.last().text, LabelText::ResetQuestion);
        QCOMPARE(p->messages.last().caption, LabelText::ResetCaption);
        QCOMPARE(dlg.box(QStringLiteral("PageW"))->text(), QStringLiteral("9.5"));
        QCOMPARE(dlg.typeBox()->currentText(), QStringLiteral("CodeEAN13"));
        QCOMPARE(dlg.box(LabelKeys::Title)->text(), QStringLiteral("东城店"));
        // Nothing is written before 确定.
        QCOMPARE(storedValue(QStringLiteral("PageW")), QStringLiteral("6"));

        // Zero columns is refused with ColumnsTooFew, and the stored Lanshu stays "2", so a
        // refused save writes nothing.
        dlg.box(QStringLiteral("Lanshu"))->setText(QStringLiteral("0"));
        dlg.save();
        QCOMPARE(p->lastText(), LabelText::ColumnsTooFew);
        QCOMPARE(storedValue(QStringLiteral("Lanshu")), QStringLiteral("2"));
        // 2.5 cm = 94.5 px, less than 10 px offset + 100 px of label.
        dlg.box(QStringLiteral("Lanshu"))->setText(QStringLiteral("3"));
        dlg.box(QStringLiteral("PageW"))->setText(QStringLiteral("2.5"));
        dlg.save();
        QCOMPARE(p->lastText(), LabelText::PageTooNarrow);
        // A refused save leaves the dialog result at Rejected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));

        dlg.box(QStringLiteral("PageW"))->setText(QStringLiteral("9.5"));
        dlg.save();
        QCOMPARE(p->lastText(), LabelText::Saved);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Every stored key equals its reset default. After the reset, only Lanshu and PageW were
        // edited, and both were set back to their default values "3" and "9.5".
        for (const SettingKey &k : settingKeys()) QCOMPARE(storedValue(k.key), k.resetDefault);
        QCOMPARE(storedValue(LabelKeys::Title), QStringLiteral("东城店"));
    }

    void optionsDialogRoundTrip()
    {
        {
            // The dialog is scoped so that it is destroyed after confirm(), before the ini file is
            // read.
            TFrmBarcodeFenshu dlg;
            QCOMPARE(dlg.copiesBox()->text(), QStringLiteral("1"));
            // Member price and product spec start disabled. setChecked still works on a disabled
            // box from code.
            QVERIFY(!dlg.check(QStringLiteral("chkMemberPrice"))->isEnabled());
            QVERIFY(!dlg.check(QStringLiteral("chkProdSpec"))->isEnabled());
            dlg.check(QStringLiteral("chkMemberPrice"))->setChecked(true);
            // Checking member price also checks price.
            QVERIFY(dlg.check(QStringLiteral("chkPrice"))->isChecked());
            dlg.check(QStringLiteral("chkShopName"))->setChecked(true);
            dlg.copiesBox()->setText(QStringLiteral("4"));
            dlg.confirm();
        }
        // A fresh QSettings reads what confirm() wrote, rather than going through the dialog.
        QSettings ini(QDir(configDir()).filePath(LabelKeys::OptionsFile), QSettings::IniFormat);
        QVERIFY(ini.value(QStringLiteral("PrintBarcode/Price")).toBool());
        QVERIFY(ini.value(QStringLiteral("PrintBarcode/Mebprice")).toBool());
        QVERIFY(ini.value(QStringLiteral("PrintBarcode/ShopName")).toBool());
        QVERIFY(!ini.value(QStringLiteral("PrintBarcode/guige")).toBool());
        TFrmBarcodeFenshu again;
        // The copy count is not persisted: the reopened dialog shows 1 although 4 was entered. The
        // checked flags do come back through options().
        QCOMPARE(again.copiesBox()->text(), QStringLiteral("1"));
        QVERIFY(again.options().shopName && again.options().price && !again.options().prodSpec);
    }

    void labelListAndPages()
    {
        const QList<PrintRow> rows = {row(QStringLiteral("111"), QStringLiteral("衬衫"), QStringLiteral("18.5"), 3),
                                      row(QStringLiteral("222"), QStringLiteral("短裤"), QStringLiteral("9.9"), 0),
                                      row(QStringLiteral("333"), QStringLiteral("袜子"), QStringLiteral("3.75"), 1),
                                      row(QStringLiteral("444"), QStringLiteral("帽子"), QStringLiteral("1"), -2)};
        // Each row yields count × copies labels, and rows with count 0 or negative give none. Here
        // 111 gives 3 × 2 = 6, 333 gives 1 × 2 = 2, and 222 and 444 give nothing: 8 labels.
        const QList<LabelItem> labels = buildLabels(rows, 2, QStringLiteral("店"));
        QStringList codes;
        for (const LabelItem &l : labels) codes << l.barcode;
        QCOMPARE(codes, (QStringList{"111", "111", "111", "111", "111", "111", "333", "333"}));
        // Prices are printed with two decimals behind the label text, so 18.5 becomes 18.50.
        QCOMPARE(labels.first().price, QStringLiteral("价格￥18.50"));
        QCOMPARE(labels.last().price, QStringLiteral("价格￥3.75"));

        // Seven labels in rows of three: two full pages and one with a single label.
        const auto pages = paginate(labels.mid(0, 7), 3);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0].size(), 3);
        QCOMPARE(pages[2].size(), 1);
    }

    void elementPositions_data()
    {
        QTest::addColumn<bool>("price");
        QTest::addColumn<bool>("prodSpec");
        QTest::addColumn<bool>("shop");
        QTest::addColumn<int>("priceY");
        QTest::addColumn<int>("prodSpecY");
        QTest::addColumn<int>("shopY");
        // Offsets from y with a bar height of 40 px; -1: not printed.
        QTest::newRow("price and shop") << true << false << true << 60 << -1 << 79;
        QTest::newRow("shop alone") << false << false << true << -1 << -1 << 60;
        QTest::newRow("prodSpec and shop") << false << true << true << -1 << 60 << 79;
        QTest::newRow("all three") << true << true << true << 60 << 77 << 96;
    }
    void elementPositions()
    {
        QFETCH(bool, price);
        QFETCH(bool, prodSpec);
        QFETCH(bool, shop);
        QFETCH(int, priceY);
        QFETCH(int, prodSpecY);
        QFETCH(int, shopY);
        LabelSettings s;
        s.left = 10;
        s.top = 13;
        s.pitch = 120;
        s.barHeight = 40;
        PrintOptions o;
        o.price = price;
        o.prodSpec = prodSpec;
        o.shopName = shop;
        // Column index 2 places the label at left + 2 × pitch = 10 + 240 = 250 px. Member price is
        // left at its PrintOptions default and must not be placed.
        const auto placed = layoutLabel(2, s, o, LabelItem{});
        QMap<LabelElement, QRect> at;
        for (const PlacedElement &e : placed) at.insert(e.what, e.rect);
        const int x = 10 + 2 * 120;
        QCOMPARE(at.value(LabelElement::Name), QRect(x, 13, 100, 18));
        QCOMPARE(at.value(LabelElement::Barcode).topLeft(), QPoint(x + 10, 13 + 17));
        QCOMPARE(at.value(LabelElement::Barcode).height(), 40);
        // Offset of an element from the top, or -1 when the layout did not place it.
        auto y = [&](LabelElement e) { return at.contains(e) ? at.value(e).y() - 13 : -1; };
        QCOMPARE(y(LabelElement::Price), priceY);
        QCOMPARE(y(LabelElement::ProdSpec), prodSpecY);
        QCOMPARE(y(LabelElement::Title), shopY);
        QCOMPARE(at.contains(LabelElement::MemberPrice), false);
    }

    void barcodesDecode_data()
    {
        QTest::addColumn<QString>("symbology");
        QTest::addColumn<QStringList>("barcodes");
        // The EAN-13 values are 13 digits including their check digit. The Code 128 C values have
        // an even number of digits.
        const QStringList ean = {QStringLiteral("6901234567892"), QStringLiteral("6901234567908"), QStringLiteral("4006381333931")};
        QTest::newRow("EAN-13") << QStringLiteral("CodeEAN13") << ean;
        QTest::newRow("Code 128") << QStringLiteral("Code128B")
                                  << QStringList{QStringLiteral("AB-12345x"), QStringLiteral("6901234567892"), QStringLiteral("p/7 q")};
        QTest::newRow("Code 128 C") << QStringLiteral("Code128C") << QStringList{QStringLiteral("12345678"), QStringLiteral("00998877")};
        QTest::newRow("Code 39") << QStringLiteral("Code39")
                                 << QStringList{QStringLiteral("6901234567892"), QStringLiteral("SD-2963"), QStringLiteral("A1 B2")};
    }
    void barcodesDecode()
    {
        QFETCH(QString, symbology);
        QFETCH(QStringList, barcodes);
        // A missing zbarimg fails the test with this message instead of skipping it.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(), "zbarimg (zbar-tools) is not installed");
        // Wide pitch so that the long Code 39 symbols keep their quiet zones; one page of three labels.
        writeSettings({QStringLiteral("33"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3"),
                       QStringLiteral("34"), symbology, QStringLiteral("4"), QString(), QString()});
        LabelSettings s;
        QVERIFY(loadSettings(&s));
        QList<PrintRow> rows;
        for (const QString &b : barcodes) rows << row(b, QStringLiteral("货品"), QStringLiteral("12.3"), 1);
        const auto labels = buildLabels(rows, 1, QString());
        PrintOptions o;
        o.price = true;

        const qreal dpi = 300;
        // The page is rasterised at 300 dpi: 330 mm / 25.4 × 300 = 3897.6, which rounds to 3898 px
        // wide, and 30 mm gives 354 px high.
        QImage image(qRound(s.pageWidthMm / 25.4 * dpi), qRound(s.pageHeightMm / 25.4 * dpi), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Layout coordinates are in 96 dpi pixels, so the painter scales by 300 / 96 = 3.125 to
        // fill the image.
        painter.scale(dpi / 96, dpi / 96);
        // paintPage returns the errors of symbols it could not draw. With at most three barcodes
        // and three columns, the first page holds every label.
        QCOMPARE(paintPage(painter, paginate(labels, s.columns).first(), s, o), QStringList());
        painter.end();
        QStringList expected = barcodes;
        expected.sort();
        QCOMPARE(decode(image, config.path()), expected);
    }

    void oneModuleIsZoomPixels_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
    }
    void oneModuleIsZoomPixels()
    {
        QFETCH(int, zoom);
        // EAN-13 bars run over 95 modules from the first guard bar to the last.
        QImage image(600, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QCOMPARE(paintBarcode(painter, QPointF(0, 0), symbologyIndex(QStringLiteral("CodeEAN13")),
                              QStringLiteral("6901234567892"), 40, zoom), QString());
        painter.end();
        // The sampled row is 10 × zoom, so it lands inside the bars at either zoom.
        const int y = 10 * zoom;
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                last = x;
            }
        // The span from the first to the last dark pixel must be exactly 95 modules of zoom px
        // each: 95 at zoom 1, 285 at zoom 3.
        QCOMPARE(last - first + 1, 95 * zoom);
    }

    void undrawableBarcodeIsReported()
    {
        QImage image(400, 100, QImage::Format_RGB32);
        QPainter painter(&image);
        // Letters cannot be encoded as EAN-13, so paintBarcode reports an error string instead of
        // drawing.
        const QString err = paintBarcode(painter, QPointF(0, 0), symbologyIndex(QStringLiteral("CodeEAN13")),
                                         QStringLiteral("ABC"), 40, 1);
        QVERIFY(!err.isEmpty());
    }

    void everyListedSymbologyDraws_data()
    {
        QTest::addColumn<QString>("data");
        // One sample per symbology, in symbologyNames() order, each chosen to be valid input for
        // that symbology.
        const QStringList samples = {"1234567890", "12345", "12345", "ABC-123", "Abc-123", "ABC123", "Abc 12", "123456",
                                     "ABC-123", "Abc-123", "12345", "12345", "123456", "1234567", "690123456789",
                                     "01234567890", "123456", "123456", "12", "12345", "AB12", "6901234567892", "1234"};
        QCOMPARE(samples.size(), symbologyNames().size());
        // The row tag is the symbology name, which the test function reads back to find the index,
        // so tags must match the names exactly.
        for (int i = 0; i < samples.size(); ++i) QTest::newRow(qPrintable(symbologyNames()[i])) << samples[i];
    }
    void everyListedSymbologyDraws()
    {
        QFETCH(QString, data);
        const int index = symbologyIndex(QString::fromLatin1(QTest::currentDataTag()));
        QImage image(1200, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QCOMPARE(paintBarcode(painter, QPointF(0, 0), index, data, 40, 1), QString());
        painter.end();
        // Bars: columns with a dark pixel (add-ons print their digits above shorter bars).
        int dark = 0;
        // Each column is counted once: the inner loop stops at the first dark pixel in the column.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++dark;
                    break;
                }
        // More than ten dark columns is taken as evidence that a symbol was drawn rather than
        // nothing.
        QVERIFY(dark > 10);
    }

    void pdfHasOnePagePerRow()
    {
        writeSettings(defaults());
        LabelSettings s;
        QVERIFY(loadSettings(&s));
        // Count 7 with one copy gives 7 labels. In 3 columns they fill pages of 3, 3 and 1, so 3
        // PDF pages.
        QList<PrintRow> rows = {row(QStringLiteral("6901234567892"), QStringLiteral("衬衫"), QStringLiteral("18.5"), 7)};
        const QString path = QDir(config.path()).filePath(QStringLiteral("labels.pdf"));
        {
            QPdfWriter pdf(path);
            QCOMPARE(printLabels(&pdf, buildLabels(rows, 1, QString()), s, PrintOptions{}), QStringList());
            // printLabels sets the page size from the settings, 95 × 20 mm for the defaults.
            QCOMPARE(pdf.pageLayout().pageSize().size(QPageSize::Millimeter), QSizeF(95, 20));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Requiring a newline, a CR or a space after "/Type /Page" keeps "/Type /Pages" out of the
        // count.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);
    }
};

// The window over a database: picking, scanning, the print run.
class TestLabelWindow : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

    // Inserts a product with unit 件 and a purchase price of 1; the category id is passed as text.
    void addProduct(const QString &id, const QString &barcode, const QString &name, const QString &price, int category)
    {
        runSql(dm().Cnn(),
               QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdBarCode, ProdName, Unit, PricStoc, PricSale, Category) "
                              "VALUES (?, ?, ?, ?, '件', 1, ?, ?)"),
               {id, id, barcode, name, price, QString::number(category)});
    }

private slots:
    // Every test of this class runs once per database backend row.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase() { p = ScriptedPrompter::install(); }
    void init()
    {
        TESTDB_SETUP();
        p->clear();
        // A top category 服装 with one child 上衣; their ids are read back because the backend assigns
        // them.
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Cotegories (name, FatherId) VALUES ('服装', 0)"));
        const int top = scalarSql(dm().Cnn(), QStringLiteral("SELECT Id FROM Cotegories WHERE name = '服装'")).toInt();
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Cotegories (name, FatherId) VALUES ('上衣', ?)"), {top});
        const int sub = scalarSql(dm().Cnn(), QStringLiteral("SELECT Id FROM Cotegories WHERE name = '上衣'")).toInt();
        // The sale price 18.555 is stored as text and later appears in the print list rounded to
        // 18.56.
        addProduct(QStringLiteral("001"), QStringLiteral("6901234567892"), QStringLiteral("衬衫"), QStringLiteral("18.555"), sub);
        addProduct(QStringLiteral("002"), QStringLiteral("6901234567908"), QStringLiteral("短裤"), QStringLiteral("9.9"), top);
        // top + sub + 1 is larger than both ids, so this product belongs to neither category. It
        // can only be found by scanning.
        addProduct(QStringLiteral("003"), QStringLiteral("4006381333931"), QStringLiteral("茶杯"), QStringLiteral("3.75"), top + sub + 1);
    }
    void cleanup() { TestDb::tearDown(); }

    void missingSettingsAreReported()
    {
        TFrmPrnBarCode w;
        // No settings are stored for this fixture, so loading fails and LoadFailed is shown.
        QVERIFY(!w.reloadSettings());
        QCOMPARE(p->lastText(), LabelText::LoadFailed);
        // Cancelling the settings dialog still loads the file again.
        for (const SettingKey &k : settingKeys()) storeValue(k.key, k.resetDefault);
        p->clear();
        // No dialog script is queued for the setup dialog. It still reloads the settings just
        // stored, and without any message.
        w.openSetup();
        QCOMPARE(p->dialogs, QStringList{QStringLiteral("TFrm_PrintBarcodeSetup")});
        QVERIFY(p->messages.isEmpty());
        QCOMPARE(w.settings().columns, 3);
        QCOMPARE(w.settings().pitch, 120);
    }

    void pickScanAndPrint()
    {
        for (const SettingKey &k : settingKeys()) storeValue(k.key, k.resetDefault);
        TFrmPrnBarCode w;
        QVERIFY(w.reloadSettings());
        // The model tester is parented to the window and checks the print list model's invariants
        // on every change.
        new QAbstractItemModelTester(w.printList(), QAbstractItemModelTester::FailureReportingMode::QtTest, &w);

        p->dialogs.clear();
        // Printing with an empty list stops with NoData before any dialog opens.
        w.printLabelsClicked();
        QCOMPARE(p->lastText(), TFrmPrnBarCode::NoData);

        // The top category holds its own product and the one of its child.
        QTreeWidgetItem *top = w.tree()->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("服装"));
        w.showCategory(top);
        QCOMPARE(w.productGrid()->rowCount(), 2);
        w.productGrid()->view()->selectAll();
        w.addSelected();
        // Adding the same selection again appends new rows instead of merging them: 2 + 2 = 4.
        w.addSelected();   // the same products again: rows of their own
        QCOMPARE(w.printList()->rowCount(), 4);
        QCOMPARE(w.printList()->rows().first().price.toString(), QStringLiteral("18.5600"));

        // A 12-digit prefix of a stored barcode does not match. The text stays in the box so it
        // can be corrected.
        w.scanBox()->setText(QStringLiteral("690123456789"));
        w.scanEntered();
        QCOMPARE(p->lastText(), TFrmPrnBarCode::NoProduct);
        QCOMPARE(w.scanBox()->text(), QStringLiteral("690123456789"));
        // A full match appends the product and clears the box: the list holds 001, 002, 001, 002,
        // 003.
        w.scanBox()->setText(QStringLiteral("4006381333931"));
        w.scanEntered();
        QVERIFY(w.scanBox()->text().isEmpty());
        QCOMPARE(w.printList()->rowCount(), 5);

        // Keep three products, one label each; a count that is not a whole number is refused.
        w.printGrid()->view()->setCurrentIndex(w.printGrid()->proxy()->index(2, 0));
        w.removeCurrent();
        w.printGrid()->view()->setCurrentIndex(w.printGrid()->proxy()->index(2, 0));
        w.removeCurrent();
        // A fractional count is refused by setData. Setting row 1 to 2 makes the Count footer 1 +
        // 2 + 1 = 4.
        QVERIFY(!w.printList()->setData(w.printList()->index(0, PrintListModel::Count), QStringLiteral("1.5")));
        QVERIFY(w.printList()->setData(w.printList()->index(1, PrintListModel::Count), QStringLiteral("2")));
        QCOMPARE(w.printGrid()->footerText(PrintListModel::Count), QStringLiteral("4"));

        // The script answers the options dialog with 2 copies and confirms it. Any other dialog is
        // rejected.
        p->dialogScripts.enqueue([](QDialog *d) {
            auto *opts = qobject_cast<TFrmBarcodeFenshu *>(d);
            if (!opts) return int(QDialog::Rejected);
            opts->copiesBox()->setText(QStringLiteral("2"));
            opts->confirm();
            return int(QDialog::Accepted);
        });
        w.printLabelsClicked();
        QCOMPARE(p->dialogs, (QStringList{QStringLiteral("TFrmBarcodeFenshu"), QStringLiteral("LabelPreview")}));
        QStringList codes;
        for (const LabelItem &l : w.lastLabels()) codes << l.barcode;
        // Each count is doubled by the 2 copies: 001 gives 2 labels, 002 gives 4 and 003 gives 2,
        // which is 8 in list order.
        QCOMPARE(codes, (QStringList{"6901234567892", "6901234567892", "6901234567908", "6901234567908", "6901234567908",
                                     "6901234567908", "4006381333931", "4006381333931"}));
        // 8 labels in 3 columns give pages of 3, 3 and 2.
        QCOMPARE(paginate(w.lastLabels(), w.settings().columns).size(), 3);

        // This time the script returns Accepted without confirm(), with copies "1.5" still in the
        // box.
        p->dialogScripts.enqueue([](QDialog *d) {
            auto *opts = qobject_cast<TFrmBarcodeFenshu *>(d);
            if (!opts) return int(QDialog::Rejected);
            opts->copiesBox()->setText(QStringLiteral("1.5"));
            return int(QDialog::Accepted);
        });
        p->dialogs.clear();
        w.printLabelsClicked();
        QCOMPARE(p->lastText(), TFrmPrnBarCode::NotWhole.arg(QStringLiteral("1.5")));
        // The non-whole copy count stops the run after the options dialog, so no preview opens.
        QCOMPARE(p->dialogs.size(), 1);
    }
};

int main(int argc, char **argv)
{
    // One QApplication serves both test objects. Each is run in its own scope with the same
    // arguments.
    QApplication app(argc, argv);
    int status = 0;
    {
        TestLabels t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestLabelWindow t;
        // Results are OR-ed, so the exit status is non-zero when either object has failures.
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "test_labels.moc"
