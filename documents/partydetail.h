#pragma once
// "明细帐目" of a bill: the party's detail report, opened with that report's own rights check.
#include <QString>

// Whether the report window is available (the button stays disabled until it is).
bool partyDetailAvailable(const QString &windowId);
// Hands the party over (RepRelaId, with this month up to today) and opens the report; false when refused or
// unavailable.
bool openPartyDetail(const QString &windowId, const QString &relaId);
