#include "db.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <sqlite3.h>

Backend backendOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Backend::Postgres : Backend::SQLite;
}

namespace Dialect {
QString sum(const QSqlDatabase &db, const QString &expr)
{
    return (backendOf(db) == Backend::SQLite ? QStringLiteral("msum(") : QStringLiteral("SUM(")) + expr + u')';
}
QVariant dateTime(const QDateTime &dt)
{
    if (!dt.isValid()) return QVariant(QMetaType::fromType<QString>());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
QVariant date(const QDate &d)
{
    if (!d.isValid()) return QVariant(QMetaType::fromType<QString>());
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}
QVariant flag(bool b) { return QVariant(b); }
QString flagLiteral(const QSqlDatabase &db, bool b)
{
    if (backendOf(db) == Backend::SQLite) return b ? QStringLiteral("1") : QStringLiteral("0");
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString distinctFrom(Backend backend)
{
    return backend == Backend::SQLite ? QStringLiteral("IS NOT") : QStringLiteral("IS DISTINCT FROM");
}
QString textEquals(const QString &column, const QString &placeholder)
{
    return QStringLiteral("LOWER(RTRIM(%1))=LOWER(RTRIM(%2))").arg(column, placeholder);
}
QString sameKey(const QString &indexed, const QString &other)
{
    return QStringLiteral("(RTRIM(%1) = RTRIM(%2) AND %3)").arg(indexed, other, textEquals(indexed, other));
}
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}
}

Money moneyOf(const QVariant &v) { return Money::fromVariant(v); }
Quantity qtyOf(const QVariant &v) { return Quantity::fromVariant(v); }
namespace {
// Digits of s from `at` for `count` characters, -1 when any is not a digit.
int digitsAt(QStringView s, int at, int count)
{
    int n = 0;
    for (int i = at; i < at + count; ++i) {
        if (!s[i].isDigit() || s[i].unicode() > 127) return -1;
        n = n * 10 + (s[i].unicode() - '0');
    }
    return n;
}

// "yyyy-MM-dd" at the start of s, read by hand: the format parser costs a local-time conversion per call,
// which lists of thousands of rows pay for every date cell.
QDate leadingDate(QStringView s)
{
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') return {};
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// "HH:mm:ss" at `at` in s, invalid when it is not one.
QTime timeAt(QStringView s, int at)
{
    if (s.size() < at + 8 || s[at + 2] != u':' || s[at + 5] != u':') return {};
    const int h = digitsAt(s, at, 2), m = digitsAt(s, at + 3, 2), sec = digitsAt(s, at + 6, 2);
    return h < 0 || m < 0 || sec < 0 ? QTime() : QTime(h, m, sec);
}

QString storedText(const QVariant &v)
{
    QString s = v.toString().trimmed();
    s.replace(u'T', u' ');
    return s;
}
}

QDateTime dateTimeOf(const QVariant &v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    const QString s = storedText(v);
    // The stored form "yyyy-MM-dd HH:mm:ss" by hand; anything else through the format parsers.
    const QDate day = leadingDate(s);
    if (day.isValid() && s.size() >= 11 && s[10] == u' ') {
        const QTime time = timeAt(s, 11);
        if (time.isValid()) {
            const QDateTime dt(day, time);
            if (dt.isValid()) return dt;
        }
    }
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return dt;
}

QDate dateOf(const QVariant &v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    const QString s = storedText(v);
    const QDate day = leadingDate(s);
    if (day.isValid() && (s.size() == 10 || (s[10] == u' ' && timeAt(s, 11).isValid()))) return day;
    return dateTimeOf(v).date();
}
bool flagOf(const QVariant &v)
{
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == u"1" || s == u"true" || s == u"t";
    }
    return v.toBool();
}

namespace {
QSqlQuery newQuery(const QSqlDatabase &db, bool streamed = false)
{
    QSqlQuery q(db);
    // PostgreSQL streams a forward-only result and drops the rest of it when another statement runs on the
    // connection, so a loop that queries inside it would silently miss rows: there the result is read whole.
    q.setForwardOnly(streamed || backendOf(db) == Backend::SQLite);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}

DbError failureOf(const QSqlQuery &q)
{
    return DbError(q.lastError().text(), q.lastError().nativeErrorCode());
}
}

QSqlQuery prepareSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = newQuery(db);
    if (!q.prepare(sql)) throw failureOf(q);
    return q;
}

void execSql(QSqlQuery &q, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    if (!q.exec()) throw failureOf(q);
}

namespace {
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &params, bool streamed)
{
    QSqlQuery q = newQuery(db, streamed);
    if (params.isEmpty()) {
        if (!q.exec(sql)) throw failureOf(q);
        return q;
    }
    if (!q.prepare(sql)) throw failureOf(q);
    execSql(q, params);
    return q;
}
}

QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    return run(db, sql, params, false);
}

QSqlQuery runSqlStreamed(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    return run(db, sql, params, true);
}

QVariant scalarSql(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = runSql(db, sql, params);
    if (!q.next()) return {};
    return q.value(0);
}

void runScript(const QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &s : statements)
        if (!s.trimmed().isEmpty()) runSql(db, s);
}

ScopedConnection::ScopedConnection(const QString &what)
    : m_name(QStringLiteral("sd_%1_%2").arg(what, QUuid::createUuid().toString(QUuid::Id128)))
{
}

void ScopedConnection::close()
{
    if (!QSqlDatabase::contains(m_name)) return;
    {
        QSqlDatabase d = db();
        d.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (backendOf(m_db) == Backend::SQLite) {
        // The write lock when it can be had within the busy timeout; else begin as before, so that code
        // claiming the lock with a write of its own (a month-end run) still answers "busy" itself.
        try {
            runSql(m_db, QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const DbError &e) {
            if (!isTransient(e)) throw;
            runSql(m_db, QStringLiteral("BEGIN"));
        }
        return;
    }
    if (!m_db.transaction()) throw DbError(m_db.lastError().text(), m_db.lastError().nativeErrorCode());
}

Transaction::~Transaction()
{
    if (m_done) return;
    if (backendOf(m_db) != Backend::SQLite) {
        m_db.rollback();
        return;
    }
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    if (backendOf(m_db) == Backend::SQLite) runSql(m_db, QStringLiteral("COMMIT"));
    else if (!m_db.commit()) throw DbError(m_db.lastError().text(), m_db.lastError().nativeErrorCode());
    m_done = true;
}

bool isTransient(const DbError &e)
{
    bool number = false;
    const int code = e.code().toInt(&number);
    // Extended SQLite codes keep the primary code in the low byte: BUSY 5, LOCKED 6.
    if (number && ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)) return true;
    // PostgreSQL: serialization failure, deadlock, lock not available.
    static const QStringList states = {QStringLiteral("40001"), QStringLiteral("40P01"), QStringLiteral("55P03")};
    if (states.contains(e.code())) return true;
    return e.code().isEmpty() && (e.message().contains(QLatin1String("database is locked"))
                                  || e.message().contains(QLatin1String("deadlock detected")));
}

bool isUniqueViolation(const DbError &e)
{
    bool number = false;
    const int code = e.code().toInt(&number);
    if (number && (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)) return true;
    if (e.code() == QLatin1String("23505")) return true;
    return number && (code & 0xff) == SQLITE_CONSTRAINT && e.message().contains(QLatin1String("UNIQUE"));
}

void retryTransient(const std::function<void()> &work, int attempts, const std::function<bool(const DbError &)> &again)
{
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const DbError &e) {
            if (attempt >= attempts || !(isTransient(e) || (again && again(e)))) throw;
        }
        // 5, 10, 20 … ms up to a quarter second, spread so that two stations do not meet again at once.
        const int base = std::min(250, 5 << std::min(attempt - 1, 6));
        QThread::msleep(base / 2 + QRandomGenerator::global()->bounded(base / 2 + 1));
    }
}

namespace {
constexpr std::int64_t kMoneyFactor = Money::factor;

std::int64_t toUnits(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return fixedpoint::checked(static_cast<__int128>(sqlite3_value_int64(v)) * kMoneyFactor);
    case SQLITE_FLOAT: return fixedpoint::fromDouble(sqlite3_value_double(v), Money::scale);
    case SQLITE_TEXT: {
        auto p = fixedpoint::parse(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v))), Money::scale);
        return p ? *p : 0;
    }
    default: return 0;
    }
}

void resultUnits(sqlite3_context *ctx, std::int64_t units)
{
    if (units % kMoneyFactor == 0) sqlite3_result_int64(ctx, units / kMoneyFactor);
    else sqlite3_result_double(ctx, static_cast<double>(units) / kMoneyFactor);
}

struct SumState { std::int64_t units; int any; int overflow; };

void msumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<SumState *>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!st || sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    try {
        st->units = fixedpoint::checked(static_cast<__int128>(st->units) + toUnits(argv[0]));
        st->any = 1;
    } catch (...) {
        st->overflow = 1;
    }
}

void msumFinal(sqlite3_context *ctx)
{
    auto *st = static_cast<SumState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->any) { sqlite3_result_null(ctx); return; }
    if (st->overflow) { sqlite3_result_error(ctx, "msum overflow", -1); return; }
    resultUnits(ctx, st->units);
}

void mmulFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const __int128 p = static_cast<__int128>(toUnits(argv[0])) * toUnits(argv[1]);
        resultUnits(ctx, fixedpoint::roundDiv(p, kMoneyFactor));
    } catch (...) {
        sqlite3_result_error(ctx, "mmul overflow", -1);
    }
}
}

void registerSqliteFunctions(const QSqlDatabase &db)
{
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    auto *handle = *static_cast<sqlite3 *const *>(h.data());
    if (!handle) return;
    sqlite3_create_function_v2(handle, "msum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, msumStep,
                               msumFinal, nullptr);
    sqlite3_create_function_v2(handle, "mmul", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, mmulFunc, nullptr,
                               nullptr, nullptr);
}

QStringList postgresFunctionScript()
{
    return {
        // One expression without FROM, so that the planner puts it in place of the call (no function call per row).
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION mmul(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
            "SELECT CAST(CASE WHEN abs(a * b * 10000 - trunc(a * b * 10000)) = 0.5 AND mod(trunc(a * b * 10000), 2) = 0 "
            "THEN trunc(a * b * 10000) / 10000 ELSE round(a * b, 4) END AS numeric(19,4)) $$"),
        // A sub-select whose columns call a volatile function is not merged into the outer query, so a product of a
        // product reads the inner one as a column instead of inlining it again (mmul of an inlined mmul stays a call
        // per row). Being plain SQL, once(x) is itself inlined to x, and parallel plans stay possible.
        QStringLiteral("CREATE OR REPLACE FUNCTION once(a numeric) RETURNS numeric LANGUAGE sql VOLATILE PARALLEL SAFE AS $$ "
                       "SELECT a $$")};
}
