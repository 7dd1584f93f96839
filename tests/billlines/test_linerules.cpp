// Line checks, product look-ups, prices by entry path, the line model and the scanner rules.
#include "linefixture.h"
#include "linemodel.h"
#include "scannerpanel.h"
#include "testbackends.h"
#include "testmain.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace test_linerules {

using namespace BillLines;

// Each test function runs once per backend row and starts from a fresh database, because init
// builds it and seeds the fixture products, and cleanup tears it down again.
// LineFixture::columns() gives the column layout the model tests rely on: 0 is the code, 1 the
// barcode, 2 the name, 3 the quantity, 4 the unit price and 5 the calculated amount.
class TestLineRules : public QObject {
    Q_OBJECT

private slots:
    // Global data rows make QtTest repeat every test function once for each backend that TestDb
    // registers.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // The database must exist before the fixture can write its products into it.
        TESTDB_SETUP();
        LineFixture::seed();
    }
    void cleanup() { TestDb::tearDown(); }

    void lineChecks_data();
    void lineChecks();
    void lookUpsIgnoreCaseAndBlanks();
    void typedCodeTakesPriceOfTheSide();
    void pricerAndExplicitPriceOverrideTheDefault();
    void calculatedColumnsFollowTheProduct();
    void modelRefusesMalformedNumbers();
    void warehouseLinesStoreInternalId();
    void packageScanTimesTypedQuantity();
    void unitScanForgetsPackageSize();
    void unknownScanIsRefusedWhenStored();
};

void TestLineRules::lineChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank product") << "" << "3" << BlankProductText;
    // The refusal for an unknown code quotes the code exactly as it was entered.
    QTest::newRow("unknown code") << "ZZ9" << "3" << QStringLiteral("查无商品:ZZ9!!!");
    QTest::newRow("0.4 rounds to 0") << "A001" << "0.4" << ZeroQuantityText;
    QTest::newRow("0.5 rounds to even 0") << "A001" << "0.5" << ZeroQuantityText;
    QTest::newRow("-0.4 rounds to 0") << "A001" << "-0.4" << ZeroQuantityText;
    QTest::newRow("no quantity") << "A001" << "" << ZeroQuantityText;
    QTest::newRow("0.6 accepted") << "A001" << "0.6" << QString();
    QTest::newRow("-0.6 accepted (return)") << "A001" << "-0.6" << QString();
    QTest::newRow("1.5 accepted") << "A001" << "1.5" << QString();
    // A lowercase code with a trailing blank still finds A001, so the check trims and ignores
    // case.
    QTest::newRow("code case and blanks") << "a001 " << "2" << QString();
}

// The free checkLine function and the model must return the same message for the same code and
// quantity. Any difference between them fails this row.
void TestLineRules::lineChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    // An empty quantity text converts to a zero quantity, which the "no quantity" row depends on.
    const Quantity q = Quantity::fromVariant(quantity);
    QCOMPARE(checkLine(LineFixture::cnn(), code, code, q), message);

    // The model runs the same checks on its lines.
    BillLineModel model(LineFixture::columns());
    const int line = model.appendLine();
    model.setLineValue(line, BillLineModel::CodeField, code);
    // The code also goes into the product id field, because without the internal-id mode the two
    // fields hold the same value.
    model.setLineValue(line, BillLineModel::ProdIdField, code);
    model.setLineValue(line, BillLineModel::QuantityField, quantity);
    QCOMPARE(model.checkLine(line), message);
    // checkLines returns -1 when no line fails. With a single line, that happens exactly when that
    // line's own message is empty.
    QCOMPARE(model.checkLines() == -1, message.isEmpty());
}

void TestLineRules::lookUpsIgnoreCaseAndBlanks()
{
    const QSqlDatabase db = LineFixture::cnn();
    // The surrounding blanks and the lowercase are dropped before the look-up, so this finds PK1,
    // a package product of 12 pieces.
    auto p = productByCode(db, QStringLiteral("  pk1 "));
    QVERIFY(p);
    QCOMPARE(p->editProdId, QStringLiteral("PK1"));
    QCOMPARE(p->bagQty, Quantity(12));
    QCOMPARE(p->pricSale1, Money(18));
    // Barcode look-ups trim as well: a leading blank still matches.
    QCOMPARE(productByBarcode(db, QStringLiteral(" 6900000000011"))->editProdId, QStringLiteral("PK1"));
    // A package barcode is not a unit barcode and the other way round.
    QVERIFY(!productByBarcode(db, QStringLiteral("6900000000028")));
    QCOMPARE(productByPackageBarcode(db, QStringLiteral("6900000000028"))->editProdId, QStringLiteral("PK1"));
    QVERIFY(!productByPackageBarcode(db, QStringLiteral("6900000000011")));
    // Quote characters are values, not SQL.
    QVERIFY(!productByCode(db, QStringLiteral("A001' OR '1'='1")));
    // A null code finds no product instead of matching a blank code.
    QVERIFY(!productByCode(db, QString()));
}

void TestLineRules::typedCodeTakesPriceOfTheSide()
{
    BillLineModel model(LineFixture::columns());
    // The tester checks every signal and index the model emits against the QAbstractItemModel
    // rules and fails the test on any breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy entered(&model, &BillLineModel::productEntered);
    const int line = model.appendLine();
    // Setting column 0 enters the product. The text is trimmed and upper-cased into both
    // EditProdId and ProdId, and the sale-side default price of 7.3 is filled in.
    QVERIFY(model.setData(model.index(line, 0), QStringLiteral(" a002 ")));
    QCOMPARE(model.lineValue(line, "EditProdId").toString(), QStringLiteral("A002"));
    QCOMPARE(model.lineValue(line, "ProdId").toString(), QStringLiteral("A002"));
    QCOMPARE(Money::fromVariant(model.lineValue(line, "UnitPric")), Money::fromVariant("7.3"));
    QCOMPARE(entered.size(), 1);
    // productEntered carries the entry path as its third argument, here Typed because the code
    // came through setData.
    QCOMPARE(entered.first().at(2).value<EntryPath>(), EntryPath::Typed);

    // The price side affects only lines entered after the switch, so the second line gets the
    // purchase price of 4.1.
    model.setPriceSide(PriceSide::Purchase);
    const int second = model.appendLine();
    model.setData(model.index(second, 0), QStringLiteral("A002"));
    QCOMPARE(Money::fromVariant(model.lineValue(second, "UnitPric")), Money::fromVariant("4.1"));

    // Package scan on the sales side: package price per piece; the collector: purchase price everywhere.
    const ProductInfo pk = *productByCode(LineFixture::cnn(), QStringLiteral("PK1"));
    // On the sales side, a package barcode divides the package price by the package size: 18 / 12
    // = 1.5 per piece.
    QCOMPARE(defaultUnitPrice(pk, PriceSide::Sale, EntryPath::PackageBarcode), Money::fromVariant("1.5"));
    QCOMPARE(defaultUnitPrice(pk, PriceSide::Purchase, EntryPath::PackageBarcode), Money::fromVariant("1.1"));
    // The collector path uses the purchase price even on the sales side, which is why it gives the
    // same 1.1 as the line above.
    QCOMPARE(defaultUnitPrice(pk, PriceSide::Sale, EntryPath::Collector), Money::fromVariant("1.1"));
    // A package product without a package size does not divide by zero.
    ProductInfo noBag = pk;
    noBag.bagQty = Quantity();
    // With an empty package size, no division takes place and the whole package price of 18 is
    // used.
    QCOMPARE(defaultUnitPrice(noBag, PriceSide::Sale, EntryPath::PackageBarcode), Money(18));
}

void TestLineRules::pricerAndExplicitPriceOverrideTheDefault()
{
    BillLineModel model(LineFixture::columns());
    // The pricer is asked first. Returning nullopt falls back to the default price for the side
    // and path.
    model.setPricer([](int, const ProductInfo &p, EntryPath path) -> std::optional<Money> {
        if (path == EntryPath::Typed) return p.pricSale + Money(100);
        return std::nullopt;
    });
    const int a = model.appendLine();
    model.enterProduct(a, QStringLiteral("A001"), EntryPath::Typed);
    // A001 sells at 2.5, so the pricer gives 2.5 + 100 = 102.5 for a typed entry.
    QCOMPARE(Money::fromVariant(model.lineValue(a, "UnitPric")), Money::fromVariant("102.5"));
    const int b = model.appendLine();
    model.enterProduct(b, QStringLiteral("A001"), EntryPath::LookUp);
    QCOMPARE(Money::fromVariant(model.lineValue(b, "UnitPric")), Money::fromVariant("2.5"));
    const int c = model.appendLine();
    // An explicit price wins over the pricer, which would otherwise have given 102.5.
    model.enterProduct(c, QStringLiteral("A001"), EntryPath::Typed, Money::fromVariant("0.01"));
    QCOMPARE(Money::fromVariant(model.lineValue(c, "UnitPric")), Money::fromVariant("0.01"));

    // An unknown code is written as typed and leaves the price alone.
    model.setLineValue(c, "UnitPric", "5");
    // enterProduct returns false for a code it cannot find, yet still writes the typed code into
    // the line.
    QVERIFY(!model.enterProduct(c, QStringLiteral("NOPE"), EntryPath::Typed));
    QCOMPARE(model.lineValue(c, "EditProdId").toString(), QStringLiteral("NOPE"));
    QCOMPARE(Money::fromVariant(model.lineValue(c, "UnitPric")), Money(5));
}

void TestLineRules::calculatedColumnsFollowTheProduct()
{
    BillLineModel model(LineFixture::columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The calculator is asked for each calculated field. An invalid QVariant means the field is
    // not handled. Here only Amt is computed, as unit price times quantity.
    model.setCalculator([&model](int line, const QString &field, const ProductInfo &) -> QVariant {
        if (field != QLatin1String("Amt")) return {};
        return (Money::fromVariant(model.lineValue(line, "UnitPric"))
                * Quantity::fromVariant(model.lineValue(line, "Quantity"))).toString();
    });
    const int line = model.appendLine();
    model.setData(model.index(line, 0), QStringLiteral("A003"));
    model.setData(model.index(line, 3), QStringLiteral("3"));
    QCOMPARE(model.index(line, 1).data().toString(), QStringLiteral("6901234567915"));
    QCOMPARE(model.index(line, 2).data().toString(), QStringLiteral("保温杯"));
    // An amount of 45 for a quantity of 3 means the line holds A003's default price of 15.
    QCOMPARE(Money::fromVariant(model.index(line, 5).data()), Money(45));
    QVERIFY(!(model.flags(model.index(line, 5)) & Qt::ItemIsEditable));
    // Calculated columns are read-only, both by their flags and in setData.
    QVERIFY(!model.setData(model.index(line, 5), QStringLiteral("1")));

    // Unknown code: every calculated column is empty, the bill's calculator is not asked.
    model.setData(model.index(line, 0), QStringLiteral("GONE"));
    QVERIFY(model.index(line, 1).data().toString().isEmpty());
    QVERIFY(model.index(line, 2).data().toString().isEmpty());
    // An invalid amount shows that the calculator was skipped, not that it returned an empty
    // value.
    QVERIFY(!model.index(line, 5).data().isValid());

    // A product added after the code was typed shows up after a refresh.
    LineFixture::addProduct("GONE", QStringLiteral("新品"), "111", "1", "1");
    // Calculated columns are not re-read on their own. refreshCalculated looks the code up again,
    // and that finds the product added after the code was typed.
    model.refreshCalculated();
    QCOMPARE(model.index(line, 2).data().toString(), QStringLiteral("新品"));
}

void TestLineRules::modelRefusesMalformedNumbers()
{
    BillLineModel model(LineFixture::columns());
    const int line = model.appendLine();
    model.setData(model.index(line, 3), QStringLiteral("2.5"));
    // Text that is not a number is refused, and the earlier quantity of 2.5 is kept.
    QVERIFY(!model.setData(model.index(line, 3), QStringLiteral("abc")));
    QVERIFY(!model.setData(model.index(line, 4), QStringLiteral("1.2.3")));
    QCOMPARE(Quantity::fromVariant(model.lineValue(line, "Quantity")), Quantity::fromVariant("2.5"));
    // Money keeps four decimals, quantities two (half to even).
    QVERIFY(model.setData(model.index(line, 4), QStringLiteral("1.23456")));
    // Money is rounded to four decimals: 1.23456 becomes 1.2346.
    QCOMPARE(model.lineValue(line, "UnitPric").toString(), QStringLiteral("1.2346"));
    QVERIFY(model.setData(model.index(line, 3), QStringLiteral("0.125")));
    // Quantities are rounded to two decimals, half to even: 0.125 becomes 0.12 because the 2 is
    // even.
    QCOMPARE(model.lineValue(line, "Quantity").toString(), QStringLiteral("0.12"));
}

void TestLineRules::warehouseLinesStoreInternalId()
{
    // The shown code and the internal id differ on purpose, so the test can tell which one lands
    // in ProdId.
    runSql(LineFixture::cnn(), QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc, "
                                              "PricSale) VALUES (?, ?, ?, ?, ?, ?)"),
           {"0000042", "W42", QStringLiteral("螺丝"), QStringLiteral("个"), "1", "2"});
    BillLineModel model(LineFixture::columns());
    const int sale = model.appendLine();
    model.setData(model.index(sale, 0), QStringLiteral("W42"));
    // Without the internal-id mode, ProdId takes the shown code.
    QCOMPARE(model.lineValue(sale, "ProdId").toString(), QStringLiteral("W42"));
    model.setInternalProdId(true);
    const int stock = model.appendLine();
    model.setData(model.index(stock, 0), QStringLiteral("w42"));
    QCOMPARE(model.lineValue(stock, "EditProdId").toString(), QStringLiteral("W42"));
    // With the internal-id mode on, a case-insensitive code still resolves, and ProdId gets the
    // internal id.
    QCOMPARE(model.lineValue(stock, "ProdId").toString(), QStringLiteral("0000042"));
    model.setLineValue(stock, "Quantity", "1");
    QCOMPARE(model.checkLine(stock), QString());
}

void TestLineRules::packageScanTimesTypedQuantity()
{
    BillLineModel model(LineFixture::columns());
    ScannerEntry scanner(model);
    // scan returns the index of the line it filled. A package barcode fills in one package of 12
    // pieces at the per-piece price and remembers the package size for the quantity that follows.
    const int line = scanner.scan(QStringLiteral("6900000000028"));
    QCOMPARE(model.lineCount(), 1);
    QCOMPARE(model.lineValue(line, "EditProdId").toString(), QStringLiteral("PK1"));
    QCOMPARE(Quantity::fromVariant(model.lineValue(line, "Quantity")), Quantity(12));
    QCOMPARE(Money::fromVariant(model.lineValue(line, "UnitPric")), Money::fromVariant("1.5"));
    QCOMPARE(scanner.packageSize(), std::optional<Quantity>(Quantity(12)));

    // An empty return means the line was accepted. The typed 2 is counted in packages, so 2 × 12 =
    // 24 pieces.
    QCOMPARE(scanner.enterQuantity(QStringLiteral("2")), QString());
    QCOMPARE(Quantity::fromVariant(model.lineValue(line, "Quantity")), Quantity(24));
    // Stored and a fresh line waits for the next scan, which uses it.
    QCOMPARE(model.lineCount(), 2);
    QVERIFY(model.isBlankLine(1));
    // The next scan fills the waiting blank line instead of appending another one.
    QCOMPARE(scanner.scan(QStringLiteral("6900000000028")), 1);
    QCOMPARE(model.lineCount(), 2);
    // An empty quantity keeps the one package that the scan already put in.
    QCOMPARE(scanner.enterQuantity(QString()), QString());
    QCOMPARE(Quantity::fromVariant(model.lineValue(1, "Quantity")), Quantity(12));
}

void TestLineRules::unitScanForgetsPackageSize()
{
    BillLineModel model(LineFixture::columns());
    model.setPriceSide(PriceSide::Purchase);
    ScannerEntry scanner(model);
    scanner.scan(QStringLiteral("6900000000028"));
    // On the purchase side, the package scan gives the purchase price per piece, 1.1.
    QCOMPARE(Money::fromVariant(model.lineValue(0, "UnitPric")), Money::fromVariant("1.1"));
    QCOMPARE(scanner.enterQuantity(QStringLiteral("1")), QString());
    const int line = scanner.scan(QStringLiteral("6900000000011"));
    // A unit barcode clears the remembered package size, so the typed 3 stays 3 instead of
    // becoming 36.
    QVERIFY(!scanner.packageSize());
    QCOMPARE(Quantity::fromVariant(model.lineValue(line, "Quantity")), Quantity(1));
    QCOMPARE(scanner.enterQuantity(QStringLiteral("3")), QString());
    QCOMPARE(Quantity::fromVariant(model.lineValue(line, "Quantity")), Quantity(3));
}

void TestLineRules::unknownScanIsRefusedWhenStored()
{
    BillLineModel model(LineFixture::columns());
    ScannerEntry scanner(model);
    // An unknown barcode still gives a line, but leaves its code empty.
    const int line = scanner.scan(QStringLiteral("0000"));
    QVERIFY(model.lineValue(line, "EditProdId").toString().isEmpty());
    // Storing refuses the blank product and appends no fresh line, so the count stays at 1.
    QCOMPARE(scanner.enterQuantity(QStringLiteral("2")), BlankProductText);
    QCOMPARE(model.lineCount(), 1);
}

SD_TEST_MAIN(TestLineRules)
} // namespace test_linerules
#include "test_linerules.moc"
