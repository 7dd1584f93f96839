/*
 * A dialog for switching the operator: a list of user names read through UserStore and a password
 * field. okClick checks the typed password against the stored one. On success it writes
 * session().UserName, emits operatorChanged and accepts; on failure it reports an error and leaves
 * the dialog open. A database error gives an empty list or an empty stored password, and both end
 * as a failed check.
 */
#include "tfrmchanguser.h"
#include "db.h"
#include "passwords.h"
#include "prompter.h"
#include "session.h"
#include "tfrmpoweset.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmChangUser::TFrmChangUser(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TFrmChangUser"));
    setWindowTitle(QStringLiteral("更换操作员"));

    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("cmbUser"));
    m_users->setEditable(false);
    try {
        m_users->addItems(UserStore::userNames());
    } catch (const DbError &) {
        // An empty list: nobody can be chosen.
    }
    // With no users, nothing is selected and okClick sees an empty name.
    if (m_users->count() > 0) m_users->setCurrentIndex(0);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The Enter filter leaves the key alone here, so the dialog's default button receives it.
    m_password->setProperty(enterwalk::KeepEnterProperty, true);   // Enter confirms

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操 作 员"), m_users);
    form->addRow(QStringLiteral("口      令"), m_password);

    m_ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);   // Enter confirms
    connect(m_ok, &QPushButton::clicked, this, &TFrmChangUser::okClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

QString TFrmChangUser::statusText(const QString &userName)
{
    return QStringLiteral(" 操作员:   ") + userName;
}

void TFrmChangUser::okClick()
{
    const QString name = m_users->currentText();
    QString stored;
    // An empty name skips the lookup, so stored stays empty.
    if (!name.isEmpty()) {
        try {
            stored = UserStore::storedPassword(name);
        } catch (const DbError &) {
            stored.clear();
        }
    }
    // The typed text is trimmed before the check. An empty stored password always fails, even when
    // the typed password is empty too.
    if (stored.isEmpty() || !VerifyPassword(m_password->text().trimmed(), stored)) {
        prompter().inform(QStringLiteral("口令错误,请重新输入！"), QStringLiteral("Zorvan软件提示"), Prompter::Icon::Error);
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    // The session is updated before the signal, so receivers already read the new name.
    session().UserName = name;
    emit operatorChanged(name);
    accept();
}
