/*
 * Runs the main MDI window. Its menus and actions are built from Commands::table(), and each
 * action calls runCommand with its id. runCommand follows Run aliases, handles exit and
 * window-menu commands, and passes window commands to openWindow. openWindow checks the factory
 * and the right, and may first close the current books' windows. It then applies flags and period
 * and creates the window, under a wait panel when the command asks for one. The window is either
 * run modally or placed in the MDI area. Command states are recomputed before any menu opens and
 * after a window opens. A file-wide pointer serves instance() and the end-program handler until
 * destruction.
 */
#include "tmainfrm.h"
#include "booksetprofile.h"
#include "clock.h"
#include "handover.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrmshow.h"
#include "utilty.h"
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <optional>

namespace {
TMainFrm *g_instance = nullptr;

const QString ChangeAccountSetQuestion = QStringLiteral("选择帐套将会关闭原帐套，您确认要继续吗？");
const QString ExitQuestion = QStringLiteral("您真的想退出本系统吗？");
const QString ExitCaption = QStringLiteral("退出系统");

// Restores the hand-over flags when a bill editor has been created (or its creation failed).
class FlagRestore {
public:
    // The flag state is taken at construction; restore applies it once and only when active, and
    // the destructor does so on any exit from the scope, including a return from a catch.
    FlagRestore(bool active) : m_active(active), m_before(Commands::FlagState::current()) {}
    ~FlagRestore() { restore(); }
    void restore()
    {
        if (m_active) m_before.apply();
        m_active = false;
    }

private:
    bool m_active;
    Commands::FlagState m_before;
};

void showError(const QString &text)
{
    prompter().inform(text, session().BoxCaption, Prompter::Icon::Error);
}
}

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TMainFrm"));
    setWindowTitle(Caption);
    setFont(QFont(QStringLiteral("宋体"), 9));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    buildMenus();
    buildStatusBar();
    updateCommandStates();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { updateWindowMenu(); });
    g_instance = this;
    // The end-program handler is pointed at endProgram; the destructor clears it.
    setEndProgramHandler([this] { endProgram(); });
}

TMainFrm::~TMainFrm()
{
    // The area reports its last activation while the children go: nothing to update by then.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Only the registered instance clears the pointer and the handler, so destroying another
    // TMainFrm leaves them alone.
    if (g_instance == this) {
        g_instance = nullptr;
        setEndProgramHandler({});
    }
}

TMainFrm *TMainFrm::instance() { return g_instance; }

void TMainFrm::buildMenus()
{
    QHash<QString, QMenu *> menus;
    for (const QString &title : Commands::menuTitles()) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(title);
        menus.insert(title, m);
        connect(m, &QMenu::aboutToShow, this, &TMainFrm::updateCommandStates);
    }
    // The window menu is the seventh title; with fewer titles value() gives an empty string, no
    // menu matches, and m_windowMenu stays null.
    m_windowMenu = menus.value(Commands::menuTitles().value(6));

    for (const Commands::Command &c : Commands::table()) {
        // A path needs at least the top menu and the item. Elements between them become submenus,
        // and the last one names the item, whose text comes from caption().
        if (!c.inMenu || c.path.size() < 2) continue;
        QMenu *parent = menus.value(c.path.first());
        if (!parent) continue;
        QString key = c.path.first();
        for (int i = 1; i + 1 < c.path.size(); ++i) {
            // Submenus are keyed by the whole path joined with the unit separator, so equal titles
            // under different parents stay apart: path {A, B, C, item} gives keys A␟B and A␟B␟C.
            key += u'\x1f' + c.path[i];
            QMenu *sub = menus.value(key);
            if (!sub) {
                sub = parent->addMenu(c.path[i]);
                sub->setObjectName(c.path[i]);
                menus.insert(key, sub);
                // Each submenu is appended after its parent, which the reverse walk in
                // updateCommandStates depends on.
                m_subMenus << sub;
            }
            parent = sub;
        }
        QAction *a = parent->addAction(c.caption());
        a->setObjectName(c.id);
        a->setVisible(!c.hidden);
        const QString id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        m_actions.insert(c.id, a);
    }
    if (m_windowMenu) {
        m_windowMenu->addSeparator();
        connect(m_windowMenu, &QMenu::aboutToShow, this, &TMainFrm::updateWindowMenu);
    }
}

void TMainFrm::buildStatusBar()
{
    // Three fixed-width panels are followed by one that stretches, at least 50 px wide, which
    // holds the date.
    static const int widths[] = {180, 280, 120, 50};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (i < 3) {
            label->setFixedWidth(widths[i]);
            statusBar()->addWidget(label);
        } else {
            label->setMinimumWidth(widths[i]);
            label->setAlignment(Qt::AlignCenter);
            statusBar()->addWidget(label, 1);
        }
        m_panels << label;
    }
}

QString TMainFrm::panelText(int panel) const
{
    // An index out of range gives a null string; setPanelText ignores it the same way.
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void TMainFrm::setPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < m_panels.size()) m_panels[panel]->setText(text);
}

void TMainFrm::refreshStatusPanels()
{
    const Session &s = session();
    setPanelText(0, QStringLiteral(" 操作员:   ") + s.UserName);
    setPanelText(1, QStringLiteral("当前帐套:  ") + s.AccountName);
    setPanelText(2, QStringLiteral("本机编号: ") + s.MachineNo);
}

void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // formShow is queued, so it runs after the show event returns and the window is on screen;
    // m_shown keeps later shows from queuing it again.
    if (!m_shown) QTimer::singleShot(0, this, &TMainFrm::formShow);
}

void TMainFrm::formShow()
{
    if (m_shown) return;
    m_shown = true;
    // A machine without a number counts as "00": bill numbers need one.
    auto readNumber = [] {
        QString no = MachineNumber(false).trimmed();
        return no.isEmpty() ? QStringLiteral("00") : no;
    };
    session().MachineNo = readNumber();
    // While the number is still "00" and a system-parameters window is registered, that window
    // runs modally and the number is read again, so closing it without setting a number shows it
    // again.
    while (session().MachineNo == QLatin1String("00") && hasWindowFactory(WindowIds::SetSys)) {
        QWidget *w = createWindow(WindowIds::SetSys, {QStringLiteral("sys.setsys"), this, m_mdi});
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog) {
            // A result that is not a dialog is deleted and the loop left, keeping "00".
            delete w;
            break;
        }
        prompter().exec(dialog);
        delete dialog;
        session().MachineNo = readNumber();
    }
    refreshStatusPanels();
    const QDate today = Clock::today();
    setPanelText(3, QStringLiteral("   当前系统日期:   ") + today.toString(QStringLiteral("yyyy年MM月dd日"))
                        + QStringLiteral("         星期") + WeekdayName(today));
}

void TMainFrm::endProgram()
{
    // m_ending lets closeEvent accept without asking, and quit ends the event loop.
    m_ending = true;
    close();
    QCoreApplication::quit();
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // The default answer is No, so pressing Enter on the question keeps the program running.
    const auto answer = prompter().ask(ExitQuestion, ExitCaption, Prompter::Yes | Prompter::No, Prompter::No);
    if (answer == Prompter::Yes) event->accept();
    else event->ignore();
}

void TMainFrm::updateCommandStates()
{
    for (const Commands::Command &c : Commands::table()) {
        QAction *a = m_actions.value(c.id);
        if (!a) continue;
        switch (c.kind) {
        case Commands::Kind::Window:
        case Commands::Kind::Run:
            a->setEnabled(Commands::isAvailable(c));
            break;
        case Commands::Kind::WindowMenu:
            // Window-menu commands are enabled only while at least one subwindow exists.
            a->setEnabled(!m_mdi->subWindowList().isEmpty());
            break;
        case Commands::Kind::NoCommand:
        case Commands::Kind::Exit:
            a->setEnabled(true);
            break;
        }
    }
    // Inner submenus were added after their parents: settle them first.
    for (auto it = m_subMenus.crbegin(); it != m_subMenus.crend(); ++it) {
        bool any = false;
        for (const QAction *a : (*it)->actions())
            if (a->isVisible() && a->isEnabled() && !a->isSeparator()) any = true;
        (*it)->menuAction()->setEnabled(any);
    }
}

QWidget *TMainFrm::runCommand(const QString &commandId)
{
    const Commands::Command *c = Commands::find(commandId);
    if (!c) return nullptr;
    switch (c->kind) {
    case Commands::Kind::Run: {
        // Run commands name another command. The depth check allows at most five Run hops and
        // returns null on the sixth, which stops alias cycles.
        if (m_runDepth > 4) return nullptr;
        ++m_runDepth;
        QWidget *w = runCommand(c->runs);
        --m_runDepth;
        return w;
    }
    case Commands::Kind::NoCommand:
        return nullptr;
    case Commands::Kind::Exit:
        close();
        return nullptr;
    case Commands::Kind::WindowMenu:
        windowCommand(c->id);
        return nullptr;
    case Commands::Kind::Window:
        return openWindow(*c);
    }
    return nullptr;
}

QWidget *TMainFrm::openWindow(const Commands::Command &c)
{
    if (!hasWindowFactory(c.window)) return nullptr;
    // A command with a right code needs CheckPower to pass for its column; without a code nothing
    // is checked.
    if (!c.code.isEmpty() && !CheckPower(c.column(), c.code)) return nullptr;
    if (c.window == WindowIds::ChangeAccountSet && dm().accountSetOpen()) {
        const auto answer = prompter().ask(ChangeAccountSetQuestion, session().BoxCaption,
                                           Prompter::Yes | Prompter::No, Prompter::No);
        if (answer != Prompter::Yes) return nullptr;
        // The windows of the books being left close first: kept open, their next save or adjustment would
        // write into the other books.
        if (!closeBookWindows()) return nullptr;
    }
    // The hand-over period is set to today's month and both report filters to *ALL before the
    // window is made.
    if (c.presetPeriod) {
        const QDate today = Clock::today();
        Session &s = session();
        HandOver::setThisMonth(today);
        s.RepItemKey = QStringLiteral("*ALL");
        s.RepWareName = QStringLiteral("*ALL");
    }

    QWidget *w = nullptr;
    {
        // The wait panel and the flag restore live only in this block. The flags are restored and
        // the panel closed as soon as creation returns or throws, before a modal window runs.
        std::optional<TFrmShowGuard> wait;
        if (c.waitPanel) wait.emplace(this);
        FlagRestore restore(c.restoreFlags);
        Commands::applyFlags(c);
        try {
            w = createWindow(c.window, {c.id, this, m_mdi});
        } catch (const DbError &e) {
            showError(e.message());
            return nullptr;
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
            return nullptr;
        }
    }
    // A factory that returns null opens nothing.
    if (!w) return nullptr;

    if (c.modal) {
        auto *dialog = qobject_cast<QDialog *>(w);
        // A plain widget is wrapped in a dialog without margins; deleting the dialog deletes the
        // widget with it.
        if (!dialog) {
            dialog = new QDialog(this);
            dialog->setWindowTitle(w->windowTitle());
            auto *layout = new QVBoxLayout(dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(w);
        }
        try {
            prompter().exec(dialog);
        } catch (const DbError &e) {
            showError(e.message());
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
        }
        // The dialog is deleted after exec whether or not it threw, and the panels are refreshed
        // in case the session's user or account set changed.
        delete dialog;
        refreshStatusPanels();
        return nullptr;
    }

    auto *sub = qobject_cast<QMdiSubWindow *>(w);
    // The window may be a subwindow, sit in one, or be bare. It is added to this area only when it
    // is not already there, and it is deleted when closed.
    if (!sub) sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    if (!sub || sub->mdiArea() != m_mdi) {
        sub = m_mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->show();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    updateCommandStates();
    return w;
}

void TMainFrm::windowCommand(const QString &id)
{
    if (id == QLatin1String("window.cascade")) {
        m_mdi->cascadeSubWindows();
    } else if (id == QLatin1String("window.tileh")) {
        tile(Qt::Horizontal);
    } else if (id == QLatin1String("window.tilev")) {
        tile(Qt::Vertical);
    } else if (id == QLatin1String("window.close")) {
        QMdiSubWindow *active = m_mdi->activeSubWindow();
        if (!active) return;
        // The navigator stays available: closing it minimises it.
        if (active->widget() && active->widget()->objectName() == WindowIds::Navigator) active->showMinimized();
        else active->close();
    }
}

bool TMainFrm::closeBookWindows()
{
    for (QMdiSubWindow *sw : m_mdi->subWindowList()) {
        if (sw->widget() && sw->widget()->objectName() == WindowIds::Navigator) continue;
        // The loop stops at the first window that refuses to close; windows already closed stay
        // closed.
        if (!sw->close()) return false;
    }
    return true;
}

void TMainFrm::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows << w;
    if (windows.isEmpty()) return;
    // The viewport is shared evenly among visible, non-minimised windows, and the last takes the
    // remainder: a height of 500 with 3 windows gives h = 166 and heights 166, 166 and 168.
    const QRect area = m_mdi->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows[i];
        // A maximised window is first shown normally so the new geometry gives it a normal frame.
        if (w->isMaximized()) w->showNormal();
        if (orientation == Qt::Horizontal) {
            // One above the other, each as wide as the area.
            const int h = area.height() / n;
            w->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int wd = area.width() / n;
            w->setGeometry(i * wd, 0, i == n - 1 ? area.width() - i * wd : wd, area.height());
        }
    }
}

void TMainFrm::updateWindowMenu()
{
    if (!m_windowMenu) return;
    // The previous window-list entries are deleted before rebuilding; entries already gone are
    // null and deleting them does nothing.
    for (const QPointer<QAction> &a : std::as_const(m_windowListActions)) delete a.data();
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    for (const QString &id : {QStringLiteral("window.cascade"), QStringLiteral("window.tileh"),
                              QStringLiteral("window.tilev"), QStringLiteral("window.close")})
        if (QAction *a = m_actions.value(id)) a->setEnabled(!windows.isEmpty());
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *w = windows[i];
        // Entries read &1 title, &2 title and so on, so the digit is the mnemonic.
        QAction *a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        // The guarded pointer makes an entry do nothing when its window has closed in the
        // meantime.
        const QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            m_mdi->setActiveSubWindow(target);
        });
        m_windowListActions << a;
    }
}
