#pragma once
// The report window helpers of reportwindowtest.h for tests that keep their own clock.
#include "reportwindowtest.h"

namespace ReportWindowChecks {

using ReportWindowTest::select;
using ReportWindowTest::topLevel;

// The hand-over values and bill flags as after start-up (the clock is left alone).
inline void resetHandOver() { ReportWindowTest::resetSession(); }

inline void closeOpenedWindows() { ReportWindowTest::deleteOpenWindows(); }

// The report window of a command's factory with a model tester attached.
inline ReportWindow *open(const QString &id) { return ReportWindowTest::open(id); }

} // namespace ReportWindowChecks
