/*
 * Reads detail lines from a collector text file or a spreadsheet and puts them into a
 * BillLineModel. parseCollector splits the file bytes into records, and readCollector looks each
 * barcode up in Products. readLineSheet checks the sheet header and turns rows into lines.
 * addLines writes the lines into the model. The Import commands wrap these readers with a
 * confirmation, the wait panel and the message boxes. A failing reader still returns the lines
 * read before the failure, and the commands add them.
 */
#include "lineimport.h"
#include "datagrid.h"
#include "prompter.h"
#include "session.h"
#include "codecs/spreadsheet.h"
#include "tfrmshow.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace LineImport {

QString doneText(int rows)
{
    return QStringLiteral("导入数据完成！共导入  ") + QString::number(rows) + QStringLiteral("条记录！");
}

QString failedText(int rows)
{
    return QStringLiteral("导入数据时出错！当处理到  ") + QString::number(rows) + QStringLiteral("条记录时出错！");
}

const QStringList &sheetHeader()
{
    // Built once on first call and shared by every later call.
    static const QStringList h{QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("数量"),
                               QStringLiteral("价格")};
    return h;
}

namespace {

// Collectors write GBK; a file that is valid UTF-8 is read as such (a leading byte-order mark dropped).
QStringDecoder collectorDecoder(QByteArray *content)
{
    // The whole file is decoded once only to test it; the returned decoder is stateless so each
    // fixed-position slice decodes on its own.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(*content)); // the check runs when the result is converted
    if (!utf8.hasError()) {
        // The mark is removed from the caller's bytes, so format positions start at the first byte
        // of content.
        if (content->startsWith("\xEF\xBB\xBF")) content->remove(0, 3);
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    }
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    // When the GB18030 codec is not available, UTF-8 is used for the file anyway.
    return gb18030.isValid() ? std::move(gb18030) : QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
}

// Lines ended by CR LF, LF or CR alone.
QList<QByteArray> collectorLines(const QByteArray &content)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // A CR directly followed by LF counts as one break; any other CR or LF ends a line by itself.
    // For example, "a\r\n\nb" gives "a", "" and "b".
    for (qsizetype i = 0; i < content.size(); ++i) {
        if (content[i] != '\r' && content[i] != '\n') continue;
        lines << content.mid(start, i - start);
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a terminator is kept, and a trailing terminator adds no empty line.
    if (start < content.size()) lines << content.mid(start);
    return lines;
}

} // namespace

QList<CollectorRecord> parseCollector(const QByteArray &content, CollectorFormat format)
{
    QList<CollectorRecord> out;
    QByteArray bytes = content;
    QStringDecoder decoder = collectorDecoder(&bytes);
    const QList<QByteArray> lines = collectorLines(bytes);
    // The fixed positions count the file's own bytes, whatever its encoding.
    auto field = [&decoder](const QByteArray &line, qsizetype from, qsizetype length) {
        return QString(decoder.decode(line.mid(from, length))).trimmed();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (format == CollectorFormat::A && i == 0) continue;  // header line
        if (line.trimmed().isEmpty()) continue;
        CollectorRecord r;
        // The source number counts every physical line, including the skipped header and blank
        // lines.
        r.source = i + 1;
        if (format == CollectorFormat::A) {
            // In format A every record is valid: bytes 4 to 8 are the barcode and the quantity is
            // always 1.
            r.barcode = field(line, 4, 5);
            r.quantity = Quantity(1);
        } else {
            r.barcode = field(line, 0, 20);
            // A plain decimal number: a comma is neither a decimal point nor a grouping here.
            const QString text = field(line, 21, 6);
            // For example, "  12.5" gives 12.5, while "1,000" makes the record invalid.
            const auto q = text.contains(u',') ? std::nullopt : Quantity::parse(text);
            r.valid = q.has_value();
            if (q) r.quantity = *q;
        }
        out << r;
    }
    return out;
}

CollectorResult readCollector(const QSqlDatabase &db, const QByteArray &content, CollectorFormat format)
{
    CollectorResult result;
    for (const CollectorRecord &r : parseCollector(content, format)) {
        if (!r.valid) {
            // The count passed on is the number of lines accepted so far, not the file line; those
            // accepted lines stay in the result.
            result.error = failedText(int(result.lines.size()));
            result.errorSource = r.source;
            break;
        }
        const auto p = BillLines::productByBarcode(db, r.barcode);
        if (!p) {
            if (format == CollectorFormat::B) continue;
            // Format A leaves the line without a product; storing it is refused.
            result.error = BillLines::BlankProductText;
            result.errorSource = r.source;
            break;
        }
        // Collector lines are always priced at the product's PricStoc.
        result.lines << Line{*p, r.quantity, p->pricStoc, r.source};
    }
    return result;
}

SheetResult readLineSheet(const QSqlDatabase &db, const QString &path)
{
    SheetResult result;
    QString error;
    const auto sheet = ReadSpreadsheet(path, &error);
    if (!sheet) {
        result.status = SheetResult::Status::Failed;
        // An unreadable sheet yields Failed with a count of 0 and no lines.
        result.message = failedText(0);
        return result;
    }
    // An empty sheet gives an empty first row, so it fails as WrongHeader; columns after the
    // fourth are not checked.
    const QStringList first = sheet->rows.value(0);
    for (int c = 0; c < sheetHeader().size(); ++c) {
        if (first.value(c).trimmed() != sheetHeader().at(c)) {
            result.status = SheetResult::Status::WrongHeader;
            result.message = WrongHeaderText;
            return result;
        }
    }
    for (int r = 1; r < sheet->rows.size(); ++r) {
        const QStringList row = sheet->rows.at(r);
        // rowsRead counts every data row before any check, so the failure text names the failing
        // row. For example, a bad third data row reports 3.
        ++result.rowsRead;
        const QString barcode = row.value(0).trimmed();
        if (barcode.isEmpty()) continue;
        const QString qtyText = row.value(2).trimmed();
        const QString priceText = row.value(3).trimmed();
        // A blank quantity counts as 0; a blank price stays nullopt, so the model's own pricing
        // decides.
        const auto qty = Quantity::parse(qtyText.isEmpty() ? QStringLiteral("0") : qtyText);
        std::optional<Money> price;
        if (!priceText.isEmpty()) price = Money::parse(priceText);
        if (!qty || (!priceText.isEmpty() && !price)) {
            result.status = SheetResult::Status::Failed;
            result.message = failedText(result.rowsRead);
            return result;
        }
        const auto p = BillLines::productByBarcode(db, barcode);
        if (!p) continue;
        // r + 1 is the 1-based sheet row, with the header as row 1.
        result.lines << Line{*p, *qty, price, r + 1};
    }
    result.message = doneText(result.rowsRead);
    return result;
}

bool markImported(const QString &path, QString *newPath)
{
    const QFileInfo fi(path);
    const QString target = fi.dir().filePath(ImportedPrefix + fi.fileName());
    // The file is renamed within its own folder; newPath is set only when the rename succeeds.
    if (!QFile::rename(path, target)) return false;
    if (newPath) *newPath = target;
    return true;
}

int addLines(BillLineModel &model, const QList<Line> &lines, BillLines::EntryPath path)
{
    int last = -1;
    for (const Line &l : lines) {
        int line = model.lineCount() - 1;
        // The trailing line is reused only while blank, so the first imported line fills an empty
        // row left at the end.
        if (line < 0 || !model.isBlankLine(line)) line = model.appendLine();
        // A nullopt price lets enterProduct fall back to the model's pricer and then the default
        // price.
        model.enterProduct(line, l.product, path, l.unitPrice);
        model.setLineValue(line, BillLineModel::QuantityField, l.quantity.toString());
        last = line;
    }
    return last;
}

namespace {

const QString &caption() { return session().BoxCaption; }

} // namespace

int ImportDetailsFromCollector(BillLineModel &model, CollectorFormat format, QWidget *owner)
{
    const QString question = format == CollectorFormat::A ? CollectorQuestionA : CollectorQuestionB;
    // No is the default answer; anything but Yes imports nothing and returns 0.
    if (prompter().ask(question, caption(), Prompter::Yes | Prompter::No, Prompter::No) != Prompter::Yes) return 0;

    TFrmShowGuard wait(owner, ImportingText);
    // In.txt in the current folder is used without asking; the dialog appears only when it is
    // missing, and cancelling returns 0.
    QString path = QDir::current().filePath(CollectorFileName);
    if (!QFileInfo::exists(path)) {
        path = prompter().openFileName(QString(), QDir::currentPath(), CollectorFilter);
        if (path.isEmpty()) return 0;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The wait panel is closed before any message box is shown.
        wait.close();
        prompter().inform(failedText(0), caption(), Prompter::Icon::Error);
        return 0;
    }
    const CollectorResult r = readCollector(model.database(), file.readAll(), format);
    // Lines read before an error are added even though the error is then reported.
    addLines(model, r.lines, BillLines::EntryPath::Collector);
    wait.close();
    if (!r.error.isEmpty()) prompter().inform(r.error, caption(), Prompter::Icon::Error);
    return int(r.lines.size());
}

int ImportDetailsFromExcel(BillLineModel &model, QWidget *owner)
{
    const QString path = prompter().openFileName(QString(), QDir::currentPath(), SheetFilter);
    if (path.isEmpty()) return 0;

    TFrmShowGuard wait(owner, ImportingText);
    const SheetResult r = readLineSheet(model.database(), path);
    addLines(model, r.lines, BillLines::EntryPath::Spreadsheet);
    wait.close();
    switch (r.status) {
    case SheetResult::Status::WrongHeader:
        prompter().inform(r.message, caption(), Prompter::Icon::Error);
        break;
    case SheetResult::Status::Failed:
        prompter().inform(r.message, caption(), Prompter::Icon::Error);
        break;
    case SheetResult::Status::Done:
        prompter().inform(r.message, caption(), Prompter::Icon::Information);
        // The file is renamed only after a complete import; a failed rename only warns, and the
        // added lines stay.
        if (!markImported(path)) prompter().inform(RenameFailedText, caption(), Prompter::Icon::Warning);
        break;
    }
    return int(r.lines.size());
}

bool ExportDetailsToExcel(DataGrid &grid)
{
    return grid.exportToExcel();
}

} // namespace LineImport
