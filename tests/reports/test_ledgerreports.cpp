// Stock movement reports, account statements and price look-ups on the report fixture with warehouses,
// checked against figures worked out by hand and against the stock rule and the receivable books.
#include "db.h"
#include "ledgerfixture.h"
#include "procedures.h"
#include "procedures/ledgerreports.h"
#include "procedures/pricelookups.h"
#include "procedures/stock.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QTest>

namespace test_ledgerreports {

namespace {

using namespace LedgerFixture;

Money m(const char *v) { return Money::fromVariant(QString::fromLatin1(v)); }

int rowOf(const ProcResult &r, const char *column, const QString &value)
{
    for (int i = 0; i < r.rows.size(); ++i)
        if (text(r, i, column) == value) return i;
    return -1;
}

} // namespace

class TestLedgerReports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        LedgerFixture::seed();
    }
    void cleanup() { TestDb::tearDown(); }

    // Opening (opening stock and February's bills), received, issued and closing per product, each movement at
    // its line's cost price or the product's purchase price; drafts, voided bills and April left out.
    void inOutSummary_data()
    {
        QTest::addColumn<QString>("ware");
        QTest::addColumn<QString>("prod");
        QTest::addColumn<QStringList>("figures");   // iBQty iBAmt iCQty iCAmt oCQty oCAmt eQty eAmt
        // 100 × 3.20 − 20 × 3.45; in 15 × 3.45 + 2 × 3.37 + 7 × 3.61; out 10 × 3.37 + 1 × 3.45 + 3 × 3.33.
        QTest::newRow("one warehouse, sold and bought")
            << One << "P001" << QStringList{"80", "251", "24", "83.76", "14", "47.14", "90", "287.62"};
        // 50 × 7.90 − 8 × 7.50 − 1 × 7.90; out 12.35 × 8 + 2 × 8 (no price) + 2 × 8 (parts sale).
        QTest::newRow("one warehouse, issued only")
            << One << "P002" << QStringList{"41", "327.1", "0", "0", "16.35", "130.8", "24.65", "196.3"};
        QTest::newRow("transfer received") << Two << "P001" << QStringList{"7", "23.1", "3", "9.99", "0", "0", "10", "33.09"};
        // Every warehouse: the transfer is both received and issued.
        QTest::newRow("all warehouses")
            << "*ALL" << "P001" << QStringList{"87", "274.1", "27", "93.75", "14", "47.14", "100", "320.71"};
    }
    void inOutSummary()
    {
        QFETCH(QString, ware);
        QFETCH(QString, prod);
        QFETCH(QStringList, figures);
        const ProcResult r = call("CRAcc", {{"@WareName", ware}});
        const int row = rowOf(r, "ProdId", prod);
        QVERIFY(row >= 0);
        const char *cols[] = {"iBQty", "iBAmt", "iCQty", "iCAmt", "oCQty", "oCAmt", "eQty", "eAmt"};
        for (int i = 0; i < 8; ++i) QCOMPARE(money(r, row, cols[i]).toString(), m(qPrintable(figures[i])).toString());

        // Every row: opening + received − issued = closing, and the closing quantity is the stock rule's.
        QHash<QString, Quantity> stock;
        for (const StockFigure &f : stockAsOf(cnn(), E.addDays(1).startOfDay(), ware != u"*ALL"))
            if (ware == u"*ALL" || f.wareName == ware) stock.insert(f.prodId, f.qty);
        for (int i = 0; i < r.rows.size(); ++i) {
            QCOMPARE(money(r, i, "iBQty") + money(r, i, "iCQty") - money(r, i, "oCQty"), money(r, i, "eQty"));
            QCOMPARE(money(r, i, "iBAmt") + money(r, i, "iCAmt") - money(r, i, "oCAmt"), money(r, i, "eAmt"));
            QCOMPARE(money(r, i, "eQty"), toMoney(stock.value(text(r, i, "ProdId"))));
        }
    }

    // The detail of one product: opening row, the period's bills by date with kind and partner, closing row
    // equal to the summary's.
    void inOutDetail()
    {
        const ProcResult d = call("CRAccDetail", {{"@ProdName", "钢笔"}, {"@WareName", One}});
        struct Line { const char *bill; const char *kind; const char *rela; const char *qty; const char *amt; };
        const Line lines[] = {{"JH1", "采购入库", "永和文具厂", "15", "51.75"}, {"XS1", "往来销售", "华东商行", "-10", "-33.7"},
                              {"JT1", "采购退货", "永和文具厂", "-1", "-3.45"}, {"XT1", "销售退货", "华东商行", "2", "6.74"},
                              {"ZB1", "仓库调拔", "", "-3", "-9.99"},           {"JH3", "采购入库", "永和文具厂", "7", "25.27"}};
        QCOMPARE(d.rows.size(), 8);
        QCOMPARE(cell(d, 0, "Cs").toInt(), 0);
        QCOMPARE(text(d, 0, "YwName"), LedgerReports::OpeningRow);
        QCOMPARE(money(d, 0, "Qty"), m("80"));
        QCOMPARE(money(d, 0, "Amt").toString(), m("251").toString());
        for (int i = 0; i < 6; ++i) {
            const int row = i + 1;
            QCOMPARE(cell(d, row, "Cs").toInt(), 1);
            QCOMPARE(text(d, row, "BillId"), QString::fromLatin1(lines[i].bill));
            QCOMPARE(text(d, row, "YwName"), QString::fromUtf8(lines[i].kind));
            QCOMPARE(text(d, row, "RelaName"), QString::fromUtf8(lines[i].rela));
            QCOMPARE(money(d, row, "Qty"), m(lines[i].qty));
            QCOMPARE(money(d, row, "Amt"), m(lines[i].amt));
        }
        QCOMPARE(money(d, 3, "CostPric"), m("3.45"));
        QCOMPARE(text(d, 7, "YwName"), LedgerReports::ClosingRow);
        QCOMPARE(money(d, 7, "Qty"), m("90"));
        QCOMPARE(money(d, 7, "Amt"), m("287.62"));

        // Every product: opening + lines = closing.
        const ProcResult all = call("CRAccDetail", {{"@ProdName", "*ALL"}, {"@WareName", "*ALL"}});
        Money qty, amt;
        int closings = 0;
        for (int i = 0; i < all.rows.size(); ++i) {
            const int cs = cell(all, i, "Cs").toInt();
            if (cs == 0) qty = amt = Money();
            if (cs != 2) {
                qty += money(all, i, "Qty");
                amt += money(all, i, "Amt");
                continue;
            }
            ++closings;
            QCOMPARE(money(all, i, "Qty"), qty);
            QCOMPARE(money(all, i, "Amt"), amt);
        }
        QCOMPARE(closings, 2);
    }

    // A product first bought in the period opens at zero; one with only opening stock shows it unchanged at both
    // ends; the sale without a cost price takes the product's purchase price (1.5 × 1.20).
    void newAndIdleProducts()
    {
        runSql(cnn(), "INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc) VALUES "
                      "('P003', 'P003', '铅笔', '支', 1.2), ('P004', 'P004', '橡皮', '块', 0.8)");
        runSql(cnn(), "INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity, UnitPric, ConfDate) "
                      "VALUES ('P004', 'P004', ?, 5, 0.75, ?)",
               {One, at(QDate(2026, 1, 1))});
        addPurchase({"JH4", "S001", QDate(2026, 3, 16), true, false, false, 100, "P003", "4", "2.5"});
        addSale({"XS7", "C002", QDate(2026, 3, 17), true, false, false, 100, "P003", "1.5", "3"});
        runSql(cnn(), "UPDATE StockMaster SET WareName = ? WHERE StocId = 'JH4'", {One});
        runSql(cnn(), "UPDATE SaleMaster SET WareName = ? WHERE SaleId = 'XS7'", {One});

        const ProcResult d = call("CRAccDetail", {{"@ProdName", "*ALL"}, {"@WareName", One}});
        struct Line { const char *prod; int cs; const char *bill; const char *qty; const char *amt; };
        // By name: 橡皮 (U+6A61) before 铅笔 (U+94C5).
        const Line want[] = {{"P004", 0, "", "5", "3.75"},  {"P004", 2, "", "5", "3.75"},   {"P003", 0, "", "0", "0"},
                             {"P003", 1, "JH4", "4", "10"}, {"P003", 1, "XS7", "-1.5", "-1.8"}, {"P003", 2, "", "2.5", "8.2"}};
        QStringList got;
        for (int i = 0; i < d.rows.size(); ++i)
            if (text(d, i, "ProdId") == u"P003" || text(d, i, "ProdId") == u"P004") got << QString::number(i);
        QCOMPARE(got.size(), 6);
        for (int k = 0; k < 6; ++k) {
            const int i = got[k].toInt();
            QCOMPARE(text(d, i, "ProdId"), QString::fromLatin1(want[k].prod));
            QCOMPARE(cell(d, i, "Cs").toInt(), want[k].cs);
            QCOMPARE(text(d, i, "BillId"), QString::fromLatin1(want[k].bill));
            QCOMPARE(money(d, i, "Qty"), m(want[k].qty));
            QCOMPARE(money(d, i, "Amt"), m(want[k].amt));
        }
        QCOMPARE(text(d, got[2].toInt(), "YwName"), LedgerReports::OpeningRow);
        QCOMPARE(text(d, got[5].toInt(), "YwName"), LedgerReports::ClosingRow);
        QCOMPARE(text(d, got[5].toInt(), "ProdName"), QString("铅笔"));

        const ProcResult r = call("CRAcc", {{"@WareName", One}});
        const char *cols[] = {"iBQty", "iBAmt", "iCQty", "iCAmt", "oCQty", "oCAmt", "eQty", "eAmt"};
        const QStringList p3{"0", "0", "4", "10", "1.5", "1.8", "2.5", "8.2"}, p4{"5", "3.75", "0", "0", "0", "0", "5", "3.75"};
        for (const auto &[prod, figures] : {std::pair{"P003", p3}, std::pair{"P004", p4}}) {
            const int row = rowOf(r, "ProdId", prod);
            QVERIFY(row >= 0);
            for (int i = 0; i < 8; ++i) QCOMPARE(money(r, row, cols[i]), m(qPrintable(figures[i])));
        }
        // Nothing of P004 in the other warehouse: no row there.
        QCOMPARE(rowOf(call("CRAcc", {{"@WareName", Two}}), "ProdId", "P004"), -1);
    }

    // The warehouse journal lists the period's movement lines of the warehouse; every warehouse adds the
    // transfer's receiving leg.
    void warehouseJournal()
    {
        const ProcResult one = call("WareStream", {{"@WareName", One}});
        const QStringList bills{"JH1", "XS1", "PJ1", "JT1", "XT1", "ZB1", "QC1", "JH3", "XS2"};
        QStringList got;
        Money qty;
        for (int i = 0; i < one.rows.size(); ++i) {
            got << text(one, i, "BillId");
            qty += money(one, i, "Quantity");
            QCOMPARE(money(one, i, "UnitPric") * money(one, i, "Quantity"), money(one, i, "Amt"));
        }
        QCOMPARE(got, bills);
        QCOMPARE(qty, m("-6.35"));   // P001 +10, P002 −16.35
        QCOMPARE(text(one, rowOf(one, "BillId", "QC1"), "YwName"), QString("其他出库"));
        QCOMPARE(money(one, rowOf(one, "BillId", "QC1"), "UnitPric"), m("8"));
        QCOMPARE(text(one, rowOf(one, "BillId", "PJ1"), "ProdName"), QString("墨水"));

        const ProcResult all = call("WareStream", {{"@WareName", ""}});
        QCOMPARE(all.rows.size(), bills.size() + 1);
    }

    // Account statements: the entries of the period with the book's opening and closing balances; customers
    // debit what they owe, suppliers are credited with it.
    void statements()
    {
        const ProcResult s = call("TotaSuppDetail", {{"@SuppId", "S001"}});
        struct Row { const char *bill; const char *memo; const char *debit; const char *credit; };
        const Row rows[] = {{"JH1", "采购入库", "0", "51.75"}, {"JT1", "采购退货", "0", "-3.45"},
                            {"JH3", "采购入库", "0", "25.27"}, {"FK1", "采购付款", "100", "0"}};
        QCOMPARE(s.rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(text(s, i, "StocId"), QString::fromLatin1(rows[i].bill));
            QCOMPARE(text(s, i, "memo"), QString::fromUtf8(rows[i].memo));
            QCOMPARE(money(s, i, "jAmt"), m(rows[i].debit));
            QCOMPARE(money(s, i, "dAmt"), m(rows[i].credit));
            QCOMPARE(money(s, i, "bAmt"), Money());
            QCOMPARE(money(s, i, "eAmt"), m("-26.43"));   // 51.75 − 3.45 + 25.27 − 100
            QCOMPARE(text(s, i, "SuppId"), QString("S001"));
        }

        // Every customer: opening + debits − credits = closing, the balances summed over the receivable book.
        const ProcResult c = call("TotaCustDetail", {{"@CustId", "*ALL"}});
        const ProcResult book = call("TotaPay1", {{"@RelaId", "*ALL"}, {"@Tag", true}});
        Money opening, closing;
        for (int i = 0; i < book.rows.size(); ++i) {
            opening += money(book, i, "bNsAmt");
            closing += money(book, i, "eNsAmt");
        }
        QCOMPARE(opening, m("193"));
        QCOMPARE(closing, m("229.2406"));
        Money balance = opening;
        QCOMPARE(c.rows.size(), 5);   // XS1, XT1, SK1, SK3 and XS2; SK2 is a draft
        for (int i = 0; i < c.rows.size(); ++i) {
            QCOMPARE(money(c, i, "bAmt"), opening);
            QCOMPARE(money(c, i, "eAmt"), closing);
            balance = balance + money(c, i, "jAmt") - money(c, i, "dAmt");
        }
        QCOMPARE(balance, closing);

        // One customer's statement carries that customer's balances only.
        const ProcResult one = call("TotaCustDetail", {{"@CustId", "C001"}});
        const int row = rowOf(book, "RelaId", "C001");
        QVERIFY(row >= 0 && !one.rows.isEmpty());
        QVERIFY(money(book, row, "bNsAmt") != opening && money(book, row, "eNsAmt") != closing);
        for (int i = 0; i < one.rows.size(); ++i) {
            QCOMPARE(text(one, i, "SuppId"), QString("C001"));
            QCOMPARE(money(one, i, "bAmt"), money(book, row, "bNsAmt"));
            QCOMPARE(money(one, i, "eAmt"), money(book, row, "eNsAmt"));
        }
    }

    // Prices bill by bill with averages weighted by quantity over the bills that are not returns.
    void findPrices_data()
    {
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QString>("rela");
        QTest::addColumn<QString>("prod");
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<QString>("avgTax");
        QTest::addColumn<QString>("avg");
        // (15 × 3.45 × 1.17 + 7 × 3.61 × 1.13) / 22 = 89.1026 / 22; (51.75 + 25.27) / 22.
        QTest::newRow("purchases, every partner and product")
            << false << "*ALL" << "*ALL" << QStringList{"JH1", "JT1", "JH3"} << "4.0501" << "3.5009";
        // 3.25 × 1.17 = 3.8025; the draft and April's bill left out.
        QTest::newRow("sales of one customer") << true << "C002" << "" << QStringList{"XS2"} << "3.8025" << "3.25";
        QTest::newRow("sales of one product, return beside") << true << "*ALL" << "P001" << QStringList{"XS1", "XT1"}
                                                             << "5.85" << "5";
        QTest::newRow("nothing bought") << false << "S001" << "P002" << QStringList{} << "0" << "0";
    }
    void findPrices()
    {
        QFETCH(bool, sales);
        QFETCH(QString, rela);
        QFETCH(QString, prod);
        QFETCH(QStringList, bills);
        QFETCH(QString, avgTax);
        QFETCH(QString, avg);
        const ProcResult r = call("FindPric", {{"@RelaId", rela}, {"@ProdId", prod}, {"@Tag", sales}});
        QStringList got;
        for (int i = 0; i < r.rows.size(); ++i) got << text(r, i, "BillId");
        QCOMPARE(got, bills);
        QCOMPARE(moneyOf(r.outputs.value("@@AvgTaxPric")), Money::fromVariant(avgTax));
        QCOMPARE(moneyOf(r.outputs.value("@@AvgPric")), Money::fromVariant(avg));
        if (!sales && rela == u"*ALL") {
            QCOMPARE(text(r, 1, "Ywname"), QString("采购退货"));
            QCOMPARE(text(r, 1, "SuppId"), QString("永和文具厂"));
            QCOMPARE(money(r, 2, "AvgTaxPric"), m("4.0793"));
            QCOMPARE(money(r, 2, "AvgPric"), m("3.61"));
        }
    }

    // The cost look-up: bought and returned quantities per purchase bill, prices averaged over what was bought
    // (0 on a return bill), overall averages, the latest bill's date.
    void purchaseCosts()
    {
        const ProcResult r =
            PriceLookups::purchaseCosts(cnn(), {B.startOfDay(), E.addDays(1).startOfDay()}, One, QStringLiteral("P001"));
        struct Row { const char *bill; const char *kind; const char *in; const char *out; const char *tax; const char *net; };
        const Row rows[] = {{"JH1", "采购入库", "15", "0", "4.0365", "3.45"},
                            {"JT1", "采购退货", "0", "1", "0", "0"},
                            {"JH3", "采购入库", "7", "0", "4.0793", "3.61"}};
        QCOMPARE(r.rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(text(r, i, "StocId"), QString::fromLatin1(rows[i].bill));
            QCOMPARE(text(r, i, "YwName"), QString::fromUtf8(rows[i].kind));
            QCOMPARE(money(r, i, "iQty"), m(rows[i].in));
            QCOMPARE(money(r, i, "oQty"), m(rows[i].out));
            QCOMPARE(money(r, i, "TaxUnitPric"), m(rows[i].tax));
            QCOMPARE(money(r, i, "UnitPric"), m(rows[i].net));
        }
        QCOMPARE(moneyOf(r.outputs.value("@@AvgTaxPric")), m("4.0501"));
        QCOMPARE(moneyOf(r.outputs.value("@@AvgPric")), m("3.5009"));
        QCOMPARE(dateTimeOf(r.outputs.value("@@LastDate")).date(), QDate(2026, 3, 15));
        // Another warehouse has no purchases.
        QCOMPARE(PriceLookups::purchaseCosts(cnn(), {B.startOfDay(), E.addDays(1).startOfDay()}, Two, "*ALL").rows.size(), 0);
    }
};

SD_TEST_MAIN(TestLedgerReports)
} // namespace test_ledgerreports
#include "test_ledgerreports.moc"
