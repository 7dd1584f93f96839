#pragma once
// The window over one classification tree (goods, customer or supplier kinds): F2 adds below the
// current node, F3 renames, F4 deletes, up to four levels.
#include "kindtrees.h"
#include "tfrm.h"

class QTreeWidget;
class QTreeWidgetItem;

class KindTreeWindow : public TFrm {
    Q_OBJECT
public:
    explicit KindTreeWindow(KindTrees::Tree tree, QWidget *parent = nullptr);

    KindTrees::Tree tree() const { return m_tree; }
    QTreeWidget *treeWidget() const { return m_view; }
    // The kind kept on a node.
    static KindTrees::Kind kindOf(const QTreeWidgetItem *item);
    static int depthOf(const QTreeWidgetItem *item);
    QTreeWidgetItem *findNode(const QString &selfId) const;

public slots:
    void reload();
    void addKind();      // F2
    void renameKind();   // F3
    void deleteKind();   // F4
    void showHelp();

private:
    QTreeWidgetItem *makeItem(const KindTrees::Kind &k) const;
    // The current node; nullptr (after the refusal for a root) when there is none or it is a root.
    QTreeWidgetItem *currentBelowRoot(const QString &rootRefusal) const;
    // Runs the name dialog; false when closed or left empty.
    bool askName(QString *name);

    KindTrees::Tree m_tree;
    QTreeWidget *m_view;
};
