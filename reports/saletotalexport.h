#pragma once
// "导出报表" of the cumulative customer table: a workbook with the title merged over A1:I1, the ten column titles
// and one row per customer, opened in the desktop's spreadsheet program.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace SaleTotalExport {

inline const QString Title = QStringLiteral("销售累计明细表");
// Row 2 of the sheet.
const QStringList &columnTitles();
// The result columns written under them, in order; `discount` is written as a fraction (90 → 0.9).
const QStringList &fields();

// Writes the workbook; false and *error on failure (the file is then left incomplete or missing).
bool writeWorkbook(const QString &path, const QList<QVariantList> &rows, QString *error);

// Opens a written file in the program the desktop associates with it; false when there is none. Tests replace it.
using Opener = std::function<bool(const QString &path)>;
void setOpener(Opener opener);   // an empty function restores the desktop's
bool open(const QString &path);

} // namespace SaleTotalExport
