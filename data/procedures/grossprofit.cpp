/*
 * Builds the gross-profit reports: sales amount against cost, summed by customer, product or
 * salesman, listed per line or per bill, charted, or totalled by month. Each query wraps the sales
 * bill lines from SalesReports::billLines as the subquery sl and adds joins for names. It binds
 * the report period first through ReportSql. The profit column AmtML is appended after the query
 * by ReportSql::appendDifference rather than computed in SQL.
 */
#include "grossprofit.h"
#include "dataprocedures.h"
#include "db.h"
#include "reportsql.h"
#include "salesreports.h"

namespace GrossProfit {

namespace {

using SalesReports::Side;

// The columns handed to ReportSql as money.
const QStringList kMoney = {QStringLiteral("Amt"), QStringLiteral("CostAmt"), QStringLiteral("UnitPric"),
                            QStringLiteral("CostPric")};

QString kindOf(const QSqlDatabase &db)
{
    // The return tag is tested before the cash tag, so a cash return is labelled as a sales
    // return; other rows are cash sales or credit sales.
    return QStringLiteral("CASE WHEN sl.RetuTag = %1 THEN '销售退货' WHEN sl.CashTag = %1 THEN '现款销售' "
                          "ELSE '往来销售' END")
        .arg(Dialect::flagLiteral(db, true));
}

int tagOf(const Procedures::Params &params)
{
    bool ok = false;
    // A missing or non-numeric @Tag gives 0.
    const int t = procParam(params, QStringLiteral("@Tag")).toString().trimmed().toInt(&ok);
    return ok ? t : 0;
}

} // namespace

ProcResult TotSale_ML(const QSqlDatabase &db, const Procedures::Params &params)
{
    // Grouped item, its name; every text fixed here.
    struct Mode { const char *key; const char *name; const char *join; };
    static const Mode modes[] = {
        {"sl.PartyId", "COALESCE(MAX(c.CustName), sl.PartyId)", "LEFT JOIN Customers c ON c.CustId = sl.PartyId"},
        {"sl.ProdId", "COALESCE(MAX(p.ProdName), sl.ProdId)", "LEFT JOIN Products p ON p.ProdId = sl.ProdId"},
        {"COALESCE(sl.SaleMan, '')", "COALESCE(sl.SaleMan, '')", ""},
    };
    const int tag = tagOf(params);
    // Tag 1 groups by product and tag 2 by salesman; 0 or any other value groups by customer.
    const Mode &m = modes[tag == 1 || tag == 2 ? tag : 0];
    const QString relaId = ReportSql::key(params, QStringLiteral("@RelaId"));
    // Grouping by the raw key with MAX over the joined name keeps one row per key, and a key
    // without a name row shows the key itself.
    const QString sql = QStringLiteral("SELECT %1 AS TmpId, %2 AS RelaName, %3 AS Amt, %4 AS CostAmt FROM (%5) sl %6 "
                                       "GROUP BY %1 ORDER BY 1")
                            .arg(QString::fromLatin1(m.key), QString::fromLatin1(m.name),
                                 Dialect::sum(db, QStringLiteral("sl.Disc")), Dialect::sum(db, QStringLiteral("sl.CostAmt")),
                                 SalesReports::billLines(db, Side::Sales, true), QString::fromLatin1(m.join));
    QVariantList binds = ReportSql::bound(ReportSql::period(params));
    // The outer query has no placeholders of its own, so the two @RelaId values fill placeholders
    // inside the bill-lines subquery, after the period values.
    binds << relaId << relaId;
    ProcResult r = ReportSql::resultOf(db, sql, binds, kMoney);
    ReportSql::appendDifference(r, QStringLiteral("AmtML"), QStringLiteral("Amt"), QStringLiteral("CostAmt"));
    return r;
}

ProcResult TotSale_MLD(const QSqlDatabase &db, const Procedures::Params &params)
{
    const QString cust = ReportSql::key(params, QStringLiteral("@CustId"));
    const QString prod = ReportSql::key(params, QStringLiteral("@ProdId"));
    const QString man = ReportSql::key(params, QStringLiteral("@SaleName"));
    // Each filter reads (? = All OR column = ?). Binding the All marker as both values makes the
    // first comparison true and switches the filter off; salesByMonth does the same with an empty
    // id.
    const QString body =
        QStringLiteral("SELECT %1 AS YwName, sl.ProdId, p.ProdName, sl.ConfDate, sl.BillId AS SaleId, sl.PartyId AS CustId, "
                       "COALESCE(c.CustName, sl.PartyId) AS CustName, sl.Qty AS Quantity, sl.UnitPric, sl.CostPric, "
                       "sl.Disc AS Amt, sl.CostAmt, 1 AS Cs FROM (%2) sl "
                       "LEFT JOIN Customers c ON c.CustId = sl.PartyId LEFT JOIN Products p ON p.ProdId = sl.ProdId "
                       "WHERE (? = '%3' OR RTRIM(sl.ProdId) = ?) AND (? = '%3' OR RTRIM(sl.SaleMan) = ?)")
            .arg(kindOf(db), SalesReports::billLines(db, Side::Sales, true), ReportSql::All);
    const QString order = QStringLiteral("ORDER BY sl.ConfDate, sl.BillNo, sl.ProdId")
                          + ReportSql::thenBy({"sl.Qty", "sl.UnitPric", "sl.CostPric"});
    QVariantList binds = ReportSql::bound(ReportSql::period(params));
    // The product and salesman pairs fill the WHERE, which comes last in the text, so the period
    // values and the customer pair come before them in the subquery.
    binds << cust << cust << prod << prod << man << man;
    // The window sums quantity, amounts and profit: a first page comes with the whole listing's sums.
    ProcResult r = ReportSql::firstRowsWithTotals(db, body, order, binds, kMoney, ReportSql::firstRows(params),
                                                  {QStringLiteral("Quantity"), QStringLiteral("Amt"), QStringLiteral("CostAmt")});
    ReportSql::appendDifference(r, QStringLiteral("AmtML"), QStringLiteral("Amt"), QStringLiteral("CostAmt"));
    // On a cut first page the totals sum only Quantity, Amt and CostAmt, so the profit total is
    // derived from them: Amt 120.50 and CostAmt 80.00 give AmtML 40.50.
    if (r.partial)
        r.totals.insert(QStringLiteral("AmtML"),
                        (moneyOf(r.totals.value(QStringLiteral("Amt"))) - moneyOf(r.totals.value(QStringLiteral("CostAmt")))).toString());
    return r;
}

ProcResult TotSale_MlB(const QSqlDatabase &db, const Procedures::Params &params)
{
    // One row per bill. RetuTag and CashTag are in the GROUP BY, so kindOf can read them outside
    // an aggregate.
    const QString sql =
        QStringLiteral("SELECT %1 AS YwName, sl.BillId AS SaleId, COALESCE(MAX(c.CustName), sl.PartyId) AS CustName, "
                       "sl.ConfDate, %2 AS Amt, %3 AS CostAmt FROM (%4) sl "
                       "LEFT JOIN Customers c ON c.CustId = sl.PartyId "
                       "GROUP BY sl.BillId, sl.BillNo, sl.PartyId, sl.ConfDate, sl.RetuTag, sl.CashTag "
                       "ORDER BY sl.ConfDate, sl.BillNo")
            .arg(kindOf(db), Dialect::sum(db, QStringLiteral("sl.Disc")), Dialect::sum(db, QStringLiteral("sl.CostAmt")),
                 SalesReports::billLines(db, Side::Sales, false));
    ProcResult r = ReportSql::resultOf(db, sql, ReportSql::bound(ReportSql::period(params)), kMoney);
    ReportSql::appendDifference(r, QStringLiteral("AmtML"), QStringLiteral("Amt"), QStringLiteral("CostAmt"));
    return r;
}

ProcResult Tot_SaleChart(const QSqlDatabase &db, const Procedures::Params &params)
{
    const bool byCustomer = tagOf(params) == 2;
    // The name column is called ProdName even when tag 2 groups by customer. The amount includes
    // tax: Amt 100 at Tax 13 gives 100 × 113 × 0.01 = 113, and a NULL tax counts as 0. Rows are
    // ordered by amount, largest first.
    const QString sql =
        QStringLiteral("SELECT %1 AS ProdName, %2 AS Amt FROM (%3) sl %4 GROUP BY %5 ORDER BY 2 DESC, 1")
            .arg(byCustomer ? QStringLiteral("COALESCE(MAX(c.CustName), sl.PartyId)")
                            : QStringLiteral("COALESCE(MAX(p.ProdName), sl.ProdId)"),
                 Dialect::sum(db, QStringLiteral("mmul(sl.Amt, (100 + COALESCE(sl.Tax, 0)) * 0.01)")),
                 SalesReports::billLines(db, Side::Sales, false),
                 byCustomer ? QStringLiteral("LEFT JOIN Customers c ON c.CustId = sl.PartyId")
                            : QStringLiteral("LEFT JOIN Products p ON p.ProdId = sl.ProdId"),
                 byCustomer ? QStringLiteral("sl.PartyId") : QStringLiteral("sl.ProdId"));
    return ReportSql::resultOf(db, sql, ReportSql::bound(ReportSql::period(params)), kMoney);
}

QList<MonthAmount> salesByMonth(const QSqlDatabase &db, const QDate &begin, const QDate &end, const QString &prodId,
                                const QString &custId)
{
    // On SQLite, ConfDate is read as text and its first seven characters give YYYY-MM; on
    // PostgreSQL, to_char formats the date the same way.
    const QString month = backendOf(db) == Backend::SQLite ? QStringLiteral("substr(sl.ConfDate, 1, 7)")
                                                           : QStringLiteral("to_char(sl.ConfDate, 'YYYY-MM')");
    const QString sql = QStringLiteral("SELECT %1 AS Ym, %2 AS Amt FROM (%3) sl WHERE (? = '%4' OR RTRIM(sl.ProdId) = ?) "
                                       "GROUP BY %1 ORDER BY 1")
                            .arg(month, Dialect::sum(db, QStringLiteral("mmul(sl.Amt, (100 + COALESCE(sl.Tax, 0)) * 0.01)")),
                                 SalesReports::billLines(db, Side::Sales, true), ReportSql::All);
    const QString prod = prodId.trimmed().isEmpty() ? ReportSql::All : prodId.trimmed();
    const QString cust = custId.trimmed().isEmpty() ? ReportSql::All : custId.trimmed();
    // The upper bound is the start of the day after end, so sales during the whole end day fall
    // inside the period.
    QVariantList binds = ReportSql::bound({begin.startOfDay(), end.addDays(1).startOfDay()});
    binds << cust << cust << prod << prod;
    QSqlQuery q = runSql(db, sql, binds);
    QList<MonthAmount> out;
    while (q.next()) out.append({q.value(0).toString().replace(u'-', u'.'), moneyOf(q.value(1))});
    return out;
}

} // namespace GrossProfit
