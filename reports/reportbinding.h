#pragma once
// Small pieces the configured report windows share.
#include "reportwindow.h"
#include "commandtable.h"
#include <QPushButton>
#include <QVariantMap>

namespace ReportBinding {

// @bDate and @eDate of a procedure: the picked days at midnight.
inline QVariantMap period(const ReportParams &p)
{
    return {{QStringLiteral("@bDate"), p.begin.startOfDay()}, {QStringLiteral("@eDate"), p.end.startOfDay()}};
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
