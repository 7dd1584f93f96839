#pragma once
// Utility services shared by every window: bill numbers, master codes, look-ups, rights check,
// operation log, figures and texts, settings.
#include "money.h"
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// Bill numbers and codes.
QString NewBillId(const QString &table, const QString &kind);
void ConsumeBillId(const QString &table);
// Inside a write transaction: holds this machine's counter of the table until the transaction ends, so that a
// second station with the same machine number reads the counter only after this one has consumed it.
void LockBillId(const QString &table);
QString NextMasterCode(const QString &table, const QString &prefix, const QString &column);

// Queries and checks. OpenSql never throws: a failed query yields nullptr.
std::unique_ptr<QSqlQuery> OpenSql(const QString &sql, const QVariantList &params = {});
// Whether table.column holds value; table and column must be names known to the schema.
bool ValueExists(const QString &table, const QString &column, const QString &value);
// Reopens query with sql; on failure shows "查询语句有误！" and leaves it inactive.
bool ReopenQuery(QSqlQuery &query, const QString &sql, const QVariantList &params = {});

// Rights: column is "Pow_Add", "Pow_Modi", "Pow_Dele" or "Pow_Find".
bool CheckPower(const QString &column, const QString &funId);

// Operation log in the master database.
void WriteLoginLog(const QString &user, const QString &accountSetName);
void WriteOperLog(const QString &module, const QString &operation, const QString &remark);
// WriteLoginLog's append step on a given master connection: the next sequence number (MAX + 1, tried again
// when another machine took it first), time from Clock::now(). Returns the number written.
qint64 AppendSignIn(const QSqlDatabase &db, const QString &user, const QString &accountSetName);

// Figures and texts.
QString AmountInCapitals(Money amount);
Money AveragePurchaseCost(const QString &productId, const QString &warehouseName);
QString WeekdayName(const QDate &date);

// Settings.
QString MachineNumber(bool write, const QString &value = QString());
QString PrintCompanyName(bool write, const QString &value = QString());
QString ProgramSetting(const QString &name, const QString &value, bool write);
QString LocalMachineName();

// Writer behind the grid export: titles and rows to an .xlsx file.
bool ExportRowsToXlsx(const QString &path, const QStringList &titles, const QList<QVariantList> &rows,
                      QString *error = nullptr);
