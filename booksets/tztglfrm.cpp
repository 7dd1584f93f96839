/*
 * Lists every account set in a read-only grid and runs administration commands on the selected
 * one: add, modify, delete, backup, restore and server settings. Modify, delete, backup and
 * restore take the grid's current row through currentSet, require the administrator password
 * through CheckAdministrator and then call AccountSets; after changes refresh reloads the list and
 * selectCode restores the selection. m_sets and the model's rows are filled in the same order, so
 * a grid row number indexes m_sets. Add, delete, backup and restore are enabled only when
 * serverOnThisMachine finds the server on this computer; done writes the login log once, and
 * endProgramRequested tells the caller whether saved server settings require the program to end.
 */
#include "tztglfrm.h"
#include "booksettexts.h"
#include "clock.h"
#include "dbserver.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrmpw.h"
#include "tseversetfrm.h"
#include "tztaddfrm.h"
#include "utilty.h"
#include "waitpanel.h"
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// A live server's backend wins; without one the stored settings decide.
Backend currentBackend()
{
    if (DbServer *s = dm().server()) return s->backend();
    return ServerConfig::fromSettings().kind;
}

// Same order as the backend: the live server's host first, then the session's server name.
QString currentHost()
{
    if (DbServer *s = dm().server()) return s->config().host;
    return session().ServerName;
}
}

TZtglFrm::TZtglFrm(const BooksetProfile &profile, QWidget *parent) : QDialog(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("TZtglFrm"));
    setWindowTitle(m_profile.windowCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMinimumSize(318, 61);
    resize(640, 360);

    auto *title = new QLabel(BooksetText::ManagerTitle, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 6);
    title->setFont(tf);

    // Four columns in the order refresh fills them: code, name, phone, address.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({BooksetText::ColCode, BooksetText::ColName, BooksetText::ColPhone, BooksetText::ColAddress});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    // The filter turns Return or Enter in the grid into closing the dialog (see eventFilter).
    m_grid->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));

    // A null slot makes the button close the dialog.
    struct Btn { const char *name; QString text; void (TZtglFrm::*slot)(); };
    const Btn buttons[] = {
        {"btnAdd", BooksetText::BtnAdd, &TZtglFrm::addSet},
        {"btnModify", BooksetText::BtnModify, &TZtglFrm::modifySet},
        {"btnDelete", BooksetText::BtnDelete, &TZtglFrm::deleteSet},
        {"btnBackup", BooksetText::BtnBackup, &TZtglFrm::backupSet},
        {"btnRestore", BooksetText::BtnRestore, &TZtglFrm::restoreSet},
        {"btnClose", BooksetText::BtnClose, nullptr},
        {"btnServer", BooksetText::BtnServer, &TZtglFrm::serverSettings},
    };
    auto *side = new QVBoxLayout;
    for (const Btn &b : buttons) {
        auto *pb = new QPushButton(b.text, this);
        pb->setObjectName(QLatin1String(b.name));
        // Auto-default is off so Return does not press one of the side buttons.
        pb->setAutoDefault(false);
        if (b.slot) connect(pb, &QPushButton::clicked, this, b.slot);
        else connect(pb, &QPushButton::clicked, this, &QDialog::reject);
        side->addWidget(pb);
    }
    side->addStretch();
    // Buttons are found by object name among the dialog's direct children, which is where the loop
    // above parented them.
    QPushButton *server = button(QStringLiteral("btnServer"));
    QPalette pal = server->palette();
    pal.setColor(QPalette::ButtonText, Qt::blue);
    server->setPalette(pal);

    auto *left = new QVBoxLayout;
    left->addWidget(m_grid);
    left->addWidget(m_count);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(body);

    // refresh fills m_sets and the grid before anything reads the selection.
    refresh();
    // Creating, deleting, backing up and restoring need the server's own machine.
    const bool local = serverOnThisMachine();
    for (const char *name : {"btnAdd", "btnDelete", "btnBackup", "btnRestore"})
        button(QLatin1String(name))->setEnabled(local);
}

QPushButton *TZtglFrm::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName, Qt::FindDirectChildrenOnly);
}

bool TZtglFrm::serverOnThisMachine()
{
    // An SQLite store is always on this computer.
    if (currentBackend() == Backend::SQLite) return true;
    const QString host = currentHost().trimmed();
    // An empty host is treated as remote, which disables the local-only buttons.
    if (host.isEmpty()) return false;
    if (host.compare(LocalMachineName().trimmed(), Qt::CaseInsensitive) == 0) return true;
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    // A host that is neither this machine's name nor localhost and does not parse as an address is
    // treated as remote, without a name lookup.
    if (address.isNull()) return false;
    if (address.isLoopback()) return true;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : own)
        if (a.isEqual(address, QHostAddress::TolerantConversion)) return true;
    return false;
}

void TZtglFrm::refresh()
{
    // The selection is remembered by code, because row numbers can shift when the list is
    // reloaded.
    QString selected;
    AccountSetInfo cur;
    if (currentSet(&cur)) selected = cur.code;
    try {
        m_sets = AccountSets::list();
    } catch (const std::exception &e) {
        // A listing failure leaves an empty grid and a count of 0.
        qWarning("account sets not listed: %s", e.what());
        m_sets.clear();
    }
    m_model->removeRows(0, m_model->rowCount());
    for (const AccountSetInfo &s : std::as_const(m_sets)) {
        QList<QStandardItem *> row;
        for (const QString &v : {s.code, s.name, s.phone, s.address}) row << new QStandardItem(v);
        m_model->appendRow(row);
    }
    m_count->setText(countText());
    // Keeps the previously selected set; if it is gone or none was selected, the first row is
    // chosen; an empty list leaves no selection.
    if (selected.isEmpty() || !selectCode(selected))
        if (!m_sets.isEmpty()) m_grid->selectRow(0);
}

QString TZtglFrm::countText() const
{
    return BooksetText::CountPrefix + QString::number(m_sets.size()) + BooksetText::CountSuffix;
}

bool TZtglFrm::selectCode(const QString &code)
{
    for (int i = 0; i < m_sets.size(); ++i)
        if (m_sets[i].code == code) {
            // The current index is set too, because currentSet reads it, not the selection.
            m_grid->selectRow(i);
            m_grid->setCurrentIndex(m_model->index(i, 0));
            return true;
        }
    return false;
}

bool TZtglFrm::currentSet(AccountSetInfo *out) const
{
    const QModelIndex idx = m_grid->currentIndex();
    // No current row, or a row beyond m_sets, means no command runs.
    if (!idx.isValid() || idx.row() >= m_sets.size()) return false;
    *out = m_sets[idx.row()];
    return true;
}

void TZtglFrm::message(const QString &text, int icon)
{
    prompter().inform(text, m_profile.boxCaption, Prompter::Icon(icon));
}

void TZtglFrm::addSet()
{
    TZtAddFrm dlg(TZtAddFrm::Mode::Add, {}, m_profile, this);
    if (prompter().exec(&dlg) != QDialog::Accepted) return;
    const AccountSetInfo info = dlg.info();
    // Each exit path below hides the wait display before its message appears.
    WaitGuard wait(BooksetText::WaitAdding, this);
    DbServer *server = dm().server();
    // Existing database files for that code stop the creation before anything is written.
    if (server && server->databaseExists(info.code)) {
        wait.hide();
        message(BooksetText::FilesExist, int(Prompter::Icon::Information));
        return;
    }
    QString error;
    // With no server, nothing is created and AddFailed is shown.
    if (!server || !AccountSets::create(info, dlg.adminPassword(), &error)) {
        wait.hide();
        if (!error.isEmpty()) qWarning("account set not created: %s", qUtf8Printable(error));
        message(BooksetText::AddFailed, int(Prompter::Icon::Question));
        // Reloads even after a failure, so the grid shows whatever was actually created.
        refresh();
        return;
    }
    wait.hide();
    refresh();
    // The new set becomes the selection once the reload has listed it.
    selectCode(info.code);
    message(BooksetText::AddDone, int(Prompter::Icon::Information));
    BooksetOperLog(m_profile, BooksetText::LogAdd, BooksetText::LogAddRemark + info.code);
}

void TZtglFrm::modifySet()
{
    AccountSetInfo set;
    if (!currentSet(&set)) return;
    if (CheckAdministrator(set, m_profile, this) != AdminCheck::Passed) return;
    TZtAddFrm dlg(TZtAddFrm::Mode::Edit, set, m_profile, this);
    if (prompter().exec(&dlg) == QDialog::Accepted) {
        refresh();
        selectCode(set.code);
        // The open account set's name follows the change.
        if (set.code == session().AccountCode) session().AccountName = dlg.info().name;
    }
}

void TZtglFrm::deleteSet()
{
    AccountSetInfo set;
    if (!currentSet(&set)) return;
    // Escape reaches deleteSet even when the button is disabled because the server is remote, so
    // the enabled state is checked here as well.
    if (!button(QStringLiteral("btnDelete"))->isEnabled()) return;
    if (CheckAdministrator(set, m_profile, this) != AdminCheck::Passed) return;
    const QString question = BooksetText::AskDelete1 + set.name + u'\r' + BooksetText::AskDelete2 + u'\r'
                             + BooksetText::AskCareful;
    if (prompter().ask(question, m_profile.boxCaption, Prompter::Yes | Prompter::No, Prompter::No,
                       Prompter::Icon::Warning) != Prompter::Yes)
        return;
    WaitGuard wait(BooksetText::WaitDeleting, this);
    QString error;
    // Our own connection to that account set goes too.
    if (set.code == session().AccountCode && dm().accountSetOpen()) dm().closeAccountSet();
    // && stops at the first failure: remove runs only after endSessions succeeded, and error holds
    // the message of whichever failed.
    const bool ok = AccountSets::endSessions(set.code, &error) && AccountSets::remove(set.code, &error);
    wait.hide();
    if (!ok) {
        if (!error.isEmpty()) qWarning("account set not deleted: %s", qUtf8Printable(error));
        message(BooksetText::DeleteFailed, int(Prompter::Icon::Question));
        refresh();
        return;
    }
    message(BooksetText::DeleteDone, int(Prompter::Icon::Information));
    BooksetOperLog(m_profile, BooksetText::LogDelete, BooksetText::LogDeleteRemark + set.code);
    refresh();
}

void TZtglFrm::backupSet()
{
    AccountSetInfo set;
    if (!currentSet(&set)) return;
    if (CheckAdministrator(set, m_profile, this) != AdminCheck::Passed) return;
    // Unlike delete and restore, the default answer is Yes and only an explicit No cancels.
    if (prompter().ask(BooksetText::AskBackup + set.name, m_profile.boxCaption, Prompter::Yes | Prompter::No,
                       Prompter::Yes, Prompter::Icon::Warning) == Prompter::No)
        return;
    DbServer *server = dm().server();
    const QString folder = server ? server->backupFolder() : QString();
    // The backup folder must exist or be creatable before any backup is attempted.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        message(BooksetText::BakFolderFailed, int(Prompter::Icon::Warning));
        return;
    }
    // The date is used only in the log remark.
    const QString day = Clock::today().toString(QStringLiteral("yyyyMMdd"));
    const QString file = AccountSets::defaultBackupFile(set.name);
    WaitGuard wait(BooksetText::WaitBackup, this);
    QString error;
    const bool ok = AccountSets::backup(set.code, file, &error);
    wait.hide();
    if (!ok) {
        if (!error.isEmpty()) qWarning("account set not backed up: %s", qUtf8Printable(error));
        message(BooksetText::BackupFailed, int(Prompter::Icon::Question));
        return;
    }
    message(BooksetText::BackupDone, int(Prompter::Icon::Information));
    BooksetOperLog(m_profile, BooksetText::LogBackup, BooksetText::LogBackupRemark + set.code + day);
}

void TZtglFrm::restoreSet()
{
    AccountSetInfo set;
    if (!currentSet(&set)) return;
    if (CheckAdministrator(set, m_profile, this) != AdminCheck::Passed) return;
    const QString question = BooksetText::AskRestore1 + set.name + u'\r' + BooksetText::AskRestore2 + u'\r'
                             + BooksetText::AskCareful;
    if (prompter().ask(question, m_profile.boxCaption, Prompter::Yes | Prompter::No, Prompter::No,
                       Prompter::Icon::Information) != Prompter::Yes)
        return;
    DbServer *server = dm().server();
    const QString folder = server ? server->backupFolder() : QString();
    const QString file = prompter().openFileName(BooksetText::RestoreFileCaption, folder, BooksetText::RestoreFileFilter);
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty()) return;
    WaitGuard wait(BooksetText::WaitRestore, this);
    // Only the account set this program has open is reopened afterwards.
    const bool wasOpen = set.code == session().AccountCode && dm().accountSetOpen();
    QString error;
    const bool ok = AccountSets::endSessions(set.code, &error) && AccountSets::restore(set.code, file, &error);
    // The open account set is read again from the restored database.
    if (wasOpen) {
        QString reopenError;
        // Reopening runs whether or not the restore succeeded, so the program gets its account set
        // back either way.
        if (!dm().openAccountSet(set.code, &reopenError))
            qWarning("account set not reopened: %s", qUtf8Printable(reopenError));
    }
    wait.hide();
    if (!ok) {
        if (!error.isEmpty()) qWarning("account set not restored: %s", qUtf8Printable(error));
        message(BooksetText::RestoreFailed, int(Prompter::Icon::Question));
        return;
    }
    message(BooksetText::RestoreDone, int(Prompter::Icon::Information));
    BooksetOperLog(m_profile, BooksetText::LogRestore, BooksetText::LogRestoreRemark + set.code);
}

void TZtglFrm::serverSettings()
{
    // Only Saved ends the program; Unchanged leaves the manager open.
    if (ShowServerSettings(false, this, m_profile) != TSeverSetFrm::Outcome::Saved) return;
    // Saved settings take effect on the next start: the server settings already wrote the sign-out.
    m_endProgram = true;
    // m_closing is set before reject so done does not write the login log again.
    m_closing = true;
    reject();
    requestEndProgram();
}

void TZtglFrm::done(int r)
{
    // The flag makes the login log run once, whichever path closes the dialog.
    if (!m_closing) {
        m_closing = true;
        BooksetLoginLog(m_profile);
    }
    QDialog::done(r);
}

bool TZtglFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Return or Enter in the grid closes the manager and is consumed so the grid does not
        // handle it.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TZtglFrm::keyPressEvent(QKeyEvent *event)
{
    // "删除" is the window's cancel button: Escape runs it (still behind the administrator check and the question).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        deleteSet();
        return;
    }
    // Every other key, and Escape with modifiers, gets the default dialog handling.
    QDialog::keyPressEvent(event);
}

bool ShowAccountSetManager(QWidget *parent, const BooksetProfile &profile)
{
    TZtglFrm dlg(profile, parent);
    prompter().exec(&dlg);
    // The exec result is ignored; only whether saved server settings asked to end the program
    // matters to the caller.
    return dlg.endProgramRequested();
}
