/*
 * Implements the two base windows and the application-wide Enter handling. install() places a
 * single EnterFilter on the application. For an unmodified Return or Enter on the focus widget
 * inside a TFrm or TFrmb, the filter either moves a grid to its next column, clicks the focused
 * push button, or moves the focus with focusNext. TFrm also manages its MDI sub-window: the flags
 * it is created with, and freeing it together with the form. Both base windows mark themselves
 * with a closed property once a close is accepted.
 */
#include "tfrm.h"
#include "programlook.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace enterwalk {

namespace {

// The base window that owns w's Enter handling: the nearest TFrm/TFrmb ancestor in w's own window.
QWidget *formOf(QWidget *w)
{
    // The TFrm/TFrmb test comes before the window test, so a top-level TFrmb is found itself. A
    // widget in some other window, such as a popup, belongs to no form.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<TFrm *>(p) || qobject_cast<TFrmb *>(p)) return p;
        if (p->isWindow()) return nullptr;
    }
    return nullptr;
}

QTableView *gridOf(QWidget *w, QWidget *form)
{
    // The search stops at the form, so only a table inside it counts. A cell editor inside a
    // table's viewport finds that table.
    for (QWidget *p = w; p && p != form; p = p->parentWidget()) {
        if (auto *v = qobject_cast<QTableView *>(p)) return v;
    }
    return nullptr;
}

class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // The keypad modifier is masked out so the keypad Enter counts. Shift, Ctrl or Alt with
        // Enter passes through untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w) return false;

        // An application filter sees the key again at each object it propagates to. Only the
        // delivery to the focus widget does the work.
        if (w != QApplication::focusWidget()) {
            // The same Enter bubbling up from a grid that already took it: stop it here so that
            // a dialog's default button does not fire.
            if (event == m_gridEvent && m_grid && w->isAncestorOf(m_grid)) return true;
            return false;
        }
        // Cleared on each fresh Enter. The stored event pointer is only ever compared, never
        // dereferenced.
        m_gridEvent = nullptr;
        m_grid = nullptr;
        QWidget *form = formOf(w);
        if (!form) return false;
        // The property is checked on w and on each ancestor below the form, so one marked
        // container covers all its children.
        for (QWidget *p = w; p && p != form; p = p->parentWidget())
            if (p->property(KeepEnterProperty).toBool()) return false;
        if (QTableView *grid = gridOf(w, form)) {
            nextColumn(grid);
            if (w != grid) return true;  // an open cell editor: moving on commits it
            m_gridEvent = event;
            m_grid = grid;
            return false;  // the grid sees the key as usual
        }
        // A focused push button is pressed, as a dialog key would.
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // A disabled button still consumes the key, and nothing happens.
            if (button->isEnabled()) button->click();
            return true;
        }
        focusNext(form);
        return true;
    }

private:
    QEvent *m_gridEvent = nullptr;
    QPointer<QTableView> m_grid;
};

} // namespace

void install()
{
    // A QPointer, so if the filter is destroyed together with its QApplication, a later call can
    // install a new one.
    static QPointer<EnterFilter> filter;
    if (filter || !qApp) return;
    filter = new EnterFilter(qApp);
    qApp->installEventFilter(filter);
}

QWidget *focusNext(QWidget *form)
{
    // The walk starts from the current focus if it lies inside the form, otherwise from the form
    // itself.
    QWidget *start = QApplication::focusWidget();
    if (!start || !form->isAncestorOf(start)) start = form;
    QWidget *w = start;
    // The guard bounds the walk in case the focus chain never returns to its start.
    for (int guard = 0; guard < 100000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == start) break;
        if (!form->isAncestorOf(w) || w->isWindow()) continue;
        // Only widgets that accept Tab focus (TabFocus or StrongFocus) qualify; click-only and
        // no-focus widgets are skipped.
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        if (w->focusProxy()) continue;
        // isVisibleTo(form) also skips widgets on hidden pages while the form itself is not yet
        // shown.
        if (!w->isVisibleTo(form) || !w->isEnabled()) continue;
        w->setFocus(Qt::TabFocusReason);
        return w;
    }
    // No candidate was found, so the focus is unchanged and the current focus widget (possibly
    // null) is returned.
    return QApplication::focusWidget();
}

// Columns are walked in visual order. Example: with 4 sections and the current cell at visual 3,
// step 1 gives (3+1+4)%4=0, which wraps to the first visual column. Hidden sections are skipped;
// if all are hidden, nothing moves.
void nextColumn(QTableView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model) return;
    const QModelIndex cur = view->currentIndex();
    const QModelIndex parent = cur.isValid() ? cur.parent() : view->rootIndex();
    if (model->rowCount(parent) == 0) return;
    // With no current cell, row 0 is used.
    const int row = cur.isValid() ? cur.row() : 0;
    QHeaderView *h = view->horizontalHeader();
    const int n = h->count();
    if (n == 0) return;
    // -1 makes the first step land on visual column 0. Adding n in the next line keeps the operand
    // non-negative.
    const int v = cur.isValid() ? h->visualIndex(cur.column()) : -1;
    for (int step = 1; step <= n; ++step) {
        const int logical = h->logicalIndex((v + step + n) % n);
        if (logical < 0 || h->isSectionHidden(logical)) continue;
        view->setCurrentIndex(model->index(row, logical, parent));
        return;
    }
}

} // namespace enterwalk

namespace {
const char *ClosedProperty = "_sd_closed";
}

TFrm::TFrm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrm"));
    // Closing deletes the form; event() extends this to its sub-window.
    setAttribute(Qt::WA_DeleteOnClose);
    enterwalk::install();
}

QMdiSubWindow *TFrm::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

QSize TFrm::sizeHint() const
{
    // WA_Resized is set by an explicit resize. Example: resized to 400x300 with a minimum hint of
    // 200x500, the hint becomes 400x500.
    return testAttribute(Qt::WA_Resized) ? size().expandedTo(minimumSizeHint()) : QWidget::sizeHint();
}

QMdiSubWindow *TFrm::showInArea(QMdiArea *area)
{
    QMdiSubWindow *sw = subWindow();
    // A form already in this area keeps its sub-window. Otherwise a new one is made with
    // subWindowFlags, and empty flags there mean Qt's defaults.
    if (!sw || sw->mdiArea() != area) sw = area->addSubWindow(this, subWindowFlags());
    show();
    sw->show();
    area->setActiveSubWindow(sw);
    return sw;
}

void TFrm::setTitleButtons(Qt::WindowFlags buttons)
{
    m_titleButtons = buttons;
    m_ownTitleButtons = true;
    // An existing sub-window gets the new buttons at once; forms not yet in an area get them in
    // showInArea.
    if (QMdiSubWindow *sw = subWindow()) sw->setWindowFlags(subWindowFlags());
}

Qt::WindowFlags TFrm::subWindowFlags() const
{
    if (!m_ownTitleButtons) return {};
    return Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | m_titleButtons;
}

bool TFrm::event(QEvent *event)
{
    // ParentChange arrives when addSubWindow moves the form into its sub-window. UniqueConnection
    // stops a repeated parent change from connecting twice.
    if (event->type() == QEvent::ParentChange) {
        // Closing the form also frees the sub-window around it.
        if (QMdiSubWindow *sw = subWindow()) {
            sw->setAttribute(Qt::WA_DeleteOnClose);
            connect(this, &QObject::destroyed, sw, &QObject::deleteLater, Qt::UniqueConnection);
        }
    }
    return QWidget::event(event);
}

void TFrm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Only an accepted close sets the marker; a close that is ignored leaves the form unmarked.
    if (event->isAccepted()) setProperty(ClosedProperty, true);
}

TFrmb::TFrmb(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmb"));
    setAttribute(Qt::WA_DeleteOnClose);
    ProgramLook::plainDialog(this);
    enterwalk::install();
}

void TFrmb::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted()) setProperty(ClosedProperty, true);
}

QPushButton *formButton(QWidget *parent, const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // Without auto-default, a QDialog does not turn this button into the default when it takes the
    // focus, so Enter presses it only through the filter, and only while it is focused.
    b->setAutoDefault(false);
    return b;
}
