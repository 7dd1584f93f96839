#include "dataprocedures.h"
#include "db.h"

QString billCounterText(const QString &workId, qlonglong next)
{
    return workId + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

// Next number of a bill counter (BillName, WorkID), without consuming it. A missing counter row is
// seeded with iID = 0. Output "@@sID" = WorkID followed by iID + 1, at least four digits, so that
// machines with different numbers never hand out the same number.
ProcResult Sp_GetBillID(const QSqlDatabase &db, const Procedures::Params &params)
{
    const QString billName = procParam(params, QStringLiteral("@BillName")).toString().trimmed();
    const QString workId = procParam(params, QStringLiteral("@WorkID")).toString().trimmed();
    if (billName.isEmpty()) throw DbError(QStringLiteral("Sp_GetBillID: 缺少参数 @BillName"));

    const QString match = Dialect::textEquals(QStringLiteral("BillName")) + QStringLiteral(" AND ")
                          + Dialect::textEquals(QStringLiteral("WorkID"));
    runSql(db,
           QStringLiteral("INSERT INTO BillId (BillName, WorkID, iID) SELECT ?, ?, 0 "
                          "WHERE NOT EXISTS (SELECT 1 FROM BillId WHERE %1) ON CONFLICT DO NOTHING").arg(match),
           {billName, workId, billName, workId});
    // MAX keeps the answer stable should two rows ever exist for one counter.
    const QVariant last = scalarSql(
        db, QStringLiteral("SELECT COALESCE(MAX(iID), 0) FROM BillId WHERE %1").arg(match), {billName, workId});
    const qlonglong next = last.toLongLong() + 1;

    ProcResult r;
    const QString sId = billCounterText(workId, next);
    r.columns = {QStringLiteral("sID")};
    r.rows = {{sId}};
    r.outputs.insert(QStringLiteral("@@sID"), sId);
    return r;
}
