#pragma once
// Reads the rows of a forward-only SELECT straight from the driver's own handle (SQLite's statement, PostgreSQL's
// row), giving each cell the value QSqlQuery::value would give, of the same type. A cell whose stored text equals
// the one above it in its column shares that row's value instead of being converted again: report listings repeat
// a bill's date, number and party on each of its lines.
#include <QSqlQuery>
#include <QVariant>
#include <string>
#include <vector>

class RowReader {
public:
    // q: executed, active, read forward only; read it through this reader only from here on.
    explicit RowReader(QSqlQuery &q);
    // The next row; false after the last. Throws DbError when the driver fails.
    bool next();
    int columns() const { return int(m_cells.size()); }
    const QVariant &value(int i) const { return m_cells[size_t(i)].value; }
    // The cell's stored text was the same in the row before (its value is that row's).
    bool repeated(int i) const { return m_cells[size_t(i)].repeated; }

private:
    enum class Kind { Sqlite, Postgres, Other };
    struct Cell {
        QVariant value;
        std::string raw;       // the stored text or bytes the value came from
        bool null = false;
        bool known = false;    // raw/null describe `value`
        bool repeated = false;
        unsigned type = 0;     // PostgreSQL: the column's type oid
        // PostgreSQL timestamps: made here once the first one made so matched the driver's.
        bool timeChecked = false;
        bool timeDirect = false;
    };
    bool nextSqlite();
    bool nextPostgres();
    // A PostgreSQL timestamp cell (not NULL) as the driver gives it.
    QVariant timestamp(Cell &c, int column, const char *data, size_t size);
    // QSqlQuery::next; false at the end, DbError when the driver failed.
    bool queryNext();
    // Every cell as QSqlQuery::value gives it.
    void takeFromQuery();
    // Keeps `value` when the raw cell is the one before, else converts it with `convert`.
    template<typename Convert> void take(Cell &c, bool null, const char *data, size_t size, Convert &&convert);

    QSqlQuery &m_q;
    Kind m_kind = Kind::Other;
    void *m_stmt = nullptr;   // sqlite3_stmt*
    bool m_started = false;
    bool m_done = false;
    std::vector<Cell> m_cells;
};
