#pragma once
// KeysetPager reads a long ordered result page by page: each page is its own bound statement that starts after
// the last row read (keyed on that row's sort values), so no cursor stays open between pages and rows added or
// removed meanwhile never make a page repeat or skip a row. PagedTableModel is the base of the grid models
// that fill themselves through it: they fetch as the view scrolls, sort in the database and give their
// totals from one aggregate over the same filter.
#include "money.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>
#include <optional>

class KeysetPager {
public:
    // One term of the order. The terms together must identify a row: the last one is a unique key.
    // Empty values (NULL) come first in ascending order and last in descending order, on every backend.
    struct Term {
        QString expression;     // SQL over the statement's tables, from a fixed list in code
        bool nullable = true;   // false when the expression is never NULL (lets an index serve the order)
        bool descending = false;
    };
    struct Statement {
        QString columns;         // select list read for each row
        QString from;            // "FROM ... [JOIN ...]"
        // The FROM of the aggregate when joins that never change the count or the sums can be left out
        // ("" = from).
        QString aggregateFrom;
        QString where;           // conditions without "WHERE" ("" = every row)
        QVariantList params;     // bound to the placeholders of where
        QList<Term> order;
    };

    KeysetPager() = default;
    // Starts again from the first row.
    void reset(const QSqlDatabase &db, const Statement &statement);
    const Statement &statement() const { return m_st; }

    bool atEnd() const { return m_atEnd; }
    // The next rows after the last one read (at most limit; limit <= 0: all that remain).
    QList<QVariantList> next(int limit);
    // The rows after the last one read up to and including the row whose sort values keyCondition selects
    // (e.g. "M.SaleId = ?"); nothing when that row does not pass the filter or was read already.
    QList<QVariantList> through(const QString &keyCondition, const QVariantList &keyParams);
    // One aggregate over every row of the filter, e.g. {"COUNT(*)", "SUM(M.Amount)"}.
    QVariantList aggregate(const QStringList &expressions) const;

private:
    QString orderBy() const;
    QString selectList() const;
    // Condition (two-valued: never NULL) that a row comes after the row whose sort values are given.
    QString after(const QVariantList &values, QVariantList *params) const;
    QList<QVariantList> read(const QString &extra, const QVariantList &extraParams, int limit);

    QSqlDatabase m_db;
    Statement m_st;
    QVariantList m_last;   // sort values of the last row read
    bool m_started = false;
    bool m_atEnd = true;
};

// A read-only table that fills itself from a KeysetPager.
class PagedTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 300;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // A header click: the rows are read again in the new order from the database.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Every row of the filter, read in one statement.
    void fetchAll();
    // Reads up to the row keyCondition selects; its row number, -1 when it is not in the list.
    int fetchThrough(const QString &keyCondition, const QVariantList &keyParams, int keyColumn, const QVariant &key);

    // Figures of the whole list, from the last aggregate (not from the rows fetched so far).
    qint64 totalRows() const { return m_totalRows; }
    // The sum of a column over the whole list; nullopt when the column is not summed.
    std::optional<Money> columnTotal(int column) const;
    // The columns whose sums the aggregate computes.
    void setSummedColumns(const QList<int> &columns);

protected:
    // Starts over with a statement (its order replaced by the current one): first page and the aggregate.
    // Throws DbError (rows left empty).
    void open(const QSqlDatabase &db, const KeysetPager::Statement &statement);
    void clearRows();
    // The sort term of a column (an empty expression: the column cannot be sorted).
    virtual KeysetPager::Term sortTerm(int column) const = 0;
    // The terms that follow a sort column so that the order is total (ending with the unique key).
    virtual QList<KeysetPager::Term> tieBreak() const = 0;
    // The summable expression of a column ("" = none).
    virtual QString sumExpression(int column) const { Q_UNUSED(column); return {}; }
    // Turns a page's raw rows into the model's rows.
    virtual QVariantList convertRow(const QVariantList &raw) const = 0;
    // The default order (no header clicked).
    virtual QList<KeysetPager::Term> defaultOrder() const = 0;

    const QList<QVariantList> &rows() const { return m_rows; }
    const KeysetPager &pager() const { return m_pager; }

private:
    void append(const QList<QVariantList> &raw);
    void aggregate();
    void readFirstPage(const KeysetPager::Statement &statement, bool withAggregate);
    // The order of the last header click (or the default order).
    QList<KeysetPager::Term> currentOrder() const;

    KeysetPager m_pager;
    QSqlDatabase m_db;
    QList<QVariantList> m_rows;
    QList<int> m_summed;
    QHash<int, Money> m_totals;
    qint64 m_totalRows = 0;
    bool m_fetching = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
