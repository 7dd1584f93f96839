#include "rowreader.h"
#include "db.h"
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// PostgreSQL type oids read here without the driver; every other type goes through QSqlQuery::value.
constexpr unsigned kBool = 16, kName = 19, kInt2 = 21, kInt4 = 23, kText = 25, kBpchar = 1042, kVarchar = 1043,
                   kTimestamp = 1114, kNumeric = 1700;

// The driver's handle when it is of the type named (Qt names libpq's types by their structs).
bool named(const QVariant &h, const char *typeName)
{
    return h.isValid() && qstrcmp(h.typeName(), typeName) == 0;
}

template<typename T> T handleAs(const QSqlQuery &q, const char *typeName)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    return named(h, typeName) ? *static_cast<const T *>(h.constData()) : nullptr;
}

// PostgreSQL's text of a timestamp in whole seconds ("2025-03-05 10:20:30") as a local date and time, as the
// driver reads it; nullopt for any other shape (a fraction, a zone, a year past 9999, BC) and for a time the local
// zone skips, which are left to the driver.
std::optional<QDateTime> wholeSecondTimestamp(const char *s, size_t n)
{
    if (n != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
    const auto number = [s](int at, int digits) {
        int v = 0;
        for (int k = at; k < at + digits; ++k) {
            if (s[k] < '0' || s[k] > '9') return -1;
            v = v * 10 + (s[k] - '0');
        }
        return v;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
              sec = number(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0) return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    QDateTime dt(date, time);
    if (!dt.isValid() || dt.date() != date || dt.time() != time) return std::nullopt;
    return dt;
}

} // namespace

RowReader::RowReader(QSqlQuery &q) : m_q(q)
{
    if (!q.isForwardOnly()) return;
    const QVariant driver = q.driver() ? q.driver()->handle() : QVariant();
    if (named(driver, "sqlite3*")) {
        m_stmt = handleAs<sqlite3_stmt *>(q, "sqlite3_stmt*");
        if (m_stmt) m_kind = Kind::Sqlite;
    } else if (named(driver, "pg_conn*")) {
        m_kind = Kind::Postgres;
    }
}

template<typename Convert> void RowReader::take(Cell &c, bool null, const char *data, size_t size, Convert &&convert)
{
    c.repeated = c.known && c.null == null && (null || (c.raw.size() == size && std::memcmp(c.raw.data(), data, size) == 0));
    if (c.repeated) return;
    c.value = convert();
    c.null = null;
    if (!null) c.raw.assign(data, size);
    c.known = true;
}

bool RowReader::next()
{
    if (m_done) return false;
    switch (m_kind) {
    case Kind::Sqlite: return nextSqlite();
    case Kind::Postgres: return nextPostgres();
    case Kind::Other: break;
    }
    if (!queryNext()) return false;
    takeFromQuery();
    return true;
}

bool RowReader::queryNext()
{
    if (m_q.next()) return true;
    m_done = true;
    if (m_q.lastError().isValid()) throw DbError(m_q.lastError().text(), m_q.lastError().nativeErrorCode());
    return false;
}

void RowReader::takeFromQuery()
{
    if (!m_started) {
        m_started = true;
        m_cells.resize(size_t(m_q.record().count()));
    }
    for (int i = 0; i < columns(); ++i) {
        m_cells[size_t(i)].value = m_q.value(i);
        m_cells[size_t(i)].known = m_cells[size_t(i)].repeated = false;
    }
}

bool RowReader::nextSqlite()
{
    auto *stmt = static_cast<sqlite3_stmt *>(m_stmt);
    if (!m_started) {
        // The driver has stepped to the first row already and keeps it; the statement stands on it.
        m_started = true;
        if (!queryNext()) return false;
        m_cells.resize(size_t(sqlite3_column_count(stmt)));
    } else {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            m_done = true;
            return false;
        }
        if (rc != SQLITE_ROW) {
            m_done = true;
            throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))) + QStringLiteral(" Unable to fetch row"),
                          QString::number(rc));
        }
    }
    const QSql::NumericalPrecisionPolicy policy = m_q.numericalPrecisionPolicy();
    // The driver's conversions: integer as qint64, real as double (or as the precision policy says), text as
    // QString, blob as QByteArray, NULL as a null QString.
    for (int i = 0; i < columns(); ++i) {
        Cell &c = m_cells[size_t(i)];
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            c.value = QVariant(qint64(sqlite3_column_int64(stmt, i)));
            c.known = c.repeated = false;
            break;
        case SQLITE_FLOAT:
            if (policy == QSql::LowPrecisionInt32) c.value = QVariant(sqlite3_column_int(stmt, i));
            else if (policy == QSql::LowPrecisionInt64) c.value = QVariant(qint64(sqlite3_column_int64(stmt, i)));
            else c.value = QVariant(sqlite3_column_double(stmt, i));
            c.known = c.repeated = false;
            break;
        case SQLITE_NULL:
            take(c, true, nullptr, 0, [] { return QVariant(QMetaType::fromType<QString>()); });
            break;
        case SQLITE_BLOB: {
            const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
            const int size = sqlite3_column_bytes(stmt, i);
            // A blob and a text of the same bytes are told apart: only text is kept as raw.
            c.known = false;
            c.repeated = false;
            c.value = QByteArray(data, size);
            break;
        }
        default: {
            const char *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const int size = sqlite3_column_bytes(stmt, i);
            take(c, false, data, size_t(size), [&] { return QVariant(QString::fromUtf8(data, size)); });
            break;
        }
        }
    }
    return true;
}

bool RowReader::nextPostgres()
{
    if (!queryNext()) return false;
    auto *res = handleAs<PGresult *>(m_q, "pg_result*");
    if (!res) {   // not the driver this was written against: take the values as it gives them
        m_kind = Kind::Other;
        m_started = false;
        takeFromQuery();
        return true;
    }
    if (!m_started) {
        m_started = true;
        m_cells.resize(size_t(PQnfields(res)));
        for (int i = 0; i < columns(); ++i) m_cells[size_t(i)].type = PQftype(res, i);
    }
    // A single-row result holds its row at 0; a buffered one (single-row mode refused) at the query's position.
    const int row = m_q.at() >= 0 && PQntuples(res) > 1 ? m_q.at() : 0;
    const bool exactNumeric = m_q.numericalPrecisionPolicy() == QSql::HighPrecision;
    for (int i = 0; i < columns(); ++i) {
        Cell &c = m_cells[size_t(i)];
        const bool null = PQgetisnull(res, row, i);
        const char *data = null ? nullptr : PQgetvalue(res, row, i);
        const size_t size = null ? 0 : size_t(PQgetlength(res, row, i));
        take(c, null, data, size, [&]() -> QVariant {
            if (null) return m_q.value(i);
            switch (c.type) {
            case kText: case kVarchar: case kBpchar: case kName:
                return QString::fromUtf8(data, qsizetype(size));
            case kNumeric:
                if (exactNumeric) return QString::fromLatin1(data, qsizetype(size));
                break;
            case kInt2: case kInt4:
                return std::atoi(data);
            case kBool:
                return data[0] == 't';
            case kTimestamp:
                return timestamp(c, i, data, size);
            default:
                break;
            }
            return m_q.value(i);
        });
    }
    return true;
}

QVariant RowReader::timestamp(Cell &c, int column, const char *data, size_t size)
{
    if (c.timeChecked && !c.timeDirect) return m_q.value(column);
    const std::optional<QDateTime> made = wholeSecondTimestamp(data, size);
    if (c.timeChecked) return made ? QVariant(*made) : m_q.value(column);
    if (!made) return m_q.value(column);
    // The first one is compared with the driver's, type and time zone kind included: another Qt may read them
    // otherwise.
    const QVariant driver = m_q.value(column);
    c.timeChecked = true;
    c.timeDirect = driver.metaType() == QMetaType::fromType<QDateTime>()
                   && driver.toDateTime().timeSpec() == made->timeSpec() && driver == QVariant(*made);
    return driver;
}
