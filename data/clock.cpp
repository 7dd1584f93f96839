/*
 * Clock::now returns the time pinned by setNow while it is valid and the system time otherwise,
 * and today is derived from it.
 */
#include "clock.h"
#include <cstdlib>
#include <sys/stat.h>

namespace {
QDateTime g_fixed;
}

namespace Clock {
QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setNow(const QDateTime &fixed) { g_fixed = fixed; }

void useZoneFileOnce()
{
#ifndef _WIN32
    struct stat st;
    // Setting TZ only when /etc/localtime exists; the last setenv argument 0 never overwrites a
    // value.
    if (std::getenv("TZ") == nullptr && ::stat("/etc/localtime", &st) == 0) ::setenv("TZ", ":/etc/localtime", 0);
#endif
}
}
