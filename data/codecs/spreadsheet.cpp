/*
 * Writes rows of QVariants to .xlsx through libxlsxwriter and reads .xlsx or .xls files into rows
 * of strings. On writing, titles go in bold into row 0 and data starts at row 1, with each value
 * classified as blank, number or text. The workbook is built in a temporary file beside the target
 * and renamed over it. On reading, the file size is checked and the first bytes are sniffed. A zip
 * is parsed in-process by ReadXlsx, and a compound document is passed by path to ReadXlsInHelper.
 */
#include "failure.h"
#include "spreadsheet.h"

#include "xlshelper.h"
#include "xlsxreader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace {

using codecs::fail;

// 64 MiB; larger files are refused before any content is read.
constexpr qint64 kMaxFileSize = qint64(64) << 20;

// Integers beyond this lose digits as spreadsheet numbers (doubles); they are written as text.
constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53

enum class CellKind { Blank, Number, Text };

// Integers and floats within ±2^53 become numbers, while larger or non-finite values become text,
// so a qint64 of 2^53+1 is written as "9007199254740993". Dates become ISO text, and any value
// whose text comes out empty is treated as blank.
CellKind Classify(const QVariant &v, double *number, QString *text)
{
    if (!v.isValid() || v.isNull()) return CellKind::Blank;
    bool isInteger = true;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        isInteger = false;
        [[fallthrough]];
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // ULongLong goes through toULongLong so that values above the signed maximum keep their
        // magnitude instead of turning negative.
        const double d = isInteger ? (v.typeId() == QMetaType::ULongLong ? double(v.toULongLong()) : double(v.toLongLong()))
                                   : v.toDouble();
        // NaN and infinities fail isfinite and are written as text.
        if (std::isfinite(d) && std::fabs(d) <= kExactIntegerLimit) {
            *number = d;
            return CellKind::Number;
        }
        *text = v.toString();
        return CellKind::Text;
    }
    case QMetaType::QDate:
        *text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case QMetaType::QDateTime:
        *text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    default:
        *text = v.toString();
        break;
    }
    return text->isEmpty() ? CellKind::Blank : CellKind::Text;
}

// UTF-8 for a text cell. Readers take "_xHHHH_" as an escaped character, so such text gets its
// underscore escaped to stay literal.
QByteArray CellText(QString text)
{
    // The lookahead matches only the underscore, so "a_x0041_" becomes "a_x005F_x0041_", which
    // readers turn back into the literal "a_x0041_".
    static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    // The cheap contains test skips the regex for most text.
    if (text.contains(QLatin1String("_x"))) text.replace(escapeLike, QStringLiteral("_x005F_"));
    return text.toUtf8();
}

QString WriteErrorText(lxw_error rc, int row, int column)
{
    return QStringLiteral("写入表格失败（第 %1 行第 %2 列）：%3")
        .arg(row + 1)
        .arg(column + 1)
        .arg(QString::fromUtf8(lxw_strerror(rc)));
}

// Writes the workbook into `file`; the caller moves it into place.
bool WriteWorkbook(const QString &file, const QStringList &titles, const QList<QVariantList> &rows, QString *error)
{
    // encodeName supplies the local 8-bit file name that the C library expects. A null book means
    // the file could not be created.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    if (!book) return fail(error, QStringLiteral("无法创建表格文件"));
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);

    QString writeError;
    // Both loops stop at the first write error, and empty titles leave their cells blank.
    for (int c = 0; c < titles.size() && writeError.isEmpty(); ++c) {
        if (titles[c].isEmpty()) continue;
        const lxw_error rc = worksheet_write_string(sheet, 0, lxw_col_t(c), CellText(titles[c]).constData(), bold);
        if (rc != LXW_NO_ERROR) writeError = WriteErrorText(rc, 0, c);
    }
    // Data rows sit one below their index because of the title row. WriteErrorText adds one again,
    // so the message shows the sheet's 1-based row.
    for (int r = 0; r < rows.size() && writeError.isEmpty(); ++r) {
        const QVariantList &values = rows[r];
        for (int c = 0; c < values.size(); ++c) {
            double number = 0;
            QString text;
            lxw_error rc = LXW_NO_ERROR;
            switch (Classify(values[c], &number, &text)) {
            case CellKind::Blank:
                break;
            case CellKind::Number:
                rc = worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), number, nullptr);
                break;
            case CellKind::Text:
                rc = worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), CellText(text).constData(), nullptr);
                break;
            }
            if (rc != LXW_NO_ERROR) {
                writeError = WriteErrorText(rc, r + 1, c);
                break;
            }
        }
    }
    // Closed even after a write error so its resources are released. A write error is reported
    // ahead of the close result.
    const lxw_error closed = workbook_close(book);
    if (!writeError.isEmpty()) return fail(error, writeError);
    if (closed != LXW_NO_ERROR)
        return fail(error, QStringLiteral("保存表格失败：%1").arg(QString::fromUtf8(lxw_strerror(closed))));
    return true;
}

} // namespace

bool WriteXlsx(const QString &path, const QStringList &titles, const QList<QVariantList> &rows, QString *error)
{
    // The title row counts as one row, so rows.size() must stay below LXW_ROW_MAX.
    if (rows.size() + 1 > LXW_ROW_MAX) return fail(error, QStringLiteral("行数超过表格上限"));
    // The column count is the larger of the title count and the widest row.
    qsizetype width = titles.size();
    for (const QVariantList &row : rows) width = qMax(width, row.size());
    if (width > LXW_COL_MAX) return fail(error, QStringLiteral("列数超过表格上限"));

    const QFileInfo target(path);
    if (target.isDir()) return fail(error, QStringLiteral("不能写入文件夹：%1").arg(path));
    // An existing target keeps its permissions; a new file gets owner read/write and read access
    // for group and others.
    const QFile::Permissions permissions = target.exists()
        ? target.permissions()
        : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Written beside the target and renamed over it, so a failure leaves an existing file untouched.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temp.open())
        return fail(error, QStringLiteral("无法写入 %1：%2").arg(target.absolutePath(), temp.errorString()));
    // Closed so that libxlsxwriter can write the file by name. Auto-remove stays on, so the
    // temporary file is deleted on every early return.
    temp.close();
    if (!WriteWorkbook(temp.fileName(), titles, rows, error)) return false;
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(error, QStringLiteral("无法保存 %1").arg(path));
    // After the rename the temporary name no longer exists, so auto-remove is switched off to
    // leave the target alone.
    temp.setAutoRemove(false);
    // QTemporaryFile creates files readable by the owner only.
    QFile::setPermissions(target.absoluteFilePath(), permissions);
    return true;
}

std::optional<SheetData> ReadSpreadsheet(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        fail(error, QStringLiteral("文件不存在：%1").arg(path));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("无法打开 %1：%2").arg(path, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kMaxFileSize) {
        fail(error, QStringLiteral("文件太大：%1").arg(path));
        return std::nullopt;
    }
    // peek leaves the read position at the start, so readAll later sees the whole file.
    const QByteArray head = file.peek(8);
    static const QByteArray kZip("PK\x03\x04", 4);
    static const QByteArray kEmptyZip("PK\x05\x06", 4);
    static const QByteArray kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

    std::optional<QList<QStringList>> rows;
    // An empty-archive signature also goes to ReadXlsx, which reports on it itself.
    if (head.startsWith(kZip) || head.startsWith(kEmptyZip)) {
        rows = codecs::ReadXlsx(file.readAll(), error);
    } else if (head.startsWith(kCompound)) {
        // Closed before the helper reads the file by its path.
        file.close();
        rows = codecs::ReadXlsInHelper(path, error);
    } else {
        fail(error, QStringLiteral("不是 .xls 或 .xlsx 表格文件：%1").arg(info.fileName()));
    }
    // Each failing branch has already filled in the error text.
    if (!rows) return std::nullopt;
    return SheetData{std::move(*rows)};
}
