// Product and barcode rules that need no database: mnemonic codes, random barcodes, barcode
// layout digits, serial roll-over, list labels and the JPEG round trip of a photograph.
#include "barcodes.h"
#include "codecs/jpegcodec.h"
#include "products.h"
#include "testmain.h"
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace test_productrules {

class TestProductRules : public QObject {
    Q_OBJECT
private slots:
    // memoCodeOf takes hanzi initials, keeps ASCII, folds full-width to half-width, trims
    // surrounding blanks and keeps at most ten characters: the twelve-hanzi name gives zhrmghggjb.
    void memoCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("memo");
        QTest::newRow("chinese") << QStringLiteral("螺丝刀") << QStringLiteral("lsd");
        QTest::newRow("mixed ascii kept") << QStringLiteral("A4纸") << QStringLiteral("A4z");
        QTest::newRow("full-width to half") << QStringLiteral("Ａ４纸") << QStringLiteral("A4z");
        QTest::newRow("cut at ten") << QStringLiteral("中华人民共和国国家标准件") << QStringLiteral("zhrmghggjb");
        QTest::newRow("blanks around trimmed") << QStringLiteral("  扳手 ") << QStringLiteral("bs");
    }
    void memoCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, memo);
        QCOMPARE(ProductRules::memoCodeOf(name), memo);
    }

    // Each of the 50 draws must be exactly thirteen digits.
    void randomBarcodeIsThirteenDigits()
    {
        const QRegularExpression digits(QStringLiteral("^\\d{13}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            const QString b = ProductRules::randomBarcode();
            QVERIFY2(digits.match(b).hasMatch(), qPrintable(b));
            seen.insert(b);
        }
        // 50 draws of 13 digits do not repeat unless the generator is stuck.
        QVERIFY(seen.size() > 45);
    }

    // serialAfter reads the last four digits of the largest barcode and adds one: 0007 gives 0008,
    // 0099 gives 0100 with the trailing blank ignored, 9999 wraps to 0000, and an empty or
    // non-numeric tail restarts at 0001.
    void serial_data()
    {
        QTest::addColumn<QString>("largest");
        QTest::addColumn<QString>("serial");
        QTest::newRow("none") << QString() << QStringLiteral("0001");
        QTest::newRow("after 0007") << QStringLiteral("02030100007") << QStringLiteral("0008");
        QTest::newRow("carry") << QStringLiteral("0203010 0099 ") << QStringLiteral("0100");
        QTest::newRow("roll-over") << QStringLiteral("02030109999") << QStringLiteral("0000");
        QTest::newRow("not a number") << QStringLiteral("0203010ABCD") << QStringLiteral("0001");
    }
    void serial()
    {
        QFETCH(QString, largest);
        QFETCH(QString, serial);
        QCOMPARE(BarcodeRules::serialAfter(largest), serial);
    }

    // The zero-based class index is written as two digits plus one, and each choice is zero-padded
    // to its slot width. For index 1, widths 2, 2, 1 and choices 3, 1, 0: full gives 02+03+01+0 =
    // 0203010, while search leaves out the zero choice and gives 020301. With the gap, full is
    // 01+00+04+2 and search is 01+04+2.
    void prefixes_data()
    {
        using BarcodeRules::Attribute;
        QTest::addColumn<int>("classIndex");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("full");
        QTest::newRow("second class, 3/1/none") << 1 << QList<int>{2, 2, 1} << QList<int>{3, 1, 0, 0, 0}
                                                << QStringLiteral("020301") << QStringLiteral("0203010");
        QTest::newRow("gap in the middle") << 0 << QList<int>{2, 2, 1} << QList<int>{0, 4, 2, 0, 0}
                                           << QStringLiteral("01042") << QStringLiteral("0100042");
        QTest::newRow("no attributes") << 11 << QList<int>{} << QList<int>{1, 2, 3, 4, 5}
                                       << QStringLiteral("12") << QStringLiteral("12");
        QTest::newRow("five slots") << 2 << QList<int>{1, 1, 1, 1, 3} << QList<int>{1, 2, 3, 4, 12}
                                    << QStringLiteral("031234012") << QStringLiteral("031234012");
    }
    void prefixes()
    {
        QFETCH(int, classIndex);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, choices);
        QFETCH(QString, search);
        QFETCH(QString, full);
        // Every attribute gets cateId 1, no name, field F1, F2 and so on, and the row's width.
        QList<BarcodeRules::Attribute> layout;
        for (int i = 0; i < widths.size(); ++i)
            layout << BarcodeRules::Attribute{1, QString(), QStringLiteral("F%1").arg(i + 1), widths[i]};
        BarcodeRules::Choices c{};
        // QList::value returns 0 past the end, so missing choices count as not chosen.
        for (int i = 0; i < BarcodeRules::SlotCount; ++i) c[i] = choices.value(i);
        QCOMPARE(BarcodeRules::searchPrefix(classIndex, layout, c).value_or(QStringLiteral("<none>")), search);
        QCOMPARE(BarcodeRules::fullPrefix(classIndex, layout, c).value_or(QStringLiteral("<none>")), full);
    }

    // 10 needs two digits but the slot holds one, so both prefixes are refused; 9 fits and gives
    // 01 then 9.
    void codeWiderThanItsSlotIsRefused()
    {
        QList<BarcodeRules::Attribute> layout{{1, QString(), QStringLiteral("F1"), 1}};
        BarcodeRules::Choices c{10, 0, 0, 0, 0};
        QVERIFY(!BarcodeRules::fullPrefix(0, layout, c));
        QVERIFY(!BarcodeRules::searchPrefix(0, layout, c));
        c[0] = 9;
        QCOMPARE(*BarcodeRules::fullPrefix(0, layout, c), QStringLiteral("019"));
    }

    void labels()
    {
        // Classes 2 to 10 take five labels from a fixed table, where a slot may be empty.
        QCOMPARE(BarcodeRules::labelsFor(2),
                 (QStringList{QStringLiteral("使用部位"), QStringLiteral("产品功能"), QStringLiteral("产品用途"),
                              QStringLiteral("品牌名称"), QStringLiteral("产品型号")}));
        QCOMPARE(BarcodeRules::labelsFor(3).at(2), QStringLiteral("款仪"));
        QVERIFY(BarcodeRules::labelsFor(4).at(4).isEmpty());
        QCOMPARE(BarcodeRules::labelsFor(10).at(2), QStringLiteral("材质"));
        QCOMPARE(BarcodeRules::labelsFor(9).at(4), QStringLiteral("颜色"));
        // Outside the fixed table: the attribute names of the class.
        const QStringList own = BarcodeRules::labelsFor(
            11, {{11, QStringLiteral("尺码"), QStringLiteral("F2"), 1}, {11, QStringLiteral("面料"), QStringLiteral("f1"), 1}});
        // For class 11 the labels come from the class's own attributes, placed by field number
        // whatever the case of the field name: f1 goes first though listed second, and the unused
        // third slot is empty.
        QCOMPARE(own.mid(0, 3), (QStringList{QStringLiteral("面料"), QStringLiteral("尺码"), QString()}));
    }

    void jpegRoundTrip()
    {
        // Left half red, right half white; the samples at x 8 and 56 keep away from the edge at x
        // 32, where JPEG blurs colour.
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.fillRect(0, 0, 32, 48, QColor(200, 20, 20));
        p.end();
        const QByteArray bytes = EncodeJpeg(img);
        // FF D8 is the JPEG start-of-image marker.
        QVERIFY(bytes.startsWith("\xFF\xD8"));
        const QImage back = DecodeJpeg(bytes);
        QCOMPARE(back.size(), img.size());
        const QColor left = back.pixelColor(8, 24), right = back.pixelColor(56, 24);
        // Loose bounds allow for lossy compression.
        QVERIFY2(qAbs(left.red() - 200) < 20 && left.green() < 50, qPrintable(left.name()));
        QVERIFY2(right.red() > 230 && right.green() > 230 && right.blue() > 230, qPrintable(right.name()));
    }
};

SD_TEST_MAIN(TestProductRules)
} // namespace test_productrules
#include "test_productrules.moc"
