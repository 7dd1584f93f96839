#pragma once
// Products from the first sheet of a spreadsheet: header check, skip rules, numbering, mnemonic codes.
// No widgets here; the 基本资料 › Excel导入 command shows the results.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct SheetData;

namespace ProductImport {

namespace Text {
inline const QString Filter = QStringLiteral("Excel文件 (*.xls *.xlsx)");
inline const QString Waiting = QStringLiteral("正要导入数据,请稍等...");
inline const QString WrongHeader = QStringLiteral("错误：Excel表数据格式不对！");
inline const QString DonePrefix = QStringLiteral("导入数据完成！共导入  ");
inline const QString DoneSuffix = QStringLiteral("条记录！");
inline const QString FailedPrefix = QStringLiteral("导入数据时出错！当处理到  ");
inline const QString FailedSuffix = QStringLiteral("条记录时出错！");
inline const QString RenameFailed =
    QStringLiteral("文件可能在使用，无法为它更名为“已导”，请自己手动改为已导即可");
inline const QString RenamedPrefix = QStringLiteral("已导-");
}

// Header cells of row 1, columns 1 to 5.
const QStringList &header();

struct Result {
    enum class Status { Imported, WrongHeader, Failed };
    Status status = Status::Failed;
    int rowsRead = 0;      // data rows read (including the failing one)
    int added = 0;
    int failedRow = 0;     // sheet row, 1-based (row 1 is the header); 0 when not tied to a row
    int failedColumn = 0;  // 1-based
    QString error;
};

// Adds the products of sheet that are not there yet, all in one transaction: on a failure nothing is added.
// Every cell is checked against its column before anything is written.
Result importSheet(const QSqlDatabase &db, const SheetData &sheet);
// Reads the file with the spreadsheet reader and imports it.
Result importFile(const QSqlDatabase &db, const QString &path);

// The message shown for a result.
QString messageOf(const Result &r);

// Renames the file in its folder to "已导-" + its name; the new path, or "" when that failed.
QString markImported(const QString &path);

}
