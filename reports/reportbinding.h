#pragma once
// Small pieces the configured report windows share.
#include "reportwindow.h"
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

} // namespace ReportBinding
