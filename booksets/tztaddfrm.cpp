/*
 * Edits one account set's code, name, phone and address, and in Add mode also takes an
 * administrator password typed twice. confirm checks the trimmed fields in a fixed order (empty
 * fields, code format, duplicates against AccountSets::list, passwords) and stops at the first
 * failure through refuse, which shows a message and puts the focus on the field at fault. In Add
 * mode an accepted dialog only hands the values back through info and adminPassword; in Edit mode
 * confirm itself writes the change through AccountSets::alter and logs it.
 */
#include "tztaddfrm.h"
#include "booksettexts.h"
#include "dbserver.h"
#include "prompter.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TZtAddFrm::TZtAddFrm(Mode mode, const AccountSetInfo &info, const BooksetProfile &profile, QWidget *parent)
    : BooksetDialog(parent), m_mode(mode), m_original(info), m_profile(profile)
{
    setObjectName(QStringLiteral("TZtAddFrm"));
    setWindowTitle(BooksetText::EditCaption);
    // Each field gets an object name and a maximum length, and starts with the given text.
    auto makeEdit = [this](const char *name, int maxLength, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    // Widths of the Zt_Inf columns.
    m_code = makeEdit("edtCode", 20, info.code);
    m_name = makeEdit("edtName", 50, info.name);
    m_phone = makeEdit("edtPhone", 20, info.phone);
    m_address = makeEdit("edtAddress", 50, info.address);
    auto *form = new QFormLayout;
    form->addRow(BooksetText::EditCode, m_code);
    form->addRow(BooksetText::EditName, m_name);
    form->addRow(BooksetText::EditPhone, m_phone);
    form->addRow(BooksetText::EditAddress, m_address);
    if (m_mode == Mode::Add) {
        // The password fields exist only in Add mode; in Edit mode they stay null, which
        // adminPassword checks.
        m_password = makeEdit("edtAdminPassword", 64, {});
        m_password->setEchoMode(QLineEdit::Password);
        m_password2 = makeEdit("edtAdminPassword2", 64, {});
        m_password2->setEchoMode(QLineEdit::Password);
        form->addRow(BooksetText::EditAdminPassword, m_password);
        form->addRow(BooksetText::EditAdminPassword2, m_password2);
    } else {
        // The code identifies the set for alter, so it stays fixed while editing.
        m_code->setEnabled(false);
    }

    auto *ok = new QPushButton(BooksetText::BtnOk, this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(BooksetText::BtnCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *close = new QPushButton(BooksetText::BtnClose, this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TZtAddFrm::confirm);
    // Both drop the changes: nothing is written before "确定".
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    (m_mode == Mode::Add ? m_code : m_name)->setFocus();
}

AccountSetInfo TZtAddFrm::info() const
{
    return {m_code->text().trimmed(), m_name->text().trimmed(), m_phone->text().trimmed(), m_address->text().trimmed()};
}

// Empty in Edit mode, where there is no password field.
QString TZtAddFrm::adminPassword() const { return m_password ? m_password->text().trimmed() : QString(); }

bool TZtAddFrm::refuse(const QString &text, int icon, QLineEdit *focus)
{
    // The icon travels as an int and is cast back to Prompter::Icon.
    prompter().inform(text, m_profile.boxCaption, Prompter::Icon(icon));
    if (focus) {
        focus->setFocus();
        focus->selectAll();
    }
    return false;
}

void TZtAddFrm::confirm()
{
    const AccountSetInfo v = info();
    const int information = int(Prompter::Icon::Information);
    const int warning = int(Prompter::Icon::Warning);
    if (v.code.isEmpty()) { refuse(BooksetText::CodeEmpty, information, m_code); return; }
    if (v.name.isEmpty()) { refuse(BooksetText::NameEmpty, information, m_name); return; }
    // The format check applies only to new codes; an edited set keeps its code.
    if (m_mode == Mode::Add && !DbServer::validCode(v.code)) { refuse(BooksetText::CodeInvalid, information, m_code); return; }

    // Codes and names compare without regard to case, as the account-set list always did.
    const QList<AccountSetInfo> sets = AccountSets::list();
    // field is a pointer to an AccountSetInfo string member, so one loop checks either codes or
    // names; a set whose code equals exceptCode is skipped, so an edited set does not clash with
    // itself. Add passes an empty exceptCode.
    auto taken = [&sets](auto field, const QString &value, const QString &exceptCode) {
        for (const AccountSetInfo &s : sets)
            if ((s.*field).trimmed().compare(value, Qt::CaseInsensitive) == 0
                && s.code.compare(exceptCode, Qt::CaseInsensitive) != 0)
                return true;
        return false;
    };
    // A new code is refused if any listed set has it or AccountSets::exists reports it.
    if (m_mode == Mode::Add && (taken(&AccountSetInfo::code, v.code, QString()) || AccountSets::exists(v.code))) {
        refuse(BooksetText::CodeDuplicate, warning, m_code);
        return;
    }
    // In Edit mode an unchanged name skips the duplicate check, so phone or address can still be
    // saved for a set whose name already matches another.
    const bool nameChanged = m_mode == Mode::Add || v.name != m_original.name.trimmed();
    if (nameChanged && taken(&AccountSetInfo::name, v.name, m_mode == Mode::Edit ? m_original.code : QString())) {
        refuse(BooksetText::NameDuplicate, warning, m_name);
        return;
    }

    if (m_mode == Mode::Add) {
        if (adminPassword().isEmpty()) { refuse(BooksetText::AdminPasswordEmpty, information, m_password); return; }
        if (m_password->text().trimmed() != m_password2->text().trimmed()) {
            // The confirmation is cleared and the focus goes to the first password, so both are
            // typed again.
            m_password2->clear();
            refuse(BooksetText::AdminPasswordMismatch, warning, m_password);
            return;
        }
        // The new set is not created here; the caller reads info() and adminPassword() after
        // acceptance.
        accept();
        return;
    }

    AccountSetInfo changed = v;
    // alter finds the row by its original code.
    changed.code = m_original.code;
    QString error;
    if (!AccountSets::alter(changed, &error)) {
        // A failed save keeps the dialog open with the typed values.
        prompter().inform(BooksetText::ModifyFailed, m_profile.boxCaption, Prompter::Icon::Warning);
        return;
    }
    prompter().inform(BooksetText::ModifyDone, m_profile.boxCaption, Prompter::Icon::Information);
    BooksetOperLog(m_profile, BooksetText::LogModify, BooksetText::LogModifyRemark + v.name);
    accept();
}
