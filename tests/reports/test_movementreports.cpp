// Goods movement detail, the product and salesman details and the cumulative customer table on a fixture of
// sales, returns, a cash sale, drafts, voided bills and warehouse bills, against figures worked out by hand.
#include "movementfixture.h"
#include "procedures/movementreports.h"
#include "procedures/salesdetails.h"
#include "procedures/salesreports.h"
#include "resultcells.h"
#include "testbackends.h"
#include "testmain.h"

namespace test_movementreports {

namespace {

using namespace ResultCells;
using ReportFixture::B;
using ReportFixture::E;
using ReportFixture::cnn;

// The period ends at the start of the day after E, so the end bound lies past every moment of E
// itself, while B's day counts from midnight.
const ReportSql::Period March{B.startOfDay(), E.addDays(1).startOfDay()};

// A fixed-point value without trailing zeros ("50.0000" → "50", "-2.50" → "-2.5").
QString plain(const QString &fixed)
{
    // Only a value with a decimal point is trimmed, so an integer such as "100" keeps its zeros;
    // "50.0000" loses four zeros to "50." and then the dot.
    QString s = fixed;
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}
// Money goes through its own fixed-point text and is then trimmed, so 45.0000 compares as "45".
QString plain(const Money &m) { return plain(m.toString()); }
// The cell is read as a quantity first, so a quantity of 15 compares as "15", whatever type the
// backend returns it in.
QString plainQty(const QVariant &v) { return plain(qtyOf(v).toString()); }

// "bill:quantity" of every row, in order.
QStringList moves(const ProcResult &r)
{
    // Each entry pairs the bill's shown code with its quantity, e.g. "XS2:12.35"; the list keeps
    // the procedure's row order, so order mismatches fail too.
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i)
        out << text(r, i, "EditId") + u':' + plainQty(cell(r, i, "SumQty"));
    return out;
}

} // namespace

// Each slot runs once per backend row, against a freshly seeded database.
class TestMovementReports : public QObject {
    Q_OBJECT

private slots:
    // Data rows added here make every test below run once for each backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // Database setup and fixture seeding happen before each test, so a test that writes rows
    // cannot change the figures another test expects.
    void init()
    {
        TESTDB_SETUP();
        MovementFixture::seed();
    }
    // The database is torn down after each test so the next init starts from an empty one.
    void cleanup() { TestDb::tearDown(); }

    // Every kind of each list: posted, unvoided bills of the period only; drafts, voided bills, next month and
    // the kinds of the other direction stay out.
    void movementKinds_data()
    {
        // "in" picks the stock-in procedure, otherwise the stock-out one; "kind" is both the
        // procedure's type number and the index into the kind names of that direction.
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ware");
        QTest::addColumn<QString>("prod");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("采购入库, not its return or draft") << true << 0 << "*ALL" << "*ALL" << "*ALL" << QStringList{"JH1:15"};
        QTest::newRow("销售退货") << true << 1 << "*ALL" << "*ALL" << "*ALL" << QStringList{"XT1:2"};
        QTest::newRow("生产退料") << true << 2 << "*ALL" << "*ALL" << "*ALL" << QStringList{"TL1:1"};
        QTest::newRow("调拔入库 into the receiving warehouse") << true << 3 << "二号库" << "*ALL" << "*ALL" << QStringList{"DB1:3"};
        // DB1 moves stock from 一号库 into 二号库, so filtering its inbound side by the issuing
        // warehouse lists nothing.
        QTest::newRow("调拔入库 not into the issuing one") << true << 3 << "一号库" << "*ALL" << "*ALL" << QStringList{};
        // The product stock-in return is listed under the same kind with its quantity negated, 3
        // becoming -3.
        QTest::newRow("产品进仓, its return negative") << true << 4 << "*ALL" << "*ALL" << "*ALL" << QStringList{"JC1:13", "JC2:-3"};
        // The cash sale XC1 belongs to kind 1, so kind 0 lists only the two account sales, 10 and
        // 12.35.
        QTest::newRow("销售出库, no cash sale") << false << 0 << "*ALL" << "*ALL" << "*ALL" << QStringList{"XS1:10", "XS2:12.35"};
        QTest::newRow("销售出库 of one customer") << false << 0 << "*ALL" << "*ALL" << "C002" << QStringList{"XS2:12.35"};
        QTest::newRow("销售出库 of one product") << false << 0 << "*ALL" << "P001" << "*ALL" << QStringList{"XS1:10"};
        QTest::newRow("销售出库 of the other warehouse") << false << 0 << "二号库" << "*ALL" << "*ALL" << QStringList{};
        QTest::newRow("现款销售") << false << 1 << "二号库" << "*ALL" << "*ALL" << QStringList{"XC1:7"};
        QTest::newRow("采购退货") << false << 2 << "*ALL" << "*ALL" << "*ALL" << QStringList{"JT1:1"};
        QTest::newRow("生产领料") << false << 3 << "*ALL" << "*ALL" << "*ALL" << QStringList{"LL1:4"};
        // Material issues carry no customer, so any customer filter other than "*ALL" empties the
        // list.
        QTest::newRow("生产领料 has no customer") << false << 3 << "*ALL" << "*ALL" << "C001" << QStringList{};
        // The outbound side of a transfer is matched on the issuing warehouse, the reverse of row
        // 72.
        QTest::newRow("调拔出库, not the voided one") << false << 4 << "一号库" << "*ALL" << "*ALL" << QStringList{"DB1:3"};
        QTest::newRow("其他出库, not the other stock-in") << false << 5 << "*ALL" << "*ALL" << "*ALL" << QStringList{"QT1:2"};
    }
    void movementKinds()
    {
        QFETCH(bool, in);
        QFETCH(int, kind);
        QFETCH(QString, ware);
        QFETCH(QString, prod);
        QFETCH(QString, party);
        QFETCH(QStringList, expected);
        // The two procedures share the warehouse and product parameters but name the kind and the
        // partner differently: @StocType with @SuppId going in, @OutType with @CustId going out.
        const ProcResult r = in ? call("TotaStoc", {{"@StocType", kind}, {"@WareName", ware}, {"@ProdId", prod}, {"@SuppId", party}})
                                : call("TotaOutDetail", {{"@OutType", kind}, {"@WareName", ware}, {"@ProdId", prod}, {"@CustId", party}});
        QCOMPARE(moves(r), expected);
        // Every listed row must show the name at index "kind", which ties the numeric kinds to the
        // names list of the same direction.
        const QStringList names = MovementReports::kindNames(in ? MovementReports::Direction::In : MovementReports::Direction::Out);
        for (int i = 0; i < r.rows.size(); ++i) QCOMPARE(text(r, i, "YwName"), names[kind]);
    }

    // What a row shows beside the quantity, and the kind name its bill opens under.
    void movementRowColumns()
    {
        // Row 0 of kind 0 is XS1, the sale on the 5th, whose partner column shows the customer's
        // name rather than a code.
        const ProcResult out = call("TotaOutDetail", {{"@OutType", 0}, {"@WareName", "*ALL"}, {"@ProdId", "*ALL"}, {"@CustId", "*ALL"}});
        QCOMPARE(text(out, 0, "CSId"), QString("华东商行"));
        QCOMPARE(text(out, 0, "WareName"), QString("一号库"));
        QCOMPARE(text(out, 0, "BillKind"), QString("往来销售"));
        QCOMPARE(text(out, 0, "ProdName"), QString("钢笔"));
        QCOMPARE(dateTimeOf(cell(out, 0, "ConfDate")).date(), QDate(2026, 3, 5));
        // For a transfer the partner column holds the issuing warehouse and the warehouse column
        // the receiving one.
        const ProcResult transfer = call("TotaStoc", {{"@StocType", 3}, {"@WareName", "*ALL"}, {"@ProdId", "*ALL"}, {"@SuppId", "*ALL"}});
        QCOMPARE(text(transfer, 0, "CSId"), QString("一号库"));
        QCOMPARE(text(transfer, 0, "WareName"), QString("二号库"));
        QCOMPARE(text(transfer, 0, "BillKind"), QString("仓库调拔"));
        QCOMPARE(text(transfer, 0, "BillId"), QString("DB1"));
        const ProcResult cash = call("TotaOutDetail", {{"@OutType", 1}, {"@WareName", "*ALL"}, {"@ProdId", "*ALL"}, {"@CustId", "*ALL"}});
        QCOMPARE(text(cash, 0, "BillKind"), QString("现款销售"));

        // One past the last kind of each direction (six outbound kinds, five inbound) is rejected
        // with a DbError instead of an empty list.
        QVERIFY_THROWS_EXCEPTION(DbError, call("TotaOutDetail", {{"@OutType", 6}}));
        QVERIFY_THROWS_EXCEPTION(DbError, call("TotaStoc", {{"@StocType", 5}}));
    }

    // Title, lines per bill, "-小计-" equal to its block; returns negative; only the product asked for.
    void productDetail()
    {
        // Sales side, the whole of March, every product.
        const ProcResult r = SalesDetails::productDetail(cnn(), SalesDetails::Side::Sales, March, "*ALL");
        // By product name (墨水 before 钢笔), then lines by date.
        const QStringList expected{"0|墨水 单位:瓶", "1|往来销售|XC1|7|43.05|43.05",
                                   "1|往来销售|XS2|12.35|40.1375|38.1306", "2|-小计-||19.35|83.1875|81.1806",
                                   "0|钢笔 单位:支", "1|往来销售|XS1|10|50|45", "1|销售退货|XT1|-2|-10|-9", "2|-小计-||8|40|36"};
        // Column cs is 0 for a product title, 1 for a bill line and 2 for the "-小计-" row; only
        // lines and sub-totals get the bill, quantity and amount fields.
        QStringList got;
        for (int i = 0; i < r.rows.size(); ++i) {
            QString row = cell(r, i, "cs").toString() + u'|' + text(r, i, "ywname");
            if (cell(r, i, "cs").toInt() != 0)
                row += u'|' + text(r, i, "EditSaleId") + u'|' + plainQty(cell(r, i, "Quantity")) + u'|'
                       + plain(money(r, i, "Amt")) + u'|' + plain(money(r, i, "TaxAmt"));
            got << row;
        }
        QCOMPARE(got, expected);
        // Row 5 is XS1 under 钢笔: the customer's name and the 90 discount that turns Amt 50 into
        // TaxAmt 45.
        QCOMPARE(text(r, 5, "CustName"), QString("华东商行"));
        QCOMPARE(cell(r, 5, "Discount").toInt(), 90);

        // The purchases side for P001 only gives four rows: title, JH1, JT1 and the sub-total.
        const ProcResult one = SalesDetails::productDetail(cnn(), SalesDetails::Side::Purchases, March, "P001");
        QCOMPARE(one.rows.size(), 4);
        QCOMPARE(text(one, 1, "ywname"), QString("采购入库"));
        QCOMPARE(text(one, 1, "CustName"), QString("永和文具厂"));
        QCOMPARE(text(one, 2, "ywname"), QString("退货出库"));
        QCOMPARE(money(one, 3, "TaxAmt"), Money::fromVariant("48.3"));   // 51.75 − 3.45, no discount
    }

    // Tax as a percent: 50.00 × 17 % = 8.50; the sub-totals agree with the salesman summary.
    void salesmanDetail()
    {
        // Same period and side as productDetail, grouped by salesman instead of product.
        const ProcResult r = SalesDetails::salesmanDetail(cnn(), SalesDetails::Side::Sales, March, "*ALL");
        QCOMPARE(r.rows.size(), 8);   // 李四: title, XS1, XT1, XS2, sub-total; 赵六: title, XC1, sub-total
        QCOMPARE(text(r, 0, "ywname"), QString("李四"));
        QCOMPARE(text(r, 1, "EditSaleId"), QString("XS1"));
        // Here TaxAmt is the tax on Amt, so XS1 gets 50 × 17 % = 8.5 and no discount applies.
        QCOMPARE(money(r, 1, "TaxAmt"), Money::fromVariant("8.5"));
        QCOMPARE(text(r, 2, "ywname"), QString("销售退货"));
        QCOMPARE(money(r, 2, "Amt"), Money::fromVariant("-10"));
        // The return keeps its sign through the tax: -10 × 17 % = -1.7.
        QCOMPARE(money(r, 2, "TaxAmt"), Money::fromVariant("-1.7"));
        // 40.1375 × 17 % = 6.823375 → 6.8234.
        QCOMPARE(money(r, 3, "TaxAmt"), Money::fromVariant("6.8234"));
        QCOMPARE(text(r, 4, "ywname"), QString("-小计-"));
        // 李四's sub-total adds amount and tax: 80.1375 + 13.6234 = 93.7609.
        QCOMPARE(money(r, 4, "SumAmt"), Money::fromVariant("93.7609"));
        QCOMPARE(money(r, 6, "SumAmt"), Money::fromVariant("50.3685"));   // 43.05 + 7.3185

        // Each sub-total row (cs 2) is looked up in the salesman summary by SaleName, and its Amt
        // and TaxAmt must equal the summary's SumAmt and SumTax.
        const ProcResult sum = SalesReports::salesmanSummary(cnn(), SalesReports::Side::Sales, March);
        for (int i = 0; i < r.rows.size(); ++i) {
            if (cell(r, i, "cs").toInt() != 2) continue;
            int s = 0;
            while (text(sum, s, "SaleName") != text(r, i, "SaleName")) ++s;
            QCOMPARE(money(r, i, "Amt"), money(sum, s, "SumAmt"));
            QCOMPARE(money(r, i, "TaxAmt"), money(sum, s, "SumTax"));
        }

        // Restricted to one salesman, only 赵六's title, XC1 and sub-total remain.
        const ProcResult one = SalesDetails::salesmanDetail(cnn(), SalesDetails::Side::Sales, March, "赵六");
        QCOMPARE(one.rows.size(), 3);
        QCOMPARE(text(one, 1, "CustName"), QString("南门五金"));
    }

    // One row per customer; the debt is the book's at the end of the month before the period's, even when
    // the period starts later in the month.
    void saleTotal_data()
    {
        // "begin" is the only period bound that varies; the end is always E.
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QString>("cust");
        QTest::addColumn<QStringList>("expected");   // per customer: SyqkAmt SumAmt SumAmt_disc AdjAmt SumRet QualAmt OrthAmt
        // C001's SyqkAmt stays 70 in both rows, because the opening debt is taken as of the end of
        // the month before the period's month, not the day before "begin".
        QTest::newRow("March") << B << "*ALL"
                               << QStringList{"C001 90 70 40 36 2.5 -9 13.5 7.77", "C002 95 0 40.1375 38.1306 0 0 0 0",
                                              "C003 100 123 43.05 43.05 0 0 0 0"};
        // From the 15th, C001's March sale and return fall outside the period, so every period
        // column is 0 while SyqkAmt and OrthAmt keep their values.
        QTest::newRow("from the 15th, one customer") << QDate(2026, 3, 15) << "C001"
                                                     << QStringList{"C001 90 70 0 0 0 0 0 7.77"};
    }
    void saleTotal()
    {
        QFETCH(QDate, begin);
        QFETCH(QString, cust);
        QFETCH(QStringList, expected);
        // This calls the stored procedure directly, and its end bound is the start of E, not the
        // day after.
        const ProcResult r = Procedures::call("Stp_SaleTotal", {{"@bDate", begin.startOfDay()},
                                                                {"@eDate", E.startOfDay()},
                                                                {"@CustID", cust}});
        QStringList got;
        for (int i = 0; i < r.rows.size(); ++i) {
            // The discount is printed as the raw cell text, so 90 stays "90" while the money
            // columns go through plain.
            QStringList row{text(r, i, "CustId"), cell(r, i, "discount").toString()};
            for (const char *c : {"SyqkAmt", "SumAmt", "SumAmt_disc", "AdjAmt", "SumRet", "QualAmt", "OrthAmt"})
                row << plain(money(r, i, c));
            got << row.join(u' ');
        }
        QCOMPARE(got, expected);
        // Only in the full listing is row 0 known to be C001; its shown code is K-01, while CustId
        // holds C001.
        if (cust == u"*ALL") {
            QCOMPARE(text(r, 0, "EditCustID"), QString("K-01"));
            QCOMPARE(text(r, 0, "CustName"), QString("华东商行"));
        }
    }
};

SD_TEST_MAIN(TestMovementReports)
} // namespace test_movementreports
#include "test_movementreports.moc"
