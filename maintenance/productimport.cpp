/*
 * Imports products from spreadsheet rows whose first row must carry the five expected headers.
 * Every data row is first read and checked into a Row, so that a bad cell stops the import before
 * anything is written. Rows that pass are inserted in one transaction: bar codes already in
 * Products are skipped, and new codes start from NextMasterCode and count on with codeAfter.
 * messageOf turns a Result into the text shown, and markImported renames the file afterwards.
 */
#include "productimport.h"
#include "db.h"
#include "money.h"
#include "products.h"
#include "schema.h"
#include "codecs/spreadsheet.h"
#include "utilty.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ProductImport {
namespace {

// The columns are 1-based and follow the header order; columnName maps each one to its Products
// field.
enum Col { BarCode = 1, Name, Unit, PriceStock, PriceSale };

const QString &columnName(int col)
{
    static const QStringList names = {QStringLiteral("ProdBarCode"), QStringLiteral("ProdName"),
                                      QStringLiteral("Unit"), QStringLiteral("PricStoc"), QStringLiteral("PricSale")};
    return names[col - 1];
}

struct Row {
    int sheetRow = 0;
    QString barcode, name, unit;
    Money priceStock{0}, priceSale{0};
};

struct CellError {
    int column = 0;
    QString text;
};

// A cell past the end of a short row reads as empty: for a row of three cells, column 4 gives "".
QString cell(const QStringList &row, int col) { return col <= row.size() ? row[col - 1].trimmed() : QString(); }

std::optional<CellError> checkText(const QString &value, int col)
{
    // A missing column or a width of 0 means there is no length limit; with a width of 20, a
    // 21-character value fails.
    const Schema::Column *c = Schema::findTable(QStringLiteral("Products"))->column(columnName(col));
    if (c && c->width > 0 && value.size() > c->width)
        return CellError{col, QStringLiteral("“%1”超过%2个字符").arg(value).arg(c->width)};
    return std::nullopt;
}

std::optional<CellError> readPrice(const QString &text, int col, Money *out)
{
    // An empty price cell is taken as 0, not as an error.
    if (text.isEmpty()) {
        *out = Money(0);
        return std::nullopt;
    }
    const auto m = Money::parse(text);
    if (!m) return CellError{col, QStringLiteral("“%1”不是有效的金额").arg(text)};
    *out = *m;
    return std::nullopt;
}

// nullopt with *skip set: a row without bar code or name.
std::optional<CellError> readRow(const QStringList &cells, Row *row, bool *skip)
{
    row->barcode = cell(cells, BarCode);
    row->name = cell(cells, Name);
    *skip = row->barcode.isEmpty() || row->name.isEmpty();
    if (*skip) return std::nullopt;
    row->unit = cell(cells, Unit);
    // The first failing cell ends the row; the order is bar code, name, unit, cost price, then
    // sale price, and an empty unit is allowed.
    const std::pair<const QString *, int> texts[] = {{&row->barcode, BarCode}, {&row->name, Name}, {&row->unit, Unit}};
    for (const auto &[value, col] : texts)
        if (auto e = checkText(*value, col)) return e;
    if (auto e = readPrice(cell(cells, PriceStock), PriceStock, &row->priceStock)) return e;
    return readPrice(cell(cells, PriceSale), PriceSale, &row->priceSale);
}

QString codeAfter(const QString &code)
{
    // NextMasterCode's form: "P" and at least three digits.
    const qint64 n = code.mid(1).toLongLong() + 1;
    // "P009" gives 9 + 1 = 10, padded to "P010"; "P999" gives "P1000", because rightJustified only
    // pads and never cuts.
    return code.left(1) + QString::number(n).rightJustified(3, u'0');
}

}

const QStringList &header()
{
    static const QStringList h = {QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("单位"),
                                  QStringLiteral("进价"), QStringLiteral("销售价")};
    return h;
}

Result importSheet(const QSqlDatabase &db, const SheetData &sheet)
{
    Result r;
    if (sheet.rows.isEmpty()) {
        r.status = Result::Status::WrongHeader;
        return r;
    }
    // Only the first five cells are compared, so extra columns to the right are allowed.
    for (int c = 1; c <= header().size(); ++c)
        if (cell(sheet.rows.first(), c) != header()[c - 1]) {
            r.status = Result::Status::WrongHeader;
            return r;
        }

    QList<Row> rows;
    // Sheet row i + 1 is the 1-based row shown to the user; rowsRead also counts skipped rows and
    // the failing one.
    for (int i = 1; i < sheet.rows.size(); ++i) {
        ++r.rowsRead;
        Row row;
        row.sheetRow = i + 1;
        bool skip = false;
        // A cell error returns before the transaction starts, so added stays 0 and nothing is
        // written.
        if (auto e = readRow(sheet.rows[i], &row, &skip)) {
            r.failedRow = row.sheetRow;
            r.failedColumn = e->column;
            r.error = e->text;
            return r;
        }
        if (!skip) rows << row;
    }

    int current = 0;
    try {
        Transaction tx(db);
        QString code;
        for (const Row &row : rows) {
            current = row.sheetRow;
            const QVariant found = scalarSql(
                db, QStringLiteral("SELECT ProdId FROM Products WHERE ") + Dialect::textEquals(QStringLiteral("ProdBarCode")),
                {row.barcode});
            // An existing bar code is passed over without counting, and a bar code repeated later
            // in the sheet finds the row inserted earlier in this transaction.
            if (found.isValid()) continue;
            // NextMasterCode is asked only for the first new product; later ones count on locally
            // from that code.
            code = code.isEmpty() ? NextMasterCode(QStringLiteral("Products"), QStringLiteral("P"), QStringLiteral("ProdID"))
                                  : codeAfter(code);
            // ProdId and EditProdId get the same code, and the memo code is derived from the name.
            runSql(db,
                   QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdBarCode, ProdName, MemoCode, Unit, PricStoc, "
                                  "PricSale, StorUppe, StorLowe, UseStat, IsTj, IsCj) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {code, code, row.barcode, row.name, ProductRules::memoCodeOf(row.name), row.unit,
                    row.priceStock.toString(), row.priceSale.toString(), 10000, 3, Dialect::flag(true),
                    Dialect::flag(false), Dialect::flag(false)});
            ++r.added;
        }
        tx.commit();
    } catch (const DbError &e) {
        // Nothing was committed, so added goes back to 0; a failure on sheet row 7 reports 6 rows
        // read, which is the failing data row and those before it.
        r.added = 0;
        r.failedRow = current;
        r.rowsRead = current > 0 ? current - 1 : r.rowsRead;
        r.error = e.message();
        return r;
    }
    // A run that adds nothing, because every bar code already exists, still counts as Imported.
    r.status = Result::Status::Imported;
    return r;
}

Result importFile(const QSqlDatabase &db, const QString &path)
{
    QString error;
    const auto sheet = ReadSpreadsheet(path, &error);
    // A file the reader cannot open leaves the status as Failed with no row, so the message ends
    // with the reader's error.
    if (!sheet) {
        Result r;
        r.error = error;
        return r;
    }
    return importSheet(db, *sheet);
}

QString messageOf(const Result &r)
{
    switch (r.status) {
    case Result::Status::Imported:
        // The count shown is rowsRead, which includes skipped and already-present rows, not added.
        return Text::DonePrefix + QString::number(r.rowsRead) + Text::DoneSuffix;
    case Result::Status::WrongHeader:
        return Text::WrongHeader;
    case Result::Status::Failed:
        break;
    }
    QString text = Text::FailedPrefix + QString::number(r.rowsRead) + Text::FailedSuffix;
    // For example, a bad cost price on sheet row 5 gives "第5行第4列(进价)：" followed by the error.
    if (r.failedRow > 0 && r.failedColumn > 0)
        text += QStringLiteral("\n第%1行第%2列(%3)：").arg(r.failedRow).arg(r.failedColumn).arg(header()[r.failedColumn - 1]);
    else if (r.failedRow > 0)
        text += QStringLiteral("\n第%1行：").arg(r.failedRow);
    else
        text += u'\n';
    return text + r.error;
}

QString markImported(const QString &path)
{
    const QFileInfo info(path);
    const QString target = info.dir().filePath(Text::RenamedPrefix + info.fileName());
    // An existing target is never overwritten; that case, like a failed rename, returns "".
    if (QFile::exists(target) || !QFile::rename(path, target)) return {};
    return target;
}

}
