/*
 * Builds the cumulative customer workbook with libxlsxwriter and hands the written path to a
 * replaceable opener. writeWorkbook writes a merged title, the header row from columnTitles, then
 * one sheet row per entry of rows, reading each value by position in the order of fields. check
 * turns the library's first failure into text and ends further writing. open uses the function
 * installed by setOpener, or QDesktopServices when none is set.
 */
#include "saletotalexport.h"
#include "db.h"
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <xlsxwriter.h>

namespace SaleTotalExport {

namespace {

// One process-wide slot that stays empty until setOpener fills it; while it is empty, open falls
// back to the desktop.
Opener &opener()
{
    static Opener o;
    return o;
}

// error may be null; on failure it receives the library's own message.
bool check(lxw_error rc, QString *error)
{
    if (rc == LXW_NO_ERROR) return true;
    if (error) *error = QString::fromUtf8(lxw_strerror(rc));
    return false;
}

} // namespace

const QStringList &columnTitles()
{
    static const QStringList titles{QStringLiteral("客户编号"),     QStringLiteral("客户名称"),     QStringLiteral("上月欠款"),
                                    QStringLiteral("销售货款"),     QStringLiteral("折扣"),         QStringLiteral("折后售款"),
                                    QStringLiteral("配件销售额"),   QStringLiteral("滞销货折后额"), QStringLiteral("质量换货折后额"),
                                    QStringLiteral("其它收款")};
    return titles;
}

const QStringList &fields()
{
    static const QStringList f{QStringLiteral("EditCustId"), QStringLiteral("CustName"), QStringLiteral("SyqkAmt"),
                               QStringLiteral("SumAmt"),     QStringLiteral("discount"), QStringLiteral("SumAmt_Disc"),
                               QStringLiteral("AdjAmt"),     QStringLiteral("SumRet"),   QStringLiteral("QualAmt"),
                               QStringLiteral("OrthAmt")};
    return f;
}

bool writeWorkbook(const QString &path, const QList<QVariantList> &rows, QString *error)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book) {
        if (error) *error = QStringLiteral("无法创建文件 %1").arg(path);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *title = workbook_add_format(book);
    format_set_font_name(title, "宋体");
    format_set_font_size(title, 18);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    // ok keeps the first failure: every loop tests it, so no cell is written after one fails.
    bool ok = check(worksheet_merge_range(sheet, 0, 0, 0, 8, Title.toUtf8().constData(), title), error);
    for (int c = 0; ok && c < columnTitles().size(); ++c)
        ok = check(worksheet_write_string(sheet, 1, lxw_col_t(c), columnTitles()[c].toUtf8().constData(), nullptr), error);
    for (int r = 0; ok && r < rows.size(); ++r) {
        const QVariantList &row = rows[r];
        for (int c = 0; ok && c < fields().size(); ++c) {
            // value() gives an invalid QVariant past the end of a short row, so a short row is
            // never read out of range.
            const QVariant v = row.value(c);
            // Data starts at sheet row 2, under the title at row 0 and the headers at row 1.
            const auto at = lxw_row_t(r + 2);
            if (c < 2) {
                ok = check(worksheet_write_string(sheet, at, lxw_col_t(c), v.toString().trimmed().toUtf8().constData(), nullptr),
                           error);
            } else if (c == 4) {
                // The whole-number percent as a fraction.
                ok = check(worksheet_write_number(sheet, at, lxw_col_t(c), v.toInt() / 100.0, nullptr), error);
            } else {
                // A spreadsheet cell holds a double; the exact text converts without loss at these sizes.
                ok = check(worksheet_write_number(sheet, at, lxw_col_t(c), moneyOf(v).toString().toDouble(), nullptr),
                           error);
            }
        }
    }
    // The workbook is closed even after a failed write, and the short-circuit keeps the earlier
    // error message instead of the close status.
    const lxw_error closed = workbook_close(book);
    return ok && check(closed, error);
}

void setOpener(Opener o)
{
    opener() = std::move(o);
}

bool open(const QString &path)
{
    if (opener()) return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace SaleTotalExport
