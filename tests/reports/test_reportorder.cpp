// Listing reports whose sort keys tie (lines of one bill and product, a sale, a receipt and a purchase with one
// number at one moment) list the tied rows in one defined order on both backends. The lines are inserted in
// another order than the one expected, so a report that leaves ties to the engine shows them as stored.
#include "db.h"
#include "procedures.h"
#include "reportfixture.h"
#include "resultcells.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QTest>

namespace test_reportorder {

namespace {

using namespace ReportFixture;
using namespace ResultCells;

const QDate Day(2026, 3, 5);

void addSaleBill(const char *id, const char *number, const QList<QStringList> &lines)
{
    runSql(cnn(),
           "INSERT INTO SaleMaster (SaleId, EditSaleId, CustId, WareName, MakeDate, ConfDate, ConfTag, CancTag, RetuTag, "
           "CashTag, DisCount) VALUES (?, ?, 'C001', '主仓库', ?, ?, ?, ?, ?, ?, 100)",
           {id, number, at(Day), at(Day), Dialect::flag(true), Dialect::flag(false), Dialect::flag(false),
            Dialect::flag(false)});
    for (const QStringList &l : lines)
        runSql(cnn(),
               "INSERT INTO SaleDetail (SaleId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) VALUES (?, ?, ?, ?, ?, 0, 1)",
               {id, l[0], l[0], l[1], l[2]});
}

// Sale N1 (XS1): 钢笔 3 × 1.00, 钢笔 1 × 4.00, 墨水 5 × 2.00 = 17.00; sale N2 (XS2): 钢笔 2 × 3.00, 2 × 0.50 = 7.00;
// a receipt SK1 of 10.00 and a purchase JH1 of 钢笔 10 × 1.00, both numbered N1; all at one moment.
void seedTies()
{
    runSql(cnn(), "INSERT INTO Customers (CustId, EditCustId, CustName, Discount) VALUES ('C001', 'K-01', '华东商行', 100)");
    runSql(cnn(), "INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES ('S001', 'G-01', '永和文具厂')");
    runSql(cnn(), "INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricSale, PricStoc) VALUES "
                  "('P001', 'P001', '钢笔', '支', 5, 3), ('P002', 'P002', '墨水', '瓶', 12, 8)");
    addSaleBill("XS1", "N1", {{"P001", "3", "1.00"}, {"P001", "1", "4.00"}, {"P002", "5", "2.00"}});
    addSaleBill("XS2", "N2", {{"P001", "2", "3.00"}, {"P001", "2", "0.50"}});
    runSql(cnn(),
           "INSERT INTO PayMent (PayId, EditPayId, ReLaId, MakeDate, ConfDate, ConfTag, CancTag, IOTag, Amount) "
           "VALUES ('SK1', 'N1', 'C001', ?, ?, ?, ?, ?, 10)",
           {at(Day), at(Day), Dialect::flag(true), Dialect::flag(false), Dialect::flag(true)});
    runSql(cnn(),
           "INSERT INTO StockMaster (StocId, EditStocId, SuppId, WareName, MakeDate, ConfDate, ConfTag, CancTag, RetuTag) "
           "VALUES ('JH1', 'N1', 'S001', '主仓库', ?, ?, ?, ?, ?)",
           {at(Day), at(Day), Dialect::flag(true), Dialect::flag(false), Dialect::flag(false)});
    runSql(cnn(), "INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) "
                  "VALUES ('JH1', 'P001', 'P001', 10, 1, 0, 1)");
}

// "id" or "id:amount" per row, the amount normalised ("-5" for -5.0000); only the rows whose `csColumn` is 1 when it is given.
QStringList rowsOf(const ProcResult &r, const char *idColumn, const char *amountColumn, const char *csColumn)
{
    QStringList out;
    for (int i = 0; i < r.rows.size(); ++i) {
        if (csColumn && cell(r, i, csColumn).toInt() != 1) continue;
        QString s = text(r, i, idColumn);
        if (amountColumn) {
            QString a = money(r, i, amountColumn).toString();
            while (a.endsWith(u'0')) a.chop(1);
            if (a.endsWith(u'.')) a.chop(1);
            s += u':' + a;
        }
        out << s;
    }
    return out;
}

} // namespace

class TestReportOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        seedTies();
    }
    void cleanup() { TestDb::tearDown(); }

    void tiedRows_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("idColumn");
        QTest::addColumn<QString>("amountColumn");
        QTest::addColumn<QString>("csColumn");
        QTest::addColumn<QStringList>("expected");

        const QVariantMap all{{"@CustId", "*ALL"}, {"@ProdId", "*ALL"}, {"@SaleName", "*ALL"}, {"@WareName", "*ALL"}};
        // Movements: number, product name, product, bill, then the signed quantity (a sale goes out).
        const QStringList moves{"XS1:-5", "JH1:10", "XS1:-3", "XS1:-1", "XS2:-2", "XS2:-2"};
        QTest::newRow("WareStream") << "WareStream" << all << "BillId" << "Quantity" << "" << moves;
        QVariantMap allNames = all;
        allNames.insert("@ProdName", "*ALL");
        QTest::newRow("CRAccDetail") << "CRAccDetail" << allNames << "BillId" << "Qty" << "Cs" << moves;
        // Customer detail: number, bill, product name, unit, price (amounts shown).
        QTest::newRow("Stp_CustList") << "Stp_CustList" << all << "SaleId" << "Amt" << "cs"
                                      << QStringList{"XS1:10", "XS1:3", "XS1:4", "XS2:1", "XS2:6"};
        // Gross profit per line: number, product, quantity, price (amounts shown).
        QTest::newRow("TotSale_MLD") << "TotSale_MLD" << all << "SaleId" << "Amt" << ""
                                     << QStringList{"XS1:4", "XS1:3", "XS1:10", "XS2:1", "XS2:6"};
        // The stock-out list shows no price: number, product, quantity.
        const QStringList byQty{"XS1:1", "XS1:3", "XS1:5", "XS2:2", "XS2:2"};
        QVariantMap out = all;
        out.insert("@OutType", 0);
        QTest::newRow("TotaOutDetail") << "TotaOutDetail" << out << "BillId" << "SumQty" << "" << byQty;
        // Bills and receipts: date, number, then the bill key; the running balance follows that order.
        QTest::newRow("TotaCustDetail") << "TotaCustDetail" << all << "StocId" << "jAmt" << ""
                                        << QStringList{"SK1:0", "XS1:17", "XS2:7"};
        QTest::newRow("TotaPay_Ysd") << "TotaPay_Ysd" << QVariantMap{{"@RelaId", "*ALL"}} << "BillId" << "eYsAmt" << ""
                                     << QStringList{"SK1:-10", "XS1:7", "XS2:14"};
        QTest::newRow("DateStream") << "DateStream" << QVariantMap{{"@RelaId", "*ALL"}} << "BillId" << "Amt" << ""
                                    << QStringList{"JH1:10", "SK1:10", "XS1:17", "XS2:7"};
    }

    void tiedRows()
    {
        QFETCH(QString, report);
        QFETCH(QVariantMap, params);
        QFETCH(QString, idColumn);
        QFETCH(QString, amountColumn);
        QFETCH(QString, csColumn);
        QFETCH(QStringList, expected);
        const QByteArray id = idColumn.toLatin1(), amount = amountColumn.toLatin1(), cs = csColumn.toLatin1();
        const ProcResult r = call(report.toLatin1().constData(), params);
        QCOMPARE(rowsOf(r, id.constData(), amount.constData(), cs.isEmpty() ? nullptr : cs.constData()), expected);
        // The same statement again gives the same rows in the same order.
        QCOMPARE(call(report.toLatin1().constData(), params).rows, r.rows);
    }

    // Asked for its first k rows, a listing hands back the first rows of the whole listing, in its order, marked
    // partial while more follow. A purchase before the period gives the stock ledger an opening row from the books.
    void firstRows_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QVariantMap>("params");
        const QVariantMap all{{"@CustId", "*ALL"}, {"@WareName", "*ALL"}, {"@ProdName", "*ALL"}};
        QTest::newRow("WareStream") << "WareStream" << all;
        QTest::newRow("CRAccDetail") << "CRAccDetail" << all;
        QVariantMap ink = all;
        ink.insert("@ProdName", QStringLiteral("墨水"));
        QTest::newRow("CRAccDetail one product") << "CRAccDetail" << ink;
        QTest::newRow("Stp_CustList") << "Stp_CustList" << all;
        QVariantMap sales = all;
        sales.insert("@ProdId", "*ALL");
        sales.insert("@SaleName", "*ALL");
        QTest::newRow("TotSale_MLD") << "TotSale_MLD" << sales;
        QTest::newRow("FindPric") << "FindPric" << QVariantMap{{"@RelaId", "*ALL"}, {"@ProdId", "*ALL"}, {"@Tag", 1}};
    }

    void firstRows()
    {
        QFETCH(QString, report);
        QFETCH(QVariantMap, params);
        runSql(cnn(),
               "INSERT INTO StockMaster (StocId, EditStocId, SuppId, WareName, MakeDate, ConfDate, ConfTag, CancTag, RetuTag) "
               "VALUES ('JH0', 'N0', 'S001', '主仓库', ?, ?, ?, ?, ?)",
               {at(B.addDays(-3)), at(B.addDays(-3)), Dialect::flag(true), Dialect::flag(false), Dialect::flag(false)});
        runSql(cnn(), "INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) "
                      "VALUES ('JH0', 'P002', 'P002', 7, 2.25, 0, 1)");
        const QByteArray name = report.toLatin1();
        const ProcResult whole = call(name.constData(), params);
        QVERIFY(!whole.partial);
        QVERIFY(whole.rows.size() >= 3);
        // The stock ledger adds opening and closing rows around each product's lines; a cut leaves the last
        // product's block open, so its page may be longer than k but never reaches the whole listing.
        const bool ledger = report == u"CRAccDetail";
        for (int k = 1; k <= whole.rows.size() + 1; ++k) {
            params.insert("@@FirstRows", k);
            const ProcResult page = call(name.constData(), params);
            QCOMPARE(page.columns, whole.columns);
            QVERIFY2(page.rows.size() <= whole.rows.size(), qPrintable(QString::number(k)));
            QCOMPARE(page.rows, whole.rows.mid(0, page.rows.size()));
            // A cut listing that sums columns gives the whole listing's sums.
            for (auto it = page.totals.cbegin(); it != page.totals.cend(); ++it) {
                Money sum;
                for (qsizetype i = 0; i < whole.rows.size(); ++i) sum += money(whole, int(i), it.key().toLatin1().constData());
                QCOMPARE(moneyOf(it.value()), sum);
            }
            QCOMPARE(!page.totals.isEmpty(), page.partial && report == u"TotSale_MLD");
            QCOMPARE(page.outputs, whole.outputs);   // the price look-up's averages
            if (!ledger) {
                QCOMPARE(page.partial, k < whole.rows.size());
                QCOMPARE(page.rows.size(), qMin<qsizetype>(k, whole.rows.size()));
            } else if (page.partial) {
                QVERIFY(page.rows.size() < whole.rows.size());
                QVERIFY(page.rows.size() >= k);
            } else {
                QCOMPARE(page.rows.size(), whole.rows.size());
            }
        }
    }
};

SD_TEST_GUILESS_MAIN(TestReportOrder)
} // namespace test_reportorder
#include "test_reportorder.moc"
