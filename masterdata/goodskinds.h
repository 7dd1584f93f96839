#pragma once
// The goods-kind tree (Prokind): codes that encode the path, adding, renaming and deleting kinds.
#include <QList>
#include <QString>

namespace GoodsKinds {

struct Kind {
    QString selfId;
    QString parentId;   // "0" for a top-level kind
    QString name;
};

// Kinds can be added below a node only while its depth (top level = 0) is less than this.
inline constexpr int MaxParentDepth = 3;

inline const QString TooDeep = QStringLiteral("对不起，层数太深!,已经不能再加了，请加到上一层");
inline const QString RootNoRename = QStringLiteral("根类不能重命名");
inline const QString RootNoDelete = QStringLiteral("根类不能删除");
inline const QString DeleteChildrenFirst = QStringLiteral("先删除子类");
inline const QString DeleteQuestion = QStringLiteral("确定要删除吗？");
inline const QString DeleteCaption = QStringLiteral("确定");

// The tree's node text: "(" + code + ")" + name.
QString nodeText(const Kind &k);

// Every kind, parents before their children, siblings in code order. A kind whose code repeats one already
// placed (or that sits under itself) is left out, so a damaged table never makes the tree endless.
QList<Kind> loadAll();
QList<Kind> children(const QString &parentId);

// Code of the next child of parentId: the parent's code followed by "001" for the first child, then the
// largest child code plus one. Throws DbError when the parent has used up its 999 child codes.
QString nextChildCode(const QString &parentId);
// Appends a kind under parentId (trimmed name) and returns it. Throws DbError.
Kind add(const QString &parentId, const QString &name);
void rename(const QString &selfId, const QString &name);
bool hasChildren(const QString &selfId);
enum class RemoveResult { Removed, HasChildren };
RemoveResult remove(const QString &selfId);

}
