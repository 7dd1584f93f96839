/*
 * Reads the product class layouts from ProdCate and their attribute values from ProdKind_D, and
 * builds bar codes from them. A code is two class digits, then the chosen value position of each
 * layout slot padded to its width, then a serial that counts on from the largest matching bar code
 * in Products. searchPrefix leaves out unchosen slots to find existing products, and fullPrefix
 * writes them as zeros for new codes. Every query goes through accountDb, so a closed connection
 * throws before any SQL runs.
 */
#include "barcodes.h"
#include "db.h"
#include "tdm.h"
#include <QSqlQuery>

namespace BarcodeRules {

namespace {

QSqlDatabase accountDb()
{
    QSqlDatabase db = dm().Cnn();
    // Every public function throws from here when the connection is invalid or closed; only
    // addValue and removeValue turn that into false.
    if (!db.isValid() || !db.isOpen()) throw DbError(QStringLiteral("帐套数据库未连接"));
    return db;
}

// ProdKind_D has no key: rows keep the order the table holds them in (rowid / ctid).
QString rowKey(const QSqlDatabase &db)
{
    // Since there is no key, the physical row id gives a stable order; removeValue's position
    // counts in the same order as valuesOf and classValues.
    return backendOf(db) == Backend::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

QList<Attribute> readAttributes(QSqlQuery &q)
{
    QList<Attribute> out;
    while (q.next()) {
        Attribute a{q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                    q.value(3).toInt()};
        out << a;
    }
    // For example, F3, F1 and "X" sort to X, F1, F3, because an unknown name has slot -1; the
    // stable sort keeps database order among equal slots.
    std::stable_sort(out.begin(), out.end(),
                     [](const Attribute &a, const Attribute &b) { return slotIndex(a.fieldName) < slotIndex(b.fieldName); });
    return out;
}

QString pad(qint64 n, int width)
{
    // pad(7, 2) gives "07", but pad(123, 2) gives "123", because a wider number is not cut.
    return QStringLiteral("%1").arg(n, width, 10, QChar(u'0'));
}

std::optional<QString> prefix(int classIndex, const QList<Attribute> &layout, const Choices &choices, bool zeros)
{
    QString s = classDigits(classIndex);
    for (const Attribute &a : layout.mid(0, SlotCount)) {
        const int slot = slotIndex(a.fieldName);
        // An attribute whose field name has no slot counts as unchosen (position 0).
        const int pos = slot >= 0 ? choices[slot] : 0;
        if (pos <= 0 && !zeros) continue;
        const auto d = codeDigits(pos, a.width);
        // One overflowing slot fails the whole prefix. With class index 0, widths 2 and 2, and
        // choices {3, 0}: the full prefix is "010300" and the search prefix is "0103".
        if (!d) return std::nullopt;
        s += *d;
    }
    return s;
}

} // namespace

QList<ProductClass> classes()
{
    QList<ProductClass> out;
    // ProdCate holds one row per attribute, and DISTINCT folds them into one entry per name and
    // id.
    QSqlQuery q = runSql(accountDb(),
                         QStringLiteral("SELECT DISTINCT CateName, CateId FROM ProdCate ORDER BY CateId, CateName"));
    while (q.next()) out << ProductClass{q.value(1).toInt(), q.value(0).toString().trimmed()};
    return out;
}

QList<Attribute> attributesOf(const QString &className)
{
    QSqlQuery q = runSql(accountDb(),
                         QStringLiteral("SELECT CateId, Property, FieldName, Width FROM ProdCate WHERE %1")
                             .arg(Dialect::textEquals(QStringLiteral("CateName"))),
                         {className.trimmed()});
    return readAttributes(q);
}

QList<Attribute> layoutOf(int cateId)
{
    QSqlQuery q = runSql(accountDb(),
                         QStringLiteral("SELECT CateId, Property, FieldName, Width FROM ProdCate WHERE CateId = ?"),
                         {cateId});
    // The sort runs before the cut, so the first SlotCount attributes are kept in slot order.
    return readAttributes(q).mid(0, SlotCount);
}

int slotIndex(const QString &fieldName)
{
    const QString f = fieldName.trimmed().toUpper();
    // Only "F" plus one digit is accepted: " f2 " gives 1, while "F10" and slots above SlotCount
    // give -1.
    if (f.size() != 2 || f[0] != u'F') return -1;
    const int n = f[1].digitValue();
    return n >= 1 && n <= SlotCount ? n - 1 : -1;
}

QStringList valuesOf(int cateId, const QString &fieldName)
{
    const QSqlDatabase db = accountDb();
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT Content FROM ProdKind_D WHERE CateId = ? AND %1 ORDER BY %2")
                             .arg(Dialect::textEquals(QStringLiteral("FieldName")), rowKey(db)),
                         {cateId, fieldName.trimmed()});
    QStringList out;
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
}

bool addValue(int cateId, const QString &fieldName, const QString &content)
{
    const QString text = content.trimmed();
    // Blank content is refused before any query.
    if (text.isEmpty()) return false;
    try {
        runSql(accountDb(), QStringLiteral("INSERT INTO ProdKind_D (CateId, FieldName, Content) VALUES (?, ?, ?)"),
               {cateId, fieldName.trimmed(), text});
        return true;
    } catch (const DbError &e) {
        qWarning("attribute value: %s", qPrintable(e.message()));
        return false;
    }
}

bool removeValue(int cateId, const QString &fieldName, int position, const QString &content)
{
    if (position < 0) return false;
    try {
        const QSqlDatabase db = accountDb();
        const QString key = rowKey(db);
        const QString eq = Dialect::textEquals(QStringLiteral("FieldName"));
        // The subquery picks the row at that position among the class's rows for this field. The
        // content check refuses the delete when that row holds another value, and true means
        // exactly one row went.
        QSqlQuery q = runSql(db,
                             QStringLiteral("DELETE FROM ProdKind_D WHERE %1 = (SELECT %1 FROM ProdKind_D "
                                            "WHERE CateId = ? AND %2 ORDER BY %1 LIMIT 1 OFFSET ?) AND RTRIM(Content) = ?")
                                 .arg(key, eq),
                             {cateId, fieldName.trimmed(), position, content.trimmed()});
        return q.numRowsAffected() == 1;
    } catch (const DbError &e) {
        qWarning("attribute value: %s", qPrintable(e.message()));
        return false;
    }
}

ClassValues classValues(const QString &className)
{
    const QSqlDatabase db = accountDb();
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT a.CateId, b.FieldName, a.Content FROM ProdKind_D a, ProdCate b "
                                        "WHERE a.CateId = b.CateId AND %1 AND %2 ORDER BY a.%3")
                             .arg(Dialect::textEquals(QStringLiteral("a.FieldName"), QStringLiteral("b.FieldName")),
                                  Dialect::textEquals(QStringLiteral("b.CateName")), rowKey(db)),
                         {className.trimmed()});
    ClassValues out;
    // cateId comes from the first row; with no rows, out keeps its defaults.
    bool first = true;
    while (q.next()) {
        if (first) out.cateId = q.value(0).toInt();
        first = false;
        const int slot = slotIndex(q.value(1).toString());
        // The values of each slot keep table order, so an index into perSlot matches a removeValue
        // position.
        if (slot >= 0) out.perSlot[slot] << q.value(2).toString().trimmed();
    }
    return out;
}

QStringList labelsFor(int cateId, const QList<Attribute> &layout)
{
    const QString part = QStringLiteral("使用部位"), function = QStringLiteral("产品功能"),
                  use = QStringLiteral("产品用途"), brand = QStringLiteral("品牌名称"),
                  model = QStringLiteral("产品型号"), style = QStringLiteral("款仪"), main = QStringLiteral("主料"),
                  colour = QStringLiteral("颜色"), name = QStringLiteral("产品名称"), kind = QStringLiteral("款式"),
                  type = QStringLiteral("型号"), material = QStringLiteral("材质");
    // CateId 1 to 10 get fixed captions, and an empty string marks an unused slot; other classes
    // take the property names from their layout.
    switch (cateId) {
    case 1: case 2: return {part, function, use, brand, model};
    case 3: return {part, use, style, main, colour};
    case 4: return {name, kind, type, colour, QString()};
    case 5: case 6: case 7: case 10: return {name, kind, material, colour, QString()};
    case 8: case 9: return {name, kind, material, type, colour};
    default: break;
    }
    // Starts with SlotCount empty strings, so slots without an attribute stay blank.
    QStringList out(SlotCount);
    for (const Attribute &a : layout) {
        const int slot = slotIndex(a.fieldName);
        if (slot >= 0) out[slot] = a.property;
    }
    return out;
}

QString classDigits(int classIndex)
{
    // Class index 0 gives "01", and 9 gives "10".
    return pad(classIndex + 1, 2);
}

std::optional<QString> codeDigits(int position, int width)
{
    if (position < 0 || width < 0) return std::nullopt;
    const QString s = pad(position, width);
    // Position 123 at width 2 pads to "123", which is too long, so there is no code.
    if (s.size() > width) return std::nullopt;
    return s;
}

std::optional<QString> searchPrefix(int classIndex, const QList<Attribute> &layout, const Choices &choices)
{
    return prefix(classIndex, layout, choices, false);
}

std::optional<QString> fullPrefix(int classIndex, const QList<Attribute> &layout, const Choices &choices)
{
    return prefix(classIndex, layout, choices, true);
}

QString serialAfter(const QString &largestBarcode)
{
    const QString s = largestBarcode.trimmed();
    if (s.isEmpty()) return pad(1, SerialDigits);
    bool ok = false;
    const int last = s.right(SerialDigits).toInt(&ok);
    // An empty or non-numeric tail starts again at 1.
    if (!ok || last < 0) return pad(1, SerialDigits);
    // The modulo wraps: a tail of 9999 gives (9999 + 1) % 10000 = 0, padded.
    return pad((last + 1) % 10000, SerialDigits);
}

QString nextSerial(const QString &prefix)
{
    // MAX compares bar codes as text among those starting with the prefix.
    const QVariant v = scalarSql(accountDb(),
                                 QStringLiteral("SELECT MAX(ProdBarCode) FROM Products WHERE ProdBarCode LIKE ?"),
                                 {prefix + u'%'});
    return serialAfter(v.isNull() ? QString() : v.toString());
}

std::optional<QString> propose(int classIndex, const QList<Attribute> &layout, const Choices &choices)
{
    const auto p = fullPrefix(classIndex, layout, choices);
    if (!p) return std::nullopt;
    // The proposal is not checked against exists; the caller has to do that.
    return *p + nextSerial(*p);
}

bool exists(const QString &barcode)
{
    return scalarSql(accountDb(),
                     QStringLiteral("SELECT 1 FROM Products WHERE %1 LIMIT 1")
                         .arg(Dialect::textEquals(QStringLiteral("ProdBarCode"))),
                     {barcode.trimmed()})
        .isValid();
}

QList<MatchingProduct> productsUnder(const QString &prefix)
{
    // Used with a search prefix, this lists every product whose bar code starts with the chosen
    // digits, sorted by bar code.
    QSqlQuery q = runSql(accountDb(),
                         QStringLiteral("SELECT ProdId, ProdBarCode, ProdName, CharAc FROM Products "
                                        "WHERE ProdBarCode LIKE ? ORDER BY ProdBarCode"),
                         {prefix + u'%'});
    QList<MatchingProduct> out;
    while (q.next())
        out << MatchingProduct{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                               q.value(2).toString().trimmed(), q.value(3).toString().trimmed()};
    return out;
}

} // namespace BarcodeRules
