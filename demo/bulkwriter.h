#pragma once
// Rows of schema tables gathered and sent as multi-row INSERTs with bound values, in batches.
// Each row is checked against its columns and bound exactly as a bill save binds it.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class BulkWriter {
public:
    explicit BulkWriter(QSqlDatabase db);
    ~BulkWriter();
    BulkWriter(const BulkWriter &) = delete;
    BulkWriter &operator=(const BulkWriter &) = delete;

    // Queues a row: the schema columns present in values (counters left to the database), and tells the
    // books owned on the connection (if any) about it. Throws DbError for a value that does not fit its column.
    // Sends every queued row when enough are queued.
    void add(const QString &table, const QVariantMap &values);
    // Sends every queued row, the rows of a table together, tables in the order they were first queued (lines
    // queued before their master go first).
    void flush();
    qint64 rowsWritten() const { return m_written; }

private:
    struct Group {
        QString table;
        QStringList columns;
        QVariantList params;
        int rows = 0;
    };
    void send(Group &g);
    QSqlQuery &statement(const Group &g, int rows);

    QSqlDatabase m_db;
    int m_maxParams;
    QList<Group> m_groups;
    QHash<QString, int> m_index;                          // table + columns -> group
    QStringList m_tables;                                 // tables in the order first queued
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared; // statement text -> prepared query
    qint64 m_queuedParams = 0;
    qint64 m_written = 0;
};
