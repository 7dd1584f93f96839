/*
 * Builds the paging SQL and feeds its results into table models. KeysetPager composes each page as
 * one SELECT of the statement's columns plus its sort expressions, filtered by the statement's
 * WHERE and a two-valued "after the last row" condition, and keeps the last row's sort values in
 * m_last for the next page. reset must run before next or through, and aggregate reuses the same
 * filter. PagedTableModel owns one pager, appends each page through convertRow and guards every
 * fetch with m_fetching so that nested view requests wait. It replaces the pager's order on open
 * or sort and rereads the first page.
 */
#include "keysetpager.h"
#include "db.h"
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Names ks_sort0, ks_sort1 and so on: the sort values are selected after the row's own columns, so
// read can split each record by counting the order terms from its end.
const QString SortAlias = QStringLiteral("ks_sort%1");

// A sort expression as read back for the next page's bounds.
QString sortValue(const QSqlDatabase &db, const QString &expression)
{
    // PostgreSQL hands timestamps and numbers back rounded; their text form binds back exactly.
    return backendOf(db) == Backend::Postgres ? QStringLiteral("CAST(%1 AS TEXT)").arg(expression) : expression;
}
}

// ---- KeysetPager ----

void KeysetPager::reset(const QSqlDatabase &db, const Statement &statement)
{
    m_db = db;
    m_st = statement;
    // Clearing m_last and m_started makes the next read start at the first row; m_atEnd, which is
    // true in a default pager, is set to false only here.
    m_last.clear();
    m_started = false;
    m_atEnd = false;
}

QString KeysetPager::orderBy() const
{
    QStringList parts;
    for (const Term &t : m_st.order) {
        // Each term becomes "expression [DESC]"; the NULLS clause below keeps the order that
        // after() assumes, with NULL smallest when ascending and largest when descending.
        QString s = t.expression + (t.descending ? QStringLiteral(" DESC") : QString());
        // Written out on both backends: one of them would otherwise put empty values at the other end.
        if (t.nullable) s += t.descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}

QString KeysetPager::selectList() const
{
    // Two terms give "<columns>, <e0> AS ks_sort0, <e1> AS ks_sort1"; on PostgreSQL each sort
    // expression is read as text.
    QStringList cols{m_st.columns};
    for (qsizetype i = 0; i < m_st.order.size(); ++i)
        cols << sortValue(m_db, m_st.order[i].expression) + QStringLiteral(" AS ") + SortAlias.arg(i);
    return cols.join(QStringLiteral(", "));
}

QString KeysetPager::after(const QVariantList &values, QVariantList *params) const
{
    // after(i) = strictly after on term i, or equal on term i and after(i + 1); the last term is unique.
    // Every part is TRUE or FALSE, never NULL, so that NOT after(...) is exact as well.
    QString out;
    QVariantList outParams;
    const qsizetype n = m_st.order.size();
    // Built from the last term back to the first, so out holds after(i + 1) when term i is joined
    // to it; the params nest the same way, in placeholder order: strictly, then equal, then the
    // deeper terms.
    for (qsizetype i = n - 1; i >= 0; --i) {
        const Term &t = m_st.order[i];
        const QVariant v = values.value(i);
        const QString e = t.expression;
        // The IS NOT NULL guard turns a comparison against a NULL column into FALSE instead of
        // NULL.
        const QString notNull = t.nullable ? QStringLiteral("%1 IS NOT NULL AND ").arg(e) : QString();
        QString strictly, equal;
        QVariantList sp, ep;
        // A NULL last value: ascending NULLs come first, so every non-NULL row is strictly after;
        // descending NULLs come last, so no row is strictly after on this term.
        if (v.isNull()) {
            equal = QStringLiteral("%1 IS NULL").arg(e);
            if (!t.descending) strictly = QStringLiteral("%1 IS NOT NULL").arg(e);
        } else {
            equal = QStringLiteral("%1%2 = ?").arg(notNull, e);
            ep << v;
            strictly = QStringLiteral("%1%2 %3 ?").arg(notNull, e, t.descending ? QStringLiteral("<") : QStringLiteral(">"));
            sp << v;
            // Descending NULLs sort last, so a NULL row comes after any non-NULL value.
            if (t.descending && t.nullable) strictly = QStringLiteral("%1 IS NULL OR (%2)").arg(e, strictly);
        }
        QStringList alts;
        QVariantList p;
        if (!strictly.isEmpty()) {
            alts << QStringLiteral("(%1)").arg(strictly);
            p << sp;
        }
        // The last term has no equal branch because it is unique: a row equal on every term is the
        // last row itself.
        if (i < n - 1) {
            alts << QStringLiteral("(%1 AND %2)").arg(equal, out);
            p << ep << outParams;
        }
        // No alternative, as with a descending last term whose value is NULL: nothing comes after,
        // so the condition is the false 1 = 0.
        out = alts.isEmpty() ? QStringLiteral("1 = 0") : alts.join(QStringLiteral(" OR "));
        out = QStringLiteral("(%1)").arg(out);
        outParams = p;
    }
    // A plain lower bound on the first term lets an index on it start at the last row instead of the first.
    if (n > 0 && !values.value(0).isNull() && !m_st.order[0].descending) {
        const Term &t = m_st.order[0];
        out = QStringLiteral("(%1%2 >= ? AND %3)")
                  .arg(t.nullable ? QStringLiteral("%1 IS NOT NULL AND ").arg(t.expression) : QString(), t.expression, out);
        outParams.prepend(values.value(0));
    }
    *params << outParams;
    return out;
}

QList<QVariantList> KeysetPager::read(const QString &extra, const QVariantList &extraParams, int limit)
{
    // Conditions and params are appended in the same order (filter, after, extra), so every ?
    // meets its value.
    QStringList conds;
    QVariantList params;
    if (!m_st.where.isEmpty()) {
        conds << QStringLiteral("(%1)").arg(m_st.where);
        params << m_st.params;
    }
    // m_started stays false until a read returns a row, so an empty result leaves the next read
    // starting from the first row again.
    if (m_started) {
        QVariantList ap;
        conds << after(m_last, &ap);
        params << ap;
    }
    if (!extra.isEmpty()) {
        conds << extra;
        params << extraParams;
    }
    QString sql = QStringLiteral("SELECT ") + selectList() + u' ' + m_st.from;
    if (!conds.isEmpty()) sql += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY ") + orderBy();
    // A limit of zero or less leaves the statement unbounded, so every remaining row is read.
    if (limit > 0) sql += QStringLiteral(" LIMIT %1").arg(limit);

    QList<QVariantList> rows;
    {
        QSqlQuery q = runSql(m_db, sql, params);
        const QSqlRecord rec = q.record();
        const int keys = int(m_st.order.size());
        // The trailing order.size() fields are the ks_sort values; only the fields before them
        // form the returned row.
        const int cols = rec.count() - keys;
        while (q.next()) {
            QVariantList row;
            row.reserve(cols);
            for (int i = 0; i < cols; ++i) row << q.value(i);
            rows << row;
            m_last.clear();
            // Overwritten for each row, so after the loop m_last holds the sort values of the
            // page's last row.
            for (int k = 0; k < keys; ++k) m_last << q.value(cols + k);
        }
        // The statement ends here: nothing stays open between pages.
    }
    if (!rows.isEmpty()) m_started = true;
    return rows;
}

QList<QVariantList> KeysetPager::next(int limit)
{
    if (m_atEnd) return {};
    QList<QVariantList> rows = read(QString(), {}, limit);
    // Fewer rows than asked means the result ran out. A page that fills the limit exactly leaves
    // m_atEnd false: with 600 rows and limit 300, the third call returns nothing and then sets it.
    if (limit <= 0 || rows.size() < limit) m_atEnd = true;
    return rows;
}

QList<QVariantList> KeysetPager::through(const QString &keyCondition, const QVariantList &keyParams)
{
    if (m_atEnd) return {};
    // The target's own sort values, read under the list's filter.
    QStringList cols;
    for (const Term &t : m_st.order) cols << sortValue(m_db, t.expression);
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + u' ' + m_st.from + QStringLiteral(" WHERE ");
    QVariantList params;
    if (!m_st.where.isEmpty()) {
        sql += QStringLiteral("(%1) AND ").arg(m_st.where);
        params << m_st.params;
    }
    sql += QStringLiteral("(%1)").arg(keyCondition);
    params << keyParams;
    QVariantList target;
    {
        QSqlQuery q = runSql(m_db, sql, params);
        // The target fails the filter or does not exist: nothing is read and the pager's position
        // is unchanged.
        if (!q.next()) return {};
        for (qsizetype i = 0; i < m_st.order.size(); ++i) target << q.value(int(i));
    }
    QVariantList ap;
    // NOT after(target) keeps rows up to and including the target, and read adds after(m_last), so
    // a target already read yields no rows; limit 0 reads the whole stretch in one statement.
    const QString notAfter = QStringLiteral("NOT ") + after(target, &ap);
    return read(notAfter, ap, 0);
}

QVariantList KeysetPager::aggregate(const QStringList &expressions) const
{
    // aggregateFrom replaces from when it is set; the WHERE and its params are the ones the pages
    // use, so the figures cover the whole filtered list.
    QString sql = QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", ")) + u' '
                  + (m_st.aggregateFrom.isEmpty() ? m_st.from : m_st.aggregateFrom);
    if (!m_st.where.isEmpty()) sql += QStringLiteral(" WHERE ") + m_st.where;
    QSqlQuery q = runSql(m_db, sql, m_st.params);
    QVariantList out;
    // With no result row the list comes back empty.
    if (q.next())
        for (qsizetype i = 0; i < expressions.size(); ++i) out << q.value(int(i));
    return out;
}

// ---- PagedTableModel ----

int PagedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

bool PagedTableModel::canFetchMore(const QModelIndex &parent) const
{
    // m_fetching hides more rows while a fetch or reset runs, so a view polling during an
    // insertion does not start a nested read.
    return !parent.isValid() && !m_fetching && !m_pager.atEnd();
}

void PagedTableModel::append(const QList<QVariantList> &raw)
{
    // An empty page inserts nothing, since beginInsertRows would otherwise get last = first - 1.
    if (raw.isEmpty()) return;
    QList<QVariantList> rows;
    rows.reserve(raw.size());
    for (const QVariantList &r : raw) rows << convertRow(r);
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows << rows;
    endInsertRows();
}

void PagedTableModel::fetchMore(const QModelIndex &parent)
{
    // A view may ask again while the rows of this page are being inserted: that request waits for the next call,
    // so pages always land in the order they were read.
    if (parent.isValid() || m_fetching || m_pager.atEnd()) return;
    m_fetching = true;
    // The flag is cleared on failure too, otherwise canFetchMore would stay false from then on;
    // the exception goes on to the caller.
    try {
        const QList<QVariantList> raw = m_pager.next(PageSize);
        append(raw);
    } catch (...) {
        m_fetching = false;
        throw;
    }
    m_fetching = false;
}

void PagedTableModel::fetchAll()
{
    if (m_fetching || m_pager.atEnd()) return;
    m_fetching = true;
    try {
        // next(0) reads every remaining row and marks the pager at end.
        append(m_pager.next(0));
    } catch (...) {
        m_fetching = false;
        throw;
    }
    m_fetching = false;
}

int PagedTableModel::fetchThrough(const QString &keyCondition, const QVariantList &keyParams, int keyColumn,
                                  const QVariant &key)
{
    auto find = [&]() -> int {
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            if (m_rows[r].value(keyColumn) == key) return int(r);
        return -1;
    };
    int row = find();
    // Already found, busy or at end: nothing is read.
    if (row >= 0 || m_fetching || m_pager.atEnd()) return row;
    m_fetching = true;
    try {
        append(m_pager.through(keyCondition, keyParams));
    } catch (...) {
        m_fetching = false;
        throw;
    }
    m_fetching = false;
    // Searched again after the append; -1 when through returned no rows.
    return find();
}

std::optional<Money> PagedTableModel::columnTotal(int column) const
{
    const auto it = m_totals.constFind(column);
    if (it == m_totals.constEnd()) return std::nullopt;
    return *it;
}

void PagedTableModel::setSummedColumns(const QList<int> &columns)
{
    m_summed = columns;
}

void PagedTableModel::clearRows()
{
    m_fetching = true;
    beginResetModel();
    m_rows.clear();
    m_totals.clear();
    m_totalRows = 0;
    // A default pager reports atEnd, so after clearing no view can fetch until open runs again.
    m_pager = KeysetPager();
    endResetModel();
    m_fetching = false;
}

void PagedTableModel::aggregate()
{
    // COUNT(*) sits at index 0; summed columns without a sum expression are skipped, and cols
    // records which column each remaining sum at index i + 1 belongs to.
    QStringList exprs{QStringLiteral("COUNT(*)")};
    QList<int> cols;
    for (int c : std::as_const(m_summed)) {
        const QString e = sumExpression(c);
        if (e.isEmpty()) continue;
        exprs << Dialect::sum(m_db, e);
        cols << c;
    }
    const QVariantList v = m_pager.aggregate(exprs);
    m_totalRows = v.value(0).toLongLong();
    m_totals.clear();
    for (qsizetype i = 0; i < cols.size(); ++i) m_totals.insert(cols[i], moneyOf(v.value(i + 1)));
}

QList<KeysetPager::Term> PagedTableModel::currentOrder() const
{
    // m_sortColumn is -1 until a header click; a column whose sortTerm has no expression also
    // falls back to the default order.
    const KeysetPager::Term t = m_sortColumn >= 0 ? sortTerm(m_sortColumn) : KeysetPager::Term{};
    if (t.expression.isEmpty()) return defaultOrder();
    QList<KeysetPager::Term> terms{t};
    terms << tieBreak();
    // The sort term and the tie-break terms all take the clicked direction, so the unique key
    // keeps the order total either way.
    for (KeysetPager::Term &x : terms) x.descending = m_sortOrder == Qt::DescendingOrder;
    return terms;
}

void PagedTableModel::open(const QSqlDatabase &db, const KeysetPager::Statement &statement)
{
    m_db = db;
    KeysetPager::Statement st = statement;
    st.order = currentOrder();
    readFirstPage(st, true);
}

void PagedTableModel::readFirstPage(const KeysetPager::Statement &statement, bool withAggregate)
{
    QList<QVariantList> first;
    try {
        // The first page and the aggregate are read before the model is touched: on failure
        // clearRows empties it and the exception goes on; on success the old rows are swapped out
        // in one reset.
        m_pager.reset(m_db, statement);
        first = m_pager.next(PageSize);
        if (withAggregate) aggregate();
    } catch (...) {
        clearRows();
        throw;
    }
    // A view or tester may ask for more while the reset is announced: that waits for the next request.
    m_fetching = true;
    beginResetModel();
    m_rows.clear();
    for (const QVariantList &r : std::as_const(first)) m_rows << convertRow(r);
    endResetModel();
    m_fetching = false;
}

void PagedTableModel::sort(int column, Qt::SortOrder order)
{
    // Stored before the database check, so a sort chosen before open takes effect when open calls
    // currentOrder.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_db.isValid()) return;
    // The pager's statement keeps the filter and its params; only the order is replaced.
    KeysetPager::Statement st = m_pager.statement();
    st.order = currentOrder();
    // The same rows in another order: the count and sums stay.
    readFirstPage(st, false);
}
