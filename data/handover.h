#pragma once
// Writing the report hand-over period, as the windows that open a report do just before creating it.
#include "session.h"
#include <QDate>

namespace HandOver {

// RepBeginDate and RepEndDate as "yyyy-MM-dd".
inline void setPeriod(const QDate &begin, const QDate &end)
{
    Session &s = session();
    s.RepBeginDate = begin.toString(QStringLiteral("yyyy-MM-dd"));
    s.RepEndDate = end.toString(QStringLiteral("yyyy-MM-dd"));
}

// The period a report opened from the menu hands over: the first of today's month up to today.
inline void setThisMonth(const QDate &today)
{
    setPeriod(QDate(today.year(), today.month(), 1), today);
}

} // namespace HandOver
