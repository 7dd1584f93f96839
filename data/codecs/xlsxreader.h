#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Internal helpers shared by the spreadsheet readers.
namespace codecs {

// A number as a spreadsheet shows it in General format: integral values without decimals,
// others with at most 15 significant digits and no trailing zeros.
QString FormatNumber(double value);

enum class DateKind { None, Date, DateTime, Time };

// A serial day number (days since the workbook's epoch, fraction = time of day) as text:
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss".
QString FormatSerialDate(double serial, bool date1904, DateKind kind);

// Collects non-empty cells and turns them into rectangular rows.
class CellGrid {
public:
    // 0-based position; empty text is ignored. False when the position is outside a sheet's limits.
    bool set(int row, int column, const QString &text);
    // Rows padded to the widest; nullopt and *error when the sheet is unreasonably large.
    std::optional<QList<QStringList>> finish(QString *error);

private:
    QList<QStringList> m_rows;
    int m_width = 0;
};

// The first worksheet of an .xlsx file's bytes.
std::optional<QList<QStringList>> ReadXlsx(const QByteArray &data, QString *error);

} // namespace codecs
