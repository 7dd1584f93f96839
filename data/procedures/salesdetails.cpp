/*
 * Builds three report row sets on top of SalesReports' bill-line select: a product detail and a
 * salesman detail, and Stp_SaleTotal's one row per customer. The two details are laid out per
 * group as a title row (cs 0), the grouped bill rows (cs 1) and a '-小计-' subtotal (cs 2). Each
 * statement's placeholders are bound in text order, the period of billLines first, then a key
 * twice for the '*ALL'-or-match test. ReportSql::resultOf reads the rows with money as exact text,
 * and two reports then patch a column in C++.
 */
#include "salesdetails.h"
#include "dataprocedures.h"
#include "db.h"
#include "receivables.h"
#include <QHash>

namespace SalesDetails {

namespace {

using ReportSql::Period;

// Title rows leave these columns NULL, and resultOf passes a NULL through instead of turning it
// into money text.
const QStringList kMoney = {QStringLiteral("UnitPric"), QStringLiteral("Amt"), QStringLiteral("TaxAmt")};

// " P1 " gives "P1"; a blank key gives "*ALL", which the statements' "? = '*ALL'" test turns into
// no filter.
QString keyOrAll(const QString &key)
{
    const QString k = key.trimmed();
    return k.isEmpty() ? ReportSql::All : k;
}

// The kind of a bill line by its return flag.
QString kindOf(const QSqlDatabase &db, Side side)
{
    const SalesReports::SideSql &s = SalesReports::sqlOf(side);
    // RetuTag is left unqualified because the expression lands in the outer select over r, whose
    // RetuTag is the grouped bill's flag. The side's two labels go into the statement as quoted
    // literals.
    return QStringLiteral("CASE WHEN RetuTag = %1 THEN '%2' ELSE '%3' END")
        .arg(Dialect::flagLiteral(db, true), QString::fromUtf8(s.returned), QString::fromUtf8(s.sold));
}

// Appends `name` = a + b to every row where both are present.
void appendSum(ProcResult &r, const QString &name, const QString &a, const QString &b)
{
    // Names are matched with case kept, so a and b must be spelled as the statement aliases them;
    // resultOf restores that spelling on PostgreSQL.
    const qsizetype ia = r.columns.indexOf(a), ib = r.columns.indexOf(b);
    if (ia < 0 || ib < 0) throw DbError(QStringLiteral("no column ") + (ia < 0 ? a : b));
    r.columns << name;
    // Title rows have NULL Amt and TaxAmt and get a NULL sum; an Amt of 10.0000 and a TaxAmt of
    // 1.7000 give "11.7000".
    for (QVariantList &row : r.rows)
        row << (row[ia].isNull() || row[ib].isNull() ? QVariant() : QVariant((moneyOf(row[ia]) + moneyOf(row[ib])).toString()));
}

} // namespace

ProcResult productDetail(const QSqlDatabase &db, Side side, const Period &period, const QString &prodId)
{
    const SalesReports::SideSql &s = SalesReports::sqlOf(side);
    const QString prod = keyOrAll(prodId);
    // One bill's lines of the same product, partner, discount and unit price make one row. ORDER
    // BY ProdName, Unit, ProdId, cs puts each title before its rows and the subtotal after;
    // ConfDate and EditSaleId order the rows, and UnitPric (column 10) breaks ties, NULLs first.
    const QString sql =
        QStringLiteral(
            "WITH g AS (SELECT sl.ProdId, sl.PartyId, sl.BillId, sl.BillNo, sl.ConfDate, sl.RetuTag, sl.CashTag, "
            "sl.DisCount, sl.UnitPric, %1 AS Qty, %2 AS Amt, %3 AS Disc FROM (%4) sl "
            "WHERE (? = '%5' OR RTRIM(sl.ProdId) = ?) "
            "GROUP BY sl.ProdId, sl.PartyId, sl.BillId, sl.BillNo, sl.ConfDate, sl.RetuTag, sl.CashTag, sl.DisCount, "
            "sl.UnitPric), "
            "r AS (SELECT g.*, COALESCE(p.ProdName, g.ProdId) AS ProdName, COALESCE(p.Unit, '') AS Unit, "
            "COALESCE(c.%6, g.PartyId) AS CustName FROM g LEFT JOIN Products p ON p.ProdId = g.ProdId "
            "LEFT JOIN %7 c ON c.%8 = g.PartyId) "
            "SELECT ProdName, Unit, ProdId, 1 AS cs, ConfDate, %9 AS ywname, BillId AS SaleId, BillNo AS EditSaleId, "
            "CustName, UnitPric, Qty AS Quantity, Amt, DisCount AS Discount, Disc AS TaxAmt, RetuTag, CashTag FROM r "
            "UNION ALL "
            "SELECT ProdName, Unit, ProdId, 0, NULL, RTRIM(ProdName) || ' 单位:' || RTRIM(Unit), NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL FROM r GROUP BY ProdName, Unit, ProdId "
            "UNION ALL "
            "SELECT ProdName, Unit, ProdId, 2, NULL, '-小计-', NULL, NULL, NULL, NULL, %10, %11, NULL, %12, NULL, NULL "
            "FROM r GROUP BY ProdName, Unit, ProdId "
            "ORDER BY 1, 2, 3, 4, 5, 8%13")
            .arg(Dialect::sum(db, QStringLiteral("sl.Qty")), Dialect::sum(db, QStringLiteral("sl.Amt")),
                 Dialect::sum(db, QStringLiteral("sl.Disc")), SalesReports::billLines(db, side, false), ReportSql::All,
                 QString::fromLatin1(s.partyName), QString::fromLatin1(s.parties), QString::fromLatin1(s.partyKey),
                 kindOf(db, side))
            .arg(Dialect::sum(db, QStringLiteral("Qty")), Dialect::sum(db, QStringLiteral("Amt")),
                 Dialect::sum(db, QStringLiteral("Disc")), ReportSql::thenBy({QStringLiteral("10")}));
    // The period inside billLines comes before g's WHERE, which tests the product key twice.
    QVariantList binds = ReportSql::bound(period);
    binds << prod << prod;
    return ReportSql::resultOf(db, sql, binds, kMoney);
}

ProcResult salesmanDetail(const QSqlDatabase &db, Side side, const Period &period, const QString &saleName)
{
    const SalesReports::SideSql &s = SalesReports::sqlOf(side);
    const QString man = keyOrAll(saleName);
    // Tax is Amt × Tax / 100 per line, rounded by mmul with a missing Tax as 0, then summed per
    // bill. A NULL SaleMan groups as '' but matches only the '*ALL' key, since RTRIM(NULL) = ? is
    // never true.
    const QString sql =
        QStringLiteral(
            "WITH g AS (SELECT COALESCE(sl.SaleMan, '') AS SaleName, sl.PartyId, sl.BillId, sl.BillNo, sl.ConfDate, "
            "sl.RetuTag, sl.CashTag, %1 AS Amt, %2 AS TaxAmt FROM (%3) sl WHERE (? = '%4' OR RTRIM(sl.SaleMan) = ?) "
            "GROUP BY COALESCE(sl.SaleMan, ''), sl.PartyId, sl.BillId, sl.BillNo, sl.ConfDate, sl.RetuTag, sl.CashTag), "
            "r AS (SELECT g.*, COALESCE(c.%5, g.PartyId) AS CustName FROM g LEFT JOIN %6 c ON c.%7 = g.PartyId) "
            "SELECT SaleName, 1 AS cs, ConfDate, %8 AS ywname, BillId AS SaleId, BillNo AS EditSaleId, CustName, Amt, "
            "TaxAmt, RetuTag, CashTag FROM r "
            "UNION ALL SELECT SaleName, 0, NULL, SaleName, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM r GROUP BY SaleName "
            "UNION ALL SELECT SaleName, 2, NULL, '-小计-', NULL, NULL, NULL, %9, %10, NULL, NULL FROM r GROUP BY SaleName "
            "ORDER BY 1, 2, 3, 6")
            .arg(Dialect::sum(db, QStringLiteral("sl.Amt")),
                 Dialect::sum(db, QStringLiteral("mmul(sl.Amt, COALESCE(sl.Tax, 0) * 0.01)")),
                 SalesReports::billLines(db, side, false), ReportSql::All, QString::fromLatin1(s.partyName),
                 QString::fromLatin1(s.parties), QString::fromLatin1(s.partyKey), kindOf(db, side),
                 Dialect::sum(db, QStringLiteral("Amt")))
            .arg(Dialect::sum(db, QStringLiteral("TaxAmt")));
    QVariantList binds = ReportSql::bound(period);
    binds << man << man;
    ProcResult r = ReportSql::resultOf(db, sql, binds, kMoney);
    // A subtotal row's SumAmt is the sum of its two subtotals.
    appendSum(r, QStringLiteral("SumAmt"), QStringLiteral("Amt"), QStringLiteral("TaxAmt"));
    return r;
}

ProcResult Stp_SaleTotal(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    const QString cust = ReportSql::key(params, QStringLiteral("@CustID"));
    const QString yes = Dialect::flagLiteral(db, true);
    const QString inPeriod = QStringLiteral("m.ConfDate >= ? AND m.ConfDate < ?");
    // Customers drives the LEFT JOINs, so every customer gets a row and a missing part becomes 0.
    // SumRet sums the discounted amounts of returns, negative like their quantity. qual discounts
    // the unsigned amount of exchange lines with ChTag '2001' by the bill's DisCount, 100 when
    // missing. orth sums incoming payments with PayTag '13'. SyqkAmt is only a 0 to be
    // overwritten.
    const QString sql =
        QStringLiteral(
            "WITH s AS (SELECT PartyId, %2 AS SumAmt, %3 AS SumDisc, %4 AS SumRet FROM (%1) sl GROUP BY PartyId), "
            "adj AS (SELECT m.CustId AS PartyId, %5 AS AdjAmt FROM Adjunct_M m JOIN Adjunct_D d ON d.SaleId = m.SaleId "
            "WHERE %6 AND %7 GROUP BY m.CustId), "
            "qual AS (SELECT PartyId, %8 AS QualAmt FROM (SELECT m.CustId AS PartyId, %12 AS Amt, "
            "COALESCE(m.DisCount, 100) AS DisCount FROM QualCh_M m JOIN QualCh_D d ON d.SaleId = m.SaleId "
            "WHERE %6 AND %7 AND RTRIM(d.ChTag) = '2001') x GROUP BY PartyId), "
            "orth AS (SELECT m.ReLaId AS PartyId, %9 AS OrthAmt FROM PayMent m "
            "WHERE %6 AND %7 AND m.IOTag = %10 AND RTRIM(m.PayTag) = '13' GROUP BY m.ReLaId) "
            "SELECT c.CustId, c.EditCustId AS EditCustID, c.CustName, COALESCE(c.Discount, 100) AS discount, "
            "0 AS SyqkAmt, COALESCE(s.SumAmt, 0) AS SumAmt, COALESCE(s.SumDisc, 0) AS SumAmt_disc, "
            "COALESCE(a.AdjAmt, 0) AS AdjAmt, COALESCE(s.SumRet, 0) AS SumRet, COALESCE(q.QualAmt, 0) AS QualAmt, "
            "COALESCE(o.OrthAmt, 0) AS OrthAmt FROM Customers c LEFT JOIN s ON s.PartyId = c.CustId "
            "LEFT JOIN adj a ON a.PartyId = c.CustId LEFT JOIN qual q ON q.PartyId = c.CustId "
            "LEFT JOIN orth o ON o.PartyId = c.CustId "
            "WHERE (? = '%11' OR RTRIM(c.CustId) = ?) ORDER BY c.EditCustId, c.CustId")
            .arg(SalesReports::billLines(db, Side::Sales, true), Dialect::sum(db, QStringLiteral("Amt")),
                 Dialect::sum(db, QStringLiteral("Disc")),
                 Dialect::sum(db, QStringLiteral("CASE WHEN RetuTag = %1 THEN Disc ELSE 0 END").arg(yes)),
                 Dialect::sum(db, QStringLiteral("mmul(d.UnitPric, %1)").arg(ReportSql::signedQty(db))),
                 ReportSql::counted(db), inPeriod,
                 Dialect::sum(db, QStringLiteral("mmul(Amt, DisCount * 0.01)")), Dialect::sum(db, QStringLiteral("m.Amount")))
            .arg(yes, ReportSql::All, ReportSql::once(db, QStringLiteral("mmul(d.UnitPric, d.Quantity)")));
    const QVariantList p = ReportSql::bound(period);
    QVariantList binds = p;
    // The period and customer key inside billLines, the period for adj, qual and orth, then the
    // customer key of the outer WHERE.
    binds << cust << cust << p << p << p << cust << cust;
    ProcResult r = ReportSql::resultOf(db, sql, binds, {QStringLiteral("SyqkAmt"), QStringLiteral("SumAmt"),
                                           QStringLiteral("SumAmt_disc"), QStringLiteral("AdjAmt"),
                                           QStringLiteral("SumRet"), QStringLiteral("QualAmt"), QStringLiteral("OrthAmt")});

    // Owed at the end of the previous month: the receivable book's opening balance at the first of the month.
    const QDateTime monthStart = QDate(period.begin.date().year(), period.begin.date().month(), 1).startOfDay();
    // Read over an empty period starting at midnight on the first of @bDate's month: a begin on
    // the 15th reads the opening balance as of the 1st.
    QHash<QString, Money> owed;
    for (const Receivables::Balance &b :
         Receivables::balances(db, Receivables::Side::Customers, {monthStart, monthStart}, cust))
        owed.insert(b.relaId, b.opening);
    const qsizetype key = r.columns.indexOf(QStringLiteral("CustId"));
    const qsizetype at = r.columns.indexOf(QStringLiteral("SyqkAmt"));
    // The row's CustId is trimmed before the lookup; a customer the book has no balance for gets
    // value()'s default-constructed Money.
    for (QVariantList &row : r.rows) row[at] = owed.value(row[key].toString().trimmed()).toString();
    return r;
}

} // namespace SalesDetails
