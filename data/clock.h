#pragma once
#include <QDateTime>

// The one source of "now"; tests can pin it.
namespace Clock {
QDateTime now();
QDate today();
void setNow(const QDateTime &fixed);   // invalid value returns to the system clock
}
