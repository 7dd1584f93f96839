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

// Elapsed: a duration in hours, as "[h]:mm:ss" shows it ("36:00:00").
enum class DateKind { None, Date, DateTime, Time, Elapsed };

// A serial day number (days since the workbook's epoch, fraction = time of day) as text:
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", "HH:mm:ss" or "H:mm:ss" (elapsed). Serial 60 of the 1900
// system is the 29 February 1900 that spreadsheets count. nullopt when the serial is negative, not
// finite or past 9999-12-31.
std::optional<QString> FormatSerialDate(double serial, bool date1904, DateKind kind);

// Collects non-empty cells and turns them into rectangular rows. Cells are kept sparse: a cell far
// to the right costs nothing until the rows are made, and the size is checked before that.
class CellGrid {
public:
    // Cells, and cells of the padded rectangle, allowed in one sheet.
    static constexpr qint64 kMaxCells = 2'000'000;

    // 0-based position; empty text is ignored. False and error() when the position is outside a
    // sheet's limits or the sheet has too many cells.
    bool set(int row, int column, const QString &text);
    QString error() const { return m_error; }
    // Rows padded to the widest; nullopt and *error when the sheet is unreasonably large.
    std::optional<QList<QStringList>> finish(QString *error);

private:
    struct Cell {
        int row;
        int column;
        QString text;
    };
    QList<Cell> m_cells;
    int m_height = 0;
    int m_width = 0;
    QString m_error;
};

// The first worksheet of an .xlsx file's bytes.
std::optional<QList<QStringList>> ReadXlsx(const QByteArray &data, QString *error);

} // namespace codecs
