#pragma once
// The classification trees of goods (Prokind), customers (ClientKind) and suppliers (SuppKind): three
// tables of one shape whose codes encode the path. Adding, renaming and deleting kinds.
#include <QList>
#include <QString>

namespace KindTrees {

enum class Tree { Goods, Customers, Suppliers };

struct Kind {
    QString selfId;
    QString parentId;   // "0" for a root
    QString name;
};

// Kinds can be added below a node only while its depth (roots = 0) is less than this.
inline constexpr int MaxParentDepth = 3;

inline const QString TooDeep = QStringLiteral("对不起，层数太深!,已经不能再加了，请加到上一层");
inline const QString RootNoRename = QStringLiteral("根类不能重命名");
inline const QString RootNoDelete = QStringLiteral("根类不能删除");
inline const QString DeleteChildrenFirst = QStringLiteral("先删除子类");
inline const QString DeleteQuestion = QStringLiteral("确定要删除吗？");
inline const QString DeleteCaption = QStringLiteral("确定");

QString tableOf(Tree tree);
// Window caption, also the start of the help text.
QString caption(Tree tree);
// Object name of the tree window.
QString windowName(Tree tree);
QString helpText(Tree tree);
// "(" + code + ")" + name.
QString nodeText(const Kind &k);

// Every kind, parents before their children, siblings in code order. Rows that repeat a code already
// placed or sit under themselves are left out, so a damaged table never makes the tree endless.
QList<Kind> loadAll(Tree tree);
QList<Kind> children(Tree tree, const QString &parentId);
// Depth of a stored kind (roots 0), -1 when unknown.
int depthOf(Tree tree, const QString &selfId);
bool hasChildren(Tree tree, const QString &selfId);

// Code of the next child of parentId: the parent's code followed by "001" for the first child, then the
// largest child code plus one. Throws DbError when the parent has used its 999 child codes.
QString nextChildCode(Tree tree, const QString &parentId);

enum class AddResult { Added, TooDeep, EmptyName, NoParent };
// Appends a kind (trimmed name) under parentId; refused under a node at depth MaxParentDepth or more.
AddResult add(Tree tree, const QString &parentId, const QString &name, Kind *added = nullptr);
enum class ChangeResult { Done, IsRoot, HasChildren, EmptyName, Missing };
ChangeResult rename(Tree tree, const QString &selfId, const QString &name);
ChangeResult remove(Tree tree, const QString &selfId);

}
