/*
 * Holds an account set's bill counters and taken text values in memory while one instance is
 * installed. A file-level pointer and connection name allow only one instance at a time, and `on`
 * returns it only for a connection with the same name. The constructor seeds counters from BillId
 * and value sets from the requested columns. nextId and consume work on the counters, exists and
 * noteRow on the value sets. writeCounters writes changed counters back: it updates rows that came
 * from BillId and inserts the rest.
 */
#include "ownedbooks.h"
#include "db.h"
#include "procedures/dataprocedures.h"
#include "schema.h"

namespace {

OwnedBooks *g_installed = nullptr;
QString g_connection;

QString pairKey(const QString &a, const QString &b)
{
    // Joins the two keys with the 0x1F control character, so pairs like ("ab","c") and ("a","bc")
    // get different keys.
    return OwnedBooks::textKey(a) + QChar(u'\x1f') + OwnedBooks::textKey(b);
}

} // namespace

QString OwnedBooks::textKey(const QString &s)
{
    // Only trailing spaces are cut, as RTRIM does; leading spaces stay. For example, "AB  "
    // becomes "ab".
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ') --n;
    return s.left(n).toLower();
}

OwnedBooks::OwnedBooks(QSqlDatabase db, const QList<std::pair<QString, QString>> &numbers) : m_db(std::move(db))
{
    // A second install is refused before anything is read.
    if (g_installed) throw DbError(QStringLiteral("OwnedBooks: already installed"));
    QSqlQuery c = runSql(m_db, QStringLiteral("SELECT BillName, WorkID, iID FROM BillId"));
    while (c.next()) {
        const QString key = pairKey(c.value(0).toString(), c.value(1).toString());
        auto it = m_counters.find(key);
        if (it == m_counters.end()) {
            // Counters seeded from rows are marked stored, so writing them back uses UPDATE.
            it = m_counters.insert(key, Counter{c.value(0).toString(), c.value(1).toString(), 0, true, false});
            m_counterOrder << key;
        }
        // The highest row counts, as in Sp_GetBillID.
        it->value = std::max(it->value, c.value(2).toLongLong());
    }
    for (const auto &[table, column] : numbers) {
        const Schema::Table *t = Schema::findTable(table);
        const Schema::Column *col = t ? t->column(column) : nullptr;
        if (!col || col->kind != Schema::Kind::Text)
            throw DbError(QStringLiteral("OwnedBooks: not a text column: %1.%2").arg(table, column));
        // Table and column are keyed by the schema's spelling, so callers may pass names in any
        // case. Null values are never recorded.
        QSet<QString> &values = m_numbers[textKey(t->name)][col->name];
        QSqlQuery q = runSql(m_db, QStringLiteral("SELECT %1 FROM %2").arg(col->name, t->name));
        while (q.next())
            if (!q.value(0).isNull()) values.insert(textKey(q.value(0).toString()));
    }
    // The instance is installed only after all seeding has succeeded, so a constructor that throws
    // leaves nothing installed.
    g_installed = this;
    g_connection = m_db.connectionName();
}

OwnedBooks::~OwnedBooks()
{
    // Cleared only when this instance is the one installed.
    if (g_installed == this) {
        g_installed = nullptr;
        g_connection.clear();
    }
}

OwnedBooks *OwnedBooks::on(const QSqlDatabase &db)
{
    return g_installed && db.connectionName() == g_connection ? g_installed : nullptr;
}

OwnedBooks::Counter &OwnedBooks::counter(const QString &table, const QString &workId)
{
    const QString key = pairKey(table, workId);
    auto it = m_counters.find(key);
    if (it == m_counters.end()) {
        // A new counter starts at 0, not stored, and already marked changed, so writeCounters
        // inserts it even if it is never consumed.
        it = m_counters.insert(key, Counter{table, workId, 0, false, true});
        m_counterOrder << key;
    }
    return *it;
}

QString OwnedBooks::nextId(const QString &table, const QString &workId)
{
    // Does not change the counter: repeated calls give the same number until consume is called.
    return billCounterText(workId, counter(table, workId).value + 1);
}

void OwnedBooks::consume(const QString &table, const QString &workId)
{
    Counter &c = counter(table, workId);
    ++c.value;
    c.changed = true;
}

std::optional<bool> OwnedBooks::exists(const QString &table, const QString &column, const QString &value) const
{
    const auto t = m_numbers.constFind(textKey(table));
    if (t == m_numbers.constEnd()) return std::nullopt;
    for (auto c = t->cbegin(); c != t->cend(); ++c)
        if (c.key().compare(column.trimmed(), Qt::CaseInsensitive) == 0) return c->contains(textKey(value));
    return std::nullopt;
}

void OwnedBooks::noteRow(const QString &table, const QVariantMap &values)
{
    const auto t = m_numbers.find(textKey(table));
    if (t == m_numbers.end()) return;
    for (auto c = t->begin(); c != t->end(); ++c) {
        // The map is looked up by the schema spelling of the column, which is case-sensitive. An
        // absent key gives a null variant and is skipped.
        const QVariant v = values.value(c.key());
        if (!v.isNull()) c->insert(textKey(v.toString()));
    }
}

void OwnedBooks::writeCounters()
{
    const QString match = Dialect::textEquals(QStringLiteral("BillName")) + QStringLiteral(" AND ")
                          + Dialect::textEquals(QStringLiteral("WorkID"));
    // Counters are written in first-seen order.
    for (const QString &key : std::as_const(m_counterOrder)) {
        Counter &c = m_counters[key];
        if (!c.changed) continue;
        if (c.stored)
            runSql(m_db, QStringLiteral("UPDATE BillId SET iID = ? WHERE %1").arg(match), {c.value, c.billName, c.workId});
        else
            runSql(m_db, QStringLiteral("INSERT INTO BillId (BillName, WorkID, iID) VALUES (?, ?, ?)"),
                   {c.billName, c.workId, c.value});
        // Once written, a counter counts as stored, so later changes update the same row.
        c.stored = true;
        c.changed = false;
    }
}
