/*
 * Holds the SQL shared by the sales and purchase reports and the reports built on it. sqlOf gives
 * each side's table and column names. billLines turns them into one select of signed, priced and
 * discounted bill lines for the period, and each report wraps that select in its own grouping and
 * ordering. Every statement's ? placeholders are bound in the order they appear in the text, with
 * the period of billLines first. ReportSql::resultOf reads the rows, handing the listed columns
 * out as exact money text, and salesmanPerformance then adds its NoAmt column in C++.
 */
#include "salesreports.h"
#include "dataprocedures.h"
#include "db.h"

namespace SalesReports {

using ReportSql::Period;

const SideSql &sqlOf(Side side)
{
    // One static set per side, built on first use and handed out by reference. The two Chinese
    // strings are the labels shown for a bill line that is a sale or a purchase and for one that
    // is a return.
    static const SideSql sales{"SaleMaster", "SaleDetail", "SaleId", "EditSaleId", "CustId",
                               "Customers", "CustId", "EditCustId", "CustName", "往来销售", "销售退货"};
    static const SideSql purchases{"StockMaster", "StockDetail", "StocId", "EditStocId", "SuppId",
                                   "Suppliers", "SuppId", "EditSuppId", "SuppName", "采购入库", "退货出库"};
    // Any side other than Side::Sales gets the purchase names.
    return side == Side::Sales ? sales : purchases;
}

QString billLines(const QSqlDatabase &db, Side side, bool partyFilter)
{
    const SideSql &s = sqlOf(side);
    // The quantity is signed by the master's return flag, so a return's Qty, Amt, Disc and CostAmt
    // all come out negative.
    const QString q = ReportSql::signedQty(db);
    // Only sales bills carry a discount, a cash flag and a cost price. Purchases get 100 (no
    // discount), a false flag literal, and their unit price as cost.
    const QString disc = side == Side::Sales ? QStringLiteral("COALESCE(m.DisCount, 100)") : QStringLiteral("100");
    const QString cash = side == Side::Sales ? QStringLiteral("m.CashTag") : Dialect::flagLiteral(db, false);
    const QString cost = side == Side::Sales ? QStringLiteral("d.CostPric") : QStringLiteral("d.UnitPric");
    // Amt is the unit price × the signed quantity rounded to money, with the wholeness test made
    // on the unsigned d.Quantity; on PostgreSQL once() keeps it computed in the inner select.
    // CostAmt is the same product on the cost, a missing cost taken as 0. Disc then discounts the
    // rounded Amt: DisCount 95 turns 10.0000 into 9.5000, and 100 leaves Amt as it is.
    QString where = QStringLiteral("%1 AND m.ConfDate >= ? AND m.ConfDate < ?").arg(ReportSql::counted(db));
    // Two more placeholders after the period's two: "*ALL" bound twice passes every bill, and any
    // other key keeps only the bills whose trimmed party id equals it.
    if (partyFilter)
        where += QStringLiteral(" AND (? = '%1' OR RTRIM(m.%2) = ?)").arg(ReportSql::All, QString::fromLatin1(s.party));
    // The discount applies to the line's rounded amount, read from the inner select.
    return QStringLiteral(
               "SELECT BillId, BillNo, PartyId, ConfDate, Remark, RetuTag, CashTag, DisCount, SaleMan, WareName, ProdId, "
               "UnitPric, Tax, Qty, Amt, %12 AS Disc, CostPric, CostAmt FROM ("
               "SELECT m.%1 AS BillId, m.%2 AS BillNo, m.%3 AS PartyId, m.ConfDate, m.Remark, m.RetuTag, %4 AS CashTag, "
               "%5 AS DisCount, m.SaleMan, m.WareName, d.ProdId, d.UnitPric, d.Tax, %6 AS Qty, %7 AS Amt, "
               "%8 AS CostPric, %13 AS CostAmt "
               "FROM %9 m JOIN %10 d ON d.%1 = m.%1 WHERE %11) b")
        .arg(QString::fromLatin1(s.key), QString::fromLatin1(s.number), QString::fromLatin1(s.party), cash, disc, q,
             ReportSql::once(db, ReportSql::product(db, QStringLiteral("d.UnitPric"), q, QStringLiteral("d.Quantity"))),
             cost, QString::fromLatin1(s.master))
        .arg(QString::fromLatin1(s.detail), where, ReportSql::discounted(db, QStringLiteral("Amt"), QStringLiteral("DisCount")),
             ReportSql::product(db, QStringLiteral("COALESCE(%1, 0)").arg(cost), q, QStringLiteral("d.Quantity")));
}

namespace {

// Each report lists only some of these columns; a name a report lacks is simply not matched.
const QStringList kMoney = {QStringLiteral("SumAmt"), QStringLiteral("SumTax"), QStringLiteral("AdjAmt"),
                            QStringLiteral("UnitPric"), QStringLiteral("Amt"), QStringLiteral("TaxAmt")};

} // namespace

ProcResult partySummary(const QSqlDatabase &db, Side side, const Period &period)
{
    const SideSql &s = sqlOf(side);
    const bool sales = side == Side::Sales;
    QVariantList params = ReportSql::bound(period);
    // Parts sales of the same customers and period.
    QString adj = QStringLiteral("SELECT NULL AS PartyId, 0 AS AdjAmt WHERE 1 = 0");
    // Purchases have no parts sales: adj stays an empty select, so every AdjAmt comes out 0
    // through COALESCE.
    if (sales) {
        adj = QStringLiteral("SELECT m.CustId AS PartyId, %1 AS AdjAmt FROM Adjunct_M m JOIN Adjunct_D d "
                             "ON d.SaleId = m.SaleId WHERE %2 AND m.ConfDate >= ? AND m.ConfDate < ? GROUP BY m.CustId")
                  .arg(Dialect::sum(db, QStringLiteral("mmul(d.UnitPric, %1)").arg(ReportSql::signedQty(db))),
                       ReportSql::counted(db));
        // adj's period placeholders follow those of billLines, because adj comes after s in the
        // WITH.
        params << ReportSql::bound(period);
    }
    // s drives the joins, so only parties with lines in the period get a row. A party missing from
    // the party table shows its id as EditId and RelaName. Discount is the customer's (100 when
    // missing) and always 100 for purchases, and the id column is named CustId on both sides.
    const QString sql =
        // The lines are read in the sum's own sub-select: a WITH of them would be written out whole first.
        QStringLiteral("WITH s AS (SELECT PartyId, %3 AS SumAmt, %4 AS SumTax FROM (%1) sl GROUP BY PartyId), "
                       "adj AS (%2) "
                       "SELECT s.PartyId AS CustId, COALESCE(c.%5, s.PartyId) AS EditId, "
                       "COALESCE(c.%6, s.PartyId) AS RelaName, %7 AS Discount, s.SumAmt, s.SumTax, "
                       "COALESCE(a.AdjAmt, 0) AS AdjAmt "
                       "FROM s LEFT JOIN %8 c ON c.%9 = s.PartyId LEFT JOIN adj a ON a.PartyId = s.PartyId "
                       "ORDER BY EditId, s.PartyId")
            .arg(billLines(db, side, false), adj, Dialect::sum(db, QStringLiteral("Amt")),
                 Dialect::sum(db, QStringLiteral("Disc")), QString::fromLatin1(s.partyNumber),
                 QString::fromLatin1(s.partyName), sales ? QStringLiteral("COALESCE(c.Discount, 100)") : QStringLiteral("100"),
                 QString::fromLatin1(s.parties), QString::fromLatin1(s.partyKey));
    return ReportSql::resultOf(db, sql, params, kMoney);
}

ProcResult partyDetail(const QSqlDatabase &db, Side side, const Period &period, const QString &partyId, int firstRows)
{
    const SideSql &s = sqlOf(side);
    // Trimmed like the RTRIM(m.party) it is compared with in billLines' filter.
    const QString party = partyId.trimmed().isEmpty() ? ReportSql::All : partyId.trimmed();
    QVariantList params = ReportSql::bound(period);
    // The period, then the party key twice, as billLines(…, true) places them.
    params << party << party;
    // Subtotal rows (cs 2) sum Qty, Amt and Disc per CustName. The order runs CustName, cs,
    // ConfDate, EditSaleId, then SaleId, ProdName, Unit, UnitPric and Quantity with NULLs first.
    // Each subtotal follows its lines, and both engines give the same order, so a cut at firstRows
    // is a prefix of the whole listing.
    const QString sql =
        QStringLiteral(
            "WITH r AS (SELECT sl.*, COALESCE(c.%1, sl.PartyId) AS CustName, p.ProdName, p.Unit FROM (%2) sl "
            "LEFT JOIN %3 c ON c.%4 = sl.PartyId LEFT JOIN Products p ON p.ProdId = sl.ProdId) "
            "SELECT CustName, CASE WHEN RetuTag = %5 THEN '%6' ELSE '%7' END AS ywname, ConfDate, BillId AS SaleId, "
            "BillNo AS EditSaleId, ProdName, Unit, UnitPric, Qty AS Quantity, DisCount AS Discount, Amt, "
            "Disc AS TaxAmt, 0 AS AdjAmt, 1 AS cs, RetuTag, CashTag FROM r "
            "UNION ALL "
            "SELECT CustName, '-小计-', NULL, NULL, NULL, NULL, NULL, NULL, %8, NULL, %9, %10, 0, 2, NULL, NULL "
            "FROM r GROUP BY CustName "
            "ORDER BY 1, 14, 3, 5%11")
            .arg(QString::fromLatin1(s.partyName), billLines(db, side, true), QString::fromLatin1(s.parties),
                 QString::fromLatin1(s.partyKey), Dialect::flagLiteral(db, true), QString::fromUtf8(s.returned),
                 QString::fromUtf8(s.sold), Dialect::sum(db, QStringLiteral("Qty")), Dialect::sum(db, QStringLiteral("Amt")))
            .arg(Dialect::sum(db, QStringLiteral("Disc")), ReportSql::thenBy({"4", "6", "7", "8", "9"}));
    // A firstRows above 0 appends LIMIT to this ORDER BY and binds firstRows + 1 last. Asking for
    // 1000 reads up to 1001 rows, keeps 1000, and marks the result partial when the 1001st came.
    return ReportSql::resultOf(db, sql, params, kMoney, firstRows);
}

ProcResult productSummary(const QSqlDatabase &db, Side side, const Period &period)
{
    // Grouped by RetuTag as well, so a product with both sales and returns gives two rows, the
    // returns' sums negative; RetuTag orders them but is not selected.
    const QString sql = QStringLiteral("SELECT sl.ProdId AS Prodid, p.EditProdId, p.ProdName, %1 AS SumAmt, %2 AS SumTax "
                                       "FROM (%3) sl LEFT JOIN Products p ON p.ProdId = sl.ProdId "
                                       "GROUP BY sl.ProdId, sl.RetuTag, p.EditProdId, p.ProdName "
                                       "ORDER BY p.EditProdId, sl.ProdId, sl.RetuTag")
                            .arg(Dialect::sum(db, QStringLiteral("sl.Amt")), Dialect::sum(db, QStringLiteral("sl.Disc")),
                                 billLines(db, side, false));
    return ReportSql::resultOf(db, sql, ReportSql::bound(period), kMoney);
}

ProcResult TotaDetail(const QSqlDatabase &db, const Procedures::Params &params)
{
    // "2" after trimming selects purchases; anything else, a missing value included, selects
    // sales.
    const Side side = procParam(params, QStringLiteral("@OutType")).toString().trimmed() == u"2" ? Side::Purchases
                                                                                                : Side::Sales;
    const SideSql &s = sqlOf(side);
    // A blank or missing value gives "%", which LIKE matches against any text; with the COALESCE
    // to '' this takes in products with no barcode or name too. Any other value is used as the
    // caller's own LIKE pattern.
    const auto pattern = [&](const char *name) {
        const QString v = procParam(params, QString::fromLatin1(name)).toString().trimmed();
        return v.isEmpty() ? QStringLiteral("%") : v;
    };
    const QString ware = ReportSql::key(params, QStringLiteral("@WareName"));
    const QString party = ReportSql::key(params, QStringLiteral("@CustName"));
    // One row per product and unit price. The product's own fields come through MAX because only
    // sl.ProdId is grouped, and the party filter compares the party's name, not its id. SaleAmt
    // prices each line's signed Qty at the list price (0 when missing) before summing.
    const QString sql =
        QStringLiteral("SELECT MAX(p.ProdBarCode) AS ProdBarcode, MAX(p.ProdName) AS ProdName, MAX(p.Unit) AS Unit, "
                       "sl.UnitPric, %1 AS Qty, %2 AS Amt, %3 AS DisAmt, MAX(p.PricSale) AS PricSale, "
                       "%4 AS SaleAmt FROM (%5) sl "
                       "LEFT JOIN Products p ON p.ProdId = sl.ProdId LEFT JOIN %6 c ON c.%7 = sl.PartyId "
                       "WHERE (? = '%8' OR RTRIM(sl.WareName) = ?) AND (? = '%8' OR RTRIM(c.%9) = ?) "
                       "AND COALESCE(p.ProdBarCode, '') LIKE ? AND COALESCE(p.ProdName, '') LIKE ? "
                       "GROUP BY sl.ProdId, sl.UnitPric ORDER BY MAX(p.EditProdId), sl.ProdId, sl.UnitPric")
            .arg(Dialect::sum(db, QStringLiteral("sl.Qty")), Dialect::sum(db, QStringLiteral("sl.Amt")),
                 Dialect::sum(db, QStringLiteral("sl.Disc")),
                 Dialect::sum(db, QStringLiteral("mmul(COALESCE(p.PricSale, 0), sl.Qty)")),
                 billLines(db, side, false), QString::fromLatin1(s.parties), QString::fromLatin1(s.partyKey),
                 ReportSql::All, QString::fromLatin1(s.partyName));
    // The period, the warehouse key twice, the party key twice, then the barcode and name
    // patterns.
    QVariantList binds = ReportSql::bound(ReportSql::period(params));
    binds << ware << ware << party << party << pattern("@ProdBarcode") << pattern("@ProdName");
    return ReportSql::resultOf(db, sql, binds, {QStringLiteral("UnitPric"), QStringLiteral("Amt"), QStringLiteral("DisAmt"),
                                   QStringLiteral("PricSale"), QStringLiteral("SaleAmt")});
}

ProcResult salesmanSummary(const QSqlDatabase &db, Side side, const Period &period)
{
    // Tax per line is Amt × Tax / 100 rounded by mmul, a missing Tax as 0. SumAmtTax adds Amt and
    // that tax on each line before summing, so it equals SumAmt + SumTax.
    const QString tax = QStringLiteral("mmul(sl.Amt, COALESCE(sl.Tax, 0) * 0.01)");
    const QString sql = QStringLiteral("SELECT COALESCE(sl.SaleMan, '') AS SaleName, %1 AS SumAmt, %2 AS SumTax, "
                                       "%3 AS SumAmtTax FROM (%4) sl GROUP BY COALESCE(sl.SaleMan, '') ORDER BY 1")
                            .arg(Dialect::sum(db, QStringLiteral("sl.Amt")), Dialect::sum(db, tax),
                                 Dialect::sum(db, QStringLiteral("sl.Amt + ") + tax), billLines(db, side, false));
    return ReportSql::resultOf(db, sql, ReportSql::bound(period), {QStringLiteral("SumAmt"), QStringLiteral("SumTax"), QStringLiteral("SumAmtTax")});
}

ProcResult salesmanPerformance(const QSqlDatabase &db, const Period &period)
{
    const QString yes = Dialect::flagLiteral(db, true);
    // b holds each sales bill's discounted total. paid sums payment detail amounts of posted,
    // unvoided payments with IOTag true, whatever their date, per trimmed bill id. TaxAmt sums the
    // bills that are not returns, and RTaxAmt sums the returns turned positive.
    const QString sql =
        QStringLiteral(
            "WITH b AS (SELECT sl.BillId, COALESCE(sl.SaleMan, '') AS SaleMan, sl.RetuTag, %1 AS Amt FROM (%2) sl "
            "GROUP BY sl.BillId, COALESCE(sl.SaleMan, ''), sl.RetuTag), "
            "paid AS (SELECT RTRIM(d.BillId) AS BillId, %3 AS PayAmt FROM PayMentDetail d "
            "JOIN PayMent p ON %9 WHERE %4 AND p.IOTag = %5 GROUP BY RTRIM(d.BillId)) "
            "SELECT b.SaleMan, %6 AS TaxAmt, %7 AS RTaxAmt, %8 AS PayAmt FROM b "
            "LEFT JOIN paid ON paid.BillId = RTRIM(b.BillId) GROUP BY b.SaleMan ORDER BY 1")
            .arg(Dialect::sum(db, QStringLiteral("sl.Disc")), billLines(db, Side::Sales, false),
                 Dialect::sum(db, QStringLiteral("COALESCE(d.PayAmt, 0)")), ReportSql::counted(db, QStringLiteral("p")),
                 yes, Dialect::sum(db, QStringLiteral("CASE WHEN b.RetuTag = %1 THEN 0 ELSE b.Amt END").arg(yes)),
                 Dialect::sum(db, QStringLiteral("CASE WHEN b.RetuTag = %1 THEN -b.Amt ELSE 0 END").arg(yes)),
                 Dialect::sum(db, QStringLiteral("COALESCE(paid.PayAmt, 0)")),
                 Dialect::sameKey(QStringLiteral("p.PayId"), QStringLiteral("d.PayId")));
    // Only the period is bound, because paid has no placeholders.
    ProcResult r = ReportSql::resultOf(db, sql, ReportSql::bound(period), {QStringLiteral("TaxAmt"), QStringLiteral("RTaxAmt"), QStringLiteral("PayAmt")});
    // Returns are taken off what is still to be received.
    r.columns << QStringLiteral("NoAmt");
    // Cells are read by position, in select order: TaxAmt, RTaxAmt, PayAmt. With 1000.0000,
    // 100.0000 and 600.0000 these give a NoAmt of "300.0000".
    for (QVariantList &row : r.rows)
        row << (moneyOf(row[1]) - moneyOf(row[2]) - moneyOf(row[3])).toString();
    return r;
}

ProcResult Stp_CustSum(const QSqlDatabase &db, const Procedures::Params &params)
{
    // ReportSql::period throws DbError when @bDate or @eDate is missing or unreadable.
    return partySummary(db, Side::Sales, ReportSql::period(params));
}

ProcResult Stp_CustList(const QSqlDatabase &db, const Procedures::Params &params)
{
    // A blank @CustId lists every customer, and a positive @@FirstRows cuts the listing there.
    return partyDetail(db, Side::Sales, ReportSql::period(params), ReportSql::key(params, QStringLiteral("@CustId")),
                       ReportSql::firstRows(params));
}

} // namespace SalesReports
