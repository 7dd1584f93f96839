#pragma once
// Small pieces the configured report windows share.
#include "reportwindow.h"
#include "clock.h"
#include "commandtable.h"
#include "procedures/reportsql.h"
#include "handover.h"
#include "session.h"
#include <QPushButton>
#include <QVariantMap>

namespace ReportBinding {

// @bDate and @eDate of a procedure: the picked days at midnight.
inline QVariantMap period(const ReportParams &p)
{
    return {{QStringLiteral("@bDate"), p.begin.startOfDay()}, {QStringLiteral("@eDate"), p.end.startOfDay()}};
}

// A configured report window's shell, named after its class.
inline ReportWindow *make(const char *objectName, const QString &caption)
{
    auto *w = new ReportWindow(caption);
    w->setObjectName(QString::fromLatin1(objectName));
    return w;
}

// The picked days as the procedures' period.
inline ReportSql::Period periodOf(const ReportParams &p)
{
    return {p.begin.startOfDay(), p.end.addDays(1).startOfDay()};
}

// A detail window opened by a main-window command (not by a drill-down) starts on today − daysBack … today,
// every key "*ALL"; nothing a drill-down or a bill left behind reaches it.
inline void presetFromCommand(const WindowRequest &request, int daysBack)
{
    if (request.commandId.isEmpty()) return;
    const QDate today = Clock::today();
    Session &s = session();
    HandOver::setPeriod(today.addDays(-daysBack), today);
    s.RepRelaId = s.RepItemKey = s.RepSaleName = QStringLiteral("*ALL");
}

// The same for a detail whose command hands over this month up to today.
inline void presetMonthFromCommand(const WindowRequest &request)
{
    if (request.commandId.isEmpty()) return;
    Session &s = session();
    HandOver::setThisMonth(Clock::today());
    s.RepRelaId = s.RepItemKey = s.RepSaleName = QStringLiteral("*ALL");
}

// A window that runs as soon as it opens.
inline QWidget *running(ReportWindow *w)
{
    w->run();
    return w;
}

// "明细" opens the detail window `windowId` with the row's `field` as the hand-over `key`; while that window is
// not built the button is disabled and a double click does nothing.
inline void drillTo(ReportWindow *w, const QString &windowId, HandOverKey key, const QString &field)
{
    const bool built = hasWindowFactory(windowId);
    if (auto *b = w->findChild<QPushButton *>(QStringLiteral("DetailButton"))) b->setEnabled(built);
    if (!built) return;
    w->setDrillDown([w, windowId, key, field](int row) {
        w->openDetail(windowId, key, w->model()->value(row, field).toString().trimmed());
    });
}

} // namespace ReportBinding
