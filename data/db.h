#pragma once
// Data-access helpers shared by every layer: bound parameters only, errors as exceptions,
// one transaction guard, and the few differences between SQLite and PostgreSQL.
#include "money.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <stdexcept>

enum class Backend { SQLite, Postgres };

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &msg, const QString &code = {})
        : std::runtime_error(msg.toStdString()), m_msg(msg), m_code(code) {}
    QString message() const { return m_msg; }
    // The backend's own error code: SQLite's result code, PostgreSQL's SQLSTATE ("" when unknown).
    QString code() const { return m_code; }
private:
    QString m_msg;
    QString m_code;
};

// A failure that rolled the whole transaction back and may succeed when the transaction is run again:
// the embedded store busy or locked by another program, a PostgreSQL deadlock or serialization failure.
bool isTransient(const DbError &e);
// A unique key or unique index refused a row.
bool isUniqueViolation(const DbError &e);

Backend backendOf(const QSqlDatabase &db);

namespace Dialect {
// Aggregate sum that is exact for money on both backends ("msum" on SQLite, "SUM" on PostgreSQL).
QString sum(const QSqlDatabase &db, const QString &expr);
// Values bound for date-time and flag columns.
QVariant dateTime(const QDateTime &dt);
QVariant date(const QDate &d);
QVariant flag(bool b);
// SQL literal for a flag in a fixed statement ("1"/"0" on SQLite, "true"/"false" on PostgreSQL).
QString flagLiteral(const QSqlDatabase &db, bool b);
// The comparison that is true when two values differ, NULL counting as a value of its own.
QString distinctFrom(Backend backend);
// Case-insensitive, trailing-blank-insensitive text comparison expression.
QString textEquals(const QString &column, const QString &placeholder = QStringLiteral("?"));
// Join of two key columns equal but for trailing blanks. The caseless form it adds (implied by the plain
// one) lets the index on LOWER(RTRIM(indexed)) serve each row of the other table instead of a full scan.
QString sameKey(const QString &indexed, const QString &other);
// Identifier quoting (identifiers come only from fixed lists in code).
QString quoteIdent(const QString &name);
}

// Reading values back.
Money moneyOf(const QVariant &v);
Quantity qtyOf(const QVariant &v);
QDateTime dateTimeOf(const QVariant &v);
// The day of a stored date or date-time (dateTimeOf(v).date() without the local-time conversion).
QDate dateOf(const QVariant &v);
bool flagOf(const QVariant &v);

// Prepares, binds and runs; throws DbError with the server's message on failure.
QSqlQuery runSql(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// The same, read forward only on both backends: on PostgreSQL the rows then come one by one instead of as one
// buffered result, and the rest is dropped when another statement runs on the connection, so the caller reads the
// result to its end before running anything else.
QSqlQuery runSqlStreamed(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// A statement prepared once to run several times through execSql; throws DbError on failure.
QSqlQuery prepareSql(const QSqlDatabase &db, const QString &sql);
// Binds the values in order and runs a prepared statement; throws DbError on failure.
void execSql(QSqlQuery &q, const QVariantList &params);
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalarSql(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// Runs several statements separated by ";\n" (DDL scripts), stopping at the first error.
void runScript(const QSqlDatabase &db, const QStringList &statements);

// Begins on construction, rolls back on destruction unless committed. On SQLite the write lock is taken
// at the start (BEGIN IMMEDIATE), so that another program writing meanwhile makes this one wait (busy timeout)
// instead of failing later on a stale snapshot.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
private:
    QSqlDatabase m_db;
    bool m_done = false;
};

// Runs `work` (which opens its own Transaction) again after a transient failure, waiting a little longer each
// time, for at most `attempts` runs; the last failure is thrown. `again` may widen what is retried.
void retryTransient(const std::function<void()> &work, int attempts = 40,
                    const std::function<bool(const DbError &)> &again = {});

// A named connection under a unique name, closed and removed on destruction.
class ScopedConnection {
public:
    explicit ScopedConnection(const QString &what);
    ~ScopedConnection() { close(); }
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;
    const QString &name() const { return m_name; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    void close();
private:
    QString m_name;
};

// Registers the exact fixed-point SQL functions msum(x) and mmul(a,b) on an open SQLite connection.
void registerSqliteFunctions(const QSqlDatabase &db);
// Statements that create mmul(a,b) on PostgreSQL (half-even product to 4 decimals) and once(x), which hands x back
// and keeps the planner from copying the sub-select column it computes into each place that uses it.
QStringList postgresFunctionScript();
