#pragma once
// The category and region tree windows: a read-only tree with a name box, a parent box and the
// mode buttons "增加节点", "增加子节点", "修改" that "保存" carries out.
#include "catalogues.h"
#include "tfrm.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CatalogueTreeFrm : public TFrm {
    Q_OBJECT
public:
    enum class Mode { None, AddBeside, AddBelow, Rename };

    CatalogueTreeFrm(CatalogueTrees::Tree tree, const QString &nameLabel, QWidget *parent = nullptr);

    CatalogueTrees::Tree tree() const { return m_tree; }
    QTreeWidget *treeWidget() const { return m_treeWidget; }
    Mode mode() const { return m_mode; }
    // The Id kept on a node.
    static qint64 nodeId(const QTreeWidgetItem *item);
    // The node that shows the row with that Id, nullptr when none.
    QTreeWidgetItem *findNode(qint64 id) const;

public slots:
    void reload();
    void addBeside();
    void addBelow();
    void rename();
    void save();
    void abandon();
    void removeNode();

private:
    QTreeWidgetItem *makeItem(const CatalogueTrees::Node &n) const;

    CatalogueTrees::Tree m_tree;
    Mode m_mode = Mode::None;
    QTreeWidget *m_treeWidget;
    QLineEdit *m_name;
    QLineEdit *m_parent;
};

class TFrmCote : public CatalogueTreeFrm {
    Q_OBJECT
public:
    explicit TFrmCote(QWidget *parent = nullptr);
};

class TFrmRegions : public CatalogueTreeFrm {
    Q_OBJECT
public:
    explicit TFrmRegions(QWidget *parent = nullptr);
};
