/*
 * Reads the first worksheet of an .xlsx package into a grid of display text. ReadXlsx opens the
 * zip and uses ReadWorkbookInfo to find the first worksheet part, the shared strings, the styles
 * and the date system from workbook.xml and its relationships. It then loads the shared strings
 * and the date kind of each cell style, and streams the sheet through ReadWorksheet. ReadCell
 * turns each <c> into text: a shared or inline string, a boolean, an ISO date, or a number that
 * FormatNumber or FormatSerialDate renders depending on the style. Cells go into a CellGrid, which
 * keeps only non-empty ones and builds rectangular rows in finish; all XML passes through the Xml
 * wrapper.
 */
#include "failure.h"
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

// Sheet bounds; ParseCellRef, the row numbers in ReadWorksheet and CellGrid::set keep positions
// within them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxDepth = 64;            // office parts nest about ten deep
constexpr double kMaxSerial = 2958466.0; // 10000-01-01 in the 1900 system

QString damaged(const QString &part)
{
    return QStringLiteral("表格文件已损坏：%1").arg(part);
}

// A stream reader that refuses what office parts never hold: elements nested deeper than
// kMaxDepth (the reader's tag stack would grow with them) and entities it cannot resolve, external
// ones included (their text would silently go missing).
class Xml {
public:
    explicit Xml(const QByteArray &data) : m_reader(data) {}

    // All reading goes through here so m_depth matches the open elements. raiseError stops the
    // reader: atEnd turns true, so every loop below ends, and the caller sees hasError.
    QXmlStreamReader::TokenType next()
    {
        switch (m_reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Depth is counted at the start tag, so the 65th nested element is refused.
            if (++m_depth > kMaxDepth) m_reader.raiseError(QStringLiteral("elements nested too deep"));
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            break;
        // The reader reports an entity it could not resolve as a token of its own; its text would
        // be lost, so it is an error.
        case QXmlStreamReader::EntityReference:
            m_reader.raiseError(QStringLiteral("unresolved entity"));
            break;
        case QXmlStreamReader::DTD:
            // References to external entities would silently read as nothing.
            for (const QXmlStreamEntityDeclaration &e : m_reader.entityDeclarations()) {
                if (!e.systemId().isEmpty() || !e.publicId().isEmpty())
                    m_reader.raiseError(QStringLiteral("external entity"));
            }
            break;
        default:
            break;
        }
        return m_reader.tokenType();
    }
    // The next child element of the current one; false at the current one's end or on error.
    bool nextStartElement()
    {
        // Text, comments and other tokens between children are passed over. Returning false
        // consumes the current element's end tag. Each caller must therefore fully read every
        // child it is given (text, skip or a nested loop), or the next call lands inside that
        // child.
        while (!m_reader.atEnd()) {
            switch (next()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            default:
                break;
            }
        }
        return false;
    }
    // Reads to the end of the current element.
    void skip()
    {
        // Depth of the current element; its end tag brings m_depth below it. Entering <a> at depth
        // 3: <b> makes 4, </b> makes 3, and </a> makes 2 and stops.
        const int depth = m_depth;
        while (!m_reader.atEnd() && m_depth >= depth) next();
    }
    // Text of the current element, which must have no child elements.
    QString text()
    {
        QString s;
        // Character data is joined across tokens, as when text is split around a comment.
        while (!m_reader.atEnd()) {
            switch (next()) {
            case QXmlStreamReader::Characters:
                s += m_reader.text();
                break;
            case QXmlStreamReader::EndElement:
                return s;
            case QXmlStreamReader::StartElement:
                m_reader.raiseError(QStringLiteral("unexpected element"));
                return s;
            default:
                break;
            }
        }
        return s;
    }
    bool atEnd() const { return m_reader.atEnd(); }
    bool hasError() const { return m_reader.hasError(); }
    QStringView name() const { return m_reader.name(); }
    QXmlStreamAttributes attributes() const { return m_reader.attributes(); }

private:
    QXmlStreamReader m_reader;
    int m_depth = 0;
};

// Undoes the _xHHHH_ escapes that office files use for characters XML cannot carry.
QString UnescapeXString(const QString &s)
{
    // Strings without an escape are returned as they are.
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape spans seven characters from i to i + 6, e.g. "_x0041_" becomes "A". Anything
        // without four ASCII hex digits between the markers stays as written.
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
QString ReadStringItem(Xml &xml)
{
    // Called on the <si> or <is> start tag, and reads to its end tag.
    QString text;
    while (xml.nextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.text();
        } else if (xml.name() == u"r") {
            while (xml.nextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.text();
                else
                    xml.skip();
            }
        } else {
            xml.skip();
        }
    }
    // Escapes are undone on the joined text, after all runs are appended.
    return UnescapeXString(text);
}

// Resolves a relationship target against the workbook's folder.
QString ResolveTarget(const QString &target)
{
    // Absolute targets start at the package root; both kinds may hold "." and "..".
    QStringList parts;
    // Relative targets start in "xl", the workbook's folder: "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", and "../x.xml" gives "x.xml". A ".." at the root is dropped
    // rather than refused.
    if (!target.startsWith(QLatin1Char('/'))) parts << QStringLiteral("xl");
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) parts.removeLast();
        } else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// The defaults stand when the relationships name no such part; an empty sheetPath means no
// worksheet was found.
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
    // An absent or unreadable workbook.xml is not an error here. Without sheet ids, only the
    // sheet1.xml fallback can apply.
    if (const auto wb = zip.read(QStringLiteral("xl/workbook.xml"), nullptr)) {
        Xml xml(*wb);
        while (!xml.atEnd()) {
            if (xml.next() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == u"workbookPr") {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                info.date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    // The relationship id is the namespaced id attribute on <sheet>; unqualified
                    // attributes are not taken.
                    if (a.name() == u"id" && !a.namespaceUri().isEmpty()) sheetIds << a.value().toString();
                }
            }
        }
    }
    QHash<QString, QString> worksheets; // id -> part path
    if (const auto rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"), nullptr)) {
        Xml xml(*rels);
        while (!xml.atEnd()) {
            if (xml.next() != QXmlStreamReader::StartElement || xml.name() != u"Relationship") continue;
            const QXmlStreamAttributes a = xml.attributes();
            // Parts outside the package are never used.
            if (a.value(QLatin1String("TargetMode")) == u"External") continue;
            const QString type = a.value(QLatin1String("Type")).toString();
            const QString path = ResolveTarget(a.value(QLatin1String("Target")).toString());
            // Types are matched by their last segment, whatever namespace URI comes before it.
            if (type.endsWith(QLatin1String("/worksheet")))
                worksheets.insert(a.value(QLatin1String("Id")).toString(), path);
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                info.sharedStringsPath = path;
            else if (type.endsWith(QLatin1String("/styles")))
                info.stylesPath = path;
        }
    }
    // Sheets are tried in workbook order, and one whose part is missing gives way to the next.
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
    // Without the part the list is empty, and any shared-string cell then fails in ReadCell.
    if (!zip.contains(path)) return strings;
    const auto bytes = zip.read(path, error);
    if (!bytes) return std::nullopt;
    Xml xml(*bytes);
    // The first call enters the root element; its children are the items.
    if (xml.nextStartElement()) {
        while (xml.nextStartElement()) {
            if (xml.name() == u"si")
                strings << ReadStringItem(xml);
            else
                xml.skip();
        }
    }
    // Errors are checked once after the loops, since a raised error ends every loop early.
    if (xml.hasError()) {
        fail(error, damaged(path));
        return std::nullopt;
    }
    return strings;
}

// Decides how numbers in a format code are shown: "yyyy-mm-dd;@" is Date, "[h]:mm" is Elapsed,
// "h:mm AM/PM" is Time, and "0.00" and "[Red]0" are None.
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
            // Quoted literals are dropped, and an unclosed quote ends the scan.
            i = end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // The character after an escape, padding or fill sign is dropped along with the sign.
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0) break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Only brackets holding one repeated h, m or s letter ([h], [mm], [ss]) mark elapsed
            // time; colours, conditions and locale tags are ignored.
            if (!inner.isEmpty() && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s'))
                && inner.count(inner[0]) == inner.size())
                elapsed = true;
            i = end;
        } else {
            kept += c.toLower();
        }
    }
    if (elapsed) return DateKind::Elapsed;
    const bool ampm = kept.contains(QLatin1String("am/pm")) || kept.contains(QLatin1String("a/p"));
    // AM/PM is removed so its m is not read as a month.
    if (ampm) kept.remove(QLatin1String("am/pm")).remove(QLatin1String("a/p"));
    const bool date = kept.contains(QLatin1Char('y')) || kept.contains(QLatin1Char('d'));
    const bool time = ampm || kept.contains(QLatin1Char('h')) || kept.contains(QLatin1Char('s'));
    if (date && time) return DateKind::DateTime;
    if (date) return DateKind::Date;
    if (time) return DateKind::Time;
    // An m with no other date or time letter is taken as a month, so "mmm" is Date.
    return kept.contains(QLatin1Char('m')) ? DateKind::Date : DateKind::None;
}

DateKind BuiltInFormatKind(int id)
{
    // Built-in format ids; a custom numFmt with the same id overrides these in ReadDateStyles.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date; // 27-36 and 50-58 are the East Asian date formats
    if (id == 22) return DateKind::DateTime;
    if (id == 46) return DateKind::Elapsed; // [h]:mm:ss
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47) return DateKind::Time;
    return DateKind::None;
}

// Date kind of each cell style index; styles that show plain numbers are left out.
QHash<int, DateKind> ReadDateStyles(const ZipReader &zip, const QString &path)
{
    // Without a styles part every number is shown as a plain number.
    QHash<int, DateKind> kinds;
    const auto bytes = zip.read(path, nullptr);
    if (!bytes) return kinds;
    QHash<int, DateKind> custom;
    Xml xml(*bytes);
    if (!xml.nextStartElement()) return kinds;
    while (xml.nextStartElement()) {
        if (xml.name() == u"numFmts") {
            while (xml.nextStartElement()) {
                if (xml.name() == u"numFmt") {
                    const auto a = xml.attributes();
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                  ClassifyFormatCode(a.value(QLatin1String("formatCode")).toString()));
                }
                // skip also consumes the element whose attributes were just read, so the loop
                // moves on to the next sibling.
                xml.skip();
            }
        } else if (xml.name() == u"cellXfs") {
            // A cell's s attribute is the position of its xf inside cellXfs, counted over xf
            // elements only.
            int index = 0;
            while (xml.nextStartElement()) {
                if (xml.name() == u"xf") {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    // Custom definitions take precedence over built-in ids.
                    const DateKind kind = custom.contains(id) ? custom.value(id) : BuiltInFormatKind(id);
                    if (kind != DateKind::None) kinds.insert(index, kind);
                    ++index;
                }
                xml.skip();
            }
        } else {
            xml.skip();
        }
    }
    return kinds;
}

// "C5" -> row 4, column 2 (0-based). False when the text is not a cell reference.
bool ParseCellRef(QStringView ref, int *row, int *column)
{
    // Letters form a base-26 column with no zero digit: "AB" is 1 × 26 + 2 = 28, which is column
    // 27. The check inside the loop stops long letter runs before they overflow; "XFD" (16384)
    // passes and "XFE" does not.
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns) return false;
        ++i;
    }
    // Text with no letters, or no digits after them, is not a reference.
    if (i == 0 || i == ref.size()) return false;
    bool ok = false;
    // toInt refuses anything after the digits, so "A1B" fails.
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > kMaxRows) return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

QString IsoDateText(const QString &v)
{
    // A date-time at midnight shows as the date alone, and a plain date is normalised. Text that
    // is neither is returned unchanged.
    const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(v, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v;
    }
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Borrowed pointers to data owned by ReadXlsx, which outlives the sheet read.
struct SheetContext {
    const QStringList *sharedStrings;
    const QHash<int, DateKind> *dateStyles;
    bool date1904;
};

// Reads one <c> element at 0-based (row, column); returns its text as shown.
std::optional<QString> ReadCell(Xml &xml, const SheetContext &ctx, int row, int column, QString *error)
{
    // Attributes are copied before the children are read, since the reader moves past them.
    const QXmlStreamAttributes a = xml.attributes();
    const QString type = a.value(QLatin1String("t")).toString();
    // A missing s gives 0, the first cell style.
    const int style = a.value(QLatin1String("s")).toInt();
    QString value;
    QString inlineText;
    bool hasInline = false;
    // Children other than <v> and <is>, such as a formula, are skipped, so a formula cell shows
    // its stored result.
    while (xml.nextStartElement()) {
        if (xml.name() == u"v") {
            value = xml.text();
        } else if (xml.name() == u"is") {
            inlineText = ReadStringItem(xml);
            hasInline = true;
        } else {
            xml.skip();
        }
    }
    // An inline string without <is> falls back to the unescaped <v> text.
    if (type == u"inlineStr") return hasInline ? inlineText : UnescapeXString(value);
    if (type == u"s") {
        // An empty index gives an empty cell; a bad or out-of-range index fails the whole read.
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
    // Any value other than "1" reads as FALSE.
    if (type == u"b") return value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == u"d") return IsoDateText(value.trimmed());
    if (hasInline) return inlineText;
    if (value.isEmpty()) return QString();
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    // A value that is not a number is kept as written.
    if (!ok) return value;
    // Only styles listed by ReadDateStyles turn a number into a date or time.
    const DateKind kind = ctx.dateStyles->value(style, DateKind::None);
    if (kind == DateKind::None) return FormatNumber(number);
    const auto date = FormatSerialDate(number, ctx.date1904, kind);
    if (!date) {
        // Row and column are shown 1-based.
        fail(error, QStringLiteral("表格中的日期超出范围（第 %1 行第 %2 列：%3）").arg(row + 1).arg(column + 1).arg(value.trimmed()));
        return std::nullopt;
    }
    return *date;
}

bool ReadWorksheet(const QByteArray &bytes, const SheetContext &ctx, CellGrid *grid, const QString &part, QString *error)
{
    Xml xml(bytes);
    if (!xml.nextStartElement() || xml.name() != u"worksheet")
        return fail(error, damaged(part));
    // Starts at -1 so a first <row> without r becomes row 0.
    int row = -1;
    while (xml.nextStartElement()) {
        // Other children of the worksheet, such as column settings or merges, are skipped.
        if (xml.name() != u"sheetData") {
            xml.skip();
            continue;
        }
        while (xml.nextStartElement()) {
            if (xml.name() != u"row") {
                xml.skip();
                continue;
            }
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A <row> with a valid r sets the row; otherwise the row follows the previous one, so
            // after r="3" a bare <row> is index 3.
            row = (ok && r >= 1 && r <= kMaxRows) ? r - 1 : row + 1;
            // Reset for each row so the first unreferenced cell lands in column 0.
            int column = -1;
            while (xml.nextStartElement()) {
                if (xml.name() != u"c") {
                    xml.skip();
                    continue;
                }
                // Without a reference a cell follows the previous one.
                const QStringView ref = xml.attributes().value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    ++column;
                } else if (!ParseCellRef(ref, &row, &column)) {
                    return fail(error, damaged(part));
                }
                const auto text = ReadCell(xml, ctx, row, column, error);
                if (!text) return false;
                if (!grid->set(row, column, *text)) return fail(error, grid->error());
            }
        }
    }
    // Errors raised inside the helpers (depth, entities, child elements in text) surface here.
    if (xml.hasError()) return fail(error, damaged(part));
    return true;
}

} // namespace

// 24.0 gives "24", 1.5 gives "1.5", 1e-5 gives "0.00001", and 1e20 stays "1E+20".
QString FormatNumber(double value)
{
    // Infinity and NaN are left to QString::number.
    if (!std::isfinite(value)) return QString::number(value);
    // Every integer up to 2^53 is exact in a double: shown in full, so long barcodes survive.
    if (value == std::floor(value) && std::fabs(value) <= 9007199254740992.0) return QString::number(qint64(value));
    QString text = QString::number(value, 'G', 15);
    const double magnitude = std::fabs(value);
    // Exponent form is rewritten only between 1e-9 and 1e15; values outside that range keep it.
    if (text.contains(QLatin1Char('E')) && magnitude >= 1e-9 && magnitude < 1e15) {
        // Small fractions: plain decimals with 15 significant digits, trailing zeros removed.
        const int decimals = 14 - int(std::floor(std::log10(magnitude)));
        // For 1e-5, log10 is -5, so 19 decimals are printed and then trimmed.
        text = QString::number(value, 'f', decimals);
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

std::optional<QString> FormatSerialDate(double serial, bool date1904, DateKind kind)
{
    // Negative, infinite or NaN serials, and those at or above kMaxSerial, give nullopt.
    if (!std::isfinite(serial) || serial < 0 || serial >= kMaxSerial) return std::nullopt;
    // Rounded to whole seconds first, so 0.5 is 43200 s (12:00:00), and a time just under midnight
    // rounds into the next day.
    qint64 seconds = qint64(std::llround(serial * 86400.0));
    if (kind == DateKind::Elapsed) {
        // Elapsed hours do not wrap at 24: 1.5 gives "36:00:00".
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    const qint64 days = seconds / 86400;
    seconds %= 86400;
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (kind == DateKind::Time) return time.toString(QStringLiteral("HH:mm:ss"));
    QString date;
    if (date1904) {
        // In the 1904 system day 0 is 1904-01-01.
        date = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    } else if (days == 60) { // the 1900 system counts a 29 February 1900 that never was
        date = QStringLiteral("1900-02-29");
    } else if (days == 0) {
        // Serial 0 is shown as the day before 1 January, the way the 1900 system writes it.
        date = QStringLiteral("1900-01-00");
    } else {
        // Below 60, days count from 1899-12-31, so 1 is 1900-01-01. Above 60 they count from
        // 1899-12-30 to step over the phantom day, so 61 is 1900-03-01.
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // 1904 serials just under kMaxSerial land about four years later than in the 1900 system and
    // are caught here.
    if (date.size() != 10) return std::nullopt; // past 9999-12-31
    if (kind == DateKind::Date) return date;
    return date + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

// Positions are checked before emptiness, so an empty cell out of range still fails.
bool CellGrid::set(int row, int column, const QString &text)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
        m_error = QStringLiteral("表格文件已损坏：单元格位置超出表格范围");
        return false;
    }
    // Empty cells are not stored and do not widen the grid, so trailing empty rows and columns
    // drop out.
    if (text.isEmpty()) return true;
    if (m_cells.size() >= kMaxCells) {
        m_error = QStringLiteral("表格太大，无法读取");
        return false;
    }
    m_cells.append({row, column, text});
    m_height = qMax(m_height, row + 1);
    m_width = qMax(m_width, column + 1);
    return true;
}

std::optional<QList<QStringList>> CellGrid::finish(QString *error)
{
    // Sparse cells can still span a huge rectangle: one cell at row 1000000, column 16000 would
    // need 16 billion entries. The product is therefore checked in 64 bits.
    if (qint64(m_height) * m_width > kMaxCells) {
        fail(error, QStringLiteral("表格太大，无法读取"));
        return std::nullopt;
    }
    QList<QStringList> rows(m_height, QStringList(m_width));
    // When two cells share a position, the one set later wins.
    for (Cell &c : m_cells) rows[c.row][c.column] = std::move(c.text);
    // The texts were moved out, so the stored cells are cleared.
    m_cells.clear();
    return rows;
}

// data holds the whole .xlsx file.
std::optional<QList<QStringList>> ReadXlsx(const QByteArray &data, QString *error)
{
    const auto zip = ZipReader::open(data, error);
    if (!zip) return std::nullopt;
    const WorkbookInfo info = ReadWorkbookInfo(*zip);
    if (info.sheetPath.isEmpty()) {
        fail(error, QStringLiteral("不是有效的 .xlsx 表格：找不到工作表"));
        return std::nullopt;
    }
    // A missing shared-strings part is accepted, but a damaged one fails.
    const auto shared = ReadSharedStrings(*zip, info.sharedStringsPath, error);
    if (!shared) return std::nullopt;
    // Style problems only lose date formatting; they never fail the read.
    const QHash<int, DateKind> dateStyles = ReadDateStyles(*zip, info.stylesPath);
    const auto sheet = zip->read(info.sheetPath, error);
    if (!sheet) return std::nullopt;
    CellGrid grid;
    const SheetContext ctx{&*shared, &dateStyles, info.date1904};
    if (!ReadWorksheet(*sheet, ctx, &grid, info.sheetPath, error)) return std::nullopt;
    return grid.finish(error);
}

} // namespace codecs
