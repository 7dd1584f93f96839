#pragma once
// Bill counters and taken bill numbers held in memory while one writer owns an account set outright (demo
// books being made, nobody else signed in). Seeded from the database once; while an instance lives it is
// installed on its connection and NewBillId, ConsumeBillId, LockBillId and ValueExists answer from it.
// The owner notes every row it writes (BulkWriter does) and writes the counters back inside its transaction.
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

class OwnedBooks {
public:
    // `numbers`: text columns (table, column) whose taken values are kept here. Throws DbError for a column the
    // schema does not know as text, or when another instance is installed.
    OwnedBooks(QSqlDatabase db, const QList<std::pair<QString, QString>> &numbers);
    ~OwnedBooks();
    OwnedBooks(const OwnedBooks &) = delete;
    OwnedBooks &operator=(const OwnedBooks &) = delete;

    // The instance installed on this connection, or nullptr.
    static OwnedBooks *on(const QSqlDatabase &db);

    // As Sp_GetBillID: the counter's next number (a missing counter starts at 0), not consumed.
    QString nextId(const QString &table, const QString &workId);
    void consume(const QString &table, const QString &workId);
    // Whether table.column holds value, compared as the database compares text; nullopt when not kept here.
    std::optional<bool> exists(const QString &table, const QString &column, const QString &value) const;
    // A row about to be written to table.
    void noteRow(const QString &table, const QVariantMap &values);
    // Counters changed since the last call, written to BillId.
    void writeCounters();

    // Text as the database's LOWER(RTRIM(x)) compares it (the codes and numbers kept in memory are ASCII,
    // where both backends fold case alike).
    static QString textKey(const QString &s);

private:
    struct Counter {
        QString billName;   // spelling first seen
        QString workId;
        qlonglong value = 0;
        bool stored = false;
        bool changed = false;
    };
    Counter &counter(const QString &table, const QString &workId);

    QSqlDatabase m_db;
    QHash<QString, Counter> m_counters;       // key of (BillName, WorkID)
    QStringList m_counterOrder;               // keys in the order first seen
    // Key of the table -> its kept columns (schema spelling) -> keys of their values.
    QHash<QString, QHash<QString, QSet<QString>>> m_numbers;
};
