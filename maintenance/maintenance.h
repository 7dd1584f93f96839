#pragma once
// Bulk operations on the open account set: wiping business or master data and the data tidy.
// No widgets here; TfrmdellAll and TForm3 show them.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace Maintenance {

namespace Text {
inline const QString ConfirmCode = QStringLiteral("2963");
inline const QString ConfirmCaption = QStringLiteral("确认删除?");
inline const QString ConfirmPrompt = QStringLiteral("输入确认码机制");
inline const QString MasterWarning = QStringLiteral("[基础数据]会全部丢失,谨慎操作.");
inline const QString Deleted = QStringLiteral("已经全部删除.");
inline const QString DeleteFailed = QStringLiteral("删除数据不成功！没有删除任何数据。\n");
inline const QString BackupQuestion =
    QStringLiteral("删除前是否先备份当前帐套？\n“是”备份后删除，“否”不备份直接删除，“取消”不删除。");
inline const QString BackupFailed = QStringLiteral("备份帐套不成功！没有删除任何数据。\n");
inline const QString BackupDone = QStringLiteral("帐套已备份到：\n");
inline const QString TidyDone = QStringLiteral("OK!!整理成功!");
inline const QString TidyFailed = QStringLiteral("数据整理不成功！\n");
}

enum class DataSet { Business, Master };

// The tables a wipe names, in the order they are emptied.
const QStringList &listedTables(DataSet set);
// Those of the listed tables that the schema describes and the database holds.
QStringList tablesToDelete(const QSqlDatabase &db, DataSet set);
// Empties tablesToDelete(db, set) in one transaction: on any error nothing is deleted (throws DbError).
void deleteAll(const QSqlDatabase &db, DataSet set);

// Whether an answer to the confirmation box is the code.
inline bool isConfirmCode(const QString &answer) { return answer == Text::ConfirmCode; }

struct TidyResult {
    int versionBefore = 0;
    int versionAfter = 0;
    QStringList repaired;   // "Table" or "Table.Column" added
    int discountsFilled = 0;
};
// Brings the database up to the schema in code: the upgrade steps it lacks, then every described table and
// column that is missing, then the discount copy, then the stock balance's triggers and figures written again.
// Throws DbError; each part is one transaction.
TidyResult tidy(const QSqlDatabase &db);
// Copies each customer's discount into its sales bills whose discount is empty; bills saved with a rate keep it.
// Returns the number of bills filled. The caller holds the transaction.
int copyCustomerDiscounts(const QSqlDatabase &db);

}
