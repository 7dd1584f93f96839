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

    // Queues a row: the schema columns present in values (counters left to the database). Throws DbError
    // for a value that does not fit its column. Sends every queued row when a batch is full.
    void add(const QString &table, const QVariantMap &values);
    // Sends every queued row, tables in the order they were first queued.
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

    QSqlDatabase m_db;
    QList<Group> m_groups;
    QHash<QString, int> m_index;                          // table + columns -> group
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared; // statement text -> prepared query
    qint64 m_written = 0;
};
