/*
 * Stores and checks rows of four small catalogues, each described by one entry in a table of
 * definitions, and reads and edits the category and region trees. Each public catalogue function
 * looks up the kind's Def through def(); insert and update pass the row through normalized() and
 * numberTaken() before binding the Def's columns, in Def order, into parameterised statements.
 * RowsModel copies a query's rows into memory and formats them for display. The tree functions
 * build statements for whichever table tableOf names; loadAll orders rows parent first, and
 * removeNode runs its child check and its delete inside one transaction.
 */
#include "catalogues.h"
#include "db.h"
#include "pinyin/pinyin.h"
#include "tdm.h"
#include "utilty.h"
#include <QSet>

namespace Catalogues {

namespace {

// Each call asks dm() for the connection again; no handle is kept in this file.
QSqlDatabase cnn() { return dm().Cnn(); }

QString text(const Record &row, const QString &column)
{
    // A column missing from the row yields an invalid variant whose text is empty, so absent and
    // blank values both read as empty here.
    return row.value(column).toString().trimmed();
}

QList<Def> makeDefs()
{
    using S = QString;
    // Entries follow Def's field order. Units and stock in/out types use one column as both key
    // and number; warehouses and employees keep a separate visible number. Only warehouses and
    // stock in/out types have nameLocked set.
    return {
        {Kind::Warehouse, S("WareHouse"), S("WareId"), S("EditWareId"), S("WareName"), S("C"), S("WareID"), S("0108"),
         S("名称必须填写！"), true,
         {S("WareId"), S("EditWareId"), S("WareName"), S("MemoCode"), S("Remark")}},
        {Kind::Unit, S("Units"), S("UnitId"), S("UnitId"), S("UnitName"), S("U"), S("UnitID"), S("0105"),
         S("名称必须填写！"), false,
         {S("UnitId"), S("UnitName"), S("Remark")}},
        {Kind::Employee, S("Employees"), S("EmplId"), S("EditEmplId"), S("EmplName"), S("Y"), S("EmplId"), S("0110"),
         S("姓名必须填写！"), false,
         {S("EmplId"), S("EditEmplId"), S("EmplName"), S("Sex"), S("Birthday"), S("IdNumb"), S("AnceRegi"),
          S("Knowledge"), S("Duty"), S("Workphon"), S("ContPhon"), S("EMail"), S("Postcode"), S("HomeAddr"),
          S("Remark"), S("MemoCode")}},
        {Kind::StorIOType, S("StorIOType"), S("IOId"), S("IOId"), S("IOName"), S("R"), S("IOID"), S("0109"),
         S("名称必须填写！"), true,
         {S("IOId"), S("IOName"), S("Remark")}},
    };
}

// Value bound for a column: dates through the dialect, blank texts as NULL-free empty strings.
QVariant bindValue(const QString &column, const QVariant &v)
{
    // Birthday may arrive as a date-time or as a date; only the date part is passed to
    // Dialect::date.
    if (column == QLatin1String("Birthday")) {
        const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        return Dialect::date(d);
    }
    // Every other column is bound as trimmed text, and a null value becomes an empty string.
    return v.isNull() ? QVariant(QString()) : QVariant(v.toString().trimmed());
}

bool valueTaken(const Def &d, const QString &column, const QString &value, const QString &exceptKey)
{
    // An empty value never counts as taken, so a blank number gets through here and is left for
    // validate to report.
    if (value.isEmpty()) return false;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.table, Dialect::textEquals(column));
    // The value is bound as the first parameter and the excluded key, when present, as the second.
    QVariantList params{value};
    // Only a null exceptKey (the default) checks every row; an empty but non-null key still adds
    // the exclusion. update passes the old key so the edited row does not collide with itself.
    if (!exceptKey.isNull()) {
        sql += QStringLiteral(" AND NOT (%1)").arg(Dialect::textEquals(d.key));
        params << exceptKey;
    }
    return scalarSql(cnn(), sql, params).toInt() > 0;
}

} // namespace

const Def &def(Kind kind)
{
    // Built on the first call and shared afterwards.
    static const QList<Def> defs = makeDefs();
    for (const Def &d : defs)
        if (d.kind == kind) return d;
    // A kind without an entry falls back to the first definition, the warehouses.
    return defs.first();
}

QString nextCode(Kind kind)
{
    const Def &d = def(kind);
    return NextMasterCode(d.table, d.prefix, d.codeColumn);
}

Record newRecord(Kind kind)
{
    const Def &d = def(kind);
    Record r;
    const QString code = nextCode(kind);
    // Key and number get the same code; for units and types both insert into the same hash entry,
    // so the row holds the code once.
    r.insert(d.key, code);
    r.insert(d.number, code);
    return r;
}

Check validate(Kind kind, const Record &row)
{
    const Def &d = def(kind);
    // The number is checked before the name, so a row missing both reports only the number, with
    // Field::Number telling the caller which box to focus.
    if (text(row, d.number).isEmpty()) return {CodeMissing, Field::Number};
    if (text(row, d.name).isEmpty()) return {d.nameMissing, Field::Name};
    // A default Check has an empty message, so ok() is true.
    return {};
}

Record normalized(Kind kind, const Record &row)
{
    const Def &d = def(kind);
    Record r;
    // Only the Def's columns are copied; a column absent from the input stays absent, which lets
    // update leave it untouched. Texts are trimmed, other values such as dates pass unchanged.
    for (const QString &c : d.columns) {
        if (!row.contains(c)) continue;
        const QVariant v = row.value(c);
        r.insert(c, v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v);
    }
    // The mnemonic is rebuilt from the name's pinyin initials, cut to 10 characters, replacing any
    // typed MemoCode; it is set only when the name is present.
    if ((kind == Kind::Warehouse || kind == Kind::Employee) && r.contains(d.name))
        r.insert(QStringLiteral("MemoCode"), PinyinInitials(text(r, d.name)).left(10));
    return r;
}

bool numberTaken(Kind kind, const QString &value, const QString &exceptKey)
{
    const Def &d = def(kind);
    const QString v = value.trimmed();
    // The number column is checked, then the key column when it differs, so a typed number cannot
    // equal another row's internal code: a warehouse number C001 is refused when another row has
    // WareId C001.
    if (valueTaken(d, d.number, v, exceptKey)) return true;
    return d.key != d.number && valueTaken(d, d.key, v, exceptKey);
}

SaveResult insert(Kind kind, const Record &input)
{
    const Def &d = def(kind);
    Record row = normalized(kind, input);
    // A row whose key is blank uses its number as the key.
    if (text(row, d.key).isEmpty()) row.insert(d.key, text(row, d.number));
    const QString key = text(row, d.key);
    const QString number = text(row, d.number);
    // Both values are checked before any write; numberTaken itself compares each against both
    // columns.
    if (numberTaken(kind, number) || (key != number && numberTaken(kind, key))) return SaveResult::Duplicate;

    QStringList cols, marks;
    QVariantList params;
    // Columns, placeholders and parameters are appended together in Def order, so they stay
    // aligned.
    for (const QString &c : d.columns) {
        if (!row.contains(c)) continue;
        cols << c;
        marks << QStringLiteral("?");
        params << bindValue(c, row.value(c));
    }
    runSql(cnn(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d.table, cols.join(u','), marks.join(u',')),
           params);
    return SaveResult::Saved;
}

SaveResult update(Kind kind, const QString &oldKey, const Record &input)
{
    const Def &d = def(kind);
    const Record row = normalized(kind, input);
    const bool keyIsNumber = d.key == d.number;
    // Uniqueness is checked only when the number is being written, excluding the row stored under
    // oldKey.
    if (row.contains(d.number) && numberTaken(kind, text(row, d.number), oldKey)) return SaveResult::Duplicate;

    QStringList sets;
    QVariantList params;
    for (const QString &c : d.columns) {
        if (!row.contains(c)) continue;
        // For units and types the key column is the number and is written, so the WHERE on oldKey
        // lets the number change.
        if (c == d.key && !keyIsNumber) continue;             // the internal code stays
        // For warehouses the MemoCode is skipped with the name, since normalized() would otherwise
        // write a mnemonic derived from the new name.
        if (d.nameLocked && (c == d.name || (kind == Kind::Warehouse && c == QLatin1String("MemoCode"))))
            continue;                                         // bills refer to the name
        sets << c + QStringLiteral("=?");
        params << bindValue(c, row.value(c));
    }
    // When nothing remains to write the row counts as saved without a statement.
    if (sets.isEmpty()) return SaveResult::Saved;
    // oldKey goes last to match the trailing WHERE placeholder.
    params << oldKey;
    runSql(cnn(), QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(d.table, sets.join(u','), d.key), params);
    return SaveResult::Saved;
}

void remove(Kind kind, const QString &key)
{
    const Def &d = def(kind);
    // No check for rows that refer to this one is made here.
    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d.table, d.key), {key});
}

Record load(Kind kind, const QString &key)
{
    const Def &d = def(kind);
    // Columns are selected in Def order, so q.value(i) belongs to d.columns[i].
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(d.columns.join(u','), d.table, d.key),
                         {key});
    Record r;
    // No matching row gives an empty Record.
    if (!q.next()) return r;
    for (int i = 0; i < d.columns.size(); ++i) {
        QVariant v = q.value(i);
        if (d.columns[i] == QLatin1String("Birthday")) {
            const QDateTime dt = dateTimeOf(v);
            // An unreadable or empty birthday becomes a null QDate variant rather than an invalid
            // one, so it still carries the date type; other non-null values become trimmed text,
            // and nulls stay null.
            v = dt.isValid() ? QVariant(dt.date()) : QVariant(QMetaType::fromType<QDate>());
        } else if (!v.isNull()) {
            v = v.toString().trimmed();
        }
        r.insert(d.columns[i], v);
    }
    return r;
}

QString listSql(Kind kind)
{
    switch (kind) {
    case Kind::Warehouse:
        return QStringLiteral("SELECT WareId, EditWareId, MemoCode, WareName, Remark FROM WareHouse ORDER BY WareId");
    case Kind::Unit:
        return QStringLiteral("SELECT UnitId, UnitName, Remark FROM Units ORDER BY UnitId");
    case Kind::StorIOType:
        return QStringLiteral("SELECT IOId, IOName, Remark FROM StorIOType ORDER BY IOId");
    case Kind::Employee:
        // The unfiltered employee statement.
        return employeeQuery().sql;
    }
    return {};
}

// The titles must keep the column count of listSql's statements (5, 3, 3 and 10), because
// RowsModel::load reads exactly as many columns as there are titles.
QStringList listTitles(Kind kind)
{
    using S = QString;
    switch (kind) {
    case Kind::Warehouse: return {S("WareId"), S("编号"), S("助记码"), S("仓库名称"), S("备注")};
    case Kind::Unit: return {S("编号"), S("名称"), S("备注")};
    case Kind::StorIOType: return {S("编号"), S("名称"), S("备注")};
    case Kind::Employee:
        return {S("EmplId"), S("编号"), S("姓名"), S("性别"), S("电话"), S("地址"), S("出生年月"), S("身份证号"),
                S("学历"), S("籍贯")};
    }
    return {};
}

QString likePrefix(const QString &value)
{
    QString v = value.trimmed();
    // '!' is doubled first so the escapes added for '%' and '_' are not doubled again. Example:
    // "A_1%" becomes "A!_1!%%"; an empty value becomes "%", which matches everything.
    v.replace(u'!', QStringLiteral("!!"));
    v.replace(u'%', QStringLiteral("!%"));
    v.replace(u'_', QStringLiteral("!_"));
    return v + u'%';
}

Query employeeQuery(const EmployeeFilter *filter)
{
    Query q;
    q.sql = QStringLiteral("SELECT EmplId, EditEmplId, EmplName, Sex, ContPhon, HomeAddr, Birthday, IdNumb, Knowledge, "
                           "AnceRegi FROM Employees");
    if (filter) {
        // Prefix matches, case-insensitive as the old server compared.
        const auto like = [](const QString &column) {
            // Both sides are lowered; the ESCAPE character pairs with likePrefix's escapes.
            return QStringLiteral("LOWER(%1) LIKE LOWER(?) ESCAPE '!'").arg(column);
        };
        // The COALESCE wrappers let a NULL column still match an empty box, whose pattern is just
        // "%".
        q.sql += QStringLiteral(" WHERE ") + like(QStringLiteral("EditEmplId")) + QStringLiteral(" AND ")
            + like(QStringLiteral("COALESCE(MemoCode,'')")) + QStringLiteral(" AND ")
            + like(QStringLiteral("COALESCE(EmplName,'')")) + QStringLiteral(" AND ")
            + like(QStringLiteral("COALESCE(AnceRegi,'')")) + QStringLiteral(" AND ")
            + like(QStringLiteral("COALESCE(Sex,'')"));
        // Parameters follow the order of the five LIKE clauses: number, mnemonic, name, native
        // place, sex.
        q.params = {likePrefix(filter->number), likePrefix(filter->mnemonic), likePrefix(filter->name),
                    likePrefix(filter->nativePlace), likePrefix(filter->sex)};
    }
    // Appended after the optional WHERE, so both forms end with the same ordering.
    q.sql += QStringLiteral(" ORDER BY EditEmplId");
    return q;
}

QStringList educationLevels()
{
    return {QStringLiteral("博士"), QStringLiteral("硕士"), QStringLiteral("本科"), QStringLiteral("专科"),
            QStringLiteral("中专"), QStringLiteral("高中"), QStringLiteral("初中"), QStringLiteral("初小")};
}

// ---- RowsModel ----

RowsModel::RowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void RowsModel::load(const QString &sql, const QVariantList &params, const QStringList &titles)
{
    // Every row is collected before beginResetModel, so views see one reset with the complete
    // data.
    QSqlQuery q = runSql(cnn(), sql, params);
    QList<QVariantList> rows;
    const int n = titles.size();
    while (q.next()) {
        QVariantList r;
        r.reserve(n);
        // Exactly as many columns as titles are read per row; extra columns in the statement are
        // ignored.
        for (int i = 0; i < n; ++i) r << q.value(i);
        rows << r;
    }
    beginResetModel();
    m_titles = titles;
    m_rows = std::move(rows);
    endResetModel();
}

QVariant RowsModel::value(int row, int column) const
{
    // Out-of-range cells give an invalid QVariant instead of failing.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_titles.size()) return {};
    return m_rows[row][column];
}

int RowsModel::findKey(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value(0).toString().trimmed() == key.trimmed()) return i;
    return -1;
}

int RowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int RowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_titles.size()); }

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_titles.size()) return {};
    const QVariant v = m_rows[index.row()][index.column()];
    // The edit role returns the stored value untouched, without trimming or date formatting.
    if (role == Qt::EditRole) return v;
    if (role != Qt::DisplayRole) return {};
    if (v.isNull()) return QString();
    // Date columns are given by index through setDateColumns; a value dateTimeOf cannot read shows
    // as empty.
    if (m_dateColumns.contains(index.column())) {
        const QDateTime dt = dateTimeOf(v);
        return dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return v.toString().trimmed();
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace Catalogues

namespace CatalogueTrees {

namespace {
QSqlDatabase cnn() { return dm().Cnn(); }
}

QString tableOf(Tree tree)
{
    // Any tree other than Categories maps to the regions table; the table name is used exactly as
    // spelled.
    return tree == Tree::Categories ? QStringLiteral("Cotegories") : QStringLiteral("Regions");
}

QList<Node> loadAll(Tree tree)
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT Id, name, FatherId FROM %1 ORDER BY Id").arg(tableOf(tree)));
    QHash<qint64, QList<Node>> byFather;
    while (q.next()) {
        Node n{q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toLongLong()};
        // Rows are grouped by FatherId so the walk can fetch each parent's children, still in Id
        // order.
        byFather[n.fatherId] << n;
    }
    // Walk down from the top; a row is reached once at most, so loops cannot recurse forever.
    QList<Node> out;
    QSet<qint64> seen;
    // Held in a std::function so the lambda can call itself.
    std::function<void(qint64)> walk = [&](qint64 father) {
        for (const Node &n : byFather.value(father)) {
            if (seen.contains(n.id)) continue;
            seen.insert(n.id);
            out << n;
            walk(n.id);
        }
    };
    // The walk starts at FatherId 0, so a row is output only if its chain of fathers reaches the
    // top: a row whose father 7 does not exist, or two rows that name each other as father, are
    // never visited.
    walk(0);
    return out;
}

QList<Node> children(Tree tree, qint64 fatherId)
{
    QSqlQuery q = runSql(cnn(), QStringLiteral("SELECT Id, name, FatherId FROM %1 WHERE FatherId = ? ORDER BY Id")
                                    .arg(tableOf(tree)),
                         {fatherId});
    QList<Node> out;
    while (q.next()) out << Node{q.value(0).toLongLong(), q.value(1).toString().trimmed(), q.value(2).toLongLong()};
    return out;
}

qint64 addNode(Tree tree, qint64 fatherId, const QString &name)
{
    // The new Id comes back from the INSERT itself through RETURNING.
    const QVariant id = scalarSql(cnn(), QStringLiteral("INSERT INTO %1 (name, FatherId) VALUES (?, ?) RETURNING Id")
                                             .arg(tableOf(tree)),
                                  {name.trimmed(), fatherId});
    // No returned value is reported as a database error so callers never get a meaningless Id.
    if (!id.isValid()) throw DbError(QStringLiteral("no Id returned"));
    return id.toLongLong();
}

void renameNode(Tree tree, qint64 id, const QString &name)
{
    // A missing Id simply updates nothing.
    runSql(cnn(), QStringLiteral("UPDATE %1 SET name = ? WHERE Id = ?").arg(tableOf(tree)), {name.trimmed(), id});
}

bool hasChildren(Tree tree, qint64 id)
{
    return scalarSql(cnn(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FatherId = ?").arg(tableOf(tree)), {id})
               .toInt() > 0;
}

RemoveResult removeNode(Tree tree, qint64 id)
{
    Transaction t(cnn());
    // The check and the delete share the transaction; the early return skips commit(), so nothing
    // is committed.
    if (hasChildren(tree, id)) return RemoveResult::HasChildren;
    runSql(cnn(), QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(tableOf(tree)), {id});
    t.commit();
    return RemoveResult::Removed;
}

}
