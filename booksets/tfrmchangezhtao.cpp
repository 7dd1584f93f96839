/*
 * Dialog that switches the session to another account set and user. The constructor records the
 * set and open state in effect, lists the sets by name and leaves both lists unselected. Choosing
 * a set, either when the set list loses focus or from confirm, opens it through dm() and fills the
 * user list from its Users table. confirm checks the password against the stored one and, on
 * success, updates the session, notifies, logs and accepts; otherwise done restores the set and
 * session values saved at construction. m_choosing blocks re-entry while a set is being opened and
 * messages are shown.
 */
#include "tfrmchangezhtao.h"
#include "booksetprofile.h"
#include "booksettexts.h"
#include "db.h"
#include "passwords.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <algorithm>

TfrmChangezhtao::TfrmChangezhtao(QWidget *parent) : BooksetDialog(parent)
{
    setObjectName(QStringLiteral("TfrmChangezhtao"));
    setWindowTitle(BooksetText::ChangeCaption);
    m_sets = new QComboBox(this);
    m_sets->setObjectName(QStringLiteral("cmbSet"));
    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("cmbUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(BooksetText::ChangeSet, m_sets);
    form->addRow(BooksetText::ChangeUser, m_users);
    form->addRow(BooksetText::ChangePassword, m_password);
    auto *ok = new QPushButton(BooksetText::BtnOk, this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(BooksetText::BtnCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: not resizable
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmChangezhtao::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_prevCode = session().AccountCode;
    m_prevName = session().AccountName;
    m_prevOpen = dm().accountSetOpen();
    // m_openedCode holds the code of the set the connection has open; empty means none is open.
    m_openedCode = m_prevOpen ? m_prevCode : QString();

    // Sorted list of names; Zt_Inf itself is made with the master connection.
    m_list = AccountSets::list();
    QStringList names;
    for (const AccountSetInfo &s : std::as_const(m_list)) names << s.name;
    // localeAwareCompare orders names by the user's locale rather than by code point.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    m_sets->addItems(names);
    // No set is preselected, so users are loaded only after the user picks one.
    m_sets->setCurrentIndex(-1);
    clearUsers();
    // Any change of set empties the users, since they belonged to the previous set.
    connect(m_sets, &QComboBox::currentIndexChanged, this, [this] { clearUsers(); });
    // The filter catches the set list losing focus, which is when the chosen set is opened.
    m_sets->installEventFilter(this);
    m_sets->setFocus();
}

void TfrmChangezhtao::inform(const QString &text, int icon)
{
    prompter().inform(text, BooksetText::ChangeBoxCaption, Prompter::Icon(icon));
}

void TfrmChangezhtao::clearUsers()
{
    m_users->clear();
    m_users->setCurrentIndex(-1);
}

bool TfrmChangezhtao::eventFilter(QObject *watched, QEvent *event)
{
    // Only a real move to another control counts: not the list's own popup, not a message box taking
    // the focus while the choice is being handled.
    if (watched == m_sets && event->type() == QEvent::FocusOut && !m_choosing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // PopupFocusReason covers the list's own drop-down; ActiveWindowFocusReason covers another
        // window, such as a message box, becoming active.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) accountSetChosen();
    }
    return BooksetDialog::eventFilter(watched, event);
}

// With wasOpen and a non-empty code it opens that set, otherwise it closes any open set. The
// session values change only on success; a failed open leaves m_openedCode and the session as they
// were.
bool TfrmChangezhtao::reopen(const QString &code, const QString &name, bool wasOpen)
{
    QString error;
    if (wasOpen && !code.isEmpty()) {
        if (!dm().openAccountSet(code, &error)) return false;
        m_openedCode = code;
    } else {
        dm().closeAccountSet();
        m_openedCode.clear();
    }
    session().AccountCode = code;
    session().AccountName = name;
    return true;
}

bool TfrmChangezhtao::accountSetChosen()
{
    if (m_choosing) return false;
    // The rollback clears m_choosing on every return and on exceptions.
    const QScopedValueRollback<bool> guard(m_choosing, true);
    const QString name = m_sets->currentText();
    if (m_sets->currentIndex() < 0 || name.isEmpty()) {
        clearUsers();
        return false;
    }
    // Names are matched exactly; if two sets share a name, the first in m_list wins.
    const auto it = std::find_if(m_list.cbegin(), m_list.cend(), [&name](const AccountSetInfo &s) { return s.name == name; });
    if (it == m_list.cend()) {
        clearUsers();
        return false;
    }
    // Already connected to it with its users listed.
    if (m_openedAny && m_openedCode == it->code && m_users->count() > 0) return true;

    const QString before = m_openedCode;
    const QString beforeName = session().AccountName;
    // The state before the attempt is kept so that a failed open can return to the set the current
    // user list came from.
    const bool beforeOpen = dm().accountSetOpen();
    QString error;
    if (!dm().openAccountSet(it->code, &error)) {
        // Back to the account set the user list belongs to.
        reopen(before, beforeName, beforeOpen);
        inform(BooksetText::CannotOpen, int(Prompter::Icon::Information));
        return false;
    }
    m_openedCode = it->code;
    m_openedAny = true;
    session().AccountCode = it->code;
    session().AccountName = it->name;

    QStringList users;
    try {
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("SELECT Name FROM Users"));
        while (q.next()) users << q.value(0).toString().trimmed();
    } catch (const DbError &) {
        inform(BooksetText::CannotOpen, int(Prompter::Icon::Information));
        return false;
    }
    // Names were trimmed above and are sorted by locale like the set names.
    std::sort(users.begin(), users.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    m_users->clear();
    m_users->addItems(users);
    m_users->setCurrentIndex(-1);
    return true;
}

void TfrmChangezhtao::confirm()
{
    if (m_sets->currentIndex() < 0 || m_sets->currentText().isEmpty()) {
        inform(BooksetText::SetEmpty, int(Prompter::Icon::Information));
        m_sets->setFocus();
        return;
    }
    // The list may not have lost the focus yet (or its connection failed): make sure Cnn is on the chosen set.
    const auto chosen = std::find_if(m_list.cbegin(), m_list.cend(),
                                     [this](const AccountSetInfo &s) { return s.name == m_sets->currentText(); });
    // When the shown name has no entry in m_list, confirm returns without a message.
    if (chosen == m_list.cend()) return;
    // A failed open stops here; accountSetChosen has already shown its message.
    if ((!m_openedAny || m_openedCode != chosen->code) && !accountSetChosen()) return;
    const QString user = m_users->currentText().trimmed();
    if (m_users->currentIndex() < 0 || user.isEmpty()) {
        inform(BooksetText::UserEmpty, int(Prompter::Icon::Information));
        m_users->setFocus();
        return;
    }
    bool ok = false;
    try {
        const QVariant stored = scalarSql(dm().Cnn(), QStringLiteral("SELECT Pw FROM Users WHERE Name = ?"), {user});
        // A missing user row gives an invalid QVariant and counts as a wrong password, as a failed
        // query does. The typed password is trimmed before checking.
        ok = stored.isValid() && VerifyPassword(m_password->text().trimmed(), stored.toString());
    } catch (const DbError &) {
        ok = false;
    }
    if (!ok) {
        inform(BooksetText::PasswordWrong, int(Prompter::Icon::Question));
        m_password->setFocus();
        // The yellow field colour is set on each failure and never reset by this dialog.
        QPalette pal = m_password->palette();
        pal.setColor(QPalette::Base, Qt::yellow);
        m_password->setPalette(pal);
        return;
    }

    session().UserName = user;
    // m_switched stops done from undoing the switch.
    m_switched = true;
    // The callback runs before the signal, and both run before logging and accept.
    if (onChanged) onChanged();
    emit accountSetChanged();
    // The program profile is used, so these entries are written whichever profile opened the
    // dialog.
    const BooksetProfile &log = BooksetProfile::forProgram();
    // The login log is written twice: first with empty user and set name, then with the user and
    // the new set's name.
    BooksetLoginLog(log);
    BooksetOperLog(log, BooksetText::LogChangeOperation, BooksetText::LogChangeRemark + session().AccountName,
                   BooksetText::LogChangeModule);
    BooksetLoginLog(log, user, session().AccountName);
    accept();
}

void TfrmChangezhtao::done(int r)
{
    // Without a switch, Cnn and the account-set values go back to where they were, matching UserName.
    if (!m_switched && m_openedAny && (m_openedCode != m_prevCode || dm().accountSetOpen() != m_prevOpen)) {
        if (!reopen(m_prevCode, m_prevName, m_prevOpen))
            inform(BooksetText::CannotOpen, int(Prompter::Icon::Information));
    } else if (!m_switched) {
        session().AccountCode = m_prevCode;
        session().AccountName = m_prevName;
    }
    BooksetDialog::done(r);
}

bool ShowChangeAccountSet(QWidget *parent, std::function<void()> onChanged)
{
    TfrmChangezhtao dlg(parent);
    dlg.onChanged = std::move(onChanged);
    // True only when a switch was accepted; the dialog lives on the stack for the length of the
    // call.
    return prompter().exec(&dlg) == QDialog::Accepted;
}
