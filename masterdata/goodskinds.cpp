/*
 * Reads and changes the Prokind table, whose codes encode a kind's path: a child's code is its
 * parent's code plus three digits. loadAll groups rows by parent and walks depth first from "0".
 * add chooses the next code and inserts it inside one transaction, and remove checks for children
 * and deletes inside one.
 */
#include "goodskinds.h"
#include "db.h"
#include "tdm.h"
#include <QHash>
#include <QSet>
#include <functional>

namespace GoodsKinds {

namespace {
QSqlDatabase cnn() { return dm().Cnn(); }

// Columns are read by position, so every query here must select selfid, Parentid and Nameinfo in
// that order.
Kind kindOf(const QSqlQuery &q)
{
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
}
}

QString nodeText(const Kind &k)
{
    return u'(' + k.selfId + u')' + k.name;
}

QList<Kind> loadAll()
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT selfid, Parentid, Nameinfo FROM Prokind ORDER BY selfid"));
    QHash<QString, QList<Kind>> byParent;
    while (q.next()) {
        const Kind k = kindOf(q);
        // Rows arrive in selfid text order, so each sibling list keeps that order.
        byParent[k.parentId] << k;
    }
    QList<Kind> out;
    QSet<QString> placed;
    std::function<void(const QString &)> walk = [&](const QString &parent) {
        for (const Kind &k : byParent.value(parent)) {
            // Empty and already placed codes are skipped, and kinds not reachable from "0" never
            // appear.
            if (k.selfId.isEmpty() || placed.contains(k.selfId)) continue;
            placed.insert(k.selfId);
            out << k;
            walk(k.selfId);
        }
    };
    walk(QStringLiteral("0"));
    return out;
}

QList<Kind> children(const QString &parentId)
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT selfid, Parentid, Nameinfo FROM Prokind WHERE Parentid = ? "
                                               "ORDER BY selfid"),
                         {parentId.trimmed()});
    QList<Kind> out;
    while (q.next()) out << kindOf(q);
    return out;
}

QString nextChildCode(const QString &parentId)
{
    const QString parent = parentId.trimmed();
    // Children codes are the parent's code and three digits; compare their numbers, not their texts.
    qint64 last = 0;
    for (const Kind &k : children(parent)) {
        // Only codes of exactly parent plus three digits count: for parent 01, 01007 gives 7,
        // while 010007 (too long) and 0107x (not a number) are ignored.
        if (!k.selfId.startsWith(parent) || k.selfId.size() != parent.size() + 3) continue;
        bool ok = false;
        const qint64 n = QStringView(k.selfId).mid(parent.size()).toLongLong(&ok);
        if (ok) last = std::max(last, n);
    }
    if (last >= 999) throw DbError(QStringLiteral("no free code below %1").arg(parent));
    // Example: parent 01 whose largest child is 01012 gives 01013; a parent with no children gives
    // 01001.
    return parent + QStringLiteral("%1").arg(last + 1, 3, 10, QLatin1Char('0'));
}

Kind add(const QString &parentId, const QString &name)
{
    // The code is chosen and inserted inside one transaction, which is committed only after the
    // insert has run.
    Transaction t(cnn());
    Kind k{nextChildCode(parentId), parentId.trimmed(), name.trimmed()};
    runSql(cnn(), QStringLiteral("INSERT INTO Prokind (selfid, Parentid, Nameinfo) VALUES (?, ?, ?)"),
           {k.selfId, k.parentId, k.name});
    t.commit();
    return k;
}

void rename(const QString &selfId, const QString &name)
{
    runSql(cnn(), QStringLiteral("UPDATE Prokind SET Nameinfo = ? WHERE selfid = ?"), {name.trimmed(), selfId.trimmed()});
}

bool hasChildren(const QString &selfId)
{
    return scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM Prokind WHERE Parentid = ?"), {selfId.trimmed()})
               .toInt() > 0;
}

RemoveResult remove(const QString &selfId)
{
    Transaction t(cnn());
    // This early return leaves the transaction uncommitted, with nothing written by then.
    if (hasChildren(selfId)) return RemoveResult::HasChildren;
    runSql(cnn(), QStringLiteral("DELETE FROM Prokind WHERE selfid = ?"), {selfId.trimmed()});
    t.commit();
    return RemoveResult::Removed;
}

}
