/*
 * Helpers for showing a single window: whether one is still open, raising a top-level or MDI
 * window, and finding the MDI area and the widgets among which to look.
 */
#include "showsingleform.h"
#include <QApplication>

namespace singleform {

bool isOpen(const QWidget *w)
{
    // Null counts as closed, as does a widget whose _sd_closed property is true.
    return w && !w->property("_sd_closed").toBool();
}

void bringToFront(QWidget *w)
{
    if (w->isMinimized()) w->showNormal();
    w->raise();
    if (w->isVisible()) w->activateWindow();
    w->setFocus();
}

void bringToFront(QMdiArea *area, QMdiSubWindow *sub)
{
    if (!sub) return;
    if (sub->isMinimized()) sub->showNormal();
    if (sub->isHidden()) sub->show();
    sub->raise();
    area->setActiveSubWindow(sub);
    if (QWidget *w = sub->widget()) w->setFocus();
}

QMdiArea *areaOf(QWidget *owner)
{
    if (!owner) return nullptr;
    if (auto *a = qobject_cast<QMdiArea *>(owner)) return a;
    return owner->findChild<QMdiArea *>();
}

QList<QWidget *> candidates(QWidget *owner)
{
    if (owner) return owner->findChildren<QWidget *>();
    return QApplication::topLevelWidgets();
}

} // namespace singleform
