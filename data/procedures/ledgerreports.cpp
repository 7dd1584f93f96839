#include "ledgerreports.h"
#include "dataprocedures.h"
#include "db.h"
#include "receivables.h"
#include "stock.h"

namespace LedgerReports {

namespace {

using ReportSql::Period;

// "" for "*ALL" or blank: the stock rule's "every warehouse".
QString wareOf(const Procedures::Params &params)
{
    const QString w = ReportSql::key(params, QStringLiteral("@WareName"));
    return w == ReportSql::All ? QString() : w;
}

// The movements valued, with product and partner names, as CTE "mv": ProdId, WareName, Qty, MoveDate, YwName,
// BillId, BillNo, ProdName, Unit, RelaName, Cost, Amt. `filter` bounds the movements; binds come first.
StockRule::Fragment valued(const QSqlDatabase &db, StockRule::Filter filter)
{
    filter.bills = true;
    StockRule::Fragment f = StockRule::movements(db, filter);
    const QString cost = QStringLiteral("COALESCE(m.Pric, p.PricStoc, 0)");
    f.sql = QStringLiteral("WITH mv AS (SELECT m.ProdId, m.WareName, m.Qty, m.MoveDate, m.YwName, m.BillId, m.BillNo, "
                           "p.ProdName, p.Unit, COALESCE(c.CustName, s.SuppName, m.RelaId) AS RelaName, "
                           "%1 AS Cost, mmul(%1, m.Qty) AS Amt FROM (%2) m "
                           "LEFT JOIN Products p ON p.ProdId = m.ProdId "
                           "LEFT JOIN Customers c ON m.RelaSide = 'C' AND c.CustId = m.RelaId "
                           "LEFT JOIN Suppliers s ON m.RelaSide = 'S' AND s.SuppId = m.RelaId) ")
                .arg(cost, f.sql);
    return f;
}

// Opening: the opening stock (no bill) and what was posted before the period.
QString openingCondition()
{
    return QStringLiteral("(BillId IS NULL OR MoveDate < ?)");
}

const QStringList kFigures = {QStringLiteral("iBQty"), QStringLiteral("iBAmt"), QStringLiteral("iCQty"),
                              QStringLiteral("iCAmt"), QStringLiteral("oCQty"), QStringLiteral("oCAmt"),
                              QStringLiteral("eQty"),  QStringLiteral("eAmt"),  QStringLiteral("Quantity"),
                              QStringLiteral("UnitPric"), QStringLiteral("Amt"), QStringLiteral("Qty"),
                              QStringLiteral("CostPric")};

} // namespace

ProcResult WareStream(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    StockRule::Fragment f = valued(db, {{}, wareOf(params), period.endExclusive, period.begin});
    const QString sql = f.sql + QStringLiteral("SELECT YwName, MoveDate AS ConfDate, BillId, BillNo, WareName, ProdId, "
                                               "ProdName, Unit, Qty AS Quantity, Cost AS UnitPric, Amt FROM mv "
                                               "ORDER BY MoveDate, BillNo, ProdName, ProdId");
    QSqlQuery q = runSql(db, sql, f.params);
    return ReportSql::resultOf(q, kFigures);
}

ProcResult CRAcc(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    StockRule::Fragment f = valued(db, {{}, wareOf(params), period.endExclusive, {}});
    const QString open = openingCondition();
    const auto part = [&](const QString &cond, const char *value) {
        return Dialect::sum(db, QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(cond, QLatin1String(value)));
    };
    const QString in = QStringLiteral("NOT %1 AND Qty > 0").arg(open);
    const QString out = QStringLiteral("NOT %1 AND Qty < 0").arg(open);
    const QString sql =
        f.sql
        + QStringLiteral("SELECT ProdId, MAX(ProdName) AS ProdName, MAX(Unit) AS Unit, %1 AS iBQty, %2 AS iBAmt, "
                         "%3 AS iCQty, %4 AS iCAmt, %5 AS oCQty, %6 AS oCAmt, %7 AS eQty, %8 AS eAmt FROM mv "
                         "GROUP BY ProdId HAVING %9 <> 0 OR %10 <> 0 OR %11 > 0 "
                         "ORDER BY MAX(ProdName), ProdId")
              .arg(part(open, "Qty"), part(open, "Amt"), part(in, "Qty"), part(in, "Amt"), part(out, "-Qty"),
                   part(out, "-Amt"), Dialect::sum(db, QStringLiteral("Qty")), Dialect::sum(db, QStringLiteral("Amt")))
              .arg(Dialect::sum(db, QStringLiteral("Qty")), Dialect::sum(db, QStringLiteral("Amt")),
                   QStringLiteral("SUM(CASE WHEN %1 THEN 0 ELSE 1 END)").arg(open));
    // Each use of the opening condition binds the period's start.
    QVariantList binds = f.params;
    const QVariant begin = Dialect::dateTime(period.begin);
    for (int i = 0; i < 7; ++i) binds << begin;
    QSqlQuery q = runSql(db, sql, binds);
    return ReportSql::resultOf(q, kFigures);
}

ProcResult CRAccDetail(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    const QString prodName = ReportSql::key(params, QStringLiteral("@ProdName"));
    StockRule::Fragment f = valued(db, {{}, wareOf(params), period.endExclusive, {}});
    const QString open = openingCondition();
    const QString sql =
        f.sql
        + QStringLiteral(", sel AS (SELECT mv.*, CASE WHEN %1 THEN 1 ELSE 0 END AS Opening FROM mv "
                         "WHERE (? = '%2' OR RTRIM(ProdName) = ?)) "
                         "SELECT ProdId, ProdName, YwName, MoveDate AS ConfDate, BillId, BillNo, RelaName, Qty, "
                         "Cost AS CostPric, Amt, 1 AS Cs FROM sel WHERE Opening = 0 "
                         "UNION ALL SELECT ProdId, MAX(ProdName), '%3', NULL, NULL, NULL, NULL, %5, NULL, %6, 0 "
                         "FROM sel GROUP BY ProdId "
                         "UNION ALL SELECT ProdId, MAX(ProdName), '%4', NULL, NULL, NULL, NULL, %7, NULL, %8, 2 "
                         "FROM sel GROUP BY ProdId "
                         "ORDER BY ProdName, ProdId, Cs, ConfDate, BillNo")
              .arg(open, ReportSql::All, OpeningRow, ClosingRow,
                   Dialect::sum(db, QStringLiteral("CASE WHEN Opening = 1 THEN Qty ELSE 0 END")),
                   Dialect::sum(db, QStringLiteral("CASE WHEN Opening = 1 THEN Amt ELSE 0 END")),
                   Dialect::sum(db, QStringLiteral("Qty")),
                   Dialect::sum(db, QStringLiteral("Amt")));
    QVariantList binds = f.params;
    binds << Dialect::dateTime(period.begin) << prodName << prodName;
    QSqlQuery q = runSql(db, sql, binds);
    return ReportSql::resultOf(q, kFigures);
}

namespace {

ProcResult statement(const QSqlDatabase &db, Receivables::Side side, const Procedures::Params &params,
                     const QString &partyParam)
{
    const Period period = ReportSql::period(params);
    const QString party = ReportSql::key(params, partyParam);
    Money opening, closing;
    for (const Receivables::Balance &b : Receivables::balances(db, side, period, party)) {
        opening += b.opening;
        closing += b.closing();
    }
    const bool customers = side == Receivables::Side::Customers;
    ProcResult r;
    r.columns = {"StocId", "EditStocId", "bAmt", "eAmt", "ConfDate", "memo", "SuppId", "jAmt", "dAmt"};
    for (const Receivables::Entry &e : Receivables::entries(db, side, period, party)) {
        const QString memo = e.remark.isEmpty() ? e.kind : e.kind + u' ' + e.remark;
        const Money debit = customers ? e.owed : e.paid;
        const Money credit = customers ? e.paid : e.owed;
        r.rows << QVariantList{e.billId, e.billNo, opening.toString(), closing.toString(), e.confDate, memo, e.relaId,
                               debit.toString(), credit.toString()};
    }
    return r;
}

} // namespace

ProcResult TotaSuppDetail(const QSqlDatabase &db, const Procedures::Params &params)
{
    return statement(db, Receivables::Side::Suppliers, params, QStringLiteral("@SuppId"));
}

ProcResult TotaCustDetail(const QSqlDatabase &db, const Procedures::Params &params)
{
    return statement(db, Receivables::Side::Customers, params, QStringLiteral("@CustId"));
}

} // namespace LedgerReports
