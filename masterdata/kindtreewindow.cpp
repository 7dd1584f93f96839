
/*
 * Shows one classification tree in a QTreeWidget and edits it through the KindTrees functions.
 * reload builds the whole view from KindTrees::loadAll and stores each kind's code, parent code
 * and name in item data roles, so kindOf reads them back without a query. Adding, renaming and
 * deleting first check the view (depth, root, child nodes), then call KindTrees, and on success
 * patch only the affected item. When the store reports a state the view did not expect, the tree
 * is rebuilt with reload. DbError is caught and shown through the prompter as a warning.
 */
#include "kindtreewindow.h"
#include "db.h"
#include "prompter.h"
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Data roles for the three Kind fields, placed above Qt::UserRole so they stay apart from the
// display text; makeItem writes all three and kindOf reads them back.
constexpr int SelfRole = Qt::UserRole + 1;
constexpr int ParentRole = Qt::UserRole + 2;
constexpr int NameRole = Qt::UserRole + 3;

// Caption of every information and warning box this window raises; the help text uses its own
// caption.
const QString InfoCaption = QStringLiteral("系统提示");

// The name dialog: caption "输入名称", one box "类别名称", OK and Close.
class KindNameDialog : public TFrmb {
public:
    // Name prompt run by askName; setMaxLength caps what can be typed at 50 characters, and
    // askName trims the result.
    explicit KindNameDialog(QWidget *parent) : TFrmb(parent)
    {
        setObjectName(QStringLiteral("TFrm_ProKindNew"));
        setWindowTitle(QStringLiteral("输入名称"));
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtName"));
        edit->setMaxLength(50);
        auto *ok = formButton(this, QStringLiteral("OK"), QStringLiteral("btnOk"));
        auto *close = formButton(this, QStringLiteral("Close"), QStringLiteral("btnClose"));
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

} // namespace

KindTreeWindow::KindTreeWindow(KindTrees::Tree tree, QWidget *parent) : TFrm(parent), m_tree(tree)
{
    setObjectName(KindTrees::windowName(tree));
    setWindowTitle(KindTrees::caption(tree));
    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("tree"));
    m_view->setHeaderHidden(true);
    // In-place editing is off, so a name can change only through renameKind and therefore only
    // through KindTrees::rename.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *tools = new QHBoxLayout;
    // Makes one toolbar button; Qt::Key_unknown means no shortcut. slot is any member pointer
    // connect accepts, which lets QWidget::close sit beside this class's slots.
    const auto button = [this, tools](const QString &text, const QString &name, Qt::Key key, auto slot) {
        auto *b = formButton(this, text, name);
        if (key != Qt::Key_unknown) b->setShortcut(QKeySequence(key));
        connect(b, &QPushButton::clicked, this, slot);
        tools->addWidget(b);
    };
    button(QStringLiteral("F2-新增"), QStringLiteral("btnAdd"), Qt::Key_F2, &KindTreeWindow::addKind);
    button(QStringLiteral("F3-修改"), QStringLiteral("btnRename"), Qt::Key_F3, &KindTreeWindow::renameKind);
    button(QStringLiteral("F4-删除"), QStringLiteral("btnDelete"), Qt::Key_F4, &KindTreeWindow::deleteKind);
    button(QStringLiteral("F12-退出"), QStringLiteral("btnExit"), Qt::Key_F12, &QWidget::close);
    button(QStringLiteral("说明"), QStringLiteral("btnHelp"), Qt::Key_unknown, &KindTreeWindow::showHelp);
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);
    reload();
}

// A null item gives a default Kind whose strings are all null.
KindTrees::Kind KindTreeWindow::kindOf(const QTreeWidgetItem *item)
{
    if (!item) return {};
    return {item->data(0, SelfRole).toString(), item->data(0, ParentRole).toString(), item->data(0, NameRole).toString()};
}

// Counts ancestors in the view, so a root is 0 and its child 1; this matches the stored depth only
// while the view matches the table. A null item gives 0.
int KindTreeWindow::depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent()) ++depth;
    return depth;
}

// The caller owns the item until it is added to the view.
QTreeWidgetItem *KindTreeWindow::makeItem(const KindTrees::Kind &k) const
{
    auto *item = new QTreeWidgetItem(QStringList{KindTrees::nodeText(k)});
    item->setData(0, SelfRole, k.selfId);
    item->setData(0, ParentRole, k.parentId);
    item->setData(0, NameRole, k.name);
    return item;
}

// Visits every item depth-first, so the cost grows with the whole tree; the first item with that
// code is returned.
QTreeWidgetItem *KindTreeWindow::findNode(const QString &selfId) const
{
    for (QTreeWidgetItemIterator it(m_view); *it; ++it)
        if (kindOf(*it).selfId == selfId) return *it;
    return nullptr;
}

void KindTreeWindow::reload()
{
    // The view is cleared before loading, so after a load error it stays empty and only the
    // warning is shown.
    m_view->clear();
    QList<KindTrees::Kind> kinds;
    try {
        kinds = KindTrees::loadAll(m_tree);
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
        return;
    }
    QHash<QString, QTreeWidgetItem *> items;
    for (const KindTrees::Kind &k : kinds) {
        QTreeWidgetItem *item = makeItem(k);
        // loadAll places parents first, so a parent is already in items when its child arrives; a
        // kind whose parent is not loaded (a root with parent "0") becomes top-level. Example: 001
        // (parent 0), then 001001 (parent 001) nests under 001.
        if (QTreeWidgetItem *parent = items.value(k.parentId)) parent->addChild(item);
        else m_view->addTopLevelItem(item);
        items.insert(k.selfId, item);
    }
    // Only the first root is expanded and made current, so F2 has a target right after loading.
    if (QTreeWidgetItem *first = m_view->topLevelItem(0)) {
        first->setExpanded(true);
        m_view->setCurrentItem(first);
    }
}

// name is in and out: it fills the box, and it is replaced only when OK was pressed with non-empty
// trimmed text. The QPointer detects the dialog being destroyed during exec, which counts as
// cancel.
bool KindTreeWindow::askName(QString *name)
{
    QPointer<KindNameDialog> dlg = new KindNameDialog(this);
    dlg->edit->setText(*name);
    const int result = prompter().exec(dlg);
    if (!dlg) return false;
    const QString typed = dlg->edit->text().trimmed();
    dlg->deleteLater();
    if (result != QDialog::Accepted || typed.isEmpty()) return false;
    *name = typed;
    return true;
}

void KindTreeWindow::addKind()
{
    using namespace KindTrees;
    QTreeWidgetItem *cur = m_view->currentItem();
    if (!cur) return;
    // The local depth check refuses before asking for a name. Example: with MaxParentDepth 3, a
    // node with three ancestors (depth 3) is refused, while its depth-2 parent can still take
    // children.
    if (depthOf(cur) >= MaxParentDepth) {
        prompter().inform(TooDeep, InfoCaption);
        return;
    }
    QString name;
    if (!askName(&name)) return;
    try {
        Kind k;
        // add checks the stored depth again, so TooDeep can still come back when the view and the
        // table disagree.
        switch (KindTrees::add(m_tree, kindOf(cur).selfId, name, &k)) {
        case AddResult::Added: {
            QTreeWidgetItem *item = makeItem(k);
            // Only the new item is appended, without a reload, so the expansion state of the rest
            // of the tree survives.
            cur->addChild(item);
            cur->setExpanded(true);
            m_view->setCurrentItem(item);
            break;
        }
        case AddResult::TooDeep:
            prompter().inform(TooDeep, InfoCaption);
            break;
        case AddResult::NoParent:
            reload();   // another workstation removed it
            break;
        // askName already rejects empty trimmed names, so there is nothing to report here.
        case AddResult::EmptyName:
            break;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
    }
}

// Roots are the top-level items. A null current item is returned as nullptr without a message, and
// callers treat that as nothing to do.
QTreeWidgetItem *KindTreeWindow::currentBelowRoot(const QString &rootRefusal) const
{
    QTreeWidgetItem *cur = m_view->currentItem();
    if (cur && !cur->parent()) {
        prompter().inform(rootRefusal, InfoCaption);
        return nullptr;
    }
    return cur;
}

void KindTreeWindow::renameKind()
{
    using namespace KindTrees;
    QTreeWidgetItem *cur = currentBelowRoot(RootNoRename);
    if (!cur) return;
    Kind k = kindOf(cur);
    QString name = k.name;
    if (!askName(&name)) return;
    try {
        // Any result other than Done (root, missing, empty name) means the view is out of step
        // with the table, so the whole tree is reloaded rather than patched.
        if (KindTrees::rename(m_tree, k.selfId, name) != ChangeResult::Done) {
            reload();
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
        return;
    }
    // Both the role and the display text are refreshed because nodeText joins code and name:
    // renaming code 001002 to X shows "(001002)X".
    k.name = name;
    cur->setData(0, NameRole, name);
    cur->setText(0, nodeText(k));
}

void KindTreeWindow::deleteKind()
{
    using namespace KindTrees;
    QTreeWidgetItem *cur = currentBelowRoot(RootNoDelete);
    if (!cur) return;
    const Kind k = kindOf(cur);
    try {
        // Children are checked in the view and in the table, so children added from elsewhere also
        // block the delete. The question is asked only after this check.
        if (cur->childCount() > 0 || KindTrees::hasChildren(m_tree, k.selfId)) {
            prompter().inform(DeleteChildrenFirst, InfoCaption);
            return;
        }
        if (prompter().ask(KindTrees::DeleteQuestion, DeleteCaption, Prompter::Yes | Prompter::No, Prompter::No) != Prompter::Yes)
            return;
        switch (KindTrees::remove(m_tree, k.selfId)) {
        case ChangeResult::Done:
        // Missing is handled like Done because the row is gone either way, so the node is removed.
        case ChangeResult::Missing:
            break;
        case ChangeResult::HasChildren:
            prompter().inform(DeleteChildrenFirst, InfoCaption);
            return;
        // IsRoot or EmptyName leave the node in place without a message.
        default:
            return;
        }
    } catch (const DbError &e) {
        prompter().inform(e.message(), InfoCaption, Prompter::Icon::Warning);
        return;
    }
    // Deleting a QTreeWidgetItem detaches it from its parent, so the node disappears from the
    // view.
    delete cur;
}

void KindTreeWindow::showHelp()
{
    prompter().inform(KindTrees::helpText(m_tree), QStringLiteral("说明"));
}
