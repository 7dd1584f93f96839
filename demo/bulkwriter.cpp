/*
 * Gathers rows into groups keyed by table and the set of columns each row carries, then sends each
 * group as multi-row INSERT statements with bound values. add checks a row against the schema,
 * appends its bound values to its group and flushes once the queued value count reaches a
 * threshold. flush walks the tables in the order they were first queued and hands each non-empty
 * group to send. send cuts a group into full-size statements and then a remainder of a few smaller
 * fixed shapes. Each statement shape is prepared once and cached by its SQL text for the writer's
 * lifetime.
 */
#include "bulkwriter.h"
#include "billdescriptor.h"
#include "db.h"
#include "ownedbooks.h"
#include "schema.h"
#include <QSqlError>

namespace {
// Bound values per statement. The embedded store looks each placeholder up by name, linearly, so a statement's
// preparation grows with the square of its values: a few hundred each there.
constexpr int kEmbeddedParams = 500;
// Limit used when the connection's backend is Postgres; kMaxRows still caps the rows of one
// statement on either backend.
constexpr int kServerParams = 20000;
constexpr int kMaxRows = 1000;
// Values queued before everything is sent.
constexpr qint64 kQueueParams = 200000;
// Row counts of the smaller statements a remainder is sent in, largest first: few statement shapes, each
// prepared once.
constexpr int kSmallShapes[] = {64, 8, 1};
} // namespace

// The per-statement value limit is fixed here: Postgres gets kServerParams, and every other
// backend gets kEmbeddedParams.
BulkWriter::BulkWriter(QSqlDatabase db)
    : m_db(std::move(db)), m_maxParams(backendOf(m_db) == Backend::Postgres ? kServerParams : kEmbeddedParams)
{
}

BulkWriter::~BulkWriter() = default;

void BulkWriter::add(const QString &table, const QVariantMap &values)
{
    const Schema::Table *t = Schema::findTable(table);
    if (!t) throw DbError(QStringLiteral("未知的表: %1").arg(table));
    // Throws before anything is queued, so a rejected row leaves the groups and the owned books
    // untouched.
    Schema::requireFits(*t, values);
    QStringList cols;
    for (const Schema::Column &c : t->columns)
        if (c.kind != Schema::Kind::Counter && values.contains(c.name)) cols << c.name;
    // A row with no non-counter schema column among its values queues nothing and is not reported
    // to the owned books.
    if (cols.isEmpty()) return;
    if (OwnedBooks *owned = OwnedBooks::on(m_db)) owned->noteRow(t->name, values);
    // Rows of the same table with the same column list share a group and its statements, e.g.
    // "Units|UnitId,UnitName"; the columns follow schema order, not the order of the map.
    const QString key = t->name + u'|' + cols.join(u',');
    auto it = m_index.constFind(key);
    if (it == m_index.constEnd()) {
        // Records the first appearance of each table, which flush uses as its sending order.
        if (!m_tables.contains(t->name)) m_tables << t->name;
        m_groups.append(Group{t->name, cols, {}, 0});
        it = m_index.insert(key, int(m_groups.size()) - 1);
    }
    Group &g = m_groups[*it];
    // Values are laid out row after row in column order, so send can bind a statement's slice
    // positionally.
    for (const QString &c : std::as_const(cols)) g.params << bindColumnValue(t->name, c, values.value(c));
    ++g.rows;
    m_queuedParams += cols.size();
    // The threshold counts bound values, not rows; flush resets the count.
    if (m_queuedParams >= kQueueParams) flush();
}

void BulkWriter::flush()
{
    // The outer loop over tables keeps cross-table order; groups of one table go in the order they
    // were created.
    for (const QString &table : std::as_const(m_tables))
        for (Group &g : m_groups)
            if (g.rows > 0 && g.table == table) send(g);
    m_queuedParams = 0;
}

QSqlQuery &BulkWriter::statement(const Group &g, int rows)
{
    QStringList marks;
    // The SQL text depends only on table, columns and row count, so it serves as the cache key;
    // operator[] creates an empty entry for a new text.
    for (qsizetype i = 0; i < g.columns.size(); ++i) marks << QStringLiteral("?");
    const QString one = u'(' + marks.join(u',') + u')';
    QStringList tuples;
    for (int r = 0; r < rows; ++r) tuples << one;
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(g.table, g.columns.join(u','), tuples.join(u','));
    std::shared_ptr<QSqlQuery> &q = m_prepared[sql];
    if (!q) {
        q = std::make_shared<QSqlQuery>(m_db);
        if (!q->prepare(sql)) {
            const QString error = q->lastError().text();
            // Drops the empty entry, so a later call prepares again instead of returning a null
            // query.
            m_prepared.remove(sql);
            throw DbError(error);
        }
    }
    return *q;
}

void BulkWriter::send(Group &g)
{
    const int cols = int(g.columns.size());
    // Rows per full statement: 7 columns on the embedded store gives 500/7 = 71 rows; 7 columns on
    // Postgres gives 2857, capped to 1000. At least one row even when the columns alone exceed the
    // limit.
    const int full = std::max(1, std::min(kMaxRows, m_maxParams / std::max(1, cols)));
    qsizetype at = 0;
    int left = g.rows;
    while (left > 0) {
        int rows = full;
        // A remainder takes the largest small shape below full that fits in what is left, else 1.
        // With full 71 and 150 rows: 71, 71, then 8 left, where 64 is too big and 8 fits. With
        // full 8, only shape 1 qualifies, so remainders go one row at a time.
        if (left < full) {
            rows = 1;
            for (int s : kSmallShapes)
                if (s < full && s <= left) { rows = s; break; }
        }
        QSqlQuery &q = statement(g, rows);
        const qsizetype n = qsizetype(rows) * cols;
        // `at` is the running offset of this statement's first value in the group's flat list.
        for (qsizetype i = 0; i < n; ++i) q.bindValue(int(i), g.params.at(at + i));
        if (!q.exec()) throw DbError(q.lastError().text());
        at += n;
        left -= rows;
        m_written += rows;
    }
    // The group is emptied only after every one of its statements has executed.
    g.params.clear();
    g.rows = 0;
}
