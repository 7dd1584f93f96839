/*
 * Serves the goods, customer and supplier kind trees from one set of functions, choosing the table
 * with tableOf. A child's code is its parent's code plus three digits, and roots have parent "0".
 * loadAll and children return siblings in codeLess order. add checks the parent's depth with
 * depthOf before nextChildCode picks a code. rename and remove refuse root kinds, and add and
 * remove run their checks and writes inside one transaction.
 */
#include "kindtrees.h"
#include "db.h"
#include "tdm.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>

namespace KindTrees {

namespace {

QSqlDatabase cnn() { return dm().Cnn(); }

// Roots have this parent code.
const QString RootParent = QStringLiteral("0");
constexpr int ChildDigits = 3;

bool codeLess(const QString &a, const QString &b)
{
    // Shorter codes sort first, then by text, so 9 comes before 10, and 01002 comes before 01010.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

QList<Kind> readAll(Tree tree)
{
    // The table name is formatted into the SQL text because only values can be bound as
    // parameters.
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT selfid, Parentid, Nameinfo FROM %1").arg(tableOf(tree)));
    QList<Kind> rows;
    while (q.next())
        rows << Kind{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
    return rows;
}

// Parent code of a stored kind; nullopt when the code is unknown.
std::optional<QString> parentOf(Tree tree, const QString &selfId)
{
    const QVariant v = scalarSql(cnn(), QStringLiteral("SELECT Parentid FROM %1 WHERE selfid = ?").arg(tableOf(tree)),
                                 {selfId});
    // An invalid value is reported as an unknown code.
    if (!v.isValid()) return std::nullopt;
    return v.toString().trimmed();
}

} // namespace

QString tableOf(Tree tree)
{
    switch (tree) {
    case Tree::Goods: return QStringLiteral("Prokind");
    case Tree::Customers: return QStringLiteral("ClientKind");
    case Tree::Suppliers: return QStringLiteral("SuppKind");
    }
    return {};
}

QString caption(Tree tree)
{
    switch (tree) {
    case Tree::Goods: return QStringLiteral("商品分类");
    case Tree::Customers: return QStringLiteral("客户分类");
    case Tree::Suppliers: return QStringLiteral("供应商分类");
    }
    return {};
}

QString windowName(Tree tree)
{
    switch (tree) {
    case Tree::Goods: return QStringLiteral("TFrm_Goodskind");
    case Tree::Customers: return QStringLiteral("TFrm_ClientKind");
    case Tree::Suppliers: return QStringLiteral("TFrm_SupplierKind");
    }
    return {};
}

QString helpText(Tree tree)
{
    return caption(tree)
        + QStringLiteral("使用说明：先选中大类然后再点新增按钮\r\n这样就可以在选中的大类下面增加一个子分类.\r\n"
                         "比如:选中\"商品分类\"然后新增就会在这个大类的下面\r\n新增了一个子分类，如果再想在此子分类下面再增\r\n"
                         "加一个子子分类，就选中这个子分类再点新增，就\r\n在这个子分类下又增加了一个子子分类");
}

QString nodeText(const Kind &k)
{
    return u'(' + k.selfId + u')' + k.name;
}

QList<Kind> loadAll(Tree tree)
{
    const QList<Kind> rows = readAll(tree);
    QHash<QString, QList<Kind>> byParent;
    for (const Kind &k : rows) byParent[k.parentId] << k;
    for (auto &list : byParent)
        std::stable_sort(list.begin(), list.end(), [](const Kind &a, const Kind &b) { return codeLess(a.selfId, b.selfId); });

    QList<Kind> out;
    // Marking "0" as placed keeps a row coded "0" out of the list and stops it from starting the
    // roots over again.
    QSet<QString> placed{RootParent};
    // Depth first, so that parents come before their children and each subtree stays together.
    std::function<void(const QString &)> walk = [&](const QString &parent) {
        for (const Kind &k : byParent.value(parent)) {
            // A repeated code, or a kind listed under itself, is skipped, so the walk always ends;
            // kinds whose chain never reaches "0" are left out.
            if (placed.contains(k.selfId)) continue;
            placed.insert(k.selfId);
            out << k;
            walk(k.selfId);
        }
    };
    walk(RootParent);
    return out;
}

QList<Kind> children(Tree tree, const QString &parentId)
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT selfid, Parentid, Nameinfo FROM %1 WHERE Parentid = ?")
                                    .arg(tableOf(tree)),
                         {parentId});
    QList<Kind> out;
    while (q.next()) {
        Kind k{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
        // A row whose code equals its parent code is not counted as its own child.
        if (k.selfId != parentId) out << k;
    }
    std::stable_sort(out.begin(), out.end(), [](const Kind &a, const Kind &b) { return codeLess(a.selfId, b.selfId); });
    return out;
}

int depthOf(Tree tree, const QString &selfId)
{
    QHash<QString, QString> parents;
    for (const Kind &k : readAll(tree))
        if (k.selfId != k.parentId && !parents.contains(k.selfId)) parents.insert(k.selfId, k.parentId);
    int depth = 0;
    QString code = selfId;
    QSet<QString> seen;
    while (true) {
        // Unknown codes and loops give -1. Roots have depth 0, and a code two steps below a root
        // gives 2. "0" itself gives -1 unless a row is coded "0", so add never creates a new root.
        if (!parents.contains(code) || seen.contains(code)) return -1;
        seen.insert(code);
        const QString parent = parents.value(code);
        if (parent == RootParent) return depth;
        ++depth;
        code = parent;
    }
}

bool hasChildren(Tree tree, const QString &selfId)
{
    // Self-parented rows are not counted as children.
    return scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Parentid = ? AND selfid <> ?")
                                .arg(tableOf(tree)),
                     {selfId, selfId})
               .toInt()
        > 0;
}

QString nextChildCode(Tree tree, const QString &parentId)
{
    const QString table = tableOf(tree);
    // Children coded parent + three digits; a child never shares its parent's code.
    qint64 last = 0;
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT selfid FROM %1 WHERE Parentid = ?").arg(table), {parentId});
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        // Only codes of exactly parent plus three digits count toward the highest number.
        if (code.size() != parentId.size() + ChildDigits || !code.startsWith(parentId)) continue;
        bool ok = false;
        const qint64 n = code.mid(parentId.size()).toLongLong(&ok);
        if (ok && n > last) last = n;
    }
    // Numbers are tried upward from the highest plus one, so children 001 and 004 give 005 if that
    // code is free anywhere in the table; gaps below the highest are not reused.
    for (qint64 n = last + 1; n <= 999; ++n) {
        const QString code = parentId + QStringLiteral("%1").arg(n, ChildDigits, 10, QLatin1Char('0'));
        // A code used anywhere in the table (old data) is skipped.
        if (scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE selfid = ?").arg(table), {code}).toInt() == 0)
            return code;
    }
    throw DbError(QStringLiteral("分类编号已用完: %1").arg(parentId));
}

AddResult add(Tree tree, const QString &parentId, const QString &name, Kind *added)
{
    QString n = name.trimmed();
    if (n.isEmpty()) return AddResult::EmptyName;
    // An empty name is refused before any database work, and a long one is cut to 50 characters.
    n = n.left(50);
    Transaction tx(cnn());
    // The depth check, the code choice and the insert share one transaction; each early return
    // leaves it uncommitted with nothing written.
    const int depth = depthOf(tree, parentId);
    if (depth < 0) return AddResult::NoParent;
    // A parent at depth MaxParentDepth or deeper is refused, so new kinds sit at most
    // MaxParentDepth levels below a root.
    if (depth >= MaxParentDepth) return AddResult::TooDeep;
    const Kind k{nextChildCode(tree, parentId), parentId, n};
    runSql(cnn(), QStringLiteral("INSERT INTO %1 (Parentid, Nameinfo, selfid) VALUES (?, ?, ?)").arg(tableOf(tree)),
           {k.parentId, k.name, k.selfId});
    tx.commit();
    // added is optional and is filled only on success.
    if (added) *added = k;
    return AddResult::Added;
}

ChangeResult rename(Tree tree, const QString &selfId, const QString &name)
{
    // The checks run in this order: unknown code, root, then empty name, so a root reports IsRoot
    // even when the name is empty.
    const QString n = name.trimmed().left(50);
    const auto parent = parentOf(tree, selfId);
    if (!parent) return ChangeResult::Missing;
    if (*parent == RootParent) return ChangeResult::IsRoot;
    if (n.isEmpty()) return ChangeResult::EmptyName;
    runSql(cnn(), QStringLiteral("UPDATE %1 SET Nameinfo = ? WHERE selfid = ?").arg(tableOf(tree)), {n, selfId});
    return ChangeResult::Done;
}

ChangeResult remove(Tree tree, const QString &selfId)
{
    Transaction tx(cnn());
    const auto parent = parentOf(tree, selfId);
    if (!parent) return ChangeResult::Missing;
    if (*parent == RootParent) return ChangeResult::IsRoot;
    // Only childless kinds below a root are deleted; each refusal returns before commit.
    if (hasChildren(tree, selfId)) return ChangeResult::HasChildren;
    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE selfid = ?").arg(tableOf(tree)), {selfId});
    tx.commit();
    return ChangeResult::Done;
}

} // namespace KindTrees
