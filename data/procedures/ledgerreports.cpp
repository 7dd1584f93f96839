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

// A movement's party by name, else its key: the movement (or row) under `alias` carries RelaId and RelaSide.
QString partyName(const QString &alias)
{
    return QStringLiteral("COALESCE(c.CustName, s.SuppName, %1.RelaId)").arg(alias);
}
QString partyJoins(const QString &alias)
{
    return QStringLiteral(" LEFT JOIN Customers c ON %1.RelaSide = 'C' AND c.CustId = %1.RelaId "
                          "LEFT JOIN Suppliers s ON %1.RelaSide = 'S' AND s.SuppId = %1.RelaId")
        .arg(alias);
}

// How valued() names a movement's party: not at all, by name (RelaName), or by key (RelaId, RelaSide).
enum class Partners { None, Named, Keyed };

// The movements valued, with product names, as CTE `name`: ProdId, WareName, Qty, MoveDate, YwName, BillId, BillNo,
// ProdName, Unit, Cost, Amt, and the party as `partners` says. `filter` bounds the movements; binds come first.
StockRule::Fragment valued(const QSqlDatabase &db, StockRule::Filter filter, Partners partners,
                           const QString &name = QStringLiteral("mv"))
{
    filter.bills = true;
    StockRule::Fragment f = StockRule::movements(db, filter);
    const QString cost = QStringLiteral("COALESCE(m.Pric, p.PricStoc, 0)");
    const QString party = partners == Partners::Named   ? QStringLiteral(", ") + partyName(QStringLiteral("m")) + QStringLiteral(" AS RelaName")
                          : partners == Partners::Keyed ? QStringLiteral(", m.RelaId, m.RelaSide")
                                                        : QString();
    f.sql = QStringLiteral("%5 AS (SELECT m.ProdId, m.WareName, m.Qty, m.MoveDate, m.YwName, m.BillId, m.BillNo, "
                           "p.ProdName, p.Unit, %1 AS Cost, mmul(%1, m.Qty) AS Amt%3 FROM (%2) m "
                           "LEFT JOIN Products p ON p.ProdId = m.ProdId%4) ")
                .arg(cost, f.sql, party,
                     partners == Partners::Named ? partyJoins(QStringLiteral("m")) : QString(), name);
    return f;
}

// Per product and class, the movements' quantity and amount as CTE "sums": ProdId, Cs, Qty, Amt. Cs 0 is before
// `begin` (the opening stock always), 1 received and 3 issued (quantity above 0, else) in the period; a product has
// only the classes it has movements of. The movements end at `end`; binds come first.
StockRule::Fragment summed(const QSqlDatabase &db, const QString &ware, const QDateTime &begin, const QDateTime &end)
{
    StockRule::Fragment f = valued(db, {{}, ware, end, {}}, Partners::None);
    f.sql = QStringLiteral("WITH ") + f.sql + QStringLiteral(", sums AS (SELECT ProdId, Cs, %1 AS Qty, %2 AS Amt FROM (SELECT ProdId, Qty, Amt, "
                            "CASE WHEN BillId IS NULL OR MoveDate < ? THEN 0 WHEN Qty > 0 THEN 1 ELSE 3 END AS Cs FROM mv) c "
                            "GROUP BY ProdId, Cs) ")
                 .arg(Dialect::sum(db, QStringLiteral("Qty")), Dialect::sum(db, QStringLiteral("Amt")));
    f.params << Dialect::dateTime(begin);
    return f;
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
    StockRule::Fragment f = valued(db, {{}, wareOf(params), period.endExclusive, period.begin}, Partners::None);
    const QString sql = QStringLiteral("WITH ") + f.sql + QStringLiteral("SELECT YwName, MoveDate AS ConfDate, BillId, BillNo, WareName, ProdId, "
                                               "ProdName, Unit, Qty AS Quantity, Cost AS UnitPric, Amt FROM mv "
                                               "ORDER BY MoveDate, BillNo, ProdName, ProdId")
                            + ReportSql::thenBy({"BillId", "YwName", "WareName", "Qty", "Cost"});
    return ReportSql::resultOf(db, sql, f.params, kFigures, ReportSql::firstRows(params));
}

ProcResult CRAcc(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    StockRule::Fragment f = summed(db, wareOf(params), period.begin, period.endExclusive);
    const auto part = [&](int cs, const char *value) {
        return Dialect::sum(db, QStringLiteral("CASE WHEN s.Cs = %1 THEN %2 ELSE 0 END").arg(cs).arg(QLatin1String(value)));
    };
    // Products with nothing to show: no movement in the period and nothing in stock at its end.
    const QString sql =
        f.sql
        + QStringLiteral("SELECT s.ProdId, MAX(p.ProdName) AS ProdName, MAX(p.Unit) AS Unit, %1 AS iBQty, %2 AS iBAmt, "
                         "%3 AS iCQty, %4 AS iCAmt, %5 AS oCQty, %6 AS oCAmt, %7 AS eQty, %8 AS eAmt "
                         "FROM sums s LEFT JOIN Products p ON p.ProdId = s.ProdId "
                         "GROUP BY s.ProdId HAVING %7 <> 0 OR %8 <> 0 OR MAX(s.Cs) > 0 "
                         "ORDER BY MAX(p.ProdName), s.ProdId")
              .arg(part(0, "s.Qty"), part(0, "s.Amt"), part(1, "s.Qty"), part(1, "s.Amt"), part(3, "-s.Qty"),
                   part(3, "-s.Amt"), Dialect::sum(db, QStringLiteral("s.Qty")), Dialect::sum(db, QStringLiteral("s.Amt")));
    return ReportSql::resultOf(db, sql, f.params, kFigures);
}

ProcResult CRAccDetail(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Period period = ReportSql::period(params);
    const QString prodName = ReportSql::key(params, QStringLiteral("@ProdName"));
    const QString ware = wareOf(params);
    const int first = ReportSql::firstRows(params);
    // The period's movements, and what lay before it (the opening stock always) summed per product. The first rows
    // alone are sorted out of the year's lines with only what orders them; their parties and amounts come after.
    const StockRule::Fragment lines =
        valued(db, {{}, ware, period.endExclusive, period.begin}, first > 0 ? Partners::Keyed : Partners::Named);
    const StockRule::Fragment before = valued(db, {{}, ware, period.begin, {}}, Partners::None, QStringLiteral("bf"));
    const QString order = QStringLiteral("ORDER BY ProdName, ProdId, Cs, ConfDate, BillNo")
                          + ReportSql::thenBy({"BillId", "YwName", "Qty", "CostPric"});
    const QString listing =
        QStringLiteral("SELECT ProdId, ProdName, YwName, MoveDate AS ConfDate, BillId, BillNo, %7, Qty, "
                       "Cost AS CostPric, %8 AS Amt, 1 AS Cs FROM mv WHERE ? = '%3' OR RTRIM(ProdName) = ? "
                       "UNION ALL SELECT ProdId, MAX(ProdName), '%4', NULL, NULL, NULL, %9, %5, NULL, %6, 0 FROM bf "
                       "GROUP BY ProdId HAVING ? = '%3' OR RTRIM(MAX(ProdName)) = ? ")
            .arg(ReportSql::All, OpeningRow, Dialect::sum(db, QStringLiteral("Qty")), Dialect::sum(db, QStringLiteral("Amt")),
                 first > 0 ? QStringLiteral("RelaId, RelaSide") : QStringLiteral("RelaName"),
                 first > 0 ? QStringLiteral("NULL") : QStringLiteral("Amt"),
                 first > 0 ? QStringLiteral("NULL, NULL") : QStringLiteral("NULL"));
    QVariantList binds = lines.params + before.params;
    binds << prodName << prodName << prodName << prodName;
    ProcResult listed;
    const QString with = QStringLiteral("WITH %1, %2 ").arg(lines.sql, before.sql);
    if (first > 0) {
        const QString sql = with
                            + QStringLiteral("SELECT x.ProdId, x.ProdName, x.YwName, x.ConfDate, x.BillId, x.BillNo, %1 AS RelaName, "
                                             "x.Qty, x.CostPric, COALESCE(x.Amt, mmul(x.CostPric, x.Qty)) AS Amt, x.Cs "
                                             "FROM (%2%3 LIMIT ?) x%4 %3")
                                  .arg(partyName(QStringLiteral("x")), listing, order, partyJoins(QStringLiteral("x")));
        listed = ReportSql::resultOf(db, sql, binds << first + 1, kFigures);
        ReportSql::cutAt(listed, first);
    } else {
        listed = ReportSql::resultOf(db, with + listing + order, binds, kFigures);
    }

    // Each product's rows as listed, opened by its opening row (a zero one when nothing lay before the period) and
    // closed by the closing row: opening plus the period's movements. A cut listing leaves its last product open.
    const qsizetype prod = 0, name = 1, kind = 2, qty = 7, amt = 9, cs = 10;
    ProcResult r;
    r.columns = listed.columns;
    r.partial = listed.partial;
    const auto summary = [&](const QVariantList &like, const QString &label, const Money &q, const Money &a, int c) {
        QVariantList row(like.size());
        row[prod] = like[prod];
        row[name] = like[name];
        row[kind] = label;
        row[qty] = q.toString();
        row[amt] = a.toString();
        row[cs] = c;
        return row;
    };
    r.rows.reserve(listed.rows.size() + listed.rows.size() / 8);
    Money sumQty, sumAmt;
    for (qsizetype i = 0; i < listed.rows.size(); ++i) {
        const QVariantList &row = listed.rows[i];
        const bool opens = i == 0 || listed.rows[i - 1][prod] != row[prod];
        if (opens && row[cs].toInt() != 0) r.rows << summary(row, OpeningRow, {}, {}, 0);
        if (opens) sumQty = sumAmt = Money();
        sumQty += moneyOf(row[qty]);
        sumAmt += moneyOf(row[amt]);
        r.rows << row;
        const bool last = i + 1 == listed.rows.size();
        if ((last && !listed.partial) || (!last && listed.rows[i + 1][prod] != row[prod]))
            r.rows << summary(row, ClosingRow, sumQty, sumAmt, 2);
    }
    return r;
}

namespace {

ProcResult statement(const QSqlDatabase &db, Receivables::Side side, const Procedures::Params &params,
                     const QString &partyParam)
{
    const Period period = ReportSql::period(params);
    const QString party = ReportSql::key(params, partyParam);
    // The closing balance is the opening one plus the period's entries, which are listed anyway.
    const Money opening = Receivables::opening(db, side, period.begin, party);
    const QList<Receivables::Entry> entries = Receivables::entries(db, side, period, party);
    Money closing = opening;
    for (const Receivables::Entry &e : entries) closing += e.owed - e.paid;
    const QString openingText = opening.toString(), closingText = closing.toString();
    const bool customers = side == Receivables::Side::Customers;
    ProcResult r;
    r.columns = {"StocId", "EditStocId", "bAmt", "eAmt", "ConfDate", "memo", "SuppId", "jAmt", "dAmt"};
    r.rows.reserve(entries.size());
    // Each entry owes or pays, so half the figures are zero: they share one text.
    const QString zeroText = Money().toString();
    const auto shown = [&zeroText](const Money &m) { return m.isZero() ? zeroText : m.toString(); };
    for (const Receivables::Entry &e : entries) {
        const QString memo = e.remark.isEmpty() ? e.kind : e.kind + u' ' + e.remark;
        const Money debit = customers ? e.owed : e.paid;
        const Money credit = customers ? e.paid : e.owed;
        r.rows << QVariantList{e.billId, e.billNo, openingText, closingText, e.confDate, memo, e.relaId,
                               shown(debit), shown(credit)};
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
