/*
 * Answers ledger questions about PayMentDetail and PayBalance, each with a single SQL statement
 * run through runSql or scalarSql. Identifiers are trimmed before binding and the stored keys are
 * wrapped in RTRIM, so padded values still match. The helpers build the IN-list placeholders and
 * their binds, and fold two-column results into a hash keyed by trimmed bill id. openBills and
 * notBalanced back the GetOpenBills and GetNotBal procedures, which turn Money into text rows.
 */
#include "ledger.h"
#include "dataprocedures.h"
#include "db.h"

namespace Ledger {

namespace {

// Builds n comma-separated placeholders for an IN list, e.g. n 3 gives "?,?,?"; the caller binds
// exactly n values in the same order.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(u',');
}

// Trims each id so it compares equal to the RTRIM of the stored column.
QVariantList trimmed(const QStringList &ids)
{
    QVariantList out;
    for (const QString &id : ids) out << id.trimmed();
    return out;
}

// Reads from the query's current position to its end: column 0 as the trimmed key, column 1 as the
// amount; a key seen again overwrites the earlier entry.
QHash<QString, Money> amountsById(QSqlQuery &q)
{
    QHash<QString, Money> out;
    while (q.next()) out.insert(q.value(0).toString().trimmed(), moneyOf(q.value(1)));
    return out;
}

} // namespace

QList<OpenBill> openBills(const QSqlDatabase &db, const QString &relaId)
{
    const QString party = relaId.trimmed();
    // Allocation rows copy the bill's date and total, so they group with its own row.
    const QString sql = QStringLiteral(
        "WITH paid AS (SELECT RTRIM(BillId) AS BillId, PayDate, RTRIM(RelaId) AS RelaId, TotAmt, "
        "COALESCE(%1, 0) AS PayAmt FROM PayMentDetail WHERE (? = '%2' OR %3) "
        "GROUP BY RTRIM(BillId), PayDate, RTRIM(RelaId), TotAmt) "
        "SELECT BillId, PayDate, RelaId, TotAmt, PayAmt FROM paid "
        "WHERE TotAmt > PayAmt OR (TotAmt < 0 AND TotAmt < PayAmt) ORDER BY PayDate, BillId")
                            .arg(Dialect::sum(db, QStringLiteral("COALESCE(PayAmt, 0)")), AllParties,
                                 Dialect::textEquals(QStringLiteral("RelaId")));
    // The party is bound twice, in placeholder order: first for the "*ALL" test, then for the
    // party comparison. Example: total 100 with 60 allocated stays open; a return of -50 with -20
    // allocated stays (-50 < -20); with -50 allocated it drops out.
    QSqlQuery q = runSql(db, sql, {party, party});
    QList<OpenBill> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).isNull() ? QDateTime() : dateTimeOf(q.value(1)),
                    q.value(2).toString(), moneyOf(q.value(3)), moneyOf(q.value(4))});
    return out;
}

Money notBalanced(const QSqlDatabase &db, const QString &relaId)
{
    // COALESCE makes a party with no PayBalance rows come back as zero rather than NULL.
    return moneyOf(scalarSql(db,
                             QStringLiteral("SELECT COALESCE(%1, 0) FROM PayBalance WHERE %2")
                                 .arg(Dialect::sum(db, QStringLiteral("Amt")), Dialect::textEquals(QStringLiteral("RelaId"))),
                             {relaId.trimmed()}));
}

QHash<QString, Money> settledBefore(const QSqlDatabase &db, const QStringList &billIds, const QString &payId)
{
    // An empty list returns at once; the statement would otherwise carry an empty IN ().
    if (billIds.isEmpty()) return {};
    QVariantList params = trimmed(billIds);
    // Bind order follows the placeholders: the bill ids fill the IN list, then the posted flag,
    // then payId. The PayId test compares text, so for payId "P0005" a posted "P0003" counts but
    // "P0005" itself does not.
    params << Dialect::flag(true) << payId.trimmed();
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT RTRIM(d.BillId), COALESCE(%1, 0) FROM PayMentDetail d "
                                        "JOIN PayMent p ON %3 "
                                        "WHERE RTRIM(d.BillId) IN (%2) AND p.ConfTag = ? AND RTRIM(d.PayId) < ? "
                                        "GROUP BY RTRIM(d.BillId)")
                             .arg(Dialect::sum(db, QStringLiteral("COALESCE(d.PayAmt, 0)")), marks(billIds.size()),
                                  Dialect::sameKey(QStringLiteral("p.PayId"), QStringLiteral("d.PayId"))),
                         params);
    return amountsById(q);
}

QHash<QString, Money> openExcept(const QSqlDatabase &db, const QStringList &billIds, const QString &payId)
{
    if (billIds.isEmpty()) return {};
    QVariantList params;
    // payId is bound before the bill ids because its placeholder in the Other column comes earlier
    // in the statement than the IN list.
    params << payId.trimmed();
    params << trimmed(billIds);
    // Own rows add their TotAmt, rows of other payments add their PayAmt, and rows of payId itself
    // add nothing. Example: own 100, P1 allocates 30, P2 allocates 20, payId P2 gives 70.
    QSqlQuery q = runSql(
        db,
        QStringLiteral("SELECT RTRIM(BillId), COALESCE(%1, 0) - COALESCE(%2, 0) FROM ("
                       "SELECT BillId, CASE WHEN %3 THEN TotAmt END AS Own, "
                       "CASE WHEN NOT (%3) AND RTRIM(PayId) <> RTRIM(?) THEN PayAmt END AS Other "
                       "FROM PayMentDetail) r WHERE RTRIM(BillId) IN (%4) "
                       "GROUP BY RTRIM(BillId) HAVING COUNT(Own) > 0")
            .arg(Dialect::sum(db, QStringLiteral("Own")), Dialect::sum(db, QStringLiteral("Other")), OwnRowCondition,
                 marks(billIds.size())),
        params);
    return amountsById(q);
}

int rowsOfBill(const QSqlDatabase &db, const QString &billId)
{
    // Counts own and allocation rows together; a bill that is not in the ledger gives 0.
    return scalarSql(db, QStringLiteral("SELECT COUNT(*) FROM PayMentDetail WHERE RTRIM(BillId) = ?"),
                     {billId.trimmed()})
        .toInt();
}

ProcResult GetNotBal(const QSqlDatabase &db, const Procedures::Params &params)
{
    const Money m = notBalanced(db, procParam(params, QStringLiteral("@RelaId")).toString());
    ProcResult r;
    r.columns = {QStringLiteral("NotBalAmt")};
    r.rows = {{m.toString()}};
    // The same figure is returned twice, as the single row of NotBalAmt and as the output
    // parameter.
    r.outputs.insert(QStringLiteral("@NotBalAmt"), m.toString());
    return r;
}

ProcResult GetOpenBills(const QSqlDatabase &db, const Procedures::Params &params)
{
    ProcResult r;
    r.columns = {QStringLiteral("BillId"), QStringLiteral("PayDate"), QStringLiteral("RelaId"),
                 QStringLiteral("TotAmt"), QStringLiteral("PayAmt")};
    // A NULL PayDate prints as an empty string, because an invalid QDateTime formats to nothing.
    for (const OpenBill &b : openBills(db, procParam(params, QStringLiteral("@RelaId")).toString()))
        r.rows.append({b.billId, b.payDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), b.relaId,
                       b.totAmt.toString(), b.paid.toString()});
    return r;
}

} // namespace Ledger
