#pragma once
// Procedures that live in the data layer itself; registered by the registry on first use.
#include "procedures.h"

void registerDataProcedures();

// Value of a parameter looked up without regard to case; the leading "@" may be left out by the caller.
QVariant procParam(const Procedures::Params &params, const QString &name);

// What Sp_GetBillID hands out for a counter whose next value is `next`: the work id, then at least four digits.
QString billCounterText(const QString &workId, qlonglong next);
ProcResult Sp_GetBillID(const QSqlDatabase &db, const Procedures::Params &params);
