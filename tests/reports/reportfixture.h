/*
 * Seeds a small database for the report tests: three customers, one supplier and two products,
 * then sales, a parts sale, purchases and payments built from Bill rows. Each bill is one master
 * row plus one detail line, with ConfDate equal to MakeDate and a tax of 17. B and E bound the
 * March 2026 period. Some bills lie just outside it (February, and the first minute of April), and
 * others are drafts or voided, so reports can show what they leave out. The ledger and movement
 * fixtures call seed() first and add their own rows on top.
 */
#pragma once
// A small fixture for the reports: sales, a return, a draft, a voided bill and next month's bill, a parts sale,
// purchases with a return and a draft, receipts (one unposted) and a payment to a supplier. Period: March 2026.
#include "db.h"
#include "tdm.h"
#include <QDateTime>

namespace ReportFixture {

inline QSqlDatabase cnn() { return dm().Cnn(); }

// Bills default to 09:00. The value goes through Dialect::dateTime so each backend gets its own
// date-time form.
inline QVariant at(const QDate &d, const QTime &t = QTime(9, 0)) { return Dialect::dateTime(QDateTime(d, t)); }

// Quantities and prices are strings passed to the database as given, so decimals like 12.35 are
// not rounded through double. discount is the DisCount percentage, and time is used only by
// addSale.
struct Bill {
    const char *id;
    const char *party;
    QDate date;
    bool posted;
    bool voided;
    bool ret;
    int discount;
    const char *prod;
    const char *qty;
    const char *price;
    QTime time = QTime(9, 0);
};

// The master and detail table names are parameters so the same row shape fills Adjunct_M/Adjunct_D
// for the parts sale. Each sale is non-cash and sold by the same salesman.
inline void addSale(const Bill &b, const char *master = "SaleMaster", const char *detail = "SaleDetail")
{
    runSql(cnn(),
           QStringLiteral("INSERT INTO %1 (SaleId, EditSaleId, CustId, MakeDate, ConfDate, ConfTag, CancTag, RetuTag, "
                          "CashTag, DisCount, SaleMan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '李四')")
               .arg(QLatin1String(master)),
           {b.id, b.id, b.party, at(b.date, b.time), at(b.date, b.time), Dialect::flag(b.posted), Dialect::flag(b.voided),
            Dialect::flag(b.ret), Dialect::flag(false), b.discount});
    runSql(cnn(),
           QStringLiteral("INSERT INTO %1 (SaleId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) "
                          "VALUES (?, ?, ?, ?, ?, 17, 1)")
               .arg(QLatin1String(detail)),
           {b.id, b.prod, b.prod, b.qty, b.price});
}

// Purchases ignore b.discount and b.time and are always dated at 09:00.
inline void addPurchase(const Bill &b)
{
    runSql(cnn(),
           "INSERT INTO StockMaster (StocId, EditStocId, SuppId, MakeDate, ConfDate, ConfTag, CancTag, RetuTag) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
           {b.id, b.id, b.party, at(b.date), at(b.date), Dialect::flag(b.posted), Dialect::flag(b.voided),
            Dialect::flag(b.ret)});
    runSql(cnn(), "INSERT INTO StockDetail (StocId, ProdId, EditProdId, Quantity, UnitPric, Tax, Cs) VALUES (?, ?, ?, ?, ?, 17, 1)",
           {b.id, b.prod, b.prod, b.qty, b.price});
}

// receipt sets IOTag, so false marks a payment to a supplier; CancTag is always false.
inline void addPay(const char *id, const char *party, const QDate &d, bool receipt, bool posted, const char *amount)
{
    runSql(cnn(),
           "INSERT INTO PayMent (PayId, EditPayId, ReLaId, MakeDate, ConfDate, ConfTag, CancTag, IOTag, Amount) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {id, id, party, at(d), at(d), Dialect::flag(posted), Dialect::flag(false), Dialect::flag(receipt), amount});
}

// E is a date only; XS2 sits at 23:30 on it and XS5 at 00:00 the day after, to test the period's
// upper bound.
inline const QDate B(2026, 3, 1), E(2026, 3, 31);

inline void seed()
{
    runSql(cnn(), "INSERT INTO Customers (CustId, EditCustId, CustName, Discount) VALUES "
                  "('C001', 'K-01', '华东商行', 90), ('C002', 'K-02', '西城百货', 95), ('C003', 'K-03', '南门五金', 100)");
    runSql(cnn(), "INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES ('S001', 'G-01', '永和文具厂')");
    runSql(cnn(), "INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricSale, PricStoc) VALUES "
                  "('P001', 'P001', '钢笔', '支', 5, 3.45), ('P002', 'P002', '墨水', '瓶', 12.35, 8)");
    const Bill sales[] = {
        {"XS0", "C001", QDate(2026, 2, 27), true, false, false, 100, "P002", "8", "12.50"},   // opening 100.00
        {"XS6", "C003", QDate(2026, 2, 20), true, false, false, 100, "P001", "20", "6.15"},   // opening 123.00
        {"XS1", "C001", QDate(2026, 3, 5), true, false, false, 90, "P001", "10", "5.00"},     // 50.00, 45.00
        {"XT1", "C001", QDate(2026, 3, 10), true, false, true, 90, "P001", "2", "5.00"},      // −10.00, −9.00
        // 12.35 × 3.25 = 40.1375; × 95 % = 38.130625 → 38.1306; on the last evening of the period.
        {"XS2", "C002", E, true, false, false, 95, "P002", "12.35", "3.25", QTime(23, 30)},
        {"XS3", "C002", QDate(2026, 3, 12), false, false, false, 100, "P002", "7", "11.11"},  // draft
        {"XS4", "C001", QDate(2026, 3, 15), true, true, false, 100, "P001", "4", "5.00"},     // voided
        {"XS5", "C002", QDate(2026, 4, 1), true, false, false, 100, "P002", "1", "9.99", QTime(0, 0)},
    };
    for (const Bill &b : sales) addSale(b);
    // The parts sale goes into Adjunct_M/Adjunct_D, not SaleMaster.
    addSale({"PJ1", "C001", QDate(2026, 3, 6), true, false, false, 100, "P002", "2", "1.25"}, "Adjunct_M", "Adjunct_D");
    addPurchase({"JH1", "S001", QDate(2026, 3, 3), true, false, false, 100, "P001", "15", "3.45"});   // 51.75
    addPurchase({"JT1", "S001", QDate(2026, 3, 8), true, false, true, 100, "P001", "1", "3.45"});     // −3.45
    addPurchase({"JH2", "S001", QDate(2026, 3, 9), false, false, false, 100, "P001", "9", "3.45"});   // draft
    addPay("SK0", "C001", QDate(2026, 2, 28), true, true, "30");
    addPay("SK1", "C001", QDate(2026, 3, 20), true, true, "25.55");
    addPay("SK2", "C002", QDate(2026, 3, 18), true, false, "10");
    addPay("SK3", "C002", QDate(2026, 3, 25), true, true, "12.34");
    // FK1 is the only payment (IOTag false); SK0 falls before B and SK2 is unposted.
    addPay("FK1", "S001", QDate(2026, 3, 22), false, true, "100");
}

} // namespace ReportFixture
