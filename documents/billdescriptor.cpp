/*
 * Implements the cached bill and its one-transaction save. Edits go into the master map and the
 * line list. post() and reverse() flip the flags and let the kind's rules add or remove side rows;
 * m_inRules lets those rules write while the bill counts as read-only. save() takes a snapshot and
 * then runs a retried transaction: it re-checks the stored flags of an existing bill, draws the
 * final ids, runs the rules' stored check and checks each value against the schema. It then writes
 * the master, the lines and the side rows, consumes the counters and commits; a failure puts the
 * snapshot back. Values go to the database through bindValue and come back through readRow, both
 * chosen by the schema column kind.
 */
#include "billdescriptor.h"
#include "db.h"
#include "schema.h"
#include "tdm.h"
#include "utilty.h"
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace {

const Schema::Table &tableOf(const QString &name)
{
    const Schema::Table *t = Schema::findTable(name);
    // Unknown names throw here, so every caller can use the returned reference without a null
    // check.
    if (!t) throw DbError(QStringLiteral("未知的表: %1").arg(name));
    return *t;
}

const QString kConfTag = QStringLiteral("ConfTag");
const QString kCancTag = QStringLiteral("CancTag");
const QString kRetuTag = QStringLiteral("RetuTag");
const QString kMakeDate = QStringLiteral("MakeDate");
const QString kConfDate = QStringLiteral("ConfDate");
const QString kConfMan = QStringLiteral("ConfMan");

// Column list and bound values of the schema columns present in values.
void columnsOf(const Schema::Table &t, const QVariantMap &values, QStringList *cols, QVariantList *params)
{
    for (const Schema::Column &c : t.columns) {
        // Counter columns are never written. Columns missing from values are left out, so the
        // database applies its default.
        if (!values.contains(c.name) || c.kind == Schema::Kind::Counter) continue;
        *cols << c.name;
        *params << bindColumnValue(t.name, c.name, values.value(c.name));
    }
}

// The data layer's check of every value before it is written, as a refusal the user is shown.
void refuseUnfit(const Schema::Table &t, const QVariantMap &values)
{
    try {
        Schema::requireFits(t, values);
    } catch (const DbError &e) {
        // Rethrown as SaveRefused so that save() handles it as a refusal with the message kept for
        // the user.
        throw SaveRefused(e.message());
    }
}

void insertRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    const Schema::Table &t = tableOf(table);
    refuseUnfit(t, values);
    QStringList cols;
    QVariantList params;
    columnsOf(t, values, &cols, &params);
    // No known column among the values means no statement is run at all.
    if (cols.isEmpty()) return;
    QStringList marks;
    // One placeholder per column; three columns give "?,?,?".
    for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    runSql(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, cols.join(u','), marks.join(u',')),
           params);
}

// What the database stores when a column is left out of an INSERT.
QVariant columnDefault(const Schema::Table &t, const QString &column)
{
    const Schema::Column *c = t.column(column);
    if (!c) return {};
    // A schema default is bound the same way a written value of that column would be.
    if (!c->defaultValue.isEmpty()) return bindColumnValue(t.name, c->name, c->defaultValue);
    switch (c->kind) {
    // With no schema default, flags become false, money and quantities "0", and everything else a
    // null of the column's bound type.
    case Schema::Kind::Flag: return Dialect::flag(false);
    case Schema::Kind::Money:
    case Schema::Kind::Qty: return bindColumnValue(t.name, c->name, QStringLiteral("0"));
    default: return bindColumnValue(t.name, c->name, QVariant());
    }
}

} // namespace

namespace {
// A value as bound for a described column.
QVariant bindValue(const Schema::Column *c, const QVariant &value)
{
    if (!c) return value;
    // Both an invalid and a null variant count as empty.
    const bool empty = !value.isValid() || value.isNull();
    switch (c->kind) {
    case Schema::Kind::Flag:
        return Dialect::flag(value.toBool());
    case Schema::Kind::DateTime:
        return Dialect::dateTime(empty ? QDateTime() : dateTimeOf(value));
    case Schema::Kind::Money:
        // A typed null string, so the driver still knows the parameter's type.
        if (empty) return QVariant(QMetaType::fromType<QString>());
        return Money::fromVariant(value).toString();
    case Schema::Kind::Qty:
        if (empty) return QVariant(QMetaType::fromType<QString>());
        return Quantity::fromVariant(value).toString();
    case Schema::Kind::Byte:
    case Schema::Kind::Small:
    case Schema::Kind::Int:
        // Blank text also binds a null int: "  " gives null, not 0.
        if (empty || value.toString().trimmed().isEmpty()) return QVariant(QMetaType::fromType<int>());
        return value.toInt();
    case Schema::Kind::Text:
        if (empty) return QVariant(QMetaType::fromType<QString>());
        return value.toString();
    default:
        return value;
    }
}
} // namespace

QVariant bindColumnValue(const QString &table, const QString &column, const QVariant &value)
{
    const Schema::Table *t = Schema::findTable(table);
    // An unknown table or column passes the value through unchanged.
    return bindValue(t ? t->column(column) : nullptr, value);
}

// ---- SideRows ----

int SideRows::pendingInserts(const QString &table) const
{
    return int(std::count_if(inserts.begin(), inserts.end(), [&](const Insert &i) {
        return i.table.compare(table, Qt::CaseInsensitive) == 0;
    }));
}

int SideRows::dropInserts(const QString &table)
{
    return int(inserts.removeIf(
        [&](const Insert &i) { return i.table.compare(table, Qt::CaseInsensitive) == 0; }));
}

QString SideRows::drawId(const QString &table, const QString &kind)
{
    // The leading control character and the running count keep placeholders apart. The second one
    // drawn for table T, with one already listed, reads \x01T#2.
    const QString placeholder = QStringLiteral("\x01%1#%2").arg(table).arg(freshIds.size() + 1);
    freshIds.append({table, kind, placeholder});
    return placeholder;
}

void SideRows::dropFreshIds(const QString &table)
{
    freshIds.removeIf([&](const FreshId &f) { return f.table.compare(table, Qt::CaseInsensitive) == 0; });
}

// ---- BillDocument ----

BillDocument::BillDocument(BillDescriptor descriptor, std::shared_ptr<BillRules> rules, bool isReturnBill,
                           bool isCashSale)
    : m_desc(std::move(descriptor)),
      m_rules(rules ? std::move(rules) : std::make_shared<BillRules>()),
      m_isReturn(isReturnBill),
      m_isCash(isCashSale)
{
}

QVariantMap BillDocument::readRow(const QString &table, const QSqlRecord &record)
{
    // Record fields that the schema table does not describe are skipped below.
    const Schema::Table &t = tableOf(table);
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i) {
        const Schema::Column *c = t.column(record.fieldName(i));
        if (!c) continue;
        const QVariant v = record.value(i);
        switch (c->kind) {
        case Schema::Kind::Flag: row.insert(c->name, flagOf(v)); break;
        case Schema::Kind::DateTime: row.insert(c->name, v.isNull() ? QVariant() : QVariant(dateTimeOf(v))); break;
        case Schema::Kind::Money: row.insert(c->name, v.isNull() ? QVariant() : QVariant(moneyOf(v).toString())); break;
        case Schema::Kind::Qty: row.insert(c->name, v.isNull() ? QVariant() : QVariant(qtyOf(v).toString())); break;
        case Schema::Kind::Byte:
        case Schema::Kind::Small:
        case Schema::Kind::Int: row.insert(c->name, v.isNull() ? QVariant() : QVariant(v.toInt())); break;
        // Text is trimmed; null text becomes an empty QString.
        case Schema::Kind::Text: row.insert(c->name, v.isNull() ? QString() : v.toString().trimmed()); break;
        default: row.insert(c->name, v); break;
        }
    }
    return row;
}

QVariantMap BillDocument::freshLine()
{
    QVariantMap line;
    line.insert(m_desc.keyColumn, billId());
    // Pre-increment, so the first line of a bill gets number 1.
    if (!m_desc.lineNumberColumn.isEmpty()) line.insert(m_desc.lineNumberColumn, ++m_lineCounter);
    // The rules' defaults come last and may replace the key or the number set above.
    m_rules->initLine(*this, line);
    return line;
}

namespace {
QVariant fitted(const QString &table, const QString &column, const QVariant &v)
{
    // Only string values are cut to the column width; other types pass as they are.
    if (v.typeId() != QMetaType::QString) return v;
    const QString s = v.toString();
    const QString cut = Schema::fitText(table, column, s);
    // When nothing was cut, the original variant is kept.
    return cut.size() == s.size() ? v : QVariant(cut);
}

// Sets a flag for the lifetime of the guard.
struct FlagGuard {
    bool &flag;
    explicit FlagGuard(bool &f) : flag(f) { flag = true; }
    // Resets to false on every exit from the scope, including an exception.
    ~FlagGuard() { flag = false; }
};
} // namespace

void BillDocument::setValue(const QString &column, const QVariant &v)
{
    // A posted bill ignores edits unless its rules are writing it.
    if (isReadOnly()) return;
    m_master.insert(column, fitted(m_desc.masterTable, column, v));
}

void BillDocument::setLineValue(int i, const QString &column, const QVariant &v)
{
    if (isReadOnly() || i < 0 || i >= m_lines.size()) return;
    Line &l = m_lines[i];
    l.values.insert(column, fitted(m_desc.detailTable, column, v));
    // A touched line survives dropUntouchedLines.
    l.touched = true;
}

int BillDocument::appendLine()
{
    // An appended line stays untouched until setLineValue writes to it.
    m_lines.append(Line{freshLine(), false});
    return int(m_lines.size()) - 1;
}

void BillDocument::removeLine(int i)
{
    // Out-of-range indexes and read-only bills are ignored without notice.
    if (!isReadOnly() && i >= 0 && i < m_lines.size()) m_lines.removeAt(i);
}

void BillDocument::dropUntouchedLines()
{
    m_lines.removeIf([](const Line &l) { return !l.touched; });
}

void BillDocument::newBill(const QDateTime &now)
{
    m_state = BillState::Open;
    m_openExisting = false;
    m_loadedId.clear();
    m_master.clear();
    m_lines.clear();
    m_side.clear();
    m_lineCounter = 0;
    // The counter is read here but consumed only by a successful save, so a bill that is never
    // saved takes no number.
    const QString id = NewBillId(m_desc.masterTable, m_desc.kind(m_isReturn));
    m_master.insert(m_desc.keyColumn, id);
    m_master.insert(m_desc.numberColumn, id);
    const Schema::Table &t = tableOf(m_desc.masterTable);
    // RetuTag is set only on master tables that have that column.
    if (t.column(kRetuTag)) m_master.insert(kRetuTag, m_isReturn);
    m_master.insert(kConfTag, false);
    m_master.insert(kCancTag, false);
    m_master.insert(kMakeDate, now);
    // The rules run after the shared defaults, so they may replace any of them.
    m_rules->initMaster(*this);
    // The first line carries the new id and counts as touched.
    if (m_desc.startsWithLine) m_lines.append(Line{freshLine(), true});
    // The state is set to Open again after the rules have run.
    m_state = BillState::Open;
}

bool BillDocument::load(const QString &id)
{
    const QSqlDatabase db = dm().Cnn();
    const Schema::Table &mt = tableOf(m_desc.masterTable);
    const Schema::Table &dt = tableOf(m_desc.detailTable);
    // The id is trimmed before the look-up.
    QSqlQuery q = runSql(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(mt.name, m_desc.keyColumn),
                         {id.trimmed()});
    // No such bill: false, and the cached state is left as it was.
    if (!q.next()) return false;
    m_master = readRow(mt.name, q.record());
    const QString order = m_desc.lineNumberColumn.isEmpty() ? QString()
                                                            : QStringLiteral(" ORDER BY %1").arg(m_desc.lineNumberColumn);
    QSqlQuery d = runSql(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?%3").arg(dt.name, m_desc.keyColumn, order),
                         {billId()});
    m_lines.clear();
    m_lineCounter = 0;
    while (d.next()) {
        Line l{readRow(dt.name, d.record()), true};
        if (!m_desc.lineNumberColumn.isEmpty())
            m_lineCounter = std::max(m_lineCounter, l.values.value(m_desc.lineNumberColumn).toInt());
        m_lines.append(l);
    }
    m_side.clear();
    m_openExisting = true;
    m_loadedId = billId();
    // These are the values checkStoredState compares inside the next save.
    m_storedConf = flag(kConfTag);
    m_storedCanc = flag(kCancTag);
    m_storedSettlement = m_rules->settlementState(*this);
    refreshState();
    return true;
}

BillState BillDocument::refreshState()
{
    // ConfTag wins over CancTag when both are set.
    if (flag(kConfTag)) m_state = BillState::Posted;
    else if (flag(kCancTag)) m_state = BillState::Voided;
    else m_state = BillState::Open;
    return m_state;
}

QString BillDocument::voidRefusal() const
{
    return m_rules->voidRefusal(*this);
}

bool BillDocument::voidBill()
{
    // A posted bill keeps its ledger rows: it must be reversed before it can be voided.
    if (flag(kCancTag) || flag(kConfTag)) return false;
    if (!voidRefusal().isEmpty()) return false;
    m_master.insert(kCancTag, true);
    m_state = BillState::Voided;
    return true;
}

bool BillDocument::reuseBill()
{
    // Only a voided bill can be reused.
    if (!flag(kCancTag)) return false;
    m_master.insert(kCancTag, false);
    m_state = BillState::Open;
    return true;
}

QString BillDocument::post()
{
    // An already posted or voided bill returns "" with nothing done, the same as a success.
    if (flag(kConfTag) || flag(kCancTag)) return {};
    // Untouched lines dropped here stay dropped even when the posting fails below.
    dropUntouchedLines();
    const Check c = checkLines();
    if (!c.ok()) return c.message;
    // Master and side rows are copied so that an overflow in the rules can be rolled back.
    const QVariantMap master = m_master;
    const SideRows side = m_side;
    m_master.insert(kConfTag, true);
    if (!m_desc.confManFrom.isEmpty()) m_master.insert(kConfMan, m_master.value(m_desc.confManFrom));
    // The posting date is the bill date.
    m_master.insert(kConfDate, m_master.value(kMakeDate));
    try {
        // m_inRules is set only while the rules write the bill.
        FlagGuard g(m_inRules);
        m_rules->addPostingRows(*this);
    } catch (const FixedOverflow &) {
        m_master = master;
        m_side = side;
        // Master and side rows are back as they were before the posting; the state stays
        // unchanged.
        return AmountOverflow;
    }
    m_state = BillState::Posted;
    return {};
}

QString BillDocument::reverse()
{
    if (!flag(kConfTag)) return {};
    QString refusal;
    {
        // The bill is still Posted here, so without the guard the rules' setValue calls would be
        // ignored.
        FlagGuard g(m_inRules);
        refusal = m_rules->removePostingRows(*this);
    }
    // A refusal leaves ConfTag set and the state Posted.
    if (!refusal.isEmpty()) return refusal;
    m_master.insert(kConfTag, false);
    // Reversed rather than Open; a later refreshState reports Open, because both flags are then
    // clear.
    m_state = BillState::Reversed;
    return {};
}

BillDocument::Check BillDocument::checkLines() const
{
    Check c;
    int line = -1;
    // The rules' checks run first; the schema checks below run only when the rules found nothing.
    c.message = m_rules->checkLines(*this, &line);
    if (c.message.isEmpty()) {
        const Schema::Table &dt = tableOf(m_desc.detailTable);
        for (int i = 0; i < m_lines.size() && c.message.isEmpty(); ++i) {
            // The index is kept so that a refusal reports the line it came from.
            line = i;
            for (const Schema::Column &col : dt.columns) {
                c.message = Schema::fitError(dt, col, m_lines[i].values.value(col.name));
                if (!c.message.isEmpty()) break;
            }
            // Calculated amounts (price × a large quantity) must fit as well.
            for (const BillLineColumn &lc : m_desc.lineColumns) {
                if (!c.message.isEmpty() || !lc.calculated) continue;
                try {
                    // The value is discarded: only whether the calculation throws matters.
                    m_rules->calculated(*this, i, lc.field);
                } catch (const FixedOverflow &) {
                    // The message is prefixed with the line number counted from 1.
                    c.message = QStringLiteral("第%1行%2").arg(i + 1).arg(AmountOverflow);
                }
            }
        }
    }
    if (!c.ok()) {
        c.field = Field::Line;
        // When the rules refused, this is the index they reported, or -1 when they gave none.
        c.line = line;
    }
    return c;
}

BillDocument::Check BillDocument::validate() const
{
    // An existing bill keeps its number and skips the uniqueness check.
    if (!m_openExisting
        && ValueExists(m_desc.masterTable, m_desc.numberColumn, text(m_desc.numberColumn).trimmed()))
        return {NumberTaken, Field::Number};
    if (!m_desc.partyColumn.isEmpty() && text(m_desc.partyColumn).trimmed().isEmpty())
        return {m_desc.partyMessage, Field::Party};
    if (!m_desc.warehouseColumn.isEmpty() && text(m_desc.warehouseColumn).trimmed().isEmpty())
        return {m_desc.warehouseMessage, Field::Warehouse};
    QString column;
    const QString header = m_rules->checkHeader(*this, &column);
    // The focus goes to the master column the rules named, with Field::None.
    if (!header.isEmpty()) return {header, Field::None, -1, column};
    if (m_lines.isEmpty()) return {m_desc.detailMessage, Field::Detail};
    const QDate date = dateOf(value(kMakeDate));
    // An invalid or missing date skips the range check.
    if (date.isValid() && (date < firstDate() || date > lastDate())) return {DateOutOfRange, Field::Date};
    Check c;
    c.message = m_rules->checkBill(*this, &c.column);
    if (!c.ok()) c.field = Field::Column;
    return c;
}

namespace {
// Replaces every value equal to `from` (trimmed text) in the side rows by `to`.
void replaceValue(SideRows &side, const QString &from, const QString &to)
{
    auto swap = [&](QVariant &v) {
        // Only string values are compared, after trimming; a match is replaced whole by `to`.
        if (v.typeId() == QMetaType::QString && v.toString().trimmed() == from) v = to;
    };
    for (SideRows::Insert &i : side.inserts)
        for (auto it = i.values.begin(); it != i.values.end(); ++it) swap(*it);
    for (SideRows::Delete &d : side.deletes)
        for (QVariant &p : d.params) swap(p);
}
} // namespace

void BillDocument::checkStoredState(const QSqlDatabase &db)
{
    // On PostgreSQL the row is locked until commit, so the flags cannot change between this check
    // and the write.
    const QString lock = backendOf(db) == Backend::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
    QSqlQuery q = runSql(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?%5")
                                 .arg(kConfTag, kCancTag, m_desc.masterTable, m_desc.keyColumn, lock),
                         {m_loadedId});
    // A deleted bill is refused.
    if (!q.next()) throw SaveRefused(DeletedMeanwhile);
    const bool conf = flagOf(q.value(0));
    const bool canc = flagOf(q.value(1));
    // A flag that went up reports the specific change; one that went down reports
    // ChangedMeanwhile.
    if (conf != m_storedConf) throw SaveRefused(conf ? PostedMeanwhile : ChangedMeanwhile);
    if (canc != m_storedCanc) throw SaveRefused(canc ? VoidedMeanwhile : ChangedMeanwhile);
    // The settlement is recomputed inside the transaction and compared with the state at load or
    // last save.
    if (m_rules->settlementState(*this) != m_storedSettlement) throw SaveRefused(SettledMeanwhile);
}

void BillDocument::drawFreshIds(const QSqlDatabase &)
{
    // The bill's own internal id: another window or another station of this machine number may have taken the
    // one shown. The counter is held first, so the number read here is not handed out twice meanwhile.
    if (!m_openExisting) {
        const QString old = billId().trimmed();
        const QString number = text(m_desc.numberColumn).trimmed();
        // The counter is locked before it is read, as the comment above says.
        LockBillId(m_desc.masterTable);
        QString id = NewBillId(m_desc.masterTable, m_desc.kind(m_isReturn));
        // Draw again while the id is taken as a key. Also draw again while the number still equals
        // the offered id, the new id differs, and the new id is already used as a number. After
        // 1000 extra draws the save is refused.
        for (int tries = 0; ValueExists(m_desc.masterTable, m_desc.keyColumn, id)
                            || (number == old && id != old && ValueExists(m_desc.masterTable, m_desc.numberColumn, id));
             ++tries) {
            if (tries >= 1000) throw SaveRefused(QStringLiteral("无法生成新的单据编号！"));
            ConsumeBillId(m_desc.masterTable);
            id = NewBillId(m_desc.masterTable, m_desc.kind(m_isReturn));
        }
        // A changed id is carried into the key, the lines and the side rows. The number follows
        // only when the user left it as offered.
        if (id != old) {
            m_master.insert(m_desc.keyColumn, id);
            // A number the user left as it was offered follows the id; one typed in is the user's own.
            if (number == old) m_master.insert(m_desc.numberColumn, id);
            for (Line &l : m_lines) l.values.insert(m_desc.keyColumn, id);
            replaceValue(m_side, old, id);
        }
        // A number the user typed must itself be unused.
        if (number != old && ValueExists(m_desc.masterTable, m_desc.numberColumn, number))
            throw SaveRefused(NumberTaken);
    }
    // Ids of other bills written with this one, each drawn and consumed in turn.
    for (const SideRows::FreshId &f : std::as_const(m_side.freshIds)) {
        LockBillId(f.table);
        const QString id = NewBillId(f.table, f.kind);
        replaceValue(m_side, f.placeholder, id);
        ConsumeBillId(f.table);
    }
    m_side.freshIds.clear();
}

void BillDocument::save()
{
    const QSqlDatabase db = dm().Cnn();
    const Schema::Table &mt = tableOf(m_desc.masterTable);
    const Schema::Table &dt = tableOf(m_desc.detailTable);
    // The number is trimmed before the snapshot, so a failed save keeps it trimmed.
    m_master.insert(m_desc.numberColumn, text(m_desc.numberColumn).trimmed());

    // Ids are drawn on a copy: a failed save leaves the bill as the user had it.
    const auto before = snapshot();
    QString settlement;
    const auto attempt = [&] {
        // Every attempt starts from the snapshot, so a retry draws its ids from the bill as the
        // user had it.
        restore(*before);
        Transaction tx(db);
        if (m_openExisting) checkStoredState(db);
        drawFreshIds(db);
        // The kind's own checks see the ids the bill is saved under.
        const QString refusal = m_rules->checkStored(*this, db);
        if (!refusal.isEmpty()) throw BillRefused(refusal);
        // Values are checked after the ids are drawn, so the final ids are checked as well.
        refuseUnfit(mt, m_master);
        for (const Line &l : std::as_const(m_lines)) refuseUnfit(dt, l.values);

        // Master row.
        QStringList cols;
        QVariantList params;
        // These columns are used only by the UPDATE branch; insertRow builds its own list.
        columnsOf(mt, m_master, &cols, &params);
        if (!m_openExisting) {
            insertRow(db, mt.name, m_master);
        } else {
            QStringList sets;
            for (const QString &c : cols) sets << c + QStringLiteral(" = ?");
            // The loaded id is bound last, for the WHERE clause.
            params << m_loadedId;
            runSql(db,
                   QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(mt.name, sets.join(u','), m_desc.keyColumn),
                   params);
            // The stored lines are deleted and all lines are inserted again below.
            runSql(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(dt.name, m_desc.keyColumn), {m_loadedId});
        }

        // Lines: a few multi-row statements for all of them. A column some line lacks is stored as the column's
        // default on every such line, the same as when no line has it. The bill key as the detail table
        // spells it (DisassemblyMaster.DisAId but DisassemblyDetail.DisaId).
        const Schema::Column *keyCol = dt.column(m_desc.keyColumn);
        const QString detailKey = keyCol ? keyCol->name : m_desc.keyColumn;
        // Every line gets the bill key under the detail table's spelling.
        for (Line &l : m_lines) l.values.insert(detailKey, billId());
        QStringList lineCols;
        QList<const Schema::Column *> lineColumns;
        QVariantList defaults;
        for (const Schema::Column &c : dt.columns) {
            if (c.kind == Schema::Kind::Counter) continue;
            // A column is written when at least one line has it; lines without it get the default
            // collected here.
            if (std::any_of(m_lines.begin(), m_lines.end(), [&](const Line &l) { return l.values.contains(c.name); })) {
                lineCols << c.name;
                lineColumns << &c;
                defaults << columnDefault(dt, c.name);
            }
        }
        if (!m_lines.isEmpty() && !lineCols.isEmpty()) {
            // PostgreSQL: many lines to a statement, one round trip instead of one per line, within the bound-value
            // limit. SQLite runs in-process, and its driver looks each bound value's name up from the start of
            // the statement's list, so there one line per statement is the fastest.
            const qsizetype perStatement = backendOf(db) == Backend::SQLite
                                               ? 1
                                               : std::max<qsizetype>(1, std::min<qsizetype>(500, 30000 / lineCols.size()));
            QStringList marks;
            for (qsizetype i = 0; i < lineCols.size(); ++i) marks << QStringLiteral("?");
            const QString tuple = u'(' + marks.join(u',') + u')';
            QSqlQuery ins(db);
            qsizetype prepared = 0;
            for (qsizetype first = 0; first < m_lines.size(); first += perStatement) {
                const qsizetype count = std::min(perStatement, m_lines.size() - first);
                // The statement is prepared again only when the batch size changes. 1200 lines at
                // 500 run as 500, 500 and 200, with two prepares.
                if (count != prepared) {
                    if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                         .arg(dt.name, lineCols.join(u','), QList<QString>(count, tuple).join(u','))))
                        throw DbError(ins.lastError().text(), ins.lastError().nativeErrorCode());
                    prepared = count;
                }
                int at = 0;
                for (qsizetype n = first; n < first + count; ++n) {
                    const Line &l = m_lines[n];
                    for (int i = 0; i < lineCols.size(); ++i) {
                        const auto it = l.values.constFind(lineCols[i]);
                        // Positions run across all tuples of the statement; a missing value binds
                        // the column's default.
                        ins.bindValue(at++, it != l.values.constEnd() ? bindValue(lineColumns[i], *it) : defaults[i]);
                    }
                }
                if (!ins.exec()) throw DbError(ins.lastError().text(), ins.lastError().nativeErrorCode());
            }
        }

        // Side rows: removals first, so that a reversal followed by a new posting leaves one row.
        for (const SideRows::Delete &d : m_side.deletes)
            runSql(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(tableOf(d.table).name, d.where), d.params);
        // Inserts run after the deletes, each through insertRow with its own fit check.
        for (const SideRows::Insert &i : m_side.inserts) insertRow(db, i.table, i.values);
        for (const QString &counter : m_side.counters) ConsumeBillId(counter);
        // A new bill consumes its own counter only after all its rows are written.
        if (!m_openExisting) ConsumeBillId(m_desc.masterTable);
        // Read inside the transaction after the writes; stored only once the commit succeeded.
        settlement = m_rules->settlementState(*this);
        tx.commit();
    };
    try {
        // Another station's bill under the id drawn here shows as a unique key refusal: draw again.
        const bool fresh = !m_openExisting;
        // The attempt is passed to retryTransient with a limit of 40. A unique-key violation is
        // retried only for a new bill, whose id can be redrawn.
        retryTransient(attempt, 40, [fresh](const DbError &e) { return fresh && isUniqueViolation(e); });
    } catch (const SaveRefused &) {
        // Every failure path puts the snapshot back before rethrowing.
        restore(*before);
        throw;
    } catch (const DbError &e) {
        restore(*before);
        // A transient error is rethrown with DatabaseBusy at the start of its message.
        if (isTransient(e)) throw DbError(DatabaseBusy + u'\n' + e.message(), e.code());
        throw;
    } catch (...) {
        restore(*before);
        throw;
    }
    m_storedSettlement = settlement;

    // After the commit the bill counts as existing, with its saved flags as the new stored state.
    m_openExisting = true;
    m_loadedId = billId();
    m_storedConf = flag(kConfTag);
    m_storedCanc = flag(kCancTag);
    m_side.clear();
    // Every line is marked touched, so none is dropped at a later save.
    for (Line &l : m_lines) l.touched = true;
}

std::shared_ptr<BillDocument::Snapshot> BillDocument::snapshot() const
{
    // The stored flags and settlement are not part of the snapshot, so restore leaves them as they
    // are.
    return std::make_shared<Snapshot>(
        Snapshot{m_openExisting, m_lineCounter, m_state, m_master, m_lines, m_side, m_loadedId});
}

void BillDocument::restore(const Snapshot &s)
{
    m_openExisting = s.openExisting;
    m_lineCounter = s.lineCounter;
    m_state = s.state;
    m_master = s.master;
    m_lines = s.lines;
    m_side = s.side;
    m_loadedId = s.loadedId;
}
