/*
 * Opens a party's detail report window after the rights check of the command that opens that
 * window. Before creating the window it leaves the party id, this month up to today and "*ALL"
 * item and salesperson keys in the session for the report to read.
 */
#include "partydetail.h"
#include "clock.h"
#include "commandtable.h"
#include "handover.h"
#include "session.h"
#include "tmainfrm.h"
#include "utilty.h"
#include <QMdiArea>
#include <QMdiSubWindow>

bool partyDetailAvailable(const QString &windowId)
{
    return hasWindowFactory(windowId);
}

bool openPartyDetail(const QString &windowId, const QString &relaId)
{
    if (!hasWindowFactory(windowId)) return false;
    // Only the first command whose window matches is checked. A command with an empty code, or no
    // matching command at all, opens the window without a rights check.
    for (const Commands::Command &c : Commands::table()) {
        if (c.window != windowId) continue;
        if (!c.code.isEmpty() && !CheckPower(c.column(), c.code)) return false;
        break;
    }
    // The report's own hand-over from the menu, for this party: nothing another window left behind.
    Session &s = session();
    HandOver::setThisMonth(Clock::today());
    s.RepRelaId = relaId.trimmed();
    s.RepItemKey = s.RepSaleName = QStringLiteral("*ALL");
    TMainFrm *main = TMainFrm::instance();
    QMdiArea *area = main ? main->mdiArea() : nullptr;
    QWidget *w = createWindow(windowId, {QString(), main, area});
    if (!w) return false;
    // The window is wrapped in an MDI sub-window only when the factory did not already place it in
    // one, and that sub-window is deleted when closed.
    if (area && !qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        area->addSubWindow(w)->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return true;
}
