#pragma once
// Registry of the account-set procedures: called by name, each a set-based statement on Cnn.
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

struct ProcResult {
    QStringList columns;
    QList<QVariantList> rows;
    QVariantMap outputs;   // output values by name, e.g. "@@sID"
    // The rows are the first of a longer listing, cut where the caller asked (ReportSql::FirstRowsParam).
    bool partial = false;
    // With partial: sums of the whole listing by column name, as exact money text, for the columns it sums.
    QVariantMap totals;
};

class Procedures {
public:
    using Params = QVariantMap;   // by parameter name, e.g. "@BillName"
    using Body = std::function<ProcResult(const QSqlDatabase &db, const Params &params)>;

    // Registers a procedure under its name (names match without regard to case).
    static void add(const QString &name, Body body);
    static bool exists(const QString &name);
    static QStringList names();
    // Runs a procedure on db (Cnn when not given); throws DbError on failure or for an unknown name.
    static ProcResult call(const QString &name, const Params &params, const QSqlDatabase &db);
    static ProcResult call(const QString &name, const Params &params);
};
