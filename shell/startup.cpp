#include "startup.h"
#include "aboutbox.h"
#include "adminwindows.h"
#include "commandtable.h"
#include "programlook.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tlogfrm.h"
#include "tloginfrm.h"
#include "tmainfrm.h"
#include "tfrmchangezhtao.h"
#include "tform2.h"
#include "tseversetfrm.h"
#include "tztglfrm.h"
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace Startup {
namespace {

bool defaultServerSettings()
{
    return !TSeverSetFrm::endsProgram(ShowServerSettings(true));
}

QWidget *navigatorPlaceholder()
{
    auto *w = new QWidget;
    w->setObjectName(WindowIds::Navigator);
    w->setWindowTitle(QStringLiteral("业务导航"));
    auto *layout = new QVBoxLayout(w);
    auto *label = new QLabel(QStringLiteral("业务导航"), w);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return w;
}

}

void registerShellWindows()
{
    registerWindowFactory(WindowIds::AccountSetManager, [](const WindowRequest &r) -> QWidget * {
        return new TZtglFrm(BooksetProfile::forProgram(), r.owner);
    });
    registerWindowFactory(WindowIds::ChangeAccountSet, [](const WindowRequest &r) -> QWidget * {
        auto *dlg = new TfrmChangezhtao(r.owner);
        auto *main = qobject_cast<TMainFrm *>(r.owner);
        if (!main) main = TMainFrm::instance();
        if (main) dlg->onChanged = [main] { main->refreshStatusPanels(); };
        return dlg;
    });
    registerWindowFactory(WindowIds::About, [](const WindowRequest &r) -> QWidget * { return new AboutBox(r.owner); });
    registerWindowFactory(WindowIds::Navigator, [](const WindowRequest &r) -> QWidget * {
        auto *main = qobject_cast<TMainFrm *>(r.owner);
        return new TForm2([main](const QString &id) {
            if (TMainFrm *m = main ? main : TMainFrm::instance()) m->runCommand(id);
        });
    });
    registerAdminWindows();
}

void createNavigator(TMainFrm *mainWindow)
{
    QMdiArea *mdi = mainWindow->mdiArea();
    QWidget *nav = createWindow(WindowIds::Navigator, {QString(), mainWindow, mdi});
    if (!nav) nav = navigatorPlaceholder();
    auto *sub = qobject_cast<QMdiSubWindow *>(nav);
    if (!sub) sub = qobject_cast<QMdiSubWindow *>(nav->parentWidget());
    if (!sub || sub->mdiArea() != mdi)
        sub = mdi->addSubWindow(nav, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowMinMaxButtonsHint);
    // Closing the navigator only minimises it: it stays for the whole run.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->resize(625, 414);
    nav->show();
    sub->show();
}

std::unique_ptr<TMainFrm> run(const Options &options)
{
    // 1. Splash, painted at once.
    std::unique_ptr<TLogFrm> splash;
    if (options.splash) {
        splash = std::make_unique<TLogFrm>();
        splash->showNow();
    }
    // 2. Icon, locale and style. The application title is not made the display name: the platform
    // would append it to every window title.
    ProgramLook::apply();
    // 3. Main window (shown later by the caller).
    auto mainWindow = std::make_unique<TMainFrm>();
    // 4. Data module: master connection, or the server settings in first-run mode.
    dm().closeAccountSet();
    if (!ConnectServer()) {
        const bool goOn = options.serverSettings ? options.serverSettings() : defaultServerSettings();
        if (!goOn) return nullptr;
    }
    // 5. Business navigator.
    createNavigator(mainWindow.get());
    // 6. Login, modal; the splash goes first.
    auto login = std::make_unique<TLoginFrm>();
    splash.reset();
    prompter().exec(login.get());
    login.reset();
    // 7. Only a signed-in user gets the main window.
    if (!session().LoginOk) return nullptr;
    return mainWindow;
}

}
