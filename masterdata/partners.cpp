/*
 * Holds the customer and supplier rules over the Customers and Suppliers tables, which share one
 * layout apart from a few column names. makeDef gathers those differences once per family into a
 * Def, and every other function takes its table, key and columns from def(). Rows travel as
 * Records keyed by column name: newRecord seeds one, normalized trims, cuts and fills it, insert
 * and update write it inside a Transaction after a duplicate-number check, and load reads it back.
 * listQuery builds the list statement with optional prefix filters, and a stored Filter per family
 * hands a search condition to the next list window.
 */
#include "partners.h"
#include "db.h"
#include "pinyin/pinyin.h"
#include "schema.h"
#include "tdm.h"
#include "utilty.h"
#include <QSet>
#include <algorithm>
#include <functional>

namespace Partners {

namespace {

// Every statement in this file goes through the account-set connection held by dm().
QSqlDatabase cnn() { return dm().Cnn(); }

QString text(const Record &row, const QString &column)
{
    // A missing or null column gives an empty string.
    return row.value(column).toString().trimmed();
}

// The order of d.columns is the order insert binds its values in. The key comes first, and
// Discount is placed after Address only for customers.
Def makeDef(Family f)
{
    using S = QString;
    const bool c = f == Family::Customer;
    Def d;
    d.family = f;
    d.table = c ? S("Customers") : S("Suppliers");
    d.key = c ? S("CustId") : S("SuppId");
    d.number = c ? S("EditCustId") : S("EditSuppId");
    d.name = c ? S("CustName") : S("SuppName");
    d.allName = c ? S("CustAllName") : S("SuppAllName");
    d.email = c ? S("Email") : S("EMail");
    d.prefix = c ? S("K") : S("G");
    d.codeColumn = c ? S("CustID") : S("SuppID");
    d.funId = c ? S("0101") : S("0102");
    d.listCaption = c ? S("客户资料") : S("供应商资料");
    d.editCaption = c ? S("客户资料编辑") : S("供应商资料编辑");
    d.findCaption = c ? S("客户查询") : S("供应商查询");
    d.numberMissing = c ? S("客户编号必须填写！") : S("供应商编号必须填写！");
    d.nameMissing = c ? S("客户名称必须填写！") : S("供应商名称必须填写！");
    d.columns = {d.key, d.number, d.name, S("MemoCode"), d.allName, S("Region"), S("Bank"), S("TaxNumb"),
                 S("ArtiPers"), S("Address")};
    if (c) d.columns << S("Discount");
    d.columns << S("ContName1") << S("Phone1") << S("ContName2") << S("Phone2") << S("ContName3") << S("Phone3")
              << S("Fax") << S("PostCode") << d.email << S("HomePage") << S("Remark");
    return d;
}

bool isDiscount(const QString &column) { return column == QLatin1String("Discount"); }

// Returns 0 when the table, the column or a text kind is not found in the schema; normalized
// treats 0 as no limit.
int columnWidth(const Def &d, const QString &column)
{
    if (const Schema::Table *t = Schema::findTable(d.table))
        if (const Schema::Column *c = t->column(column); c && c->kind == Schema::Kind::Text) return c->width;
    return 0;
}

QVariant bindValue(const QString &column, const QVariant &v)
{
    // Discount is bound as an int (toInt gives 0 for text that is not a number). Every other
    // column is bound as trimmed text, and null as QString().
    if (isDiscount(column)) return v.toInt();
    return v.isNull() ? QVariant(QString()) : QVariant(v.toString().trimmed());
}

// Whether a row other than exceptKey holds number (compared ignoring case and trailing blanks).
bool numberTaken(const Def &d, const QString &number, const QString &exceptKey)
{
    // A null exceptKey (insert) checks every row. A given key (update) leaves out that row, so a
    // row may keep its own number.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.table, Dialect::textEquals(d.number));
    QVariantList params{number};
    if (!exceptKey.isNull()) {
        sql += QStringLiteral(" AND %1 <> ?").arg(d.key);
        params << exceptKey;
    }
    return scalarSql(cnn(), sql, params).toInt() > 0;
}

bool keyTaken(const Def &d, const QString &key)
{
    // Counts rows whose key equals key under the same Dialect::textEquals comparison as
    // numberTaken.
    return scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.table, Dialect::textEquals(d.key)),
                     {key})
               .toInt()
        > 0;
}

std::optional<Filter> &condition(Family f)
{
    // Function-local statics give one slot per family. It lives for the whole program and is
    // shared by every window of that family.
    static std::optional<Filter> customers, suppliers;
    return f == Family::Customer ? customers : suppliers;
}

} // namespace

const Def &def(Family family)
{
    // Each Def is built on the first call, and the returned references stay valid for the
    // program's lifetime.
    static const Def customers = makeDef(Family::Customer);
    static const Def suppliers = makeDef(Family::Supplier);
    return family == Family::Customer ? customers : suppliers;
}

QString nextCode(Family family)
{
    const Def &d = def(family);
    // A DbError raised while computing the code reaches the caller; startNew catches it.
    return NextMasterCode(d.table, d.prefix, d.codeColumn);
}

Record newRecord(Family family)
{
    const Def &d = def(family);
    Record r;
    // Every family column starts as an empty string so the editor can fill all its boxes; the key
    // and the number then get the same fresh code.
    for (const QString &c : d.columns) r.insert(c, QString());
    const QString code = nextCode(family);
    r.insert(d.key, code);
    r.insert(d.number, code);
    return r;
}

Check validate(Family family, const Record &row)
{
    const Def &d = def(family);
    // Only the first problem is reported, so a row with neither number nor name gets
    // numberMissing.
    if (text(row, d.number).isEmpty()) return {d.numberMissing, Field::Number};
    if (text(row, d.name).isEmpty()) return {d.nameMissing, Field::Name};
    return {};
}

Record normalized(Family family, const Record &row)
{
    const Def &d = def(family);
    // Works on a copy; columns outside d.columns pass through unchanged.
    Record r = row;
    for (const QString &c : d.columns) {
        // Discount is skipped here because it is handled below as a number.
        if (isDiscount(c)) continue;
        QString v = text(row, c);
        // The cut is followed by another trim: with width 4, "ab  cd" becomes "ab  " and then
        // "ab".
        if (const int w = columnWidth(d, c); w > 0 && v.size() > w) v = v.left(w).trimmed();
        r.insert(c, v);
    }
    // MemoCode is always recomputed from the trimmed name, overwriting any typed value, and cut to
    // its column width.
    QString memo = PinyinInitials(text(r, d.name));
    if (const int w = columnWidth(d, QStringLiteral("MemoCode")); w > 0) memo = memo.left(w);
    r.insert(QStringLiteral("MemoCode"), memo);
    if (family == Family::Customer) {
        bool ok = false;
        // Discount is read from the input row; anything that is not an integer becomes
        // DefaultDiscount, so "85" stays 85 while "" or "8.5" gives 100.
        const int v = row.value(QStringLiteral("Discount")).toString().trimmed().toInt(&ok);
        r.insert(QStringLiteral("Discount"), ok ? v : DefaultDiscount);
    }
    return r;
}

SaveResult insert(Family family, const Record &input, QString *storedKey)
{
    const Def &d = def(family);
    Record row = normalized(family, input);
    Transaction tx(cnn());
    // The duplicate check and the INSERT run inside one Transaction, and commit is reached only on
    // the success path.
    if (numberTaken(d, text(row, d.number), QString())) return SaveResult::DuplicateNumber;
    QString key = text(row, d.key);
    // The key is internal: another workstation may have taken the code handed out at "新增".
    if (key.isEmpty() || keyTaken(d, key)) key = nextCode(family);
    row.insert(d.key, key);

    QStringList cols, marks;
    QVariantList params;
    // Columns and placeholders are built in the same order, so each ? lines up with its value.
    for (const QString &c : d.columns) {
        cols << c;
        marks << QStringLiteral("?");
        params << bindValue(c, row.value(c));
    }
    runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d.table, cols.join(u','), marks.join(u',')),
           params);
    tx.commit();
    if (storedKey) *storedKey = key;
    return SaveResult::Saved;
}

SaveResult update(Family family, const QString &key, const Record &input)
{
    const Def &d = def(family);
    const Record row = normalized(family, input);
    Transaction tx(cnn());
    // The WHERE uses the key argument, not the record's key column.
    if (numberTaken(d, text(row, d.number), key)) return SaveResult::DuplicateNumber;
    QStringList sets;
    QVariantList params;
    for (const QString &c : d.columns) {
        // Parameters are every non-key column in SET order, then key for the WHERE, matching the
        // placeholders in the statement.
        if (c == d.key) continue;   // the internal key keeps its code
        sets << c + QStringLiteral("=?");
        params << bindValue(c, row.value(c));
    }
    params << key;
    const QSqlQuery q =
        runSql(cnn(), QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(d.table, sets.join(u','), d.key), params);
    // No affected row means no row has that key; the function returns before commit.
    if (q.numRowsAffected() == 0) return SaveResult::Missing;
    tx.commit();
    return SaveResult::Saved;
}

void remove(Family family, const QString &key)
{
    const Def &d = def(family);
    Transaction tx(cnn());
    // A key that no longer exists matches no row.
    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d.table, d.key), {key});
    tx.commit();
}

Record load(Family family, const QString &key)
{
    const Def &d = def(family);
    QStringList cols = d.columns;
    // load reads more than insert writes: Account, plus SaleLeve and CredSum for customers. The
    // editor keeps these in its loaded record, but update writes only d.columns.
    cols << QStringLiteral("Account");
    if (family == Family::Customer) cols << QStringLiteral("SaleLeve") << QStringLiteral("CredSum");
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(cols.join(u','), d.table, d.key),
                         {key});
    Record r;
    if (!q.next()) return r;
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = q.value(i);
        // CredSum comes back as money text, Discount and SaleLeve as ints, and other columns as
        // trimmed text; nulls become empty values.
        if (cols[i] == QLatin1String("CredSum")) r.insert(cols[i], v.isNull() ? QString() : moneyOf(v).toString());
        else if (isDiscount(cols[i]) || cols[i] == QLatin1String("SaleLeve"))
            r.insert(cols[i], v.isNull() ? QVariant() : QVariant(v.toInt()));
        else r.insert(cols[i], v.isNull() ? QString() : v.toString().trimmed());
    }
    return r;
}

QString likePrefix(const QString &value)
{
    QString v = value.trimmed();
    // '!' is the ESCAPE character used in listQuery, so it is doubled first; otherwise the '!'s
    // added for % and _ would be doubled too. Example: "a_b%" gives "a!_b!%%", and an empty value
    // gives "%".
    v.replace(u'!', QStringLiteral("!!"));
    v.replace(u'%', QStringLiteral("!%"));
    v.replace(u'_', QStringLiteral("!_"));
    return v + u'%';
}

Query listQuery(Family family, const Filter *filter)
{
    const Def &d = def(family);
    Query q;
    // The column order must match listTitles and AddressColumn (index 5).
    q.sql = QStringLiteral("SELECT %1, %2, %3, MemoCode, Phone1, Address, Account, Fax, ContName1, PostCode, Region "
                           "FROM %4")
                .arg(d.key, d.number, d.name, d.table);
    if (filter) {
        // Prefix matches, case-insensitive as the old server compared; the number itself must not be empty.
        const auto like = [](const QString &expr) {
            return QStringLiteral("LOWER(%1) LIKE LOWER(?) ESCAPE '!'").arg(expr);
        };
        // COALESCE turns NULL into '' so an empty box's "%" still matches. The number has no
        // COALESCE, so rows with a NULL number drop out of every filtered list.
        const auto orEmpty = [](const QString &column) { return QStringLiteral("COALESCE(%1,'')").arg(column); };
        q.sql += QStringLiteral(" WHERE ")
            + QStringList{like(d.number), like(orEmpty(QStringLiteral("MemoCode"))), like(orEmpty(d.name)),
                          like(orEmpty(QStringLiteral("Region"))), like(orEmpty(QStringLiteral("ContName1")))}
                  .join(QStringLiteral(" AND "));
        q.params = {likePrefix(filter->number), likePrefix(filter->mnemonic), likePrefix(filter->name),
                    likePrefix(filter->region), likePrefix(filter->contact)};
    }
    // Rows are ordered by the internal key, with or without a filter.
    q.sql += QStringLiteral(" ORDER BY %1").arg(d.key);
    return q;
}

QStringList listTitles(Family family)
{
    const Def &d = def(family);
    const bool c = family == Family::Customer;
    // Same columns in the same order as listQuery. The key's title is just its column name because
    // the grid hides it.
    return {d.key,
            c ? QStringLiteral("客户编号") : QStringLiteral("供应商编号"),
            c ? QStringLiteral("客户名称") : QStringLiteral("供应商名称"),
            QStringLiteral("助记符"),
            QStringLiteral("电话"),
            QStringLiteral("地址"),
            QStringLiteral("银行帐号"),
            QStringLiteral("传真"),
            QStringLiteral("联系人"),
            QStringLiteral("邮码"),
            QStringLiteral("所属区域")};
}

// Replaces any earlier condition of the same family.
void storeCondition(Family family, const Filter &filter) { condition(family) = filter; }
std::optional<Filter> storedCondition(Family family) { return condition(family); }
void clearCondition(Family family) { condition(family).reset(); }

} // namespace Partners


