/*
 * Collects a user name and password and closes as accepted, with savedName set, only when the name
 * passes its checks and the UserStore write succeeds. Add creates the user with every right off.
 * Rename moves the user and its rights rows to the new name. A failed check or a database error
 * keeps the dialog open and shows a message.
 */
#include "tfrmpowemodi.h"
#include "tfrmpoweset.h"
#include "db.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Upper bound on the typed name, applied as the line edit's maximum length.
const int NameWidth = 20;
}

TFrmPoweModi::TFrmPoweModi(Mode mode, const QString &oldName, QWidget *parent)
    : TFrmb(parent), m_mode(mode), m_oldName(oldName)
{
    setObjectName(QStringLiteral("TFrmPoweModi"));
    setWindowTitle(mode == Mode::Add ? QStringLiteral("新增用户") : QStringLiteral("更改用户名"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_name->setMaxLength(NameWidth);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // Rename starts from the current name, trimmed, so leaving it unchanged makes it compare equal
    // to m_oldName in accept.
    if (mode == Mode::Rename) m_name->setText(oldName.trimmed());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用 户 名:"), m_name);
    form->addRow(QStringLiteral("密    码:"), m_password);

    m_save = new QPushButton(QStringLiteral("存盘"), this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    // This is the default button, so Enter in either field runs accept.
    m_save->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_save, &QPushButton::clicked, this, &TFrmPoweModi::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmPoweModi::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TFrmPoweModi::accept()
{
    const QString caption = session().BoxCaption;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        prompter().inform(QStringLiteral("用户名不能为空！"), caption, Prompter::Icon::Warning);
        m_name->setFocus();
        return;
    }
    // Renaming to the same name in another case, e.g. "li" to "Li", skips the existence check,
    // which would otherwise find the user itself.
    const bool sameName = m_mode == Mode::Rename
        && name.compare(m_oldName.trimmed(), Qt::CaseInsensitive) == 0;
    // A second row of one name would make sign-in and the rights check ambiguous,
    // and a user called like the administrator would hold every right.
    if (!sameName && (UserStore::exists(name) || name == Schema::AdminName)) {
        prompter().inform(QStringLiteral("该用户名已存在！"), caption, Prompter::Icon::Warning);
        m_name->setFocus();
        return;
    }
    // In Rename an empty password keeps the stored one; in Add it is hashed and stored as given.
    const QString password = m_password->text().trimmed();
    try {
        if (m_mode == Mode::Add)
            UserStore::addUser(name, password);
        else
            UserStore::renameUser(m_oldName, name, password);
    } catch (const DbError &) {
        prompter().inform(m_mode == Mode::Add ? QStringLiteral("新增用户不成功！") : QStringLiteral("更改用户名不成功！"),
                          caption, Prompter::Icon::Error);
        return;
    }
    // Set only after the write went through, so a rejected or failed dialog leaves savedName at
    // its previous value.
    m_savedName = name;
    QDialog::accept();
}
