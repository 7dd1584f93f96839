#include "bulkwriter.h"
#include "billdescriptor.h"
#include "db.h"
#include "schema.h"
#include <QSqlError>

namespace {
// Bound values per statement: below SQLite's 32766 and PostgreSQL's 65535.
constexpr int kMaxParams = 30000;
constexpr int kMaxRows = 1000;

int batchRows(int columns)
{
    return std::max(1, std::min(kMaxRows, kMaxParams / std::max(1, columns)));
}
} // namespace

BulkWriter::BulkWriter(QSqlDatabase db) : m_db(std::move(db)) {}

BulkWriter::~BulkWriter() = default;

void BulkWriter::add(const QString &table, const QVariantMap &values)
{
    const Schema::Table *t = Schema::findTable(table);
    if (!t) throw DbError(QStringLiteral("未知的表: %1").arg(table));
    Schema::requireFits(*t, values);
    QStringList cols;
    for (const Schema::Column &c : t->columns)
        if (c.kind != Schema::Kind::Counter && values.contains(c.name)) cols << c.name;
    if (cols.isEmpty()) return;
    const QString key = t->name + u'|' + cols.join(u',');
    auto it = m_index.constFind(key);
    if (it == m_index.constEnd()) {
        m_groups.append(Group{t->name, cols, {}, 0});
        it = m_index.insert(key, int(m_groups.size()) - 1);
    }
    Group &g = m_groups[*it];
    for (const QString &c : std::as_const(cols)) g.params << bindColumnValue(t->name, c, values.value(c));
    ++g.rows;
    if (g.rows >= batchRows(int(cols.size()))) flush();
}

void BulkWriter::flush()
{
    for (Group &g : m_groups)
        if (g.rows > 0) send(g);
}

void BulkWriter::send(Group &g)
{
    QStringList marks;
    for (qsizetype i = 0; i < g.columns.size(); ++i) marks << QStringLiteral("?");
    const QString one = u'(' + marks.join(u',') + u')';
    QStringList tuples;
    for (int r = 0; r < g.rows; ++r) tuples << one;
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(g.table, g.columns.join(u','), tuples.join(u','));
    // Full batches repeat: their statement is prepared once.
    const bool full = g.rows >= batchRows(int(g.columns.size()));
    std::shared_ptr<QSqlQuery> q = full ? m_prepared.value(sql) : nullptr;
    if (!q) {
        q = std::make_shared<QSqlQuery>(m_db);
        if (!q->prepare(sql)) throw DbError(q->lastError().text());
        if (full) m_prepared.insert(sql, q);
    }
    for (qsizetype i = 0; i < g.params.size(); ++i) q->bindValue(int(i), g.params.at(i));
    if (!q->exec()) throw DbError(q->lastError().text());
    m_written += g.rows;
    g.params.clear();
    g.rows = 0;
}
