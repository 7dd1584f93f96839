/*
 * Reads and writes the user-kept settlement methods in PayMentZL on the shared account connection.
 * list returns only bs_xt = 1 rows in code order, add and update throw DbError for a blank name,
 * and remove refuses built-in codes.
 */
#include "paymentkinds.h"
#include "db.h"
#include "tdm.h"

namespace PaymentKinds {

namespace {
QSqlDatabase cnn() { return dm().Cnn(); }

// Runs while the call's argument list is built, so a blank name throws before any SQL is sent.
QString checkedName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) throw DbError(NameMissing);
    return n;
}
}

QList<Method> list()
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT bm, mc, bz FROM PayMentZL WHERE bs_xt = 1 ORDER BY bm"));
    QList<Method> out;
    while (q.next())
        out << Method{q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
    return out;
}

qint64 add(const QString &name, const QString &remark)
{
    const QVariant code = scalarSql(cnn(), QStringLiteral("INSERT INTO PayMentZL (mc, bz, bs_xt, n_last) "
                                                          "VALUES (?, ?, 1, 1) RETURNING bm"),
                                    {checkedName(name), remark.trimmed()});
    if (!code.isValid()) throw DbError(QStringLiteral("no code returned"));
    return code.toLongLong();
}

void update(qint64 code, const QString &name, const QString &remark)
{
    runSql(cnn(), QStringLiteral("UPDATE PayMentZL SET mc = ?, bz = ? WHERE bm = ?"),
           {checkedName(name), remark.trimmed(), code});
}

bool remove(qint64 code)
{
    if (isBuiltIn(code)) return false;
    // The bm >= ? guard repeats the built-in check in SQL; true is returned even when no row
    // matched.
    runSql(cnn(), QStringLiteral("DELETE FROM PayMentZL WHERE bm = ? AND bm >= ?"), {code, FirstUserCode});
    return true;
}

}
