/*
 * Month-end test rows are written with plain SQL into the tables a closing reads, and readers
 * return what a closing writes. Every helper uses the current test connection from cnn(), so it
 * must run after the test's database setup. seedMarch builds the fixed scenario most tests start
 * from, using product, lastMonth, openBooks, closed, opening and bill. snapshot dumps each table a
 * run may change so tests can compare before and after. figures, price and cost read single
 * results in the form the assertions use.
 */
#pragma once
// Rows for month-end tests written straight into the tables: products, last month's figures, bills.
#include "db.h"
#include "monthend.h"
#include "tdm.h"
#include <QDate>
#include <QSqlRecord>
#include <QStringList>

namespace MonthFixture {

inline QSqlDatabase cnn() { return dm().Cnn(); }

inline void product(const QString &id, const QString &purchasePrice, const QString &barcode = {})
{
    // The bar code defaults to 69 followed by the id, and the sale price is always 99. The
    // purchase price goes in as text so the stored decimal is exact.
    runSql(cnn(),
           QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, ProdBarCode, PricStoc, PricSale) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
           {id, id, QStringLiteral("货品") + id, QStringLiteral("个"), barcode.isEmpty() ? QStringLiteral("69") + id : barcode,
            purchasePrice, QStringLiteral("99")});
}

inline void lastMonth(const QString &id, const QString &qty, const QString &price)
{
    // The figures row is keyed by the product id in the barcode column, which is how figures()
    // looks it up.
    runSql(cnn(), QStringLiteral("INSERT INTO StockMonthPrice (barcode, Qty, Price) VALUES (?, ?, ?)"), {id, qty, price});
}

inline void openBooks(const QDate &d)
{
    // Dialect::date formats the date for whichever backend is in use.
    runSql(cnn(), QStringLiteral("INSERT INTO StartDate (mDate) VALUES (?)"), {Dialect::date(d)});
}

inline void closed(const QDate &month)
{
    // One MonthTotal row marks a month closed, dated on its first day.
    runSql(cnn(), QStringLiteral("INSERT INTO MonthTotal (mDate) VALUES (?)"), {Dialect::date(month)});
}

inline void opening(const QString &id, const QString &qty)
{
    // Opening stock sits in the same warehouse as every bill below, with a unit price of 0.
    runSql(cnn(), QStringLiteral("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity, UnitPric) "
                                 "VALUES (?, ?, '主仓库', ?, 0)"),
           {id, id, qty});
}

// The defaults give a posted, ordinary bill. Designated initializers change one flag, so
// {.returned = true} is still posted.
struct Bill {
    bool posted = true;
    bool returned = false;
    bool voided = false;
};

// A purchase bill (StockMaster) or sales bill (SaleMaster) with lines {ProdId, Quantity, UnitPric}.
inline void bill(bool purchase, const QString &billId, const QDateTime &confDate, const Bill &b,
                 const QList<QStringList> &lines)
{
    const QString master = purchase ? QStringLiteral("StockMaster") : QStringLiteral("SaleMaster");
    const QString detail = purchase ? QStringLiteral("StockDetail") : QStringLiteral("SaleDetail");
    // Key column for the master and its lines; Edit%2 becomes EditStocId or EditSaleId.
    const QString key = purchase ? QStringLiteral("StocId") : QStringLiteral("SaleId");
    // The confirmation date is also stored as the making date.
    runSql(cnn(),
           QStringLiteral("INSERT INTO %1 (%2, Edit%2, WareName, RetuTag, ConfTag, CancTag, ConfDate, MakeDate) "
                          "VALUES (?, ?, '主仓库', ?, ?, ?, ?, ?)")
               .arg(master, key),
           {billId, billId, Dialect::flag(b.returned), Dialect::flag(b.posted), Dialect::flag(b.voided),
            Dialect::dateTime(confDate), Dialect::dateTime(confDate)});
    // Only sales lines get a CostPric: the line's fourth element, or 1.1111 when there is none.
    // That is the cost tests expect on lines a closing leaves alone.
    for (const QStringList &l : lines)
        runSql(cnn(),
               QStringLiteral("INSERT INTO %1 (%2, ProdId, EditProdId, Quantity, UnitPric%3) VALUES (?, ?, ?, ?, ?%4)")
                   .arg(detail, key, purchase ? QString() : QStringLiteral(", CostPric"),
                        purchase ? QString() : QStringLiteral(", ?")),
               purchase ? QVariantList{billId, l[0], l[0], l[1], l[2]}
                        : QVariantList{billId, l[0], l[0], l[1], l[2], l.value(3, QStringLiteral("1.1111"))});
}

// March stands for the month as its first day. AfterMarch is a moment in April, late enough for
// March to count as over.
inline const QDate March(2026, 3, 1);
inline const QDateTime AfterMarch(QDate(2026, 4, 5), QTime(10, 0));
inline QDateTime at(int month, int day, const QTime &t = QTime(12, 0)) { return QDateTime(QDate(2026, month, day), t); }

// The worked example and its neighbours: books open since February, February closed, March to close.
inline void seedMarch()
{
    // Books opened on 1 February with February closed, so March is the month to close.
    openBooks(QDate(2026, 2, 1));
    closed(QDate(2026, 2, 1));
    product("P1", "4.00");
    product("P2", "7.3456");   // no figures at all
    product("P3", "2.5");      // last month's quantity and March purchases cancel out
    product("P4", "3");        // average 1.625: two decimals half away from zero give 1.63
    // P1's March average is (10 × 5 + 20 × 5.5 + 10 × 7) / 40 = 230 / 40 = 5.75.
    lastMonth("P1", "10", "5.000");
    lastMonth("P3", "-6", "3.21");
    opening("P1", "10");
    const MonthFixture::Bill posted;
    bill(true, "B1", at(3, 3), posted, {{"P1", "20", "5.5"}, {"P3", "6", "4.4444"}, {"P4", "8", "1.625"}});
    // B2 at the last second of March counts. B5 in April and the returned, unposted and voided B3,
    // B4 and B7 stay out of the average, and February's B6 moves stock only.
    bill(true, "B2", at(3, 31, QTime(23, 59, 59)), posted, {{"P1", "10", "7"}});
    bill(true, "B3", at(3, 10), {.returned = true}, {{"P1", "3", "9.99"}});
    bill(true, "B4", at(3, 12), {.posted = false}, {{"P1", "50", "1"}});
    bill(true, "B5", at(4, 2), posted, {{"P1", "7", "2"}});
    bill(true, "B6", at(2, 28, QTime(23, 59, 59)), posted, {{"P1", "5", "1"}});
    bill(true, "B7", at(3, 14), {.voided = true}, {{"P1", "40", "0.5"}});
    // S1 and the returned S2 are March sales. S3 at midnight on 1 April and S4 in February are
    // not.
    bill(false, "S1", at(3, 15), posted, {{"P1", "4", "9"}, {"P2", "1.5", "12"}});
    bill(false, "S2", at(3, 20), {.returned = true}, {{"P1", "1", "9"}});
    bill(false, "S3", at(4, 1, QTime(0, 0)), posted, {{"P1", "2", "9"}});
    bill(false, "S4", at(2, 27), posted, {{"P1", "1", "9"}});
}

// Everything a closing run may write, as comparable text.
inline QStringList snapshot()
{
    QStringList out;
    // Rows are flattened to text with nulls written as NULL, so they differ from empty text. Each
    // query ends with a -- line so rows cannot shift between tables unnoticed.
    const auto dump = [&](const QString &sql) {
        QSqlQuery q = runSql(cnn(), sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                row << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            out << row.join(u'|');
        }
        out << QStringLiteral("--");
    };
    // Each query orders its rows so the comparison does not depend on storage order; MonthTotal
    // follows Auid.
    dump(QStringLiteral("SELECT barcode, Qty, Price FROM StockMonthPrice ORDER BY barcode, Qty, Price"));
    dump(QStringLiteral("SELECT ProdId, PricStoc FROM Products ORDER BY ProdId"));
    dump(QStringLiteral("SELECT SaleId, ProdId, Quantity, CostPric FROM SaleDetail ORDER BY SaleId, ProdId, Quantity"));
    dump(QStringLiteral("SELECT mDate FROM MonthTotal ORDER BY Auid"));
    return out;
}

inline QVariant value(const QString &sql, const QVariantList &params = {}) { return scalarSql(cnn(), sql, params); }

inline Money price(const QString &prodId)
{
    return moneyOf(value(QStringLiteral("SELECT PricStoc FROM Products WHERE ProdId = ?"), {prodId}));
}

inline Money cost(const QString &saleId, const QString &prodId)
{
    return moneyOf(value(QStringLiteral("SELECT CostPric FROM SaleDetail WHERE SaleId = ? AND ProdId = ?"),
                         {saleId, prodId}));
}

inline QString figures(const QString &prodId)
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT Qty, Price FROM StockMonthPrice WHERE barcode = ?"), {prodId});
    QStringList rows;
    while (q.next()) rows << MonthEnd::shortest(qtyOf(q.value(0))) + u'@' + MonthEnd::shortest(moneyOf(q.value(1)));
    return rows.join(u',');
}

}
