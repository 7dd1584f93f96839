#pragma once
// Pieces shared by the report procedures: the period and key parameters, which bills count, and turning a
// query into a row set with exact money columns.
#include "procedures.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace ReportSql {

inline const QString All = QStringLiteral("*ALL");

// @bDate … @eDate as whole days: [begin midnight, the day after the end at midnight). Throws DbError when a
// date is missing or unreadable.
struct Period {
    QDateTime begin;
    QDateTime endExclusive;
};
Period period(const Procedures::Params &params);
// The period's begin and exclusive end, as bound for "ConfDate >= ? AND ConfDate < ?".
QVariantList bound(const Period &period);

// A listing asked for only its first rows names how many in this parameter; a procedure that can cut its
// listing there hands back those rows (a prefix of the whole listing, never a different order) and marks the
// result partial when more follow. Procedures that cannot cut ignore it and hand back every row.
inline const QString FirstRowsParam = QStringLiteral("@@FirstRows");
// The first page a report window opens with where it shows no column sums.
inline constexpr int FirstPageRows = 1000;
// The number asked for in FirstRowsParam; 0 for every row.
int firstRows(const Procedures::Params &params);

// A key parameter trimmed; "" or missing means "*ALL".
QString key(const Procedures::Params &params, const QString &name);

// Condition on master alias m: posted and not voided (a voided flag left NULL counts as not voided).
QString counted(const QSqlDatabase &db, const QString &alias = QStringLiteral("m"));
// Quantity of detail alias d signed by the master's RetuTag: a return counts negative.
QString signedQty(const QSqlDatabase &db);

// price × quantity rounded to money, half to even, as mmul(price, qty). On PostgreSQL a whole quantity (tested on
// `wholeTest`, the quantity column) times a price of four places needs no rounding and is taken as it is; any other
// product is rounded half to even by an expression of fewer numeric steps per row than the general mmul.
QString product(const QSqlDatabase &db, const QString &price, const QString &qty, const QString &wholeTest);
// amount × discount percent rounded to money, as product; a full price (100) leaves the amount as it is.
QString discounted(const QSqlDatabase &db, const QString &amount, const QString &percent);

// expr computed once in its sub-select: on PostgreSQL wrapped in once(), which keeps the sub-select from being merged
// into the outer query, so that an outer mmul of the column is inlined instead of called per row.
QString once(const QSqlDatabase &db, const QString &expr);

// ORDER BY terms appended after a listing's own keys where rows can tie on them (", a NULLS FIRST, b NULLS FIRST"),
// so that the rows come in one defined order, the same on both engines (PostgreSQL puts NULL last unless told).
QString thenBy(const QStringList &terms);

// A report's statement run and read forward only. On PostgreSQL the session compiles no machine code for it while
// it is read (on a year's lines compiling cost a second and gained nothing), then returns to its default. The sorts
// keep the default work_mem: sorting a year's lines in memory (64 or 256 MB) was no faster than on disk. Read the rows
// to the end before running another statement on the connection.
class Query {
public:
    Query(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    QSqlQuery &operator*() { return m_query; }
    QSqlQuery *operator->() { return &m_query; }

private:
    QSqlDatabase m_db;
    bool m_tuned = false;
    QSqlQuery m_query;
};

// The rows of q; the listed columns (case ignored) are read as money and handed out as exact decimal text.
ProcResult resultOf(QSqlQuery &q, const QStringList &moneyColumns);
// Runs the statement, read forward only, and hands back its rows as above.
ProcResult resultOf(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    const QStringList &moneyColumns);

// As above, with at most `firstRows` rows (0: all) for a statement that ends in its ORDER BY: the listing is cut
// there and marked partial when more rows follow.
ProcResult resultOf(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                    const QStringList &moneyColumns, int firstRows);

// Rows read with one more than `firstRows` asked for: the extra one is dropped and the result marked partial.
void cutAt(ProcResult &r, int firstRows);

// The listing `body` in `order` (an ORDER BY clause), its first `firstRows` rows as above; when cut, with the whole
// listing's exact sums of the `summed` columns in `totals`. firstRows 0: every row.
ProcResult firstRowsWithTotals(const QSqlDatabase &db, const QString &body, const QString &order,
                               const QVariantList &params, const QStringList &moneyColumns, int firstRows,
                               const QStringList &summed);

// Appends the column `name` = minuend − subtrahend to every row, exact.
void appendDifference(ProcResult &r, const QString &name, const QString &minuend, const QString &subtrahend);

} // namespace ReportSql
