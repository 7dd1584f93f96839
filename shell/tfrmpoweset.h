#pragma once
// Users and rights: the user list with add, rename, delete and grant.
#include <QString>
#include <QStringList>
#include "tfrm.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Reads and writes of the users and User_Power tables on the account-set connection.
// Writers throw DbError and leave nothing half-done.
namespace UserStore {
// Names in table order.
QStringList userNames();
// Whether a user of that name exists, compared without regard to case or trailing blanks.
bool exists(const QString &name);
// Stored password hash of a user ("" when the user is unknown).
QString storedPassword(const QString &name);
// Adds the user and one User_Power row per SystemFun row, every right false, in one transaction.
void addUser(const QString &name, const QString &password);
// Renames a user; the password changes only when one is given. User_Power rows keep the old name.
void renameUser(const QString &oldName, const QString &newName, const QString &password = QString());
// Deletes the users row; its User_Power rows stay.
void deleteUser(const QString &name);
// Stores a new password hash.
void setPassword(const QString &name, const QString &password);
}

class TFrmPoweSet : public TFrm {
    Q_OBJECT
public:
    explicit TFrmPoweSet(QWidget *parent = nullptr);

    // The name of the selected node ("" when none).
    QString selectedUser() const;
    bool selectUser(const QString &name);
    QTreeWidget *tree() const { return m_tree; }

public slots:
    void reload();
    void addClick();
    void renameClick();
    void deleteClick();
    void grantClick();

private:
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_grant = nullptr;
    QPushButton *m_close = nullptr;
};
