// Report procedures on a small fixture of sales, returns, a voided and an unposted bill, parts sales,
// purchases, receipts and payments, checked against sums worked out by hand.
#include "db.h"
#include "procedures.h"
#include "reportfixture.h"
#include "resultcells.h"
#include "procedures/grossprofit.h"
#include "procedures/reportsql.h"
#include "procedures/salesreports.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QTest>

namespace test_reportprocs {

namespace {

using namespace ReportFixture;

using namespace ResultCells;

} // namespace

class TestReportProcs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        seed();
    }
    void cleanup() { TestDb::tearDown(); }

    // Sale 10 × 5.00 and return 2 × 5.00 at 90 %: 40.00 and 36.00; drafts, voided and next month's bills
    // left out; the last evening of the period in.
    void customerSummary()
    {
        const ProcResult r = call("Stp_CustSum", {});
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(text(r, 0, "CustId"), QString("C001"));
        QCOMPARE(text(r, 0, "EditId"), QString("K-01"));
        QCOMPARE(text(r, 0, "RelaName"), QString("华东商行"));
        QCOMPARE(money(r, 0, "SumAmt"), Money::fromVariant("40"));
        QCOMPARE(money(r, 0, "SumTax"), Money::fromVariant("36"));
        QCOMPARE(money(r, 0, "AdjAmt"), Money::fromVariant("2.5"));
        QCOMPARE(cell(r, 0, "Discount").toInt(), 90);
        QCOMPARE(text(r, 1, "CustId"), QString("C002"));
        QCOMPARE(money(r, 1, "SumAmt"), Money::fromVariant("40.1375"));
        QCOMPARE(money(r, 1, "SumTax"), Money::fromVariant("38.1306"));
        QCOMPARE(money(r, 1, "AdjAmt"), Money());
    }

    // Every block ends in "-小计-" equal to its lines; one customer's key limits the list to its block.
    void customerDetail()
    {
        const ProcResult all = call("Stp_CustList", {{"@CustId", "*ALL"}});
        QMap<QString, QStringList> bills;
        QMap<QString, std::array<Money, 3>> sums;
        int totals = 0;
        for (int i = 0; i < all.rows.size(); ++i) {
            const QString cust = text(all, i, "CustName");
            if (cell(all, i, "cs").toInt() == 1) {
                bills[cust] << text(all, i, "SaleId");
                sums[cust][0] += moneyOf(cell(all, i, "Quantity"));
                sums[cust][1] += money(all, i, "Amt");
                sums[cust][2] += money(all, i, "TaxAmt");
                continue;
            }
            ++totals;
            QCOMPARE(cell(all, i, "cs").toInt(), 2);
            QCOMPARE(text(all, i, "ywname"), QString("-小计-"));
            // The sub-total closes its block: the next row, if any, belongs to another customer.
            QVERIFY(i + 1 == all.rows.size() || text(all, i + 1, "CustName") != cust);
            QCOMPARE(moneyOf(cell(all, i, "Quantity")), sums[cust][0]);
            QCOMPARE(money(all, i, "Amt"), sums[cust][1]);
            QCOMPARE(money(all, i, "TaxAmt"), sums[cust][2]);
        }
        QCOMPARE(totals, 2);
        QCOMPARE(bills.value("华东商行"), (QStringList{"XS1", "XT1"}));
        QCOMPARE(bills.value("西城百货"), (QStringList{"XS2"}));
        QCOMPARE(sums["华东商行"][2], Money::fromVariant("36"));
        const int ret = 1;   // XT1, after XS1 by date
        QCOMPARE(text(all, ret, "ywname"), QString("销售退货"));
        QCOMPARE(moneyOf(cell(all, ret, "Quantity")), Money::fromVariant("-2"));

        const ProcResult one = call("Stp_CustList", {{"@CustId", "C002"}});
        QCOMPARE(one.rows.size(), 2);
        QCOMPARE(text(one, 0, "SaleId"), QString("XS2"));
        QCOMPARE(text(one, 0, "ywname"), QString("往来销售"));
    }

    // Receivable and payable books: opening + owed − received = closing for every partner, with the figures
    // worked out by hand; drafts and supplier payments stay out of the receivables.
    void books_data()
    {
        QTest::addColumn<bool>("customers");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("owed");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("closing");
        // 100.00 − 30.00 before March; 45.00 − 9.00 owed; 25.55 received.
        QTest::newRow("sale, return and receipts") << true << "C001" << "70" << "36" << "25.55" << "80.45";
        QTest::newRow("last evening, draft receipt") << true << "C002" << "0" << "38.1306" << "12.34" << "25.7906";
        QTest::newRow("opening only") << true << "C003" << "123" << "0" << "0" << "123";
        // 51.75 − 3.45 owed, 100.00 paid.
        QTest::newRow("payable overpaid") << false << "S001" << "0" << "48.3" << "100" << "-51.7";
    }
    void books()
    {
        QFETCH(bool, customers);
        QFETCH(QString, id);
        QFETCH(QString, opening);
        QFETCH(QString, owed);
        QFETCH(QString, received);
        QFETCH(QString, closing);
        const ProcResult r = call("TotaPay1", {{"@RelaId", "*ALL"}, {"@Tag", customers}});
        QCOMPARE(r.rows.size(), customers ? 3 : 1);
        for (int i = 0; i < r.rows.size(); ++i) {
            const QList<Money> m{moneyOf(r.rows[i][2]), moneyOf(r.rows[i][3]), moneyOf(r.rows[i][4]),
                                 moneyOf(r.rows[i][5])};
            QCOMPARE(m[0] + m[1] - m[2], m[3]);
        }
        int row = -1;
        for (int i = 0; i < r.rows.size(); ++i)
            if (r.rows[i][0].toString() == id) row = i;
        QVERIFY(row >= 0);
        const char *cols[] = {customers ? "bNsAmt" : "bNfAmt", customers ? "bqNsAmt" : "bqNfAmt",
                              customers ? "bqYsAmt" : "bqYfAmt", customers ? "eNsAmt" : "eNfAmt"};
        QCOMPARE(money(r, row, cols[0]), Money::fromVariant(opening));
        QCOMPARE(money(r, row, cols[1]), Money::fromVariant(owed));
        QCOMPARE(money(r, row, cols[2]), Money::fromVariant(received));
        QCOMPARE(money(r, row, cols[3]), Money::fromVariant(closing));

        // The partner's detail runs from the book's opening to its closing.
        const ProcResult d = call(customers ? "TotaPay_Ysd" : "TotaPay_d",
                                  {{"@RelaId", id}, {customers ? "@eNsAmt" : "@eNfAmt", opening}});
        Money balance = Money::fromVariant(opening);
        for (int i = 0; i < d.rows.size(); ++i) {
            balance = balance + money(d, i, customers ? "bqNsAmt" : "bqNfAmt") - money(d, i, customers ? "bqYsAmt" : "bqYfAmt");
            QCOMPARE(money(d, i, customers ? "eYsAmt" : "eYfAmt"), balance);
        }
        QCOMPARE(balance, Money::fromVariant(closing));
    }

    void receivableDetailRows()
    {
        const ProcResult d = call("TotaPay_Ysd", {{"@RelaId", "C001"}});   // opening worked out by the procedure
        QCOMPARE(d.rows.size(), 3);
        QCOMPARE(text(d, 0, "BillId"), QString("XS1"));
        QCOMPARE(text(d, 0, "YwName"), QString("往来销售"));
        QCOMPARE(money(d, 0, "eYsAmt"), Money::fromVariant("115"));
        QCOMPARE(text(d, 1, "YwName"), QString("销售退货"));
        QCOMPARE(money(d, 1, "bqNsAmt"), Money::fromVariant("-9"));
        QCOMPARE(text(d, 2, "YwName"), QString("销售收款"));
        QCOMPARE(money(d, 2, "bqYsAmt"), Money::fromVariant("25.55"));
        QCOMPARE(money(d, 2, "eYsAmt"), Money::fromVariant("80.45"));
    }

    // A product sold and returned gives two rows; purchases count without discount, drafts left out.
    void productSummary()
    {
        const ReportSql::Period march{B.startOfDay(), E.addDays(1).startOfDay()};
        const ProcResult s = SalesReports::productSummary(cnn(), SalesReports::Side::Sales, march);
        QCOMPARE(s.rows.size(), 3);
        const QList<std::array<QString, 3>> sales{{"P001", "50", "45"}, {"P001", "-10", "-9"}, {"P002", "40.1375", "38.1306"}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(text(s, i, "Prodid"), sales[i][0]);
            QCOMPARE(money(s, i, "SumAmt"), Money::fromVariant(sales[i][1]));
            QCOMPARE(money(s, i, "SumTax"), Money::fromVariant(sales[i][2]));
        }
        const ProcResult b = SalesReports::productSummary(cnn(), SalesReports::Side::Purchases, march);
        QCOMPARE(b.rows.size(), 2);
        QCOMPARE(money(b, 0, "SumTax"), Money::fromVariant("51.75"));
        QCOMPARE(money(b, 1, "SumAmt"), Money::fromVariant("-3.45"));
        const ProcResult sup = SalesReports::partySummary(cnn(), SalesReports::Side::Purchases, march);
        QCOMPARE(sup.rows.size(), 1);
        QCOMPARE(text(sup, 0, "RelaName"), QString("永和文具厂"));
        QCOMPARE(money(sup, 0, "SumAmt"), Money::fromVariant("48.3"));
    }

    // Per product and price; partner, warehouse and name filters bound as given.
    void summaryStatistics_data()
    {
        QTest::addColumn<int>("outType");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("rows");   // product/Qty/Amt/DisAmt/SaleAmt
        // P001: 10 − 2 at 5.00, 90 %; sale price 5.00. P002: 12.35 × 3.25 at 95 %; sale price 12.35 × 12.35.
        QTest::newRow("sales") << 1 << "*ALL" << "%"
                               << QStringList{"钢笔/8/40/36/40", "墨水/12.35/40.1375/38.1306/152.5225"};
        QTest::newRow("one customer") << 1 << "西城百货" << "%" << QStringList{"墨水/12.35/40.1375/38.1306/152.5225"};
        QTest::newRow("name prefix") << 1 << "*ALL" << "钢%" << QStringList{"钢笔/8/40/36/40"};
        QTest::newRow("quote in name matches nothing") << 1 << "*ALL" << "x' OR '1'='1" << QStringList{};
        // 15 − 1 at 3.45; sale price 5.00 × 14 = 70.
        QTest::newRow("purchases") << 2 << "*ALL" << "%" << QStringList{"钢笔/14/48.3/48.3/70"};
    }
    void summaryStatistics()
    {
        QFETCH(int, outType);
        QFETCH(QString, party);
        QFETCH(QString, name);
        QFETCH(QStringList, rows);
        const ProcResult r = call("TotaDetail", {{"@OutType", outType}, {"@WareName", "*ALL"}, {"@ProdBarcode", "%"},
                                                 {"@ProdName", name}, {"@CustName", party}});
        QCOMPARE(r.rows.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList v = rows[i].split('/');
            QCOMPARE(text(r, i, "ProdName"), v[0]);
            QCOMPARE(moneyOf(cell(r, i, "Qty")), Money::fromVariant(v[1]));
            QCOMPARE(money(r, i, "Amt"), Money::fromVariant(v[2]));
            QCOMPARE(money(r, i, "DisAmt"), Money::fromVariant(v[3]));
            QCOMPARE(money(r, i, "SaleAmt"), Money::fromVariant(v[4]));
        }
    }

    // Salesman summary: signed amounts, tax as a percent (17 %). Performance: discounted sales and returns apart,
    // returns and receipts both taken off what is still owed.
    void salesmen()
    {
        const ReportSql::Period march{B.startOfDay(), E.addDays(1).startOfDay()};
        const ProcResult s = SalesReports::salesmanSummary(cnn(), SalesReports::Side::Sales, march);
        QCOMPARE(s.rows.size(), 1);
        QCOMPARE(text(s, 0, "SaleName"), QString("李四"));
        QCOMPARE(money(s, 0, "SumAmt"), Money::fromVariant("80.1375"));
        // 8.50 − 1.70 + 40.1375 × 0.17 (6.823375 → 6.8234).
        QCOMPARE(money(s, 0, "SumTax"), Money::fromVariant("13.6234"));
        QCOMPARE(money(s, 0, "SumAmtTax"), Money::fromVariant("93.7609"));

        // A receipt's lines find it by its number but for trailing blanks (SK3 with a blank counts); "sk1" is
        // no receipt of this book (the numbers differ in case) and counts for nothing.
        runSql(cnn(), "INSERT INTO PayMentDetail (PayId, BillId, RelaId, TotAmt, PayAmt) VALUES "
                      "('SK1', 'XS1', 'C001', 45, 25.55), ('SK2', 'XS2', 'C002', 38.1306, 10), "   // SK2 unposted
                      "('SK3 ', 'XS2', 'C002', 38.1306, 5), ('sk1', 'XS1', 'C001', 45, 3)");
        const ProcResult p = SalesReports::salesmanPerformance(cnn(), march);
        QCOMPARE(p.rows.size(), 1);
        QCOMPARE(money(p, 0, "TaxAmt"), Money::fromVariant("83.1306"));
        QCOMPARE(money(p, 0, "RTaxAmt"), Money::fromVariant("9"));
        QCOMPARE(money(p, 0, "PayAmt"), Money::fromVariant("30.55"));
        QCOMPARE(money(p, 0, "NoAmt"), Money::fromVariant("43.5806"));
    }

    // Income is the discounted amount, cost the line's cost price × signed quantity; every grouping totals
    // the same, and AmtML = Amt − CostAmt on each row.
    void grossProfit_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("amounts");   // Amt/CostAmt/AmtML per row
        // C001: 45.00 − 9.00; cost (10 − 2) × 3.47. C002: 38.1306; cost 12.35 × 8.13 = 100.4055.
        QTest::newRow("customers") << 0 << QStringList{"C001", "C002"}
                                   << QStringList{"36/27.76/8.24", "38.1306/100.4055/-62.2749"};
        QTest::newRow("products") << 1 << QStringList{"P001", "P002"}
                                  << QStringList{"36/27.76/8.24", "38.1306/100.4055/-62.2749"};
        QTest::newRow("salesmen") << 2 << QStringList{"李四"} << QStringList{"74.1306/128.1655/-54.0349"};
    }
    void grossProfit()
    {
        QFETCH(int, tag);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, amounts);
        runSql(cnn(), "UPDATE SaleDetail SET CostPric = 3.47 WHERE ProdId = 'P001'");
        runSql(cnn(), "UPDATE SaleDetail SET CostPric = 8.13 WHERE ProdId = 'P002'");
        const ProcResult r = call("TotSale_ML", {{"@RelaId", "*ALL"}, {"@Tag", tag}});
        QCOMPARE(r.rows.size(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(text(r, i, "TmpId"), keys[i]);
            const QStringList a = amounts[i].split('/');
            QCOMPARE(money(r, i, "Amt"), Money::fromVariant(a[0]));
            QCOMPARE(money(r, i, "CostAmt"), Money::fromVariant(a[1]));
            QCOMPARE(money(r, i, "AmtML"), Money::fromVariant(a[2]));
        }
        if (tag != 0) return;
        const ProcResult d = call("TotSale_MLD", {{"@CustId", "C001"}, {"@ProdId", "*ALL"}, {"@SaleName", "*ALL"}});
        QCOMPARE(d.rows.size(), 2);
        QCOMPARE(text(d, 1, "YwName"), QString("销售退货"));
        QCOMPARE(moneyOf(cell(d, 1, "Quantity")), Money::fromVariant("-2"));
        QCOMPARE(money(d, 1, "CostAmt"), Money::fromVariant("-6.94"));
        QCOMPARE(money(d, 1, "AmtML"), Money::fromVariant("-2.06"));
        const ProcResult b = call("TotSale_MlB", {});
        QCOMPARE(b.rows.size(), 3);
        QCOMPARE(text(b, 2, "SaleId"), QString("XS2"));
        QCOMPARE(money(b, 2, "AmtML"), Money::fromVariant("-62.2749"));
        // The profit is written as money's exact text on both engines, a zero one and one of a line without a cost
        // too.
        addSale({"XZ1", "C003", QDate(2026, 3, 20), true, false, false, 100, "P001", "3", "2.50"});
        runSql(cnn(), "UPDATE SaleDetail SET CostPric = UnitPric WHERE ProdId = 'P001'");
        runSql(cnn(), "UPDATE SaleDetail SET CostPric = NULL WHERE ProdId = 'P002'");
        const ProcResult all = call("TotSale_MLD", {{"@CustId", "*ALL"}, {"@ProdId", "*ALL"}, {"@SaleName", "*ALL"}});
        QVERIFY(all.rows.size() >= 3);
        int zero = 0;
        for (int i = 0; i < all.rows.size(); ++i) {
            const Money profit = money(all, i, "Amt") - money(all, i, "CostAmt");
            QCOMPARE(cell(all, i, "AmtML").toString(), profit.toString());
            zero += profit.isZero() ? 1 : 0;
        }
        QVERIFY(zero > 0);
    }

    // Sales including tax (17 %): 40.00 × 1.17 = 46.80; 40.1375 × 1.17 = 46.960875 → 46.9609.
    void saleChart()
    {
        const ProcResult p = call("Tot_SaleChart", {{"@Tag", 1}});
        QCOMPARE(p.rows.size(), 2);
        QCOMPARE(text(p, 0, "ProdName"), QString("墨水"));
        QCOMPARE(money(p, 0, "Amt"), Money::fromVariant("46.9609"));
        QCOMPARE(money(p, 1, "Amt"), Money::fromVariant("46.8"));
        const ProcResult c = call("Tot_SaleChart", {{"@Tag", 2}});
        QCOMPARE(text(c, 1, "ProdName"), QString("华东商行"));
    }

    // Journals: posted bills and payments of the period, by date, the amount each owes or pays.
    void streams()
    {
        const ProcResult all = call("DateStream", {});
        QStringList ids;
        Money total;
        for (int i = 0; i < all.rows.size(); ++i) {
            ids << text(all, i, "BillId");
            total += money(all, i, "Amt");
        }
        QCOMPARE(ids, (QStringList{"JH1", "XS1", "JT1", "XT1", "SK1", "FK1", "SK3", "XS2"}));
        // 51.75 + 45 − 3.45 − 9 + 25.55 + 100 + 12.34 + 38.1306.
        QCOMPARE(total, Money::fromVariant("260.3206"));
        QCOMPARE(text(all, 0, "RelaName"), QString("永和文具厂"));
        const ProcResult cust = call("CustStream", {{"@RelaId", "C001"}});
        QCOMPARE(cust.rows.size(), 3);
        QCOMPARE(text(cust, 2, "YwName"), QString("销售收款"));
        QCOMPARE(call("SuppStream", {{"@RelaId", "*ALL"}}).rows.size(), 3);
    }

    // Months labelled "yyyy.MM", tax included; a month with only a return shows a negative amount.
    void salesByMonth()
    {
        addSale({"XT9", "C001", QDate(2026, 5, 6), true, false, true, 100, "P001", "1", "5.00"});
        const QList<GrossProfit::MonthAmount> m =
            GrossProfit::salesByMonth(cnn(), QDate(2026, 2, 1), QDate(2026, 5, 31), "*ALL", "*ALL");
        QCOMPARE(m.size(), 4);
        const QList<std::pair<QString, QString>> want{
            {"2026.02", "260.91"}, {"2026.03", "93.7609"}, {"2026.04", "11.6883"}, {"2026.05", "-5.85"}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(m[i].ym, want[i].first);
            QCOMPARE(m[i].amt, Money::fromVariant(want[i].second));
        }
        const auto one = GrossProfit::salesByMonth(cnn(), B, E, "P002", "C002");
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].amt, Money::fromVariant("46.9609"));
        QVERIFY(GrossProfit::salesByMonth(cnn(), B, E, "P002", "C001").isEmpty());
    }

    // A line's amount and its discounted amount are rounded half to even at the fourth place whatever the quantity
    // and discount: a whole quantity at full price needs no rounding, the other cases tie at the fifth place where
    // rounding half up would differ. The sales list and the receivable book read the same figures.
    void lineAmountsRoundHalfToEven_data()
    {
        QTest::addColumn<int>("discount");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("ret");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("discounted");
        QTest::newRow("whole quantity, full price") << 100 << "3" << "0.0125" << false << "0.0375" << "0.0375";
        QTest::newRow("half, tie down to even") << 100 << "0.50" << "0.0025" << false << "0.0012" << "0.0012";
        QTest::newRow("returned half, tie") << 100 << "0.50" << "0.0025" << true << "-0.0012" << "-0.0012";
        QTest::newRow("whole quantity, discount ties") << 50 << "1" << "0.0125" << false << "0.0125" << "0.0062";
        QTest::newRow("half, then discount") << 90 << "0.50" << "0.0075" << false << "0.0038" << "0.0034";
        // An odd fourth place ties away from zero on both signs; past the tie rounds up whatever the fourth place.
        QTest::newRow("returned, odd tie, discount") << 90 << "0.50" << "0.0075" << true << "-0.0038" << "-0.0034";
        QTest::newRow("just past the tie") << 100 << "0.51" << "0.0025" << false << "0.0013" << "0.0013";
        QTest::newRow("returned, discount ties to even") << 50 << "1" << "0.0125" << true << "-0.0125" << "-0.0062";
        QTest::newRow("large amount, tie to even") << 100 << "9999999.50" << "12345.6703" << false << "123456696827.1648"
                                                   << "123456696827.1648";
    }
    void lineAmountsRoundHalfToEven()
    {
        QFETCH(int, discount);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(bool, ret);
        QFETCH(QString, amount);
        QFETCH(QString, discounted);
        const QByteArray q = qty.toLatin1(), p = price.toLatin1();
        addSale({"XS9", "C003", QDate(2026, 3, 16), true, false, ret, discount, "P001", q.constData(), p.constData()});
        const ProcResult list = call("Stp_CustList", {{"@CustId", "C003"}});
        int row = -1;
        for (int i = 0; i < list.rows.size(); ++i)
            if (text(list, i, "SaleId") == u"XS9") row = i;
        QVERIFY(row >= 0);
        QCOMPARE(text(list, row, "Amt"), amount);
        QCOMPARE(text(list, row, "TaxAmt"), discounted);
        const ProcResult book = call("TotaPay1", {{"@RelaId", "C003"}, {"@Tag", true}});
        QCOMPARE(book.rows.size(), 1);
        QCOMPARE(text(book, 0, "bqNsAmt"), discounted);
    }

    // Money columns come back as exact text with four places, whatever text the engine hands over.
    void moneyColumnsAsExactText_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::newRow("four places") << "12.5000" << "12.5000";
        QTest::newRow("two places") << "12.50" << "12.5000";
        QTest::newRow("negative zero") << "-0.0000" << "0.0000";
        QTest::newRow("leading zeros") << "007.1000" << "7.1000";
        QTest::newRow("fifth place ties to even") << "1.00005" << "1.0000";
        QTest::newRow("negative below one") << "-0.5000" << "-0.5000";
        QTest::newRow("fifteen whole digits") << "123456789012345.1234" << "123456789012345.1234";
    }
    void moneyColumnsAsExactText()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        const ProcResult r = ReportSql::resultOf(cnn(), QStringLiteral("SELECT CAST(? AS VARCHAR(30)) AS Amt, 1 AS Cs"),
                                                 {given}, {QStringLiteral("Amt")});
        QCOMPARE(r.rows.size(), 1);
        QCOMPARE(r.rows[0][0].toString(), shown);
    }

    // On PostgreSQL a report's statement runs without JIT, and the session is back at its default once the statement
    // is read or has failed.
    void jitRestored()
    {
        if (TestDb::backend() != Backend::Postgres) QSKIP("a session setting of PostgreSQL");
        const QString jit = QStringLiteral("SELECT current_setting('jit') AS Jit");
        const auto now = [&] {
            QSqlQuery q = runSql(cnn(), jit);
            return q.next() ? q.value(0).toString() : QString();
        };
        const QString before = now();
        QVERIFY(!before.isEmpty());
        {
            ReportSql::Query q(cnn(), jit);
            QVERIFY(q->next());
            QCOMPARE(q->value(0).toString(), QString("off"));
        }
        QCOMPARE(now(), before);
        QVERIFY_THROWS_EXCEPTION(DbError, ReportSql::Query(cnn(), QStringLiteral("SELECT NoSuchColumn FROM Products")));
        QCOMPARE(now(), before);
    }

    void badDateRefused()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, Procedures::call("Stp_CustSum", {{"@bDate", "2026-13-01"}, {"@eDate", "2026-03-31"}}));
    }
};

SD_TEST_MAIN(TestReportProcs)
} // namespace test_reportprocs
#include "test_reportprocs.moc"
