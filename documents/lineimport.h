#pragma once
// Lines from outside the bill: the data collector's file (formats A and B), a spreadsheet of
// 条码 / 名称 / 数量 / 价格, and the export of the detail grid. The readers are plain functions that
// return lines and messages; the commands add the dialogs, the wait panel and the messages around them.
#include "linemodel.h"
#include <QByteArray>
#include <QList>
#include <QString>

class DataGrid;
class QWidget;

namespace LineImport {

inline const QString CollectorQuestionA = QStringLiteral("您确认要导入采集器数据吗?");
inline const QString CollectorQuestionB =
    QStringLiteral("In.txt,前20位条码,中间逗号隔开,后面6位为数字；您确认要导入采集器数据吗?");
inline const QString ImportingText = QStringLiteral("正要导入数据,请稍等...");
inline const QString CollectorFileName = QStringLiteral("In.txt");
inline const QString CollectorFilter = QStringLiteral("Text files (*.txt *.TXT)");
inline const QString SheetFilter = QStringLiteral(".xls Excel表格 (*.xls *.xlsx)");
inline const QString WrongHeaderText = QStringLiteral("错误：Excel表数据格式不对！格式：条码,名称,数量,价格");
inline const QString ImportedPrefix = QStringLiteral("已导-");
inline const QString RenameFailedText =
    QStringLiteral("文件可能在使用，无法为它更名为“已导”，请自己手动改为已导即可");
// "导入数据完成！共导入  " + N + "条记录！"
QString doneText(int rows);
// "导入数据时出错！当处理到  " + N + "条记录时出错！"
QString failedText(int rows);
// The header a line sheet must have in columns 1 to 4 (after trimming).
const QStringList &sheetHeader();

// Format A: every bill but the purchase bill; format B: the purchase bill.
enum class CollectorFormat { A, B };

// A product line read from a file.
struct Line {
    ProductInfo product;
    Quantity quantity;
    std::optional<Money> unitPrice; // nullopt: the bill's price for the path
    int source = 0;                 // 1-based line or row of the file
};

// One record of a collector file before the products are looked up.
struct CollectorRecord {
    int source = 0;     // 1-based line number
    QString barcode;
    Quantity quantity;
    bool valid = true;  // false: the quantity is not a number
};

// Splits a collector file into records. A: the first line is skipped, the barcode is characters 5-9,
// quantity 1. B: every line, barcode characters 1-20 (trimmed), quantity characters 22-27 (trimmed,
// a decimal number without commas). Positions count bytes; the text is UTF-8 when valid, else
// GB18030. Lines end in CR LF, LF or CR; blank lines are ignored.
QList<CollectorRecord> parseCollector(const QByteArray &content, CollectorFormat format);

struct CollectorResult {
    QList<Line> lines;  // lines to add, in file order (price PricStoc)
    QString error;      // "" when the whole file was taken
    int errorSource = 0;
};
// A: the first barcode not in Products.ProdBarCode stops the import with "商品不能为空!!" (lines before it
// stay). B: unknown barcodes are skipped; a quantity that is not a number stops with the failure text.
CollectorResult readCollector(const QSqlDatabase &db, const QByteArray &content, CollectorFormat format);

struct SheetResult {
    enum class Status { Done, WrongHeader, Failed };
    Status status = Status::Done;
    QList<Line> lines;  // rows found in Products (also those before a failure)
    int rowsRead = 0;   // data rows counted (skipped ones included)
    QString message;    // the text to show
};
// Reads a .xls or .xlsx line sheet: header check, then each row from 2; blank barcodes and barcodes
// not in Products.ProdBarCode are skipped; the price is the sheet's when not blank.
SheetResult readLineSheet(const QSqlDatabase &db, const QString &path);

// Renames the file in its folder to "已导-" + its name; false when that fails.
bool markImported(const QString &path, QString *newPath = nullptr);

// Puts lines into the model: the last line when it is still blank, else a new one. Returns the
// index of the last line written, -1 when none.
int addLines(BillLineModel &model, const QList<Line> &lines, BillLines::EntryPath path);

// "采集器导入": question, wait panel, "In.txt" of the current folder or an open dialog, read, add.
// Returns the number of lines added.
int ImportDetailsFromCollector(BillLineModel &model, CollectorFormat format, QWidget *owner = nullptr);
// "导入EXCEL": open dialog, wait panel, read, add, completion message, rename. Returns the lines added.
int ImportDetailsFromExcel(BillLineModel &model, QWidget *owner = nullptr);
// "导出EXCEL": the grid's rows to an .xlsx file chosen by the user.
bool ExportDetailsToExcel(DataGrid &grid);

} // namespace LineImport
