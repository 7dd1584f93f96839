/*
 * A dialog for the signed-in operator to change their own password. The constructor builds a label
 * with the session's user name, three masked fields and two buttons, and reads the operator's
 * stored password once into m_stored. okClick checks the typed old password against m_stored and
 * requires the new and confirm fields to match. It then writes the trimmed new password through
 * UserStore, reads the stored value back into m_stored and logs the change. Every outcome is
 * reported through prompter(), and okClick never closes the dialog; 取消 is wired to reject.
 */
#include "tmodipwfrm.h"
#include "db.h"
#include "passwords.h"
#include "prompter.h"
#include "session.h"
#include "tfrmpoweset.h"
#include "utilty.h"
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TModiPwFrm::TModiPwFrm(QWidget *parent) : TFrmb(parent)
{
    setObjectName(QStringLiteral("TModiPwFrm"));
    setWindowTitle(QStringLiteral("更改密码"));

    // The user name is shown as a label, not an editable field, so the dialog can only change the
    // password of the session's user.
    m_user = new QLabel(session().UserName, this);
    m_user->setObjectName(QStringLiteral("lblUser"));
    QPalette pal = m_user->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    m_user->setPalette(pal);

    auto makeEdit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = makeEdit(QStringLiteral("edtOld"));
    m_new = makeEdit(QStringLiteral("edtNew"));
    m_confirm = makeEdit(QStringLiteral("edtConfirm"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名:"), m_user);
    form->addRow(QStringLiteral("旧 密 码 :"), m_old);
    form->addRow(QStringLiteral("新 密 码 :"), m_new);
    form->addRow(QStringLiteral("确认密码 :"), m_confirm);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // With autoDefault off, neither button becomes the default when it gets focus, so pressing
    // Enter in a password field does not click 确定 or 取消.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TModiPwFrm::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &TModiPwFrm::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    try {
        // The stored value is read once here, and okClick compares against this copy rather than
        // querying again on each click.
        m_stored = UserStore::storedPassword(session().UserName);
    } catch (const DbError &) {
        m_stored.clear();   // nothing matches: every attempt is refused
    }
}


void TModiPwFrm::okClick()
{
    // Passwords are kept trimmed: sign-in compares the trimmed typed text.
    if (m_stored.isEmpty() || !VerifyPassword(m_old->text().trimmed(), m_stored)) {
        prompter().inform(QStringLiteral("您的口令不正确!"), Caption, Prompter::Icon::Information);
        m_old->setFocus();
        return;
    }
    // The fields are compared as typed, before trimming; the value stored below is the trimmed new
    // text.
    if (m_new->text() != m_confirm->text()) {
        prompter().inform(QStringLiteral("两次输入口令不相符!"), Caption, Prompter::Icon::Question);
        m_new->setFocus();
        return;
    }
    const QString password = m_new->text().trimmed();
    // A new password that already verifies against the stored one ends the click with no message
    // and no write.
    if (VerifyPassword(password, m_stored)) return;

    const QString user = session().UserName;
    try {
        // If the write throws, m_stored is left as it was and the error message is the only
        // result.
        UserStore::setPassword(user, password);
    } catch (const DbError &) {
        prompter().inform(QStringLiteral("口令修改不成功！"), Caption, Prompter::Icon::Error);
        return;
    }
    try {
        // Reading the value back keeps m_stored in step with the database, so a second change in
        // the same open dialog checks the old password against the one just set.
        m_stored = UserStore::storedPassword(user);
        WriteOperLog(QStringLiteral("修改口令"), QStringLiteral("修改"),
                     QStringLiteral("用户名为：") + user.trimmed() + QStringLiteral("修改了一次口令"));
    } catch (const DbError &e) {
        // The password is changed either way; the log is bookkeeping only.
        qWarning("operation log not written: %s", qPrintable(e.message()));
    }
    prompter().inform(QStringLiteral("口令修改成功!"), Caption, Prompter::Icon::Question);
}
