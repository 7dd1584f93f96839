/*
 * Registers factories for the admin windows. The rights and log windows are made without a parent,
 * and the dialogs get the requesting owner as parent. The change-operator and system-parameter
 * dialogs also update main-window status panels 0 and 2 when their signals fire.
 */
#include "adminwindows.h"
#include "commandtable.h"
#include "tfrmchanguser.h"
#include "tfrmpoweset.h"
#include "tfrmsetsys.h"
#include "tmainfrm.h"
#include "tmodipwfrm.h"
#include "toperlogfrm.h"

namespace {
TMainFrm *mainOf(const WindowRequest &r)
{
    // Prefers the requesting owner; otherwise TMainFrm::instance(). If both give null, the status
    // connection is skipped.
    if (auto *m = qobject_cast<TMainFrm *>(r.owner)) return m;
    return TMainFrm::instance();
}
}

void registerAdminWindows()
{
    registerWindowFactory(WindowIds::PowerSet, [](const WindowRequest &) -> QWidget * {
        return new TFrmPoweSet;
    });
    registerWindowFactory(WindowIds::OperLog, [](const WindowRequest &) -> QWidget * {
        return new TFrmOperLog;
    });
    registerWindowFactory(WindowIds::ModifyPassword, [](const WindowRequest &r) -> QWidget * {
        return new TModiPwFrm(r.owner);
    });
    registerWindowFactory(WindowIds::ChangeUser, [](const WindowRequest &r) -> QWidget * {
        auto *dlg = new TFrmChangUser(r.owner);
        if (TMainFrm *m = mainOf(r))
            QObject::connect(dlg, &TFrmChangUser::operatorChanged, m,
                             [m](const QString &name) { m->setPanelText(0, TFrmChangUser::statusText(name)); });
        return dlg;
    });
    registerWindowFactory(WindowIds::SetSys, [](const WindowRequest &r) -> QWidget * {
        auto *dlg = new TFrmSetSys(r.owner);
        if (TMainFrm *m = mainOf(r))
            QObject::connect(dlg, &TFrmSetSys::machineNumberChanged, m,
                             [m](const QString &no) { m->setPanelText(2, TFrmSetSys::statusText(no)); });
        return dlg;
    });
}
