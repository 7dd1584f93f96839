#pragma once
// The goods-kind tree "商品分类" (table Prokind), up to four levels.
#include "goodskinds.h"
#include "tfrm.h"

class QTreeWidget;
class QTreeWidgetItem;

class TFrm_Goodskind : public TFrm {
    Q_OBJECT
public:
    explicit TFrm_Goodskind(QWidget *parent = nullptr);

    QTreeWidget *treeWidget() const { return m_tree; }
    // The kind kept on a node.
    static GoodsKinds::Kind kindOf(const QTreeWidgetItem *item);
    static int depthOf(const QTreeWidgetItem *item);
    QTreeWidgetItem *findNode(const QString &selfId) const;

    static QString helpText();

public slots:
    void reload();
    void addKind();      // F2
    void renameKind();   // F3
    void deleteKind();   // F4
    void showHelp();

private:
    QTreeWidgetItem *makeItem(const GoodsKinds::Kind &k) const;
    // Runs the name dialog; false when closed or left empty.
    bool askName(QString *name);

    QTreeWidget *m_tree;
};
