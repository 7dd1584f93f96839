/*
 * Looks up the prices a product was bought or sold at (FindPric) and the purchase bills behind its
 * cost (purchaseCosts), each as one generated SQL query whose rows are averaged in Money
 * arithmetic. Both share taxPrice for the price with tax and average for the quantity-weighted
 * averages. FindPric reads its lines through SalesReports::billLines, groups them per bill and
 * product, and may stop early under a row limit. When it stops early it runs a second totals query
 * over the same lines and filters. purchaseCosts reads StockMaster and StockDetail directly, one
 * row per purchase bill.
 */
#include "pricelookups.h"
#include "dataprocedures.h"
#include "db.h"
#include "money.h"
#include "rowreader.h"
#include "reportsql.h"
#include "salesreports.h"

namespace PriceLookups {

namespace {

// Σ amount ÷ Σ quantity, 0 when nothing was counted.
Money average(Money amount, Money qty)
{
    // divide gives an empty optional when it has no result, and value_or turns that into a zero
    // Money, so no caller has to check for it.
    return divide(amount, qty).value_or(Money());
}

// Price with tax, to four decimals, as the bills work it out.
QString taxPrice(const QString &price, const QString &tax)
{
    // A NULL tax counts as 0 percent; for example price 10 with tax 13 becomes mmul(10, 113 *
    // 0.01), which is 11.3.
    return QStringLiteral("mmul(%1, (100 + COALESCE(%2, 0)) * 0.01)").arg(price, tax);
}


} // namespace

ProcResult FindPric(const QSqlDatabase &db, const Procedures::Params &params)
{
    // Only "1" or "true", in any case and after trimming, selects sales; any other value, or a
    // missing one, selects purchases.
    const QString tag = procParam(params, QStringLiteral("@Tag")).toString().trimmed().toLower();
    const bool sales = tag == u"1" || tag == u"true";
    const SalesReports::Side side = sales ? SalesReports::Side::Sales : SalesReports::Side::Purchases;
    const QString relaId = ReportSql::key(params, QStringLiteral("@RelaId"));
    const QString prodId = ReportSql::key(params, QStringLiteral("@ProdId"));
    const QString yes = Dialect::flagLiteral(db, true);
    const QString kind = sales ? QStringLiteral("CASE WHEN sl.RetuTag = %1 THEN '销售退货' WHEN sl.CashTag = %1 "
                                                "THEN '现款销售' ELSE '往来销售' END")
                                     .arg(yes)
                               : QStringLiteral("CASE WHEN sl.RetuTag = %1 THEN '采购退货' ELSE '采购入库' END").arg(yes);
    // When this limit is above 0, the query asks for one row more than it, so the loop can tell
    // whether the listing goes on.
    const int first = ReportSql::firstRows(params);
    // The period's lines with their price with tax, and the product filter; binds: period, party twice, product twice.
    const QString lines = QStringLiteral("(SELECT sl.*, %1 AS TaxPric FROM (%2) sl) sl")
                              .arg(ReportSql::once(db, taxPrice(QStringLiteral("sl.UnitPric"), QStringLiteral("sl.Tax"))),
                                   SalesReports::billLines(db, side, true));
    // Binding "*ALL" to the first placeholder matches every line; any other value is compared with
    // the trimmed product id.
    const QString productFilter = QStringLiteral("(? = '%1' OR RTRIM(sl.ProdId) = ?)").arg(ReportSql::All);
    // One row per bill and product; the bill's key makes the order whole.
    const QString sql =
        QStringLiteral("SELECT sl.ConfDate, %1 AS Ywname, COALESCE(MAX(c.%2), sl.PartyId) AS SuppId, sl.PartyId AS RelaId, "
                       "sl.BillId, sl.BillNo, sl.ProdId, MAX(p.ProdName) AS ProdName, %3 AS Qty, %4 AS Amt, %5 AS TaxAmt, "
                       "CASE WHEN sl.RetuTag = %6 THEN 1 ELSE 0 END AS Ret "
                       "FROM %7 LEFT JOIN %8 c ON c.%9 = sl.PartyId LEFT JOIN Products p ON p.ProdId = sl.ProdId "
                       "WHERE %10 GROUP BY sl.ConfDate, sl.BillId, sl.BillNo, sl.PartyId, sl.RetuTag, sl.CashTag, sl.ProdId "
                       "ORDER BY sl.ConfDate, sl.BillNo, sl.ProdId, sl.BillId")
            .arg(kind, sales ? QStringLiteral("CustName") : QStringLiteral("SuppName"),
                 Dialect::sum(db, QStringLiteral("sl.Qty")), Dialect::sum(db, QStringLiteral("sl.Amt")),
                 Dialect::sum(db, QStringLiteral("mmul(sl.TaxPric, sl.Qty)")), yes, lines,
                 sales ? QStringLiteral("Customers") : QStringLiteral("Suppliers"),
                 sales ? QStringLiteral("CustId") : QStringLiteral("SuppId"), productFilter)
        + (first > 0 ? QStringLiteral(" LIMIT ?") : QString());
    // The order must follow the placeholders: the period's bounds, the party twice inside
    // billLines, the product twice, and then the LIMIT value appended at the query.
    QVariantList binds = ReportSql::bound(ReportSql::period(params));
    binds << relaId << relaId << prodId << prodId;
    ProcResult r;
    r.columns = {"ConfDate", "Ywname", "SuppId", "RelaId", "BillId", "BillNo", "ProdId", "ProdName", "Qty",
                 "AvgTaxPric", "AvgPric"};
    Money qtyAll, amtAll, taxAll;
    {
        ReportSql::Query report(db, sql, first > 0 ? QVariantList(binds) << first + 1 : binds);
        RowReader q(*report);
        while (q.next()) {
            if (first > 0 && r.rows.size() == first) {   // one more than asked: the listing goes on
                r.partial = true;
                while (q.next()) {}
                break;
            }
            const Money qty = moneyOf(q.value(8)), amt = moneyOf(q.value(9)), taxAmt = moneyOf(q.value(10));
            // Column 11 is Ret, which is 1 on a return line; returns stay in the listing but are
            // kept out of the running totals.
            if (q.value(11).toInt() == 0) {
                qtyAll += qty;
                amtAll += amt;
                taxAll += taxAmt;
            }
            QVariantList row;
            row.reserve(11);
            // A cell that repeats the one above is taken from the row above, trimmed already.
            const QVariantList *above = r.rows.isEmpty() ? nullptr : &r.rows.constLast();
            // Only the first eight columns are text or key columns taken as they are; the last
            // three are worked out below from the sums.
            for (int i = 0; i < 8; ++i) {
                const QVariant &v = q.value(i);
                if (above && q.repeated(i)) row << (*above)[i];
                else row << (v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v);
            }
            // For example, qty 4 with a taxed amount of 45.2 gives an AvgTaxPric of 11.3; a qty of
            // 0 gives 0 through average.
            row << qty.toString() << average(taxAmt, qty).toString() << average(amt, qty).toString();
            r.rows << row;
        }
    }
    // The running totals cover only the rows kept, so they are replaced by sums over every line.
    // These sums reuse the same binds, which do not include the limit.
    if (r.partial) {
        // The averages are the whole listing's: its sales (or purchases), returns left out, summed line by line.
        const auto notReturned = [&](const char *value) {
            return Dialect::sum(db, QStringLiteral("CASE WHEN sl.RetuTag = %1 THEN 0 ELSE %2 END").arg(yes, QLatin1String(value)));
        };
        QSqlQuery t = runSql(db,
                             QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5")
                                 .arg(notReturned("sl.Qty"), notReturned("sl.Amt"), notReturned("mmul(sl.TaxPric, sl.Qty)"),
                                      lines, productFilter),
                             binds);
        // An aggregate query without GROUP BY yields one row, so reaching this throw means the
        // query returned nothing.
        if (!t.next()) throw DbError(QStringLiteral("no totals"));
        qtyAll = moneyOf(t.value(0));
        amtAll = moneyOf(t.value(1));
        taxAll = moneyOf(t.value(2));
    }
    r.outputs.insert(QStringLiteral("@@AvgTaxPric"), average(taxAll, qtyAll).toString());
    r.outputs.insert(QStringLiteral("@@AvgPric"), average(amtAll, qtyAll).toString());
    return r;
}

ProcResult purchaseCosts(const QSqlDatabase &db, const ReportSql::Period &period, const QString &wareName,
                         const QString &prodId)
{
    // A blank warehouse or product becomes "*ALL", which turns off that filter in the SQL below.
    const QString ware = wareName.trimmed().isEmpty() ? ReportSql::All : wareName.trimmed();
    const QString prod = prodId.trimmed().isEmpty() ? ReportSql::All : prodId.trimmed();
    const QString yes = Dialect::flagLiteral(db, true);
    // On a return bill this is 0, so the returned quantity goes only to oQty, and the cost sums
    // TaxAmt and Amt count only bought lines.
    const QString bought = QStringLiteral("CASE WHEN m.RetuTag = %1 THEN 0 ELSE d.Quantity END").arg(yes);
    const QString sql =
        QStringLiteral("SELECT m.StocId, m.EditStocId, m.ConfDate, "
                       "CASE WHEN m.RetuTag = %1 THEN '采购退货' ELSE '采购入库' END AS YwName, %2 AS iQty, %3 AS oQty, "
                       "%4 AS TaxAmt, %5 AS Amt FROM StockMaster m JOIN StockDetail d ON d.StocId = m.StocId "
                       "WHERE %6 AND m.ConfDate >= ? AND m.ConfDate < ? AND (? = '%7' OR RTRIM(m.WareName) = ?) "
                       "AND (? = '%7' OR RTRIM(d.ProdId) = ?) "
                       "GROUP BY m.StocId, m.EditStocId, m.ConfDate, m.RetuTag ORDER BY m.ConfDate, m.EditStocId")
            .arg(yes, Dialect::sum(db, bought),
                 Dialect::sum(db, QStringLiteral("CASE WHEN m.RetuTag = %1 THEN d.Quantity ELSE 0 END").arg(yes)),
                 Dialect::sum(db, ReportSql::product(db, taxPrice(QStringLiteral("d.UnitPric"), QStringLiteral("d.Tax")),
                                                     bought, QStringLiteral("d.Quantity"))),
                 Dialect::sum(db, ReportSql::product(db, QStringLiteral("d.UnitPric"), bought, QStringLiteral("d.Quantity"))),
                 ReportSql::counted(db),
                 ReportSql::All);
    // The binds follow the placeholders: the period's bounds, the warehouse twice, then the
    // product twice.
    QVariantList binds = ReportSql::bound(period);
    binds << ware << ware << prod << prod;
    ReportSql::Query report(db, sql, binds);
    QSqlQuery &q = *report;

    ProcResult r;
    r.columns = {"StocId", "EditStocId", "ConfDate", "YwName", "TaxUnitPric", "UnitPric", "iQty", "oQty"};
    Money qtyAll, amtAll, taxAll;
    QVariant last;
    while (q.next()) {
        const Money in = moneyOf(q.value(4)), taxAmt = moneyOf(q.value(6)), amt = moneyOf(q.value(7));
        // Only bought quantities enter the totals, and return bills add 0 to each, so the outputs
        // average over the purchases alone.
        qtyAll += in;
        amtAll += amt;
        taxAll += taxAmt;
        // The rows are ordered by ConfDate, so the last one read carries the latest date; with no
        // rows, last stays an invalid QVariant.
        last = q.value(2);
        // The divisor is 1 on a bill that bought nothing.
        const Money divisor = in.isZero() ? Money(1) : in;
        r.rows << QVariantList{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2),
                               q.value(3).toString().trimmed(), average(taxAmt, divisor).toString(),
                               average(amt, divisor).toString(), in.toString(), moneyOf(q.value(5)).toString()};
    }
    r.outputs.insert(QStringLiteral("@@AvgTaxPric"), average(taxAll, qtyAll).toString());
    r.outputs.insert(QStringLiteral("@@AvgPric"), average(amtAll, qtyAll).toString());
    r.outputs.insert(QStringLiteral("@@LastDate"), last);
    return r;
}

} // namespace PriceLookups
