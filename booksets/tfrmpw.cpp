/*
 * Asks for an account set's administrator password and checks it against the value stored in that
 * account set's Users table. CheckAdministrator runs the TfrmPW dialog through the prompter, then
 * passes the typed text to VerifyAdministratorPassword. That function opens a separate named
 * connection to the account set, reads the administrator's Pw, compares it with VerifyPassword and
 * removes the connection before returning. Its cannotCheck flag separates an unreachable account
 * set from a wrong password, so the caller can show the matching warning.
 */
#include "tfrmpw.h"
#include "booksettexts.h"
#include "db.h"
#include "dbserver.h"
#include "passwords.h"
#include "prompter.h"
#include "tdm.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

TfrmPW::TfrmPW(const QString &accountSetName, QWidget *parent) : BooksetDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPW"));
    setWindowTitle(BooksetText::PwCaption);
    auto *name = new QLabel(accountSetName, this);
    name->setObjectName(QStringLiteral("lblName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(BooksetText::PwSetName, name);
    form->addRow(BooksetText::PwLabel, m_password);
    auto *ok = new QPushButton(BooksetText::BtnOk, this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(BooksetText::BtnCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_password->setFocus();
}

// Trimmed, so spaces typed around the password are ignored; VerifyAdministratorPassword trims
// again.
QString TfrmPW::password() const { return m_password->text().trimmed(); }

bool VerifyAdministratorPassword(const QString &code, const QString &typed, bool *cannotCheck)
{
    // A connection name of its own keeps the check apart from the program's main account-set
    // connection; the name is removed again before returning, so every check starts from a fresh
    // connection.
    static const QString connection = QStringLiteral("CheckGly");
    *cannotCheck = false;
    bool ok = false;
    DbServer *server = dm().server();
    QString error;
    // No server object, or an open that fails, counts as "cannot check": ok stays false and the
    // caller shows PwCannotCheck instead of PwWrong.
    if (!server || !server->openAccountSet(connection, code, &error)) {
        *cannotCheck = true;
    } else {
        try {
            // false: take the connection openAccountSet registered just above without opening it a
            // second time.
            const QSqlDatabase db = QSqlDatabase::database(connection, false);
            const QVariant stored = scalarSql(db, QStringLiteral("SELECT Pw FROM Users WHERE Name = ?"),
                                              {BooksetText::Administrator});
            // A missing administrator row gives an invalid QVariant, so it is refused like a wrong
            // password rather than reported as unreachable.
            ok = stored.isValid() && VerifyPassword(typed.trimmed(), stored.toString());
        } catch (const DbError &) {
            *cannotCheck = true;
        }
    }
    // Disconnect again: the check connection must not hold the database open.
    if (QSqlDatabase::contains(connection)) {
        { QSqlDatabase db = QSqlDatabase::database(connection, false); db.close(); }
        // The QSqlDatabase copy lives only in the inner block, so no handle to the connection is
        // still alive when removeDatabase runs.
        QSqlDatabase::removeDatabase(connection);
    }
    return ok;
}

AdminCheck CheckAdministrator(const AccountSetInfo &set, const BooksetProfile &profile, QWidget *parent)
{
    TfrmPW dlg(set.name, parent);
    // OK is the only way on; Cancel, Escape or the close box return Cancelled with no message.
    if (prompter().exec(&dlg) != QDialog::Accepted) return AdminCheck::Cancelled;
    bool cannotCheck = false;
    if (VerifyAdministratorPassword(set.code, dlg.password(), &cannotCheck)) return AdminCheck::Passed;
    // Only failures reach this point; cannotCheck picks which warning is shown.
    prompter().inform(cannotCheck ? BooksetText::PwCannotCheck : BooksetText::PwWrong, profile.boxCaption,
                      Prompter::Icon::Warning);
    return AdminCheck::Refused;
}
