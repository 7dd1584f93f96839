#pragma once
// ShowSingleForm<T>: one window of a class at a time. If a window of exactly class T is open it is
// restored when minimised, brought to the front, focused and returned; otherwise a new one is made.
// An MDI form (derived from TFrm) goes into the MDI area (the one given, or the owner's); it is shown.
// Other windows are created owned by owner (the application when none) and left for the caller to show.
#include "tfrm.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <type_traits>
#include <typeinfo>

namespace singleform {
// Whether w counts as open (not closed and waiting to be freed).
bool isOpen(const QWidget *w);
// Restores, raises and focuses an existing window.
void bringToFront(QWidget *w);
void bringToFront(QMdiArea *area, QMdiSubWindow *sub);
// The MDI area of owner: owner itself, or an area inside it.
QMdiArea *areaOf(QWidget *owner);
// Windows to look through: owner's descendants, or the application's top-level widgets.
QList<QWidget *> candidates(QWidget *owner);

template <class T>
T *findInArea(QMdiArea *area)
{
    for (QMdiSubWindow *sub : area->subWindowList()) {
        QWidget *w = sub->widget();
        if (w && typeid(*w) == typeid(T) && isOpen(w)) return static_cast<T *>(w);
    }
    return nullptr;
}
} // namespace singleform

template <class T, class Make>
T *ShowSingleForm(QMdiArea *area, Make make)
{
    if (T *w = singleform::findInArea<T>(area)) {
        singleform::bringToFront(area, qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        return w;
    }
    T *w = make();
    if constexpr (std::is_base_of_v<TFrm, T>) {
        w->showInArea(area);
    } else {
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        area->setActiveSubWindow(sub);
    }
    w->setFocus();
    return w;
}

template <class T>
T *ShowSingleForm(QMdiArea *area)
{
    return ShowSingleForm<T>(area, [] { return new T(); });
}

template <class T, class Make>
T *ShowSingleForm(QWidget *owner, Make make)
{
    if constexpr (std::is_base_of_v<TFrm, T>) {
        if (QMdiArea *area = singleform::areaOf(owner)) return ShowSingleForm<T>(area, make);
    }
    for (QWidget *w : singleform::candidates(owner)) {
        if (typeid(*w) == typeid(T) && singleform::isOpen(w)) {
            singleform::bringToFront(w);
            return static_cast<T *>(w);
        }
    }
    return make();
}

template <class T>
T *ShowSingleForm(QWidget *owner = nullptr)
{
    return ShowSingleForm<T>(owner, [owner] { return new T(owner); });
}
