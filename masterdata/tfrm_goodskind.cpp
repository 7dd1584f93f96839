/*
 * Shows the goods-kind table as a tree and edits it through GoodsKinds. Each node keeps its kind's
 * self id, parent id and name in item roles, and kindOf() reads them back. Add, rename and delete
 * change the database first and then patch only the affected node, without reloading. A failed
 * database call shows its message and leaves the tree as it was.
 */
#include "tfrm_goodskind.h"
#include "db.h"
#include "prompter.h"
#include "session.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace GoodsKinds;

namespace {

// Item data roles holding a Kind's selfId, parentId and name. The displayed text comes from
// nodeText() and is kept apart from these.
constexpr int SelfRole = Qt::UserRole + 1;
constexpr int ParentRole = Qt::UserRole + 2;
constexpr int NameRole = Qt::UserRole + 3;

const QString InfoCaption = QStringLiteral("系统提示");

// The name dialog: caption "输入名称", one box "类别名称", OK and Close.
class KindNameDialog : public TFrmb {
public:
    explicit KindNameDialog(QWidget *parent) : TFrmb(parent)
    {
        setObjectName(QStringLiteral("TFrm_ProKindNew"));
        setWindowTitle(QStringLiteral("输入名称"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtName"));
        edit->setMaxLength(50);
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        auto *close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("btnClose"));
        ok->setAutoDefault(false);
        close->setAutoDefault(false);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("类别名称"), this));
        row->addWidget(edit);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(close);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addLayout(buttons);
    }
    QLineEdit *edit;
};

}

TFrm_Goodskind::TFrm_Goodskind(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrm_Goodskind"));
    setWindowTitle(QStringLiteral("商品分类"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *tools = new QHBoxLayout;
    // Creates a toolbar button wired to a member slot. Passing Qt::Key_unknown means the button
    // gets no shortcut.
    const auto button = [this, tools](const QString &text, const QString &name, Qt::Key key, void (TFrm_Goodskind::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        if (key != Qt::Key_unknown) b->setShortcut(QKeySequence(key));
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
        return b;
    };
    button(QStringLiteral("F2-新增"), QStringLiteral("btnAdd"), Qt::Key_F2, &TFrm_Goodskind::addKind);
    button(QStringLiteral("F3-修改"), QStringLiteral("btnRename"), Qt::Key_F3, &TFrm_Goodskind::renameKind);
    button(QStringLiteral("F4-删除"), QStringLiteral("btnDelete"), Qt::Key_F4, &TFrm_Goodskind::deleteKind);
    // The exit button is built by hand because it connects to QWidget::close, which is not a
    // TFrm_Goodskind slot.
    auto *exit = new QPushButton(QStringLiteral("F12-退出"), this);
    exit->setObjectName(QStringLiteral("btnExit"));
    exit->setAutoDefault(false);
    exit->setShortcut(QKeySequence(Qt::Key_F12));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    tools->addWidget(exit);
    button(QStringLiteral("说明"), QStringLiteral("btnHelp"), Qt::Key_unknown, &TFrm_Goodskind::showHelp);
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_tree, 1);
    reload();
}

QString TFrm_Goodskind::helpText()
{
    return QStringLiteral("商品分类使用说明：先选中大类然后再点新增按钮\r\n这样就可以在选中的大类下面增加一个子分类.\r\n"
                          "比如:选中\"商品分类\"然后新增就会在这个大类的下面\r\n新增了一个子分类，如果再想在此子分类下面再增\r\n"
                          "加一个子子分类，就选中这个子分类再点新增，就\r\n在这个子分类下又增加了一个子子分类");
}

Kind TFrm_Goodskind::kindOf(const QTreeWidgetItem *item)
{
    // Null gives a default Kind, so callers get empty ids instead of a crash.
    if (!item) return {};
    return {item->data(0, SelfRole).toString(), item->data(0, ParentRole).toString(), item->data(0, NameRole).toString()};
}

int TFrm_Goodskind::depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    // Counts ancestors only. A top-level node and null both give 0, and a child of a top-level
    // node gives 1.
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent()) ++depth;
    return depth;
}

QTreeWidgetItem *TFrm_Goodskind::makeItem(const Kind &k) const
{
    auto *item = new QTreeWidgetItem(QStringList{nodeText(k)});
    item->setData(0, SelfRole, k.selfId);
    item->setData(0, ParentRole, k.parentId);
    item->setData(0, NameRole, k.name);
    return item;
}

QTreeWidgetItem *TFrm_Goodskind::findNode(const QString &selfId) const
{
    // Walks every item in pre-order and returns the first node whose self id matches, or null when
    // none does.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (kindOf(*it).selfId == selfId) return *it;
    return nullptr;
}

void TFrm_Goodskind::reload()
{
    m_tree->clear();
    QList<Kind> kinds;
    try {
        kinds = loadAll();
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
        return;
    }
    QHash<QString, QTreeWidgetItem *> items;
    for (const Kind &k : kinds) {
        QTreeWidgetItem *item = makeItem(k);
        // Nodes are linked by parent id through the hash. A kind whose parent has not been placed
        // yet becomes a top-level node.
        if (QTreeWidgetItem *parent = items.value(k.parentId)) parent->addChild(item);
        else m_tree->addTopLevelItem(item);
        items.insert(k.selfId, item);
    }
    // Making the first root current lets F2 work at once, because addKind() does nothing without a
    // current item.
    if (QTreeWidgetItem *first = m_tree->topLevelItem(0)) {
        first->setExpanded(true);
        m_tree->setCurrentItem(first);
    }
}

bool TFrm_Goodskind::askName(QString *name)
{
    // The guard catches the dialog being destroyed while it runs; in that case the name is left
    // unchanged and false is returned.
    QPointer<KindNameDialog> dlg = new KindNameDialog(this);
    dlg->edit->setText(*name);
    const int result = prompter().exec(dlg);
    if (!dlg) return false;
    // The text is read before deleteLater() schedules the dialog's destruction. A closed dialog or
    // blank text leaves name unchanged.
    const QString typed = dlg->edit->text().trimmed();
    dlg->deleteLater();
    if (result != QDialog::Accepted || typed.isEmpty()) return false;
    *name = typed;
    return true;
}

void TFrm_Goodskind::addKind()
{
    QTreeWidgetItem *cur = m_tree->currentItem();
    if (!cur) return;
    // A node with MaxParentDepth or more ancestors cannot take a child; this check is what limits
    // the tree's depth.
    if (depthOf(cur) >= MaxParentDepth) {
        prompter().inform(TooDeep, InfoCaption);
        return;
    }
    QString name;
    if (!askName(&name)) return;
    try {
        // The Kind returned by add() supplies the new node's ids, so no reload is needed to show
        // it.
        const Kind k = GoodsKinds::add(kindOf(cur).selfId, name);
        QTreeWidgetItem *item = makeItem(k);
        cur->addChild(item);
        cur->setExpanded(true);
        m_tree->setCurrentItem(item);
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
    }
}

void TFrm_Goodskind::renameKind()
{
    QTreeWidgetItem *cur = m_tree->currentItem();
    if (!cur) return;
    // Top-level nodes cannot be renamed, and the same rule blocks deleting them below.
    if (!cur->parent()) {
        prompter().inform(RootNoRename, InfoCaption);
        return;
    }
    Kind k = kindOf(cur);
    QString name = k.name;
    if (!askName(&name)) return;
    try {
        GoodsKinds::rename(k.selfId, name);
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
        return;
    }
    // The node's stored name and its text change only after the database rename succeeds.
    k.name = name;
    cur->setData(0, NameRole, name);
    cur->setText(0, nodeText(k));
}

void TFrm_Goodskind::deleteKind()
{
    QTreeWidgetItem *cur = m_tree->currentItem();
    if (!cur) return;
    if (!cur->parent()) {
        prompter().inform(RootNoDelete, InfoCaption);
        return;
    }
    const Kind k = kindOf(cur);
    try {
        // Children already shown in the tree and children present in the database both block the
        // delete. The database check also catches kinds that are not in the loaded tree.
        if (cur->childCount() > 0 || hasChildren(k.selfId)) {
            prompter().inform(DeleteChildrenFirst, InfoCaption);
            return;
        }
        if (prompter().ask(DeleteQuestion, DeleteCaption, Prompter::Yes | Prompter::No, Prompter::No) != Prompter::Yes)
            return;
        // remove() can still report children added after the check above; the node is then kept.
        if (GoodsKinds::remove(k.selfId) == RemoveResult::HasChildren) {
            prompter().inform(DeleteChildrenFirst, InfoCaption);
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
        return;
    }
    // Deleting the item also takes it out of the tree.
    delete cur;
}

void TFrm_Goodskind::showHelp()
{
    prompter().inform(helpText(), QStringLiteral("说明"));
}
