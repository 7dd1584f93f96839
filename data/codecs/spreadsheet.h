#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Writes one sheet: a header row of titles, then one row per entry. Values of numeric QVariant types
// (int, uint, qlonglong, qulonglong, double, float, ...) become numeric cells; everything else is
// written as text, and null or empty values leave the cell blank. The file is replaced only when
// the whole workbook was written. Returns false and sets *error on failure (e.g. folder not writable).
bool WriteXlsx(const QString &path, const QStringList &titles, const QList<QVariantList> &rows,
               QString *error = nullptr);

// The first sheet of a workbook as text. Every row has the same number of columns; trailing empty
// rows and columns are dropped.
struct SheetData {
    QList<QStringList> rows;
};

// Reads the first sheet of a .xls or .xlsx file (format chosen by content, then by extension).
// Cells are returned as a user would see them: integral numbers without decimals ("24"), others in
// shortest form ("1.5", "12.8"), text exactly as stored (untrimmed), dates as "yyyy-MM-dd"
// (with " HH:mm:ss" when a time is shown, or "HH:mm:ss" alone), booleans as "TRUE"/"FALSE",
// empty cells as "". Returns nullopt and sets *error on failure (missing file, not a spreadsheet,
// damaged file, a sheet or part over the size caps). .xls files are read by the helper program
// stockdesk-xlsread under a time and memory limit (xlshelper.h).
std::optional<SheetData> ReadSpreadsheet(const QString &path, QString *error = nullptr);
