/*
 * Holds the user-table access used by the user dialogs, and the window that lists users and drives
 * those dialogs. TFrmPoweSet fills its tree from UserStore::userNames. Each button opens a dialog
 * or calls a UserStore writer, then edits the tree node in place instead of reloading: add appends
 * a node, rename retitles it, delete removes it. The administrator name is refused for rename,
 * delete and grant. Grant opens TFrmPowChec for the selected name.
 */
#include "tfrmpoweset.h"
#include "passwords.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "tdm.h"
#include "tfrmpowchec.h"
#include "tfrmpowemodi.h"
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace UserStore {

QStringList userNames()
{
    // Names are trimmed on read, so tree texts carry no trailing blanks, and the administrator
    // checks below compare against these texts.
    QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("SELECT Name FROM Users"));
    QStringList names;
    while (q.next()) names << q.value(0).toString().trimmed();
    return names;
}

bool exists(const QString &name)
{
    // Any count above zero means the user exists, so duplicate rows also count.
    return scalarSql(dm().Cnn(), QStringLiteral("SELECT COUNT(*) FROM Users WHERE ") + Dialect::textEquals(QStringLiteral("Name")),
                     {name}).toInt() > 0;
}

QString storedPassword(const QString &name)
{
    // Trailing blanks of the name are ignored, as the server compared text.
    return scalarSql(dm().Cnn(), QStringLiteral("SELECT Pw FROM Users WHERE RTRIM(Name) = RTRIM(?)"), {name}).toString();
}

void addUser(const QString &name, const QString &password)
{
    // Every statement runs on this connection under the Transaction, and commit is reached only if
    // no runSql call threw before it.
    const QSqlDatabase db = dm().Cnn();
    Transaction t(db);
    // Only HashPassword's result is written to Pw.
    runSql(db, QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"), {name, HashPassword(password)});
    // Rights rows left behind by a deleted user of the same name must not pass to the new one.
    runSql(db, QStringLiteral("DELETE FROM User_Power WHERE ") + Dialect::textEquals(QStringLiteral("UserName")), {name});
    // This false literal comes from Dialect for this connection and fills all four right columns
    // through %1, giving one row per SystemFun function with every right off.
    const QString off = Dialect::flagLiteral(db, false);
    runSql(db, QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                              "SELECT ?, FunId, %1, %1, %1, %1 FROM SystemFun").arg(off),
           {name});
    t.commit();
}

void renameUser(const QString &oldName, const QString &newName, const QString &password)
{
    const QSqlDatabase db = dm().Cnn();
    Transaction t(db);
    // An empty password leaves Pw untouched; otherwise the name and the hash change in one
    // statement.
    QSqlQuery q = password.isEmpty()
        ? runSql(db, QStringLiteral("UPDATE Users SET Name = ? WHERE RTRIM(Name) = RTRIM(?)"), {newName, oldName})
        : runSql(db, QStringLiteral("UPDATE Users SET Name = ?, Pw = ? WHERE RTRIM(Name) = RTRIM(?)"),
                 {newName, HashPassword(password), oldName});
    // Both zero matches and several names that are equal after trimming throw before commit.
    if (q.numRowsAffected() != 1) throw DbError(QStringLiteral("user not found"));
    // The rights go with the user; rows a deleted user of the new name left behind go away first.
    if (newName.trimmed().toLower() != oldName.trimmed().toLower())
        runSql(db, QStringLiteral("DELETE FROM User_Power WHERE ") + Dialect::textEquals(QStringLiteral("UserName")), {newName});
    runSql(db, QStringLiteral("UPDATE User_Power SET UserName = ? WHERE RTRIM(UserName) = RTRIM(?)"), {newName, oldName});
    t.commit();
}

void deleteUser(const QString &name)
{
    const QSqlDatabase db = dm().Cnn();
    Transaction t(db);
    QSqlQuery q = runSql(db, QStringLiteral("DELETE FROM Users WHERE RTRIM(Name) = RTRIM(?)"), {name});
    // Unlike rename, several matching rows are accepted and all of them are deleted.
    if (q.numRowsAffected() < 1) throw DbError(QStringLiteral("user not found"));
    t.commit();
}

void setPassword(const QString &name, const QString &password)
{
    const QSqlDatabase db = dm().Cnn();
    // This is a single statement, so no Transaction is opened.
    QSqlQuery q = runSql(db, QStringLiteral("UPDATE Users SET Pw = ? WHERE RTRIM(Name) = RTRIM(?)"),
                         {HashPassword(password), name});
    if (q.numRowsAffected() < 1) throw DbError(QStringLiteral("user not found"));
}

} // namespace UserStore

TFrmPoweSet::TFrmPoweSet(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmPoweSet"));
    setWindowTitle(QStringLiteral("用户权限设置"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 220, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("userTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);

    auto makeButton = [this](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    m_add = makeButton(QStringLiteral("新  增"), QStringLiteral("btnAdd"));
    m_rename = makeButton(QStringLiteral("更改用户名"), QStringLiteral("btnRename"));
    m_delete = makeButton(QStringLiteral("删  除"), QStringLiteral("btnDelete"));
    m_grant = makeButton(QStringLiteral("授  权"), QStringLiteral("btnGrant"));
    m_close = makeButton(QStringLiteral("关  闭"), QStringLiteral("btnClose"));
    connect(m_add, &QPushButton::clicked, this, &TFrmPoweSet::addClick);
    connect(m_rename, &QPushButton::clicked, this, &TFrmPoweSet::renameClick);
    connect(m_delete, &QPushButton::clicked, this, &TFrmPoweSet::deleteClick);
    connect(m_grant, &QPushButton::clicked, this, &TFrmPoweSet::grantClick);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_add, m_rename, m_delete, m_grant, m_close}) buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    // Fills the tree at construction and selects the first user.
    reload();
}

void TFrmPoweSet::reload()
{
    // The tree is cleared before reading, so a failed read leaves an empty list rather than stale
    // names.
    m_tree->clear();
    QStringList names;
    try {
        names = UserStore::userNames();
    } catch (const DbError &) {
        prompter().inform(QStringLiteral("读取用户资料不成功！"), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    for (const QString &n : names) new QTreeWidgetItem(m_tree, {n});
    if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

QString TFrmPoweSet::selectedUser() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->text(0) : QString();
}

bool TFrmPoweSet::selectUser(const QString &name)
{
    // Partial-key search: the first node whose text begins with name.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_tree->topLevelItem(i);
        // The match is case-sensitive, and an empty name matches the first node.
        if (item->text(0).startsWith(name)) {
            m_tree->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TFrmPoweSet::addClick()
{
    // The QPointer becomes null if the dialog is destroyed while exec runs, so dlg is tested
    // before savedName is read, and delete on null does nothing.
    QPointer<TFrmPoweModi> dlg = new TFrmPoweModi(TFrmPoweModi::Mode::Add, QString(), this);
    const bool ok = prompter().exec(dlg) == QDialog::Accepted && dlg && !dlg->savedName().isEmpty();
    const QString name = ok ? dlg->savedName() : QString();
    delete dlg;
    if (!ok) return;
    // The new name is appended at the end and selected, without rereading the table.
    auto *item = new QTreeWidgetItem(m_tree, {name});
    m_tree->setCurrentItem(item);
}

void TFrmPoweSet::renameClick()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) return;
    // Exact text comparison with the administrator name; delete and grant use the same guard.
    if (item->text(0) == Schema::AdminName) {
        prompter().inform(QStringLiteral("管理员不能更改名称！"), session().BoxCaption, Prompter::Icon::Information);
        return;
    }
    QPointer<TFrmPoweModi> dlg = new TFrmPoweModi(TFrmPoweModi::Mode::Rename, item->text(0), this);
    const bool ok = prompter().exec(dlg) == QDialog::Accepted && dlg && !dlg->savedName().isEmpty();
    const QString name = ok ? dlg->savedName() : QString();
    delete dlg;
    // Only the node text changes; the node keeps its place in the tree.
    if (ok) item->setText(0, name);
}

void TFrmPoweSet::deleteClick()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) return;
    const QString name = item->text(0);
    if (name == Schema::AdminName) {
        prompter().inform(QStringLiteral("管理员不能删除！"), session().BoxCaption, Prompter::Icon::Information);
        return;
    }
    // Any answer but Yes returns without deleting.
    if (prompter().ask(QStringLiteral("您确认要删除<") + name + QStringLiteral(">吗?"), QStringLiteral("删除"),
                       Prompter::Yes | Prompter::No, Prompter::No) != Prompter::Yes)
        return;
    try {
        UserStore::deleteUser(name);
    } catch (const DbError &) {
        prompter().inform(QStringLiteral("删除用户不成功！"), session().BoxCaption, Prompter::Icon::Error);
        return;
    }
    // The node is removed only after the database delete succeeded; on error it stays.
    delete item;
}

void TFrmPoweSet::grantClick()
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) return;
    const QString name = item->text(0);
    if (name == Schema::AdminName) {
        prompter().inform(QStringLiteral("管理员不用授权！"), session().BoxCaption, Prompter::Icon::Information);
        return;
    }
    QPointer<TFrmPowChec> dlg = new TFrmPowChec(name, this);
    // The rights dialog does its own writing; this window only opens it and frees it.
    prompter().exec(dlg);
    delete dlg;
}
