#pragma once
// The account-set and master databases described once in code: tables, columns, kinds, keys and indexes.
// Each backend's DDL is generated from this description; seeds and upgrade steps live beside it.
#include "db.h"
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

namespace Schema {

enum class Kind { Text, Money, Qty, Flag, DateTime, Byte, Small, Int, Counter, Picture, Decimal };

struct Column {
    QString name;
    Kind kind;
    int width = 0;      // Text: characters; Decimal: digits
    int decimals = 0;   // Decimal only
    bool required = false;
    // Fixed literal default (numbers only). Empty: flags default false, money and qty default 0.
    QString defaultValue = {};
};

struct ForeignKey {
    QStringList columns;
    QString refTable;
    QStringList refColumns;
    bool cascade = false;   // ON DELETE CASCADE ON UPDATE CASCADE
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList primaryKey;
    QList<QStringList> uniques;
    QList<QStringList> indexes;
    QList<ForeignKey> foreignKeys = {};
    // Indexes that serve an order with empty values first: PostgreSQL gets their nullable columns NULLS FIRST
    // (SQLite orders NULL first anyway).
    QList<QStringList> orderIndexes = {};
    // Columns looked up ignoring case and trailing blanks: indexed as LOWER(RTRIM(column)).
    QStringList caselessIndexes = {};
    // PostgreSQL: percentage of a page that inserts fill (0: the server's default).
    int fillFactor = 0;

    const Column *column(const QString &name) const;   // case-insensitive
};

const QList<Table> &accountSetTables();
const QList<Table> &masterTables();
// Case-insensitive, account-set tables first, then master tables; nullptr when unknown.
const Table *findTable(const QString &name);
// Case-insensitive; used to whitelist identifiers before they go into SQL text.
bool hasColumn(const QString &table, const QString &column);

// Limits a value must keep to be stored in a column, the same on both backends.
// Largest magnitude of a numeric column as exact text ("9999999.99" for qty, "999999999999999.9999" for money),
// "" for other kinds.
QString maxMagnitude(const Column &column);
// Why a value does not fit a column, naming the field ("" when it fits): text longer than the column, a number
// out of the column's range or not a number at all. Null and empty values fit.
QString fitError(const Table &table, const Column &column, const QVariant &value);
// Throws DbError with fitError's message for the first value of row that does not fit its column.
void requireFits(const Table &table, const QVariantMap &row);
// Text cut to the column's width (unchanged for other kinds or unknown columns).
QString fitText(const QString &table, const QString &column, const QString &text);

// Column type as written in DDL for a backend ("varchar(20)", "numeric(19,4)", ...).
QString columnType(Backend backend, const Column &column);
// CREATE TABLE statements followed by their CREATE INDEX statements.
QStringList createStatements(Backend backend, const QList<Table> &tables);
QStringList createStatements(Backend backend, const Table &table);

// Catalogue look-ups on an open database (case-insensitive names).
bool tableExists(const QSqlDatabase &db, const QString &table);
bool columnExists(const QSqlDatabase &db, const QString &table, const QString &column);
// Lower-cased column names of a table as the database has them.
QStringList databaseColumns(const QSqlDatabase &db, const QString &table);

// Adds a described column to an existing table when the database lacks it (nullable, with its default).
// Returns true when it was added.
bool ensureColumn(const QSqlDatabase &db, const QString &table, const QString &column);

// Version of the schema that createAccountSet builds and upgrade reaches.
int currentVersion();
// Version recorded in the database; 0 when it carries none.
int storedVersion(const QSqlDatabase &db);

// Creates every table, index, function (postgresFunctionScript() on PostgreSQL) and seed row of a new account set
// on an open, empty database. The caller holds the transaction.
void createAccountSet(const QSqlDatabase &db, const QString &adminPassword);
// Creates the master tables that are missing.
void createMaster(const QSqlDatabase &db);

// One upgrade step: brings a database from version N-1 to N. Steps must tolerate columns that an earlier
// step already added from the current description (use ensureColumn and IF NOT EXISTS).
using Step = std::function<void(const QSqlDatabase &)>;
// The ordered steps; step 1 is the initial schema. currentVersion() == steps().size().
const QList<Step> &steps();
// Runs the steps the database still lacks, each in its own transaction together with its version update.
// Must not be called inside an open transaction. Throws DbError; a failing step leaves the earlier ones done.
// A database newer than the program is left alone and reported with DbError.
void upgrade(const QSqlDatabase &db);
void upgrade(const QSqlDatabase &db, const QList<Step> &stepList);

// The function codes with their display names (the seed of SystemFun), in code order.
QList<QPair<QString, QString>> systemFunctions();
// The built-in settlement methods (PayMentZL codes 1..6), in code order: name, remark.
QList<QPair<QString, QString>> builtInPaymentMethods();

// Name of the administrator, who holds every right.
inline const QString AdminName = QStringLiteral("管理员");

}
