/*
 * Shows one category or region tree and edits it through CatalogueTrees. The constructor builds
 * the tree view, a name box, a read-only parent box and buttons, then reload() fills the tree from
 * loadAll. The add-beside, add-below and rename buttons only set m_mode and prepare the boxes;
 * save() then acts on the item that is current at that moment, writes to the database first and
 * mirrors the change in the tree without reloading. Database errors are shown through prompter().
 * TFrmCote and TFrmRegions fix which tree is shown and the name label.
 */
#include "cataloguetreefrm.h"
#include "db.h"
#include "prompter.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace CatalogueTrees;

namespace {
// Each item keeps its row Id under this role in column 0; only the name is displayed.
constexpr int IdRole = Qt::UserRole + 1;
}

CatalogueTreeFrm::CatalogueTreeFrm(Tree tree, const QString &nameLabel, QWidget *parent) : TFrm(parent), m_tree(tree)
{
    m_treeWidget = new QTreeWidget(this);
    m_treeWidget->setObjectName(QStringLiteral("tree"));
    m_treeWidget->setHeaderHidden(true);
    // Names change only through the name box and save(), never by editing in the tree.
    m_treeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_name->setMaxLength(50);
    m_parent = new QLineEdit(this);
    m_parent->setObjectName(QStringLiteral("edtParent"));
    m_parent->setReadOnly(true);
    // The parent box only displays the father's name for addBelow and rename; it is never typed
    // into.
    m_parent->setFocusPolicy(Qt::NoFocus);

    auto *form = new QFormLayout;
    form->addRow(nameLabel, m_name);
    form->addRow(QStringLiteral("从属于："), m_parent);
    auto *buttons = new QHBoxLayout;
    // Adds a button that calls a member slot without arguments and places it in the button row.
    const auto button = [this, buttons](const QString &text, const QString &name, void (CatalogueTreeFrm::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("增加节点"), QStringLiteral("btnAddBeside"), &CatalogueTreeFrm::addBeside);
    button(QStringLiteral("增加子节点"), QStringLiteral("btnAddBelow"), &CatalogueTreeFrm::addBelow);
    button(QStringLiteral("修改"), QStringLiteral("btnRename"), &CatalogueTreeFrm::rename);
    button(QStringLiteral("保存"), QStringLiteral("btnSave"), &CatalogueTreeFrm::save);
    button(QStringLiteral("放弃"), QStringLiteral("btnAbandon"), &CatalogueTreeFrm::abandon);
    button(QStringLiteral("删除"), QStringLiteral("btnDelete"), &CatalogueTreeFrm::removeNode);
    auto *exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_treeWidget, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    reload();
}

qint64 CatalogueTreeFrm::nodeId(const QTreeWidgetItem *item)
{
    // A null item gives 0, the FatherId of top-level rows, so "no father" means the top of the
    // tree.
    return item ? item->data(0, IdRole).toLongLong() : 0;
}

QTreeWidgetItem *CatalogueTreeFrm::makeItem(const Node &n) const
{
    auto *item = new QTreeWidgetItem(QStringList{n.name});
    item->setData(0, IdRole, n.id);
    return item;
}

QTreeWidgetItem *CatalogueTreeFrm::findNode(qint64 id) const
{
    // A linear walk over every item in the tree, depth first.
    for (QTreeWidgetItemIterator it(m_treeWidget); *it; ++it)
        if (nodeId(*it) == id) return *it;
    return nullptr;
}

void CatalogueTreeFrm::reload()
{
    // The tree is cleared before loading, so after a database error it stays empty.
    m_treeWidget->clear();
    QList<Node> nodes;
    try {
        nodes = loadAll(m_tree);
    } catch (const DbError &e) {
        prompter().inform(e.message(), Catalogues::CheckCaption, Prompter::Icon::Warning);
        return;
    }
    QHash<qint64, QTreeWidgetItem *> items;
    // loadAll yields parents before children, so a father's item already exists; a node whose
    // father is not in the map becomes top-level.
    for (const Node &n : nodes) {
        QTreeWidgetItem *item = makeItem(n);
        if (QTreeWidgetItem *father = items.value(n.fatherId)) father->addChild(item);
        else m_treeWidget->addTopLevelItem(item);
        items.insert(n.id, item);
    }
    m_treeWidget->expandAll();
}

void CatalogueTreeFrm::addBeside()
{
    m_name->clear();
    m_parent->clear();
    // save() and abandon() never reset m_mode, so further saves keep using the last chosen mode.
    m_mode = Mode::AddBeside;
    m_name->setFocus();
}

void CatalogueTreeFrm::addBelow()
{
    m_name->clear();
    QTreeWidgetItem *cur = m_treeWidget->currentItem();
    // With no current item the parent box stays empty, and save() then refuses to add.
    m_parent->setText(cur ? cur->text(0) : QString());
    m_mode = Mode::AddBelow;
    m_name->setFocus();
}

void CatalogueTreeFrm::rename()
{
    QTreeWidgetItem *cur = m_treeWidget->currentItem();
    m_name->setText(cur ? cur->text(0) : QString());
    m_parent->setText(cur && cur->parent() ? cur->parent()->text(0) : QString());
    m_mode = Mode::Rename;
    m_name->setFocus();
}

void CatalogueTreeFrm::save()
{
    const QString name = m_name->text().trimmed();
    // The current item is read at save time, not when the mode button was pressed.
    QTreeWidgetItem *cur = m_treeWidget->currentItem();
    try {
        switch (m_mode) {
        case Mode::None:
            return;
        case Mode::AddBeside: {
            if (name.isEmpty()) return;
            // The new node shares the current item's father; with no current item or a top-level
            // one the father is null and the node goes to the top with FatherId 0.
            QTreeWidgetItem *father = cur ? cur->parent() : nullptr;
            const Node n{addNode(m_tree, nodeId(father), name), name, nodeId(father)};
            QTreeWidgetItem *item = makeItem(n);
            // The new item is placed right after the current one, although loadAll orders siblings
            // by Id after a reload.
            if (father) father->insertChild(father->indexOfChild(cur) + 1, item);
            else if (cur) m_treeWidget->insertTopLevelItem(m_treeWidget->indexOfTopLevelItem(cur) + 1, item);
            else m_treeWidget->addTopLevelItem(item);
            m_treeWidget->setCurrentItem(item);
            m_name->clear();
            return;
        }
        case Mode::AddBelow: {
            // Because the parent box is cleared after a successful add, a second save without
            // pressing add-below again returns here without adding.
            if (!cur || m_parent->text().trimmed().isEmpty() || name.isEmpty()) return;
            const Node n{addNode(m_tree, nodeId(cur), name), name, nodeId(cur)};
            QTreeWidgetItem *item = makeItem(n);
            cur->addChild(item);
            cur->setExpanded(true);
            m_treeWidget->setCurrentItem(item);
            m_name->clear();
            m_parent->clear();
            return;
        }
        case Mode::Rename:
            // Renames whatever item is current when save is pressed.
            if (!cur || name.isEmpty()) return;
            renameNode(m_tree, nodeId(cur), name);
            cur->setText(0, name);
            m_name->clear();
            m_parent->clear();
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), Catalogues::CheckCaption, Prompter::Icon::Warning);
    }
}

void CatalogueTreeFrm::abandon()
{
    m_name->clear();
    m_parent->clear();
}

void CatalogueTreeFrm::removeNode()
{
    QTreeWidgetItem *cur = m_treeWidget->currentItem();
    if (!cur) return;
    try {
        // Child items in the view are checked first, avoiding a database call; otherwise the
        // database check inside CatalogueTrees::removeNode decides.
        if (cur->childCount() > 0 || CatalogueTrees::removeNode(m_tree, nodeId(cur)) == RemoveResult::HasChildren) {
            prompter().inform(HasChildrenMessage, Catalogues::CheckCaption);
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), Catalogues::CheckCaption, Prompter::Icon::Warning);
        return;
    }
    // Deleting the item also takes it out of the tree widget; it has no children at this point.
    delete cur;
}

TFrmCote::TFrmCote(QWidget *parent) : CatalogueTreeFrm(Tree::Categories, QStringLiteral("类别名称："), parent)
{
    setObjectName(QStringLiteral("TFrmCote"));
    setWindowTitle(QStringLiteral("货品类别资料"));
}

TFrmRegions::TFrmRegions(QWidget *parent) : CatalogueTreeFrm(Tree::Regions, QStringLiteral("地区名称："), parent)
{
    setObjectName(QStringLiteral("TFrmRegions"));
    setWindowTitle(QStringLiteral("地区资料"));
}
