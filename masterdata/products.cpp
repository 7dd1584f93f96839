/*
 * Holds the product rules over the Products table: loading and saving one row, bulk delete and
 * category change, picture, category and unit lookups, and WHERE clauses for the list. load and
 * save share writeColumns, so its order must match writeValues and the read sequence in load. save
 * works on a trimmed copy inside a transaction and copies it back only after commit. remove and
 * setCategory run all ids in one transaction and report a DbError as false.
 */
#include "products.h"
#include "db.h"
#include "pinyin/pinyin.h"
#include "tdm.h"
#include "utilty.h"
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <functional>

namespace ProductRules {

namespace {

// Throws DbError instead of returning an unusable handle, so each caller below fails through its
// exception path when no account database is open.
QSqlDatabase accountDb()
{
    QSqlDatabase db = dm().Cnn();
    if (!db.isValid() || !db.isOpen()) throw DbError(QStringLiteral("帐套数据库未连接"));
    return db;
}

// Blank text is stored as a typed NULL string rather than an empty one; "  " becomes NULL and " ab
// " becomes "ab".
QVariant textOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
}

QVariant moneyOrNull(const std::optional<Money> &m)
{
    return m ? QVariant(m->toString()) : QVariant(QMetaType(QMetaType::QString));
}

QVariant intOrNull(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

// A NULL column reads back as nullopt, so a save and load keep "not set" distinct from zero.
std::optional<Money> moneyOpt(const QVariant &v)
{
    if (v.isNull()) return std::nullopt;
    return Money::fromVariant(v);
}

std::optional<int> intOpt(const QVariant &v)
{
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Columns written by save, in binding order.
const QStringList &writeColumns()
{
    // This order is both the binding order of writeValues and the read order in load; adding or
    // moving a column means changing all three together.
    static const QStringList c = {
        QStringLiteral("ProdId"),   QStringLiteral("EditProdId"), QStringLiteral("ProdBarCode"),
        QStringLiteral("MemoCode"), QStringLiteral("ProdName"),   QStringLiteral("ProdSpec"),
        QStringLiteral("Model"),    QStringLiteral("Category"),   QStringLiteral("ProdArea"),
        QStringLiteral("Unit"),     QStringLiteral("PricSale"),   QStringLiteral("PricStoc"),
        QStringLiteral("TPrice"),   QStringLiteral("CPrice"),     QStringLiteral("IsTj"),
        QStringLiteral("IsCj"),     QStringLiteral("StorUppe"),   QStringLiteral("StorLowe"),
        QStringLiteral("UseStat"),  QStringLiteral("CharAc"),     QStringLiteral("Remark1"),
        QStringLiteral("Pic"),      QStringLiteral("ProdBarcode1"), QStringLiteral("BagQty"),
        QStringLiteral("Unit1"),    QStringLiteral("PricSale1")};
    return c;
}

// Each entry lines up with writeColumns by position; flags go through Dialect::flag, and an empty
// picture or absent bag quantity binds as a typed NULL.
QVariantList writeValues(const Product &p)
{
    return {textOrNull(p.prodId),
            textOrNull(p.editProdId),
            textOrNull(p.barcode),
            textOrNull(p.memoCode),
            textOrNull(p.name),
            textOrNull(p.prodSpec),
            textOrNull(p.model),
            textOrNull(p.category),
            textOrNull(p.area),
            textOrNull(p.unit),
            moneyOrNull(p.priceSale),
            moneyOrNull(p.priceStock),
            moneyOrNull(p.specialPrice),
            moneyOrNull(p.promoPrice),
            Dialect::flag(p.specialOn),
            Dialect::flag(p.promoOn),
            intOrNull(p.stockUpper),
            intOrNull(p.stockLower),
            Dialect::flag(p.inUse),
            textOrNull(p.features),
            textOrNull(p.remark),
            p.picture.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(p.picture),
            textOrNull(p.bagBarcode),
            p.bagQty ? QVariant(*p.bagQty) : QVariant(QMetaType(QMetaType::LongLong)),
            textOrNull(p.bagUnit),
            moneyOrNull(p.bagPrice)};
}

// Any matching detail row yields a valid scalar and so true; no row gives an invalid QVariant and
// false.
bool usedIn(const QSqlDatabase &db, const QString &detailTable, const QString &prodId)
{
    // detailTable comes from the fixed list in save().
    return scalarSql(db,
                     QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                         .arg(detailTable, Dialect::textEquals(QStringLiteral("ProdId"))),
                     {prodId})
        .isValid();
}

// LIKE pattern that matches text literally anywhere ('\' escapes the wildcards).
QString containsPattern(const QString &text)
{
    // Lower-cased to pair with LOWER(column) in containsCondition. Backslash is escaped first so
    // the escapes added for % and _ are not doubled: "50%_a" becomes "%50\%\_a%".
    QString s = text.toLower();
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'%', QStringLiteral("\\%"));
    s.replace(u'_', QStringLiteral("\\_"));
    return u'%' + s + u'%';
}

QString containsCondition(const QString &column)
{
    return QStringLiteral("LOWER(%1) LIKE ? ESCAPE '\\'").arg(column);
}

} // namespace

QString nextNumber()
{
    return NextMasterCode(QStringLiteral("Products"), QString(), QStringLiteral("ProdID"));
}

// Pinyin initials of the trimmed name, cut to at most 10 characters.
QString memoCodeOf(const QString &name)
{
    return PinyinInitials(name.trimmed()).left(10);
}

// Thirteen independent random decimal digits; no check digit is computed and stored barcodes are
// not consulted.
QString randomBarcode()
{
    QString s;
    s.reserve(13);
    for (int i = 0; i < 13; ++i) s += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    return s;
}

// Reads the columns save writes, positionally through next(), so each assignment below must stay
// in writeColumns order. Returns nullopt when no row has that ProdId.
std::optional<Product> load(const QString &prodId)
{
    const QSqlDatabase db = accountDb();
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT %1 FROM Products WHERE ProdId = ?").arg(writeColumns().join(u',')),
                         {prodId.trimmed()});
    if (!q.next()) return std::nullopt;
    Product p;
    int i = 0;
    auto next = [&] { return q.value(i++); };
    p.prodId = text(next());
    p.editProdId = text(next());
    p.barcode = text(next());
    p.memoCode = text(next());
    p.name = text(next());
    p.prodSpec = text(next());
    p.model = text(next());
    p.category = text(next());
    p.area = text(next());
    p.unit = text(next());
    p.priceSale = moneyOpt(next());
    p.priceStock = moneyOpt(next());
    p.specialPrice = moneyOpt(next());
    p.promoPrice = moneyOpt(next());
    p.specialOn = flagOf(next());
    p.promoOn = flagOf(next());
    p.stockUpper = intOpt(next());
    p.stockLower = intOpt(next());
    p.inUse = flagOf(next());
    p.features = text(next());
    p.remark = text(next());
    p.picture = next().toByteArray();
    p.bagBarcode = text(next());
    const QVariant bag = next();
    // The quantity comes back as Money and is divided by Money::factor with integer division; for
    // instance units() 1200 with a factor of 100 gives 12.
    if (!bag.isNull()) p.bagQty = Money::fromVariant(bag).units() / Money::factor;
    p.bagUnit = text(next());
    p.bagPrice = moneyOpt(next());
    return p;
}

// Reports errors as a status instead of throwing: DbError and std exceptions become Failed with
// their message. In modify mode originalId is the stored key, which is rewritten to the edited
// number, so ProdId equals EditProdId after any save.
SaveResult save(Product &p, bool newMode, const QString &originalId)
{
    try {
        const QSqlDatabase db = accountDb();
        Transaction tx(db);
        Product w = p;
        w.editProdId = w.editProdId.trimmed();
        w.name = w.name.trimmed();
        w.barcode = w.barcode.trimmed();
        const QString oldId = originalId.trimmed();

        // A number already used by documents cannot change.
        if (!newMode && w.editProdId.compare(oldId, Qt::CaseInsensitive) != 0) {
            if (usedIn(db, QStringLiteral("SaleDetail"), oldId)) return {SaveStatus::NumberInSales, {}};
            if (usedIn(db, QStringLiteral("StockDetail"), oldId)) return {SaveStatus::NumberInPurchases, {}};
        }

        // A blank name skips the duplicate check; otherwise the row itself is excluded, by its
        // edited number when new and its stored number when modified.
        if (!w.name.isEmpty()) {
            const QString self = newMode ? w.editProdId : oldId;
            const QVariant other = scalarSql(db,
                                             QStringLiteral("SELECT ProdId FROM Products WHERE %1 AND NOT (%2)")
                                                 .arg(Dialect::textEquals(QStringLiteral("ProdName")),
                                                      Dialect::textEquals(QStringLiteral("ProdId"))),
                                             {w.name, self});
            if (other.isValid()) return {SaveStatus::DuplicateName, {}};
        }

        // Only a new product without a barcode takes its number as barcode.
        if (newMode && w.barcode.isEmpty()) w.barcode = w.editProdId;
        // In modify mode the UPDATE below therefore moves the row's ProdId from oldId to the
        // edited number.
        w.prodId = w.editProdId;

        const QStringList &cols = writeColumns();
        const QVariantList values = writeValues(w);
        if (newMode) {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
            runSql(db,
                   QStringLiteral("INSERT INTO Products (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')),
                   values);
        } else {
            QStringList sets;
            for (const QString &c : cols) sets << c + QStringLiteral(" = ?");
            // The stored id goes last, for the WHERE placeholder after all SET values.
            QVariantList params = values;
            params << oldId;
            QSqlQuery q = runSql(db,
                                 QStringLiteral("UPDATE Products SET %1 WHERE ProdId = ?").arg(sets.join(u',')),
                                 params);
            // Anything but one changed row, such as zero when no row has oldId, returns Failed
            // before commit.
            if (q.numRowsAffected() != 1)
                return {SaveStatus::Failed, QStringLiteral("货品已不存在: %1").arg(oldId)};
        }
        tx.commit();
        // The caller's product gets the normalized copy only after commit, so on any failure p is
        // unchanged.
        p = w;
        return {SaveStatus::Saved, {}};
    } catch (const DbError &e) {
        return {SaveStatus::Failed, e.message()};
    } catch (const std::exception &e) {
        return {SaveStatus::Failed, QString::fromUtf8(e.what())};
    }
}

QString messageOf(SaveStatus s)
{
    switch (s) {
    case SaveStatus::Saved: return {};
    case SaveStatus::NumberInSales: return Text::NumberInSales;
    case SaveStatus::NumberInPurchases: return Text::NumberInPurchases;
    case SaveStatus::DuplicateName: return Text::DuplicateName;
    case SaveStatus::Failed: return Text::SaveFailed;
    }
    return Text::SaveFailed;
}

// The first DbError ends the loop before commit, is logged and gives false; other exception types
// are not caught here.
bool remove(const QStringList &prodIds)
{
    try {
        const QSqlDatabase db = accountDb();
        Transaction tx(db);
        for (const QString &id : prodIds)
            runSql(db, QStringLiteral("DELETE FROM Products WHERE ProdId = ?"), {id});
        tx.commit();
        return true;
    } catch (const DbError &e) {
        qWarning("product delete: %s", qPrintable(e.message()));
        return false;
    }
}

// Same shape as remove: one UPDATE per id in a single transaction, false on DbError.
bool setCategory(const QStringList &prodIds, const QString &categoryId)
{
    try {
        const QSqlDatabase db = accountDb();
        Transaction tx(db);
        for (const QString &id : prodIds)
            runSql(db, QStringLiteral("UPDATE Products SET Category = ? WHERE ProdId = ?"), {categoryId, id});
        tx.commit();
        return true;
    } catch (const DbError &e) {
        qWarning("product category: %s", qPrintable(e.message()));
        return false;
    }
}

QByteArray pictureOf(const QString &prodId)
{
    const QVariant v = scalarSql(accountDb(), QStringLiteral("SELECT Pic FROM Products WHERE ProdId = ?"),
                                 {prodId.trimmed()});
    // A NULL picture and a missing row both give an empty array.
    return v.isNull() ? QByteArray() : v.toByteArray();
}

QList<Category> categories()
{
    QList<Category> out;
    // A NULL FatherId reads as 0 through toInt.
    QSqlQuery q = runSql(accountDb(), QStringLiteral("SELECT Id, name, FatherId FROM Cotegories ORDER BY Id"));
    while (q.next()) out << Category{q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toInt()};
    return out;
}

// Lists the ids below id depth-first, each level ascending, then id itself last; with 2 and 3
// under 1 and 4 under 2, subtreeIds(all, 1) gives [2, 4, 3, 1]. The seen set stops cycles and
// duplicates, including a child pointing back to id.
QList<int> subtreeIds(const QList<Category> &all, int id)
{
    QMultiMap<int, int> children; // father -> child, in Id order
    for (const Category &c : all) children.insert(c.fatherId, c.id);
    QList<int> out;
    QSet<int> seen{id};
    std::function<void(int)> walk = [&](int father) {
        QList<int> kids = children.values(father);
        // QMultiMap::values returns the most recently inserted value first, so the children are
        // sorted back into ascending order.
        std::sort(kids.begin(), kids.end());
        for (int k : kids) {
            if (seen.contains(k)) continue; // a loop in the tree
            seen.insert(k);
            out << k;
            walk(k);
        }
    };
    walk(id);
    out << id;
    return out;
}

QStringList unitNames()
{
    QStringList out;
    QSqlQuery q = runSql(accountDb(), QStringLiteral("SELECT UnitName FROM Units ORDER BY UnitId"));
    while (q.next()) {
        const QString n = q.value(0).toString().trimmed();
        if (!n.isEmpty()) out << n;
    }
    return out;
}

// True when every field is blank after trimming.
bool Criteria::isEmpty() const
{
    for (const QString *s : {&barcode, &name, &number, &memoCode, &bagBarcode, &area, &remark})
        if (!s->trimmed().isEmpty()) return false;
    return true;
}

// Always starts with UseStat = in use, then adds one AND condition per non-blank field: exact text
// match for the barcodes and number, case-insensitive substring for name, memo code, area and
// remark. Each parameter is appended right after its condition, keeping placeholders and params
// aligned.
Filter searchFilter(const Criteria &c)
{
    Filter f;
    QStringList conds{QStringLiteral("UseStat = ?")};
    f.params << Dialect::flag(true);
    auto exact = [&](const QString &column, const QString &value) {
        const QString v = value.trimmed();
        if (v.isEmpty()) return;
        conds << Dialect::textEquals(column);
        f.params << v;
    };
    auto contains = [&](const QString &column, const QString &value) {
        const QString v = value.trimmed();
        if (v.isEmpty()) return;
        conds << containsCondition(column);
        f.params << containsPattern(v);
    };
    exact(QStringLiteral("ProdBarCode"), c.barcode);
    contains(QStringLiteral("ProdName"), c.name);
    exact(QStringLiteral("EditProdId"), c.number);
    contains(QStringLiteral("MemoCode"), c.memoCode);
    exact(QStringLiteral("ProdBarcode1"), c.bagBarcode);
    contains(QStringLiteral("ProdArea"), c.area);
    contains(QStringLiteral("Remark1"), c.remark);
    f.where = conds.join(QStringLiteral(" AND "));
    return f;
}

// Category is compared as text against the subtree ids in decimal, after RTRIM removes trailing
// spaces. subtreeIds always includes id, so the IN list is never empty.
Filter categoryFilter(const QList<Category> &all, int id)
{
    Filter f;
    QStringList marks;
    for (int k : subtreeIds(all, id)) {
        marks << QStringLiteral("?");
        f.params << QString::number(k);
    }
    f.where = QStringLiteral("RTRIM(Category) IN (%1)").arg(marks.join(u','));
    return f;
}

const QList<ListColumn> &listColumns()
{
    static const QList<ListColumn> c = {
        {QStringLiteral("EditProdId"), QStringLiteral("货品编号")},
        {QStringLiteral("ProdBarCode"), QStringLiteral("商品条码")},
        {QStringLiteral("ProdName"), QStringLiteral("商品名称")},
        {QStringLiteral("CharAc"), QStringLiteral("主要特征")},
        {QStringLiteral("PricSale"), QStringLiteral("售价")},
        {QStringLiteral("PricStoc"), QStringLiteral("进价")},
        {QStringLiteral("Unit"), QStringLiteral("单位")},
        {QStringLiteral("UseStat"), QStringLiteral("使用状态")},
        {QStringLiteral("Category"), QStringLiteral("类别")},
        {QStringLiteral("ProdArea"), QStringLiteral("产地")},
        {QStringLiteral("ProdSpec"), QStringLiteral("规格")},
        {QStringLiteral("Model"), QStringLiteral("型号")},
    };
    return c;
}

// Returns one map per row keyed by column name, ordered by EditProdId; an empty filter lists every
// product. Prices become Money text with NULL kept as an invalid QVariant, UseStat becomes a flag,
// other strings are trimmed and the rest pass through.
QList<ListRow> list(const Filter &filter)
{
    static const QStringList cols = {
        QStringLiteral("ProdId"),   QStringLiteral("EditProdId"), QStringLiteral("ProdBarCode"),
        QStringLiteral("MemoCode"), QStringLiteral("ProdName"),   QStringLiteral("Model"),
        QStringLiteral("ProdArea"), QStringLiteral("Unit"),       QStringLiteral("PricStoc"),
        QStringLiteral("PricSale"), QStringLiteral("StorUppe"),   QStringLiteral("StorLowe"),
        QStringLiteral("ProdSpec"), QStringLiteral("Category"),   QStringLiteral("Remark1"),
        QStringLiteral("UseStat"),  QStringLiteral("CharAc")};
    QString sql = QStringLiteral("SELECT %1 FROM Products").arg(cols.join(u','));
    if (!filter.where.isEmpty()) sql += QStringLiteral(" WHERE ") + filter.where;
    sql += QStringLiteral(" ORDER BY EditProdId");
    QSqlQuery q = runSql(accountDb(), sql, filter.params);
    QList<ListRow> out;
    while (q.next()) {
        ListRow r;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = q.value(i);
            const QString &c = cols[i];
            if (c == QLatin1String("PricStoc") || c == QLatin1String("PricSale"))
                r.insert(c, v.isNull() ? QVariant() : QVariant(Money::fromVariant(v).toString()));
            else if (c == QLatin1String("UseStat"))
                r.insert(c, flagOf(v));
            else if (v.typeId() == QMetaType::QString)
                r.insert(c, v.toString().trimmed());
            else
                r.insert(c, v);
        }
        out << r;
    }
    return out;
}

} // namespace ProductRules
