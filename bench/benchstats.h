#pragma once
// Small helpers shared by the hand-run benchmarks: the median of repeated measures and the machine's load.
#include <QFile>
#include <QList>
#include <QString>
#include <algorithm>
#include <sys/resource.h>

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v[v.size() / 2];
}

// The 1, 5 and 15 minute load averages as the kernel gives them.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QStringLiteral("?");
}

// Processor time of this process (user + system): the machine may be shared, so wall time alone misleads.
inline double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
