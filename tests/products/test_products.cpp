// Product and barcode rules on both backends: numbering, the save checks, round trip of every
// column (picture included), category subtrees, searches with hostile text, barcode serials.
#include "barcodes.h"
#include "codecs/jpegcodec.h"
#include "productfixture.h"
#include "products.h"
#include "scriptedprompter.h"
#include "testbackends.h"
#include "testmain.h"
#include <QPainter>
#include <QTest>

namespace test_products {

using namespace fixture;
using ProductRules::SaveStatus;

class TestProducts : public QObject {
    Q_OBJECT
private slots:
    // Each row is a backend, and QTest runs every test once per row.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Runs before each test: the scripted prompter goes in first, then the database is set up;
    // cleanup tears it down after each test. The tests expect to start with no products, as the
    // first 001 in numberingSequence shows.
    void init()
    {
        ScriptedPrompter::install();
        TESTDB_SETUP();
    }
    void cleanup() { TestDb::tearDown(); }

    // Saving product after product through the number service: 001, then 010, then 100.
    void numberingSequence()
    {
        // An empty table gives 001; numbers are three digits, zero-padded.
        QCOMPARE(ProductRules::nextNumber(), QStringLiteral("001"));
        for (int i = 1; i <= 100; ++i) {
            // Each product takes the number proposed at that moment, so every save must move the
            // next number on; 100 saves end at 101.
            ProductRules::Product p = product(ProductRules::nextNumber(), QStringLiteral("货品%1").arg(i));
            // true selects new mode.
            const auto r = ProductRules::save(p, true);
            QVERIFY2(r.status == SaveStatus::Saved, qPrintable(r.error));
            if (i == 1) QCOMPARE(p.prodId, QStringLiteral("001"));
            if (i == 10) QCOMPARE(p.prodId, QStringLiteral("010"));
            if (i == 100) QCOMPARE(p.prodId, QStringLiteral("100"));
        }
        QCOMPARE(ProductRules::nextNumber(), QStringLiteral("101"));
    }

    // A number that is not all digits switches to "P" + (largest number without its first character + 1);
    // a letter elsewhere makes numbering impossible.
    void numberingFallback()
    {
        // With P005 present the largest number is not all digits: its first character is dropped,
        // 005 + 1 is padded back to three digits, and the result is P006 ahead of the all-digit
        // 001 and 002.
        insertProduct(QStringLiteral("001"), QStringLiteral("甲"));
        insertProduct(QStringLiteral("002"), QStringLiteral("乙"));
        insertProduct(QStringLiteral("P005"), QStringLiteral("丙"));
        QCOMPARE(ProductRules::nextNumber(), QStringLiteral("P006"));
        ProductRules::Product p = product(ProductRules::nextNumber(), QStringLiteral("丁"));
        QCOMPARE(ProductRules::save(p, true).status, SaveStatus::Saved);
        QCOMPARE(ProductRules::nextNumber(), QStringLiteral("P007"));

        // 1A2 has a letter after its first character, so no next number can be made and nextNumber
        // throws DbError.
        insertProduct(QStringLiteral("1A2"), QStringLiteral("戊"));
        QVERIFY_THROWS_EXCEPTION(DbError, ProductRules::nextNumber());
    }

    void saveChecks()
    {
        ProductRules::Product a = product(QStringLiteral("001"), QStringLiteral("螺丝刀"));
        // New mode fills the empty barcode with the number.
        QCOMPARE(ProductRules::save(a, true).status, SaveStatus::Saved);
        // New mode: an empty barcode becomes the product number.
        QCOMPARE(scalarSql(cnn(), QStringLiteral("SELECT ProdBarCode FROM Products WHERE ProdId = '001'")).toString(),
                 QStringLiteral("001"));

        // The same name, also with other case and trailing blanks, is refused and nothing is written.
        for (const QString &name : {QStringLiteral("螺丝刀"), QStringLiteral("螺丝刀  ")}) {
            // Both spellings clash with 螺丝刀 once trailing blanks are dropped.
            ProductRules::Product b = product(QStringLiteral("002"), name);
            QCOMPARE(ProductRules::save(b, true).status, SaveStatus::DuplicateName);
        }
        ProductRules::Product latin = product(QStringLiteral("002"), QStringLiteral("Hammer"));
        QCOMPARE(ProductRules::save(latin, true).status, SaveStatus::Saved);
        // HAMMER clashes with Hammer, so the name check ignores case; the count of 2 shows that no
        // refused save wrote a row.
        ProductRules::Product upper = product(QStringLiteral("003"), QStringLiteral("HAMMER"));
        QCOMPARE(ProductRules::save(upper, true).status, SaveStatus::DuplicateName);
        QCOMPARE(productCount(), 2);
        QCOMPARE(ProductRules::messageOf(SaveStatus::DuplicateName), QStringLiteral("商品名称同名，不可重复."));

        // Modify mode: its own unchanged name is allowed; an emptied barcode stays empty.
        ProductRules::Product m = *ProductRules::load(QStringLiteral("001"));
        // Unlike new mode, modify mode keeps an emptied barcode empty.
        m.barcode.clear();
        m.prodSpec = QStringLiteral("十字");
        // The third argument is the number the row had before editing, which lets the row keep its
        // own name.
        QCOMPARE(ProductRules::save(m, false, QStringLiteral("001")).status, SaveStatus::Saved);
        const ProductRules::Product back = *ProductRules::load(QStringLiteral("001"));
        QVERIFY(back.barcode.isEmpty());
        QCOMPARE(back.prodSpec, QStringLiteral("十字"));

        // A starred column left empty is refused by the database; nothing is written.
        ProductRules::Product noUnit = product(QStringLiteral("004"), QStringLiteral("钳子"));
        noUnit.unit.clear();
        // The refusal comes from the database, so the status is Failed with the database's
        // message, not a named check.
        const auto r = ProductRules::save(noUnit, true);
        QCOMPARE(r.status, SaveStatus::Failed);
        QVERIFY(!r.error.isEmpty());
        ProductRules::Product noPrice = product(QStringLiteral("004"), QStringLiteral("钳子"));
        // reset leaves the sale price empty, another required column.
        noPrice.priceSale.reset();
        QCOMPARE(ProductRules::save(noPrice, true).status, SaveStatus::Failed);
        // A number that is taken already.
        ProductRules::Product taken = product(QStringLiteral("002"), QStringLiteral("锯子"));
        // 002 belongs to Hammer; the name differs, so this fails at insert instead of as
        // DuplicateName.
        QCOMPARE(ProductRules::save(taken, true).status, SaveStatus::Failed);
        QCOMPARE(productCount(), 2);
    }

    void numberChangeOfProductInUse_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("status");
        // Each row gives the detail table that references the product and the status expected when
        // renumbering it.
        QTest::newRow("sold") << QStringLiteral("SaleDetail") << int(SaveStatus::NumberInSales);
        QTest::newRow("bought") << QStringLiteral("StockDetail") << int(SaveStatus::NumberInPurchases);
        QTest::newRow("unused") << QString() << int(SaveStatus::Saved);
    }
    void numberChangeOfProductInUse()
    {
        QFETCH(QString, detail);
        QFETCH(int, status);
        // Puts 007 in place, then, for the sold or bought rows, a detail row pointing at it.
        insertProduct(QStringLiteral("007"), QStringLiteral("锤子"));
        if (detail == QLatin1String("SaleDetail"))
            runSql(cnn(), QStringLiteral("INSERT INTO SaleDetail (SaleId, ProdId) VALUES ('S1', '007')"));
        else if (detail == QLatin1String("StockDetail"))
            runSql(cnn(), QStringLiteral("INSERT INTO StockDetail (StocId, ProdId) VALUES ('J1', '007')"));
        ProductRules::Product p = *ProductRules::load(QStringLiteral("007"));
        // Renumbers through editProdId and saves against the old number 007; a number already used
        // in sales or purchases is refused.
        p.editProdId = QStringLiteral("070");
        QCOMPARE(int(ProductRules::save(p, false, QStringLiteral("007")).status), status);
        const bool moved = status == int(SaveStatus::Saved);
        // After a save both ProdId and EditProdId read 070 and 007 is gone; after a refusal the
        // row is untouched.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE ProdId = '070' AND EditProdId = '070'")),
                 moved ? 1 : 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Products WHERE ProdId = '007'")), moved ? 0 : 1);
    }

    // Every column comes back as written: exact money, flags, small numbers, the picture as JPEG.
    void roundTrip()
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(20, 120, 220));
        ProductRules::Product p = product(QStringLiteral("001"), QStringLiteral("扳手"), QStringLiteral("3"));
        p.barcode = QStringLiteral("6901234567892");
        p.memoCode = QStringLiteral("bs");
        // Money keeps four decimals: 12345.6789 and 0.0001 come back exactly, and 9.5 comes back
        // as 9.5000.
        p.priceSale = *Money::parse(QStringLiteral("12345.6789"));
        p.priceStock = *Money::parse(QStringLiteral("0.0001"));
        p.specialPrice = *Money::parse(QStringLiteral("9.5"));
        p.specialOn = true;
        p.promoOn = false;
        p.inUse = false;
        // 32767 is the largest 16-bit signed value; -5 checks that a negative bound survives.
        p.stockUpper = 32767;
        p.stockLower = -5;
        p.features = QStringLiteral("耐用");
        p.bagBarcode = QStringLiteral("16901234567899");
        p.bagQty = 24;
        p.bagUnit = QStringLiteral("箱");
        p.bagPrice = *Money::parse(QStringLiteral("280.50"));
        // The picture is stored as JPEG bytes and must come back byte for byte, both from load and
        // from pictureOf.
        p.picture = EncodeJpeg(img);
        QVERIFY(!p.picture.isEmpty());
        QCOMPARE(ProductRules::save(p, true).status, SaveStatus::Saved);

        const ProductRules::Product b = *ProductRules::load(QStringLiteral("001"));
        QCOMPARE(b.barcode, p.barcode);
        QCOMPARE(b.category, QStringLiteral("3"));
        QCOMPARE(b.priceSale->toString(), QStringLiteral("12345.6789"));
        QCOMPARE(b.priceStock->toString(), QStringLiteral("0.0001"));
        QCOMPARE(b.specialPrice->toString(), QStringLiteral("9.5000"));
        // promoPrice was never set, so it stays empty.
        QVERIFY(!b.promoPrice);
        QVERIFY(b.specialOn);
        QVERIFY(!b.promoOn);
        QVERIFY(!b.inUse);
        QCOMPARE(b.stockUpper, std::optional<int>(32767));
        QCOMPARE(b.stockLower, std::optional<int>(-5));
        QCOMPARE(b.bagQty, std::optional<qint64>(24));
        QCOMPARE(b.bagPrice->toString(), QStringLiteral("280.5000"));
        QCOMPARE(b.picture, p.picture);
        QCOMPARE(ProductRules::pictureOf(QStringLiteral("001")), p.picture);
        const QImage back = DecodeJpeg(b.picture);
        QCOMPARE(back.size(), img.size());
        // The decoded colour only needs to be close, as JPEG is lossy.
        QVERIFY(qAbs(back.pixelColor(20, 15).blue() - 220) < 12);

        // Taking the picture away stores none.
        ProductRules::Product m = b;
        // Saving in modify mode with the picture cleared removes it.
        m.picture.clear();
        QCOMPARE(ProductRules::save(m, false, QStringLiteral("001")).status, SaveStatus::Saved);
        QVERIFY(ProductRules::pictureOf(QStringLiteral("001")).isEmpty());
    }

    // A leaf lists its own products; a parent lists itself and everything below it.
    void categorySubtree()
    {
        // Tree: 工具 holds 手动工具, which holds 螺丝刀类, and also 电动工具; 文具 stands alone, and 006 gets no
        // category.
        const int tools = addCategory(QStringLiteral("工具"));
        const int hand = addCategory(QStringLiteral("手动工具"), tools);
        const int other = addCategory(QStringLiteral("文具"));
        const int screw = addCategory(QStringLiteral("螺丝刀类"), hand);
        const int power = addCategory(QStringLiteral("电动工具"), tools);
        // A product's category is the category's Id written as text.
        auto id = [](int n) { return QString::number(n); };
        insertProduct(QStringLiteral("001"), QStringLiteral("锤"), {}, id(tools));
        insertProduct(QStringLiteral("002"), QStringLiteral("钳"), {}, id(hand));
        insertProduct(QStringLiteral("003"), QStringLiteral("十字螺丝刀"), {}, id(screw));
        insertProduct(QStringLiteral("004"), QStringLiteral("电钻"), {}, id(power));
        insertProduct(QStringLiteral("005"), QStringLiteral("铅笔"), {}, id(other));
        insertProduct(QStringLiteral("006"), QStringLiteral("无类"));

        const QList<ProductRules::Category> all = ProductRules::categories();
        // A subtree lists children depth first and the node itself last: hand, screw under hand,
        // power, then tools.
        QCOMPARE(ProductRules::subtreeIds(all, tools), (QList<int>{hand, screw, power, tools}));
        QCOMPARE(ProductRules::subtreeIds(all, screw), (QList<int>{screw}));

        // Collects the ProdId of each row that list returns for the category's filter, in the
        // order returned.
        auto listed = [&](int cat) {
            QStringList ids;
            for (const ProductRules::ListRow &r : ProductRules::list(ProductRules::categoryFilter(all, cat)))
                ids << r.value(QStringLiteral("ProdId")).toString();
            return ids;
        };
        // A parent's list takes in every level below it, but not 005 from another branch or 006
        // without a category.
        QCOMPARE(listed(tools), (QStringList{"001", "002", "003", "004"}));
        QCOMPARE(listed(hand), (QStringList{"002", "003"}));
        QCOMPARE(listed(screw), (QStringList{"003"}));
        QCOMPARE(listed(other), (QStringList{"005"}));

        // Moving products changes only their category.
        QVERIFY(ProductRules::setCategory({QStringLiteral("005"), QStringLiteral("006")}, id(screw)));
        QCOMPARE(listed(screw), (QStringList{"003", "005", "006"}));
        QCOMPARE(listed(other), QStringList());
    }

    // Search values are bound, matched literally, and change nothing.
    void searchWithHostileText()
    {
        insertProduct(QStringLiteral("001"), QStringLiteral("O'Brien扳手"), QStringLiteral("6901"));
        insertProduct(QStringLiteral("002"), QStringLiteral("100%棉手套"), QStringLiteral("6902"));
        // 003 is not in use, so no search may find it.
        insertProduct(QStringLiteral("003"), QStringLiteral("旧扳手"), QStringLiteral("6903"), {}, false);
        insertProduct(QStringLiteral("004"), QStringLiteral("a_b 刷子"), QStringLiteral("AbC9"));
        auto found = [](const ProductRules::Criteria &c) {
            QStringList ids;
            for (const ProductRules::ListRow &r : ProductRules::list(ProductRules::searchFilter(c)))
                ids << r.value(QStringLiteral("ProdId")).toString();
            return ids;
        };
        ProductRules::Criteria c;
        // Texts built to break out of a quoted SQL literal find nothing, and four rows remain
        // afterwards, so none of them ran as SQL.
        c.name = QStringLiteral("'; DELETE FROM Products; --");
        QCOMPARE(found(c), QStringList());
        c.name = QStringLiteral("x' OR '1'='1");
        QCOMPARE(found(c), QStringList());
        c = {};
        c.barcode = QStringLiteral("6901' OR ProdId<>'");
        QCOMPARE(found(c), QStringList());
        QCOMPARE(productCount(), 4);

        c = {};
        // The name box matches a substring without regard to case and takes a quote literally.
        c.name = QStringLiteral("o'brien");
        QCOMPARE(found(c), (QStringList{"001"}));
        // % and _ are matched as themselves, not as LIKE wildcards: each finds only the one name
        // that contains it.
        c.name = QStringLiteral("%");
        QCOMPARE(found(c), (QStringList{"002"}));
        c.name = QStringLiteral("_");
        QCOMPARE(found(c), (QStringList{"004"}));
        // Exact fields ignore case and blanks around; products not in use are never found.
        c = {};
        // The barcode box is an exact match that ignores case and surrounding blanks: "  abc9 "
        // finds AbC9.
        c.barcode = QStringLiteral("  abc9 ");
        QCOMPARE(found(c), (QStringList{"004"}));
        c = {};
        // 扳手 is in both 001 and 003, but 003 is not in use.
        c.name = QStringLiteral("扳手");
        QCOMPARE(found(c), (QStringList{"001"}));
        // Adding a number that does not belong to 001 finds nothing, so filled boxes are combined
        // with AND.
        c.number = QStringLiteral("002");
        QCOMPARE(found(c), QStringList());
        // Each of the other boxes reaches its own column.
        runSql(cnn(), QStringLiteral("UPDATE Products SET MemoCode = 'abs', ProdBarcode1 = 'BIG1', ProdArea = '广州番禺', "
                                     "Remark1 = '备用件' WHERE ProdId = '004'"));
        // Pointers to Criteria members let one loop fill a single box at a time. BS finds abs as a
        // substring with case ignored, big1 matches BIG1 whole, and 004 with a trailing blank is
        // trimmed.
        const QList<std::pair<QString ProductRules::Criteria::*, QString>> boxes = {
            {&ProductRules::Criteria::memoCode, QStringLiteral("BS")},
            {&ProductRules::Criteria::bagBarcode, QStringLiteral("big1")},
            {&ProductRules::Criteria::area, QStringLiteral("番禺")},
            {&ProductRules::Criteria::remark, QStringLiteral("备用")},
            {&ProductRules::Criteria::number, QStringLiteral("004 ")}};
        for (const auto &[box, value] : boxes) {
            c = {};
            c.*box = value;
            QCOMPARE(found(c), (QStringList{"004"}));
        }
        c = {};
        // BIG is only part of BIG1, so the bag barcode box needs the whole code.
        c.bagBarcode = QStringLiteral("BIG");
        QCOMPARE(found(c), QStringList());

        // All boxes empty: every product in use.
        QCOMPARE(found({}), (QStringList{"001", "002", "004"}));
    }

    // Serial under the layout prefix, the example class and roll-over, and the duplicate check.
    void barcodeSerials()
    {
        barcodeClasses();
        const QList<BarcodeRules::ProductClass> classes = BarcodeRules::classes();
        // Index 1 is 鞋类, the class with CateId 2 and three attributes.
        QCOMPARE(classes.size(), 2);
        QCOMPARE(classes[1].name, QStringLiteral("鞋类"));
        const QList<BarcodeRules::Attribute> layout = BarcodeRules::layoutOf(classes[1].cateId);
        QCOMPARE(layout.size(), 3);
        const BarcodeRules::Choices choices{3, 1, 0, 0, 0};
        QCOMPARE(*BarcodeRules::fullPrefix(1, layout, choices), QStringLiteral("0203010"));
        // With no barcodes under 0203010 the serial starts at 0001.
        QCOMPARE(*BarcodeRules::propose(1, layout, choices), QStringLiteral("02030100001"));

        // 0003 and 0007 sit under 0203010; 02030120099 has a different third slot, so its 0099 is
        // not counted and the next serial is 0008.
        insertProduct(QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("02030100003"));
        insertProduct(QStringLiteral("002"), QStringLiteral("乙"), QStringLiteral("02030100007"));
        insertProduct(QStringLiteral("003"), QStringLiteral("丙"), QStringLiteral("02030120099"));
        QCOMPARE(*BarcodeRules::propose(1, layout, choices), QStringLiteral("02030100008"));
        // The search prefix 020301 leaves out the zero third slot, so it covers all three
        // barcodes.
        QCOMPARE(BarcodeRules::productsUnder(*BarcodeRules::searchPrefix(1, layout, choices)).size(), 3);

        insertProduct(QStringLiteral("004"), QStringLiteral("丁"), QStringLiteral("02030109999"));
        // Once 9999 is the largest serial, the next wraps to 0000.
        QCOMPARE(*BarcodeRules::propose(1, layout, choices), QStringLiteral("02030100000"));

        // exists trims blanks, and the text with quotes in it matches nothing.
        QVERIFY(BarcodeRules::exists(QStringLiteral(" 02030100007 ")));
        QVERIFY(!BarcodeRules::exists(QStringLiteral("02030100008")));
        QVERIFY(!BarcodeRules::exists(QStringLiteral("0203010000' OR '1'='1")));
    }

    // Values keep their order (their code is the position); deleting checks the row still holds the text.
    void attributeValues()
    {
        barcodeClasses();
        QCOMPARE(BarcodeRules::valuesOf(2, QStringLiteral("F1")),
                 (QStringList{QStringLiteral("头部"), QStringLiteral("手部"), QStringLiteral("足部")}));
        // addValue trims the text and refuses a blank one.
        QVERIFY(BarcodeRules::addValue(2, QStringLiteral("F1"), QStringLiteral("  腰部 ")));
        QVERIFY(!BarcodeRules::addValue(2, QStringLiteral("F1"), QStringLiteral("  ")));
        QCOMPARE(BarcodeRules::valuesOf(2, QStringLiteral("F1")).last(), QStringLiteral("腰部"));
        // Removal at position 1 checks the text still there: 足部 is not at 1, so nothing is
        // removed; 手部 is, so it goes.
        QVERIFY(!BarcodeRules::removeValue(2, QStringLiteral("F1"), 1, QStringLiteral("足部")));
        QVERIFY(BarcodeRules::removeValue(2, QStringLiteral("F1"), 1, QStringLiteral("手部")));
        // Later values move up one place, which changes their codes.
        QCOMPARE(BarcodeRules::valuesOf(2, QStringLiteral("F1")),
                 (QStringList{QStringLiteral("头部"), QStringLiteral("足部"), QStringLiteral("腰部")}));
        QCOMPARE(BarcodeRules::valuesOf(2, QStringLiteral("F2")).size(), 2);

        // classValues looks the class up by name and gives its values per slot; a class without
        // values gives cateId 0.
        const BarcodeRules::ClassValues shoes = BarcodeRules::classValues(QStringLiteral("鞋类"));
        QCOMPARE(shoes.cateId, 2);
        QCOMPARE(shoes.perSlot[0].size(), 3);
        QCOMPARE(shoes.perSlot[2], QStringList{QStringLiteral("运动")});
        // A class without values has no attribute panel.
        QCOMPARE(BarcodeRules::classValues(QStringLiteral("服装")).cateId, 0);
    }
};

SD_TEST_MAIN(TestProducts)
} // namespace test_products
#include "test_products.moc"
