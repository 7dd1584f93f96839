#include "xlsxreader.h"

#include "zipreader.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace codecs {

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr qint64 kMaxCells = 50'000'000;

bool fail(QString *error, const QString &text)
{
    if (error) *error = text;
    return false;
}

QString damaged(const QString &part)
{
    return QStringLiteral("表格文件已损坏：%1").arg(part);
}

// Undoes the _xHHHH_ escapes that office files use for characters XML cannot carry.
QString UnescapeXString(const QString &s)
{
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') && s[i + 6] == QLatin1Char('_')) {
            const QStringView hex = QStringView(s).mid(i + 2, 4);
            const bool isHex = std::all_of(hex.begin(), hex.end(), [](QChar c) {
                return c.unicode() < 128 && std::isxdigit(c.unicode());
            });
            if (isHex) {
                out += QChar(hex.toUShort(nullptr, 16));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Text of an <si> or <is> element: plain <t>, or the <t> of each rich-text run; phonetic hints skipped.
QString ReadStringItem(QXmlStreamReader &xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return UnescapeXString(text);
}

// Resolves a relationship target against the workbook's folder.
QString ResolveTarget(const QString &target)
{
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QStringList parts = QStringLiteral("xl").split(QLatin1Char('/'));
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
        } else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

struct WorkbookInfo {
    QString sheetPath;
    QString sharedStringsPath = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPath = QStringLiteral("xl/styles.xml");
    bool date1904 = false;
};

WorkbookInfo ReadWorkbookInfo(const ZipReader &zip)
{
    WorkbookInfo info;
    QStringList sheetIds; // relationship ids of the sheets, in workbook order
    if (const auto wb = zip.read(QStringLiteral("xl/workbook.xml"), nullptr)) {
        QXmlStreamReader xml(*wb);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                info.date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty()) sheetIds << a.value().toString();
                }
            }
        }
    }
    QHash<QString, QString> worksheets; // id -> part path
    if (const auto rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), nullptr)) {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (a.value(QLatin1String("TargetMode")) == u"External") continue;
            const QString type = a.value(QLatin1String("Type")).toString();
            const QString path = ResolveTarget(a.value(QLatin1String("Target")).toString());
            if (type.endsWith(QLatin1String("/worksheet")))
                worksheets.insert(a.value(QLatin1String("Id")).toString(), path);
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                info.sharedStringsPath = path;
            else if (type.endsWith(QLatin1String("/styles")))
                info.stylesPath = path;
        }
    }
    for (const QString &id : sheetIds) {
        const QString path = worksheets.value(id);
        if (!path.isEmpty() && zip.contains(path)) {
            info.sheetPath = path;
            break;
        }
    }
    if (info.sheetPath.isEmpty() && zip.contains(QStringLiteral("xl/worksheets/sheet1.xml")))
        info.sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    return info;
}

std::optional<QStringList> ReadSharedStrings(const ZipReader &zip, const QString &path, QString *error)
{
    QStringList strings;
    if (!zip.contains(path)) return strings;
    const auto bytes = zip.read(path, error);
    if (!bytes) return std::nullopt;
    QXmlStreamReader xml(*bytes);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"si")
                strings << ReadStringItem(xml);
            else
                xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        fail(error, damaged(path));
        return std::nullopt;
    }
    return strings;
}

DateKind ClassifyFormatCode(const QString &code)
{
    // Only the first section (positive numbers) decides; literals and brackets carry no meaning here.
    QString kept;
    bool elapsed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';')) break;
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) break;
            i = end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s'))
                && inner.count(inner[0]) == inner.size())
                elapsed = true;
            i = end;
        } else {
            kept += c.toLower();
        }
    }
    if (elapsed) return DateKind::Time;
    const bool ampm = kept.contains(QLatin1String("am/pm")) || kept.contains(QLatin1String("a/p"));
    if (ampm) kept.remove(QLatin1String("am/pm")).remove(QLatin1String("a/p"));
    const bool date = kept.contains(QLatin1Char('y')) || kept.contains(QLatin1Char('d'));
    const bool time = ampm || kept.contains(QLatin1Char('h')) || kept.contains(QLatin1Char('s'));
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    if (time) return DateKind::Time;
    return kept.contains(QLatin1Char('m')) ? DateKind::Date : DateKind::None;
}

DateKind BuiltInFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date; // 27-36 and 50-58 are the East Asian date formats
    if (id == 22) return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47)) return DateKind::Time;
    return DateKind::None;
}

// Date kind of each cell style index; styles that show plain numbers are left out.
QHash<int, DateKind> ReadDateStyles(const ZipReader &zip, const QString &path)
{
    QHash<int, DateKind> kinds;
    const auto bytes = zip.read(path, nullptr);
    if (!bytes) return kinds;
    QHash<int, DateKind> custom;
    QXmlStreamReader xml(*bytes);
    if (!xml.readNextStartElement()) return kinds;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"numFmts") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"numFmt") {
                    const auto a = xml.attributes();
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                  ClassifyFormatCode(a.value(QLatin1String("formatCode")).toString()));
                }
                xml.skipCurrentElement();
            }
        } else if (xml.name() == u"cellXfs") {
            int index = 0;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"xf") {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    const DateKind kind = custom.contains(id) ? custom.value(id) : BuiltInFormatKind(id);
                    if (kind != DateKind::None) kinds.insert(index, kind);
                    ++index;
                }
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return kinds;
}

// "C5" -> row 4, column 2 (0-based). False when the text is not a cell reference.
bool ParseCellRef(QStringView ref, int *row, int *column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows) return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

QString IsoDateText(const QString &v)
{
    const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(v, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v;
    }
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct SheetContext {
    const QStringList *sharedStrings;
    const QHash<int, DateKind> *dateStyles;
    bool date1904;
};

// Reads one <c> element; returns its text as shown.
std::optional<QString> ReadCell(QXmlStreamReader &xml, const SheetContext &ctx, QString *error)
{
    const QXmlStreamAttributes a = xml.attributes();
    const QString type = a.value(QLatin1String("t")).toString();
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    QString inlineText;
    bool hasInline = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v") {
            value = xml.readElementText();
        } else if (xml.name() == u"is") {
            inlineText = ReadStringItem(xml);
            hasInline = true;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (type == u"inlineStr") return hasInline ? inlineText : UnescapeXString(value);
    if (type == u"s") {
        if (value.trimmed().isEmpty()) return QString();
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= ctx.sharedStrings->size()) {
            fail(error, damaged(QStringLiteral("共享字符串序号无效")));
            return std::nullopt;
        }
        return ctx.sharedStrings->at(index);
    }
    if (type == u"str" || type == u"e") return UnescapeXString(value);
    if (type == u"b") return value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == u"d") return IsoDateText(value.trimmed());
    if (hasInline) return inlineText;
    if (value.isEmpty()) return QString();
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok) return value;
    const DateKind kind = ctx.dateStyles->value(style, DateKind::None);
    if (kind != DateKind::None && number >= 0) return FormatSerialDate(number, ctx.date1904, kind);
    return FormatNumber(number);
}

bool ReadWorksheet(const QByteArray &bytes, const SheetContext &ctx, CellGrid *grid, const QString &part, QString *error)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != u"worksheet")
        return fail(error, damaged(part));
    int row = -1;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"sheetData") {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != u"row") {
                xml.skipCurrentElement();
                continue;
            }
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            row = (ok && r >= 1 && r <= kMaxRows) ? r - 1 : row + 1;
            int column = -1;
            while (xml.readNextStartElement()) {
                if (xml.name() != u"c") {
                    xml.skipCurrentElement();
                    continue;
                }
                // Without a reference a cell follows the previous one.
                const QStringView ref = xml.attributes().value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    ++column;
                } else if (!ParseCellRef(ref, &row, &column)) {
                    return fail(error, damaged(part));
                }
                const auto text = ReadCell(xml, ctx, error);
                if (!text) return false;
                if (!grid->set(row, column, *text)) return fail(error, damaged(part));
            }
        }
    }
    if (xml.hasError()) return fail(error, damaged(part));
    return true;
}

} // namespace

QString FormatNumber(double value)
{
    if (!std::isfinite(value)) return QString::number(value);
    if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
    QString text = QString::number(value, 'G', 15);
    const double magnitude = std::fabs(value);
    if (text.contains(QLatin1Char('E')) && magnitude >= 1e-9 && magnitude < 1e15) {
        // Small fractions: plain decimals with 15 significant digits, trailing zeros removed.
        const int decimals = 14 - int(std::floor(std::log10(magnitude)));
        text = QString::number(value, 'f', decimals);
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

QString FormatSerialDate(double serial, bool date1904, DateKind kind)
{
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    qint64 days = seconds / 86400;
    seconds %= 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (kind == DateKind::Time) return time.toString(QStringLiteral("HH:mm:ss"));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60) // the 1900 system counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(days);
    else
        date = QDate(1899, 12, 30).addDays(days);
    if (kind == DateKind::Date) return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

bool CellGrid::set(int row, int column, const QString &text)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return false;
    if (text.isEmpty()) return true;
    if (m_rows.size() <= row) m_rows.resize(row + 1);
    QStringList &cells = m_rows[row];
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column] = text;
    m_width = qMax(m_width, column + 1);
    return true;
}

std::optional<QList<QStringList>> CellGrid::finish(QString *error)
{
    if (qint64(m_rows.size()) * m_width > kMaxCells) {
        fail(error, QStringLiteral("表格太大，无法读取"));
        return std::nullopt;
    }
    for (QStringList &cells : m_rows) cells.resize(m_width);
    return std::move(m_rows);
}

std::optional<QList<QStringList>> ReadXlsx(const QByteArray &data, QString *error)
{
    const auto zip = ZipReader::open(data, error);
    if (!zip) return std::nullopt;
    const WorkbookInfo info = ReadWorkbookInfo(*zip);
    if (info.sheetPath.isEmpty()) {
        fail(error, QStringLiteral("不是有效的 .xlsx 表格：找不到工作表"));
        return std::nullopt;
    }
    const auto shared = ReadSharedStrings(*zip, info.sharedStringsPath, error);
    if (!shared) return std::nullopt;
    const QHash<int, DateKind> dateStyles = ReadDateStyles(*zip, info.stylesPath);
    const auto sheet = zip->read(info.sheetPath, error);
    if (!sheet) return std::nullopt;
    CellGrid grid;
    const SheetContext ctx{&*shared, &dateStyles, info.date1904};
    if (!ReadWorksheet(*sheet, ctx, &grid, info.sheetPath, error)) return std::nullopt;
    return grid.finish(error);
}

} // namespace codecs
