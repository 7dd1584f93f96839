#pragma once
// The account-set list (Zt_Inf in the master database) together with the databases behind it.
#include <QList>
#include <QString>

struct AccountSetInfo {
    QString code;      // Zt_code
    QString name;      // Zt_name
    QString phone;
    QString address;   // adress
};

namespace AccountSets {
// Rows of Zt_Inf on CnnMdb, ordered by code.
QList<AccountSetInfo> list();
bool exists(const QString &code);
// Creates database, schema, seed rows (administrator "管理员" with adminPassword) and the Zt_Inf row,
// all or nothing.
bool create(const AccountSetInfo &info, const QString &adminPassword, QString *error);
// Changes name, phone and address of an existing row.
bool alter(const AccountSetInfo &info, QString *error);
bool backup(const QString &code, const QString &file, QString *error);
bool restore(const QString &code, const QString &file, QString *error);
// Drops the database and the Zt_Inf row.
bool remove(const QString &code, QString *error);
bool endSessions(const QString &code, QString *error);
// Default backup file of an account set: backup folder + "/" + name + today as "yyyyMMdd" (no extension).
QString defaultBackupFile(const QString &name);
}
