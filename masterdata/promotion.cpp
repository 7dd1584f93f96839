/*
 * Reads, checks and stores the promotion settings held in CX_Set, using the connection from dm().
 * save() runs check() first and writes only settings that check() accepts.
 */
#include "promotion.h"
#include "db.h"
#include "tdm.h"

namespace Promotion {

namespace {
QSqlDatabase cnn() { return dm().Cnn(); }
}

std::optional<Settings> load()
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT IsCX, bCX, eCX FROM CX_Set"));
    if (!q.next()) return std::nullopt;
    Settings s;
    s.on = flagOf(q.value(0));
    s.begin = dateOf(q.value(1));
    s.end = dateOf(q.value(2));
    return s;
}

QString check(const Settings &s)
{
    // Dates are compared only when both are valid, so a missing begin or end passes. An end one
    // day before the begin returns EndBeforeStart.
    if (s.begin.isValid() && s.end.isValid() && s.end < s.begin) return EndBeforeStart;
    return {};
}

void save(const Settings &s)
{
    const QString refused = check(s);
    if (!refused.isEmpty()) throw DbError(refused);
    const QSqlDatabase db = cnn();
    const QVariantList values{Dialect::flag(s.on), Dialect::date(s.begin), Dialect::date(s.end)};
    Transaction t(db);
    // The rows are counted under the same transaction as the write. An empty table gets its first
    // row by INSERT; otherwise the UPDATE, which has no WHERE, rewrites every row.
    if (scalarSql(db, QStringLiteral("SELECT COUNT(*) FROM CX_Set")).toInt() > 0)
        runSql(db, QStringLiteral("UPDATE CX_Set SET IsCX = ?, bCX = ?, eCX = ?"), values);
    else
        runSql(db, QStringLiteral("INSERT INTO CX_Set (IsCX, bCX, eCX) VALUES (?, ?, ?)"), values);
    t.commit();
}

}
