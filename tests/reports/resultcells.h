#pragma once
// Reading a procedure's row set in the report tests: columns by their exact names, so both backends must spell
// them alike.
#include "db.h"
#include "procedures.h"
#include "reportfixture.h"
#include <QTest>

namespace ResultCells {

// Runs a procedure over the fixture's period (March 2026).
inline ProcResult call(const char *name, Procedures::Params params)
{
    params.insert("@bDate", QDateTime(ReportFixture::B, QTime()));
    params.insert("@eDate", QDateTime(ReportFixture::E, QTime()));
    return Procedures::call(QString::fromLatin1(name), params);
}

inline QVariant cell(const ProcResult &r, int row, const char *column)
{
    const int c = r.columns.indexOf(QString::fromLatin1(column));
    if (c < 0) qFatal("no column %s in %s", column, qPrintable(r.columns.join(u',')));
    return r.rows[row][c];
}

inline Money money(const ProcResult &r, int row, const char *column) { return moneyOf(cell(r, row, column)); }
inline QString text(const ProcResult &r, int row, const char *column) { return cell(r, row, column).toString().trimmed(); }

} // namespace ResultCells
