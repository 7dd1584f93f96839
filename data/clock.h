#pragma once
#include <QDateTime>

// The one source of "now"; tests can pin it.
namespace Clock {
QDateTime now();
QDate today();
void setNow(const QDateTime &fixed);   // invalid value returns to the system clock
// Call first in main(), before any Qt object: with TZ unset the C library checks the zone file again at every
// local-time conversion (the PostgreSQL driver makes one per timestamp read); naming the file makes it read once.
// A TZ already set is kept.
void useZoneFileOnce();
}
