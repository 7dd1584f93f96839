/*
 * Edits the server connection settings kept under the profile's registry key and tells the caller
 * what to do next through an Outcome. The constructor loads the stored values into the fields,
 * kindChanged keeps the server and port fields in step with the chosen kind, and user edits set
 * the modified flag. confirm writes the settings only when something was changed; in normal mode
 * it then announces a restart and logs, while in first-run mode it tries ConnectServer and accepts
 * or rejects by the result. reject fills in an outcome only when confirm has not already decided
 * one.
 */
#include "tseversetfrm.h"
#include "appsettings.h"
#include "booksettexts.h"
#include "prompter.h"
#include "tdm.h"
#include "utilty.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString KindEmbeddedValue = QStringLiteral("embedded");
const QString KindPostgresValue = QStringLiteral("postgres");

void forceUpperCase(QLineEdit *edit)
{
    // textEdited fires only for typing, not for setText, so the setText below does not run this
    // handler again; the cursor position is saved because setText moves it to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        // Text that is already upper case is left alone, so the cursor is not reset on every key.
        if (upper == text) return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

QString localName() { return LocalMachineName().trimmed().toUpper(); }
}

TSeverSetFrm::TSeverSetFrm(bool firstRun, const BooksetProfile &profile, QWidget *parent)
    : BooksetDialog(parent), m_firstRun(firstRun), m_profile(profile)
{
    setObjectName(QStringLiteral("TSeverSetFrm"));
    setWindowTitle(BooksetText::ServerCaption);
    // Fixed-size hint together with the layout's SetFixedSize constraint below.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *group = new QGroupBox(BooksetText::ServerGroup, this);
    auto *form = new QFormLayout(group);
    m_user = new QLineEdit(group);
    m_user->setObjectName(QStringLiteral("edtUser"));
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_server = new QLineEdit(group);
    m_server->setObjectName(QStringLiteral("edtServer"));
    forceUpperCase(m_server);
    m_database = new QLineEdit(group);
    m_database->setObjectName(QStringLiteral("edtDatabase"));
    forceUpperCase(m_database);
    m_kind = new QComboBox(group);
    m_kind->setObjectName(QStringLiteral("cmbKind"));
    m_kind->addItem(BooksetText::KindEmbedded, KindEmbeddedValue);
    m_kind->addItem(BooksetText::KindPostgres, KindPostgresValue);
    m_port = new QSpinBox(group);
    m_port->setObjectName(QStringLiteral("spnPort"));
    m_port->setRange(1, 65535);
    form->addRow(BooksetText::ServerKind, m_kind);
    form->addRow(BooksetText::ServerUser, m_user);
    form->addRow(BooksetText::ServerPassword, m_password);
    form->addRow(BooksetText::ServerHost, m_server);
    form->addRow(BooksetText::ServerPort, m_port);
    form->addRow(BooksetText::ServerDatabase, m_database);

    m_ok = new QPushButton(BooksetText::ServerOk, this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_cancel = new QPushButton(BooksetText::ServerCancel, this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: not resizable
    layout->addWidget(group);
    layout->addLayout(buttons);

    // Current settings.
    const RegistryKey key(m_profile.keyPath);
    m_database->setText(key.value(SettingNames::DataBaseName));
    // The stored password is scrambled; the flag picks the direction, false when reading it here
    // and true when writing it in save.
    m_password->setText(ScramblePassword(key.value(SettingNames::PassWord), false));
    m_server->setText(key.value(SettingNames::ServerName).toUpper());
    m_user->setText(key.value(SettingNames::UserName));
    bool portOk = false;
    const int port = key.value(SettingNames::ServerPort).toInt(&portOk);
    // A missing, non-numeric or out-of-range stored port falls back to 5432; e.g. an empty value
    // fails toInt and gives 5432.
    m_port->setValue(portOk && port > 0 && port <= 65535 ? port : 5432);
    // Only "postgres", in any case, selects the second entry; any other or missing value means the
    // embedded kind.
    const bool postgres = key.value(SettingNames::ServerKind).trimmed().compare(KindPostgresValue, Qt::CaseInsensitive) == 0;
    m_kind->setCurrentIndex(postgres ? 1 : 0);
    // The stored host is kept before the field may be filled with the local name, so choosing the
    // server kind later brings it back.
    m_serverForPostgres = m_server->text().trimmed();
    if (m_server->text().trimmed().isEmpty()) m_server->setText(localName());
    // Applies the loaded kind once: for embedded the server field shows the local name and both
    // server and port are disabled.
    kindChanged();
    // In first-run mode the database name cannot be changed.
    if (m_firstRun) m_database->setEnabled(false);

    // The modified flag turns true at the first key typed into a field (or a changed server kind or port).
    for (QLineEdit *e : {m_user, m_password, m_server, m_database})
        connect(e, &QLineEdit::textEdited, this, &TSeverSetFrm::markModified);
    // activated fires only on a user's choice, so the setCurrentIndex during loading does not mark
    // the dialog modified.
    connect(m_kind, &QComboBox::activated, this, [this] { markModified(); kindChanged(); });
    // valueChanged also fires on setValue, but the port was set before this connect, so loading
    // does not count as a change.
    connect(m_port, &QSpinBox::valueChanged, this, &TSeverSetFrm::markModified);
    connect(m_ok, &QPushButton::clicked, this, &TSeverSetFrm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &TSeverSetFrm::cancel);
    m_user->setFocus();
}

bool TSeverSetFrm::embedded() const { return m_kind->currentData().toString() == KindEmbeddedValue; }

void TSeverSetFrm::kindChanged()
{
    // The embedded store lives on this computer: its name stands in the server field.
    if (embedded()) {
        // Only an enabled field holds a host the user can have typed; when it is already disabled
        // it shows the local name, which must not replace the kept host.
        if (m_server->isEnabled()) m_serverForPostgres = m_server->text().trimmed();
        m_server->setText(localName());
        m_server->setEnabled(false);
        m_port->setEnabled(false);
    } else {
        // The host is put back only when coming from the embedded kind (field disabled); an empty
        // kept host falls back to the local name.
        if (!m_server->isEnabled()) m_server->setText(m_serverForPostgres.isEmpty() ? localName() : m_serverForPostgres);
        m_server->setEnabled(true);
        m_port->setEnabled(true);
    }
}

void TSeverSetFrm::save()
{
    RegistryKey key(m_profile.keyPath);
    key.setValue(SettingNames::DataBaseName, m_database->text().trimmed());
    key.setValue(SettingNames::PassWord, ScramblePassword(m_password->text().trimmed(), true));
    key.setValue(SettingNames::ServerName, m_server->text().trimmed());
    key.setValue(SettingNames::UserName, m_user->text().trimmed());
    // CompID is always written as "00".
    key.setValue(SettingNames::CompID, QStringLiteral("00"));
    // The kind is stored as the same value strings the constructor reads back.
    key.setValue(SettingNames::ServerKind, embedded() ? KindEmbeddedValue : KindPostgresValue);
    key.setValue(SettingNames::ServerPort, QString::number(m_port->value()));
}

void TSeverSetFrm::confirm()
{
    // Set first, so the reject override keeps the outcome chosen here instead of replacing it.
    m_decided = true;
    // Nothing edited: closes accepted without writing anything.
    if (!m_modified) {
        m_outcome = Outcome::Unchanged;
        accept();
        return;
    }
    save();
    // Normal mode: the saved settings are used only at the next start, so the user is told, and
    // the change and a login record are logged.
    if (!m_firstRun) {
        prompter().inform(BooksetText::RestartNotice, m_profile.noticeCaption, Prompter::Icon::Information);
        BooksetOperLog(m_profile, BooksetText::LogServer,
                       QStringLiteral("用户名:") + m_user->text().trimmed() + QStringLiteral(" 服务器(IP地址):")
                           + m_server->text().trimmed() + QStringLiteral(" 数据库名称:") + m_database->text().trimmed());
        BooksetLoginLog(m_profile);
        m_outcome = Outcome::Saved;
        accept();
        return;
    }
    // First-run mode needs the master connection now; on failure reject runs, and because
    // m_decided is set it keeps ConnectFailed.
    m_outcome = ConnectServer() ? Outcome::Connected : Outcome::ConnectFailed;
    if (m_outcome == Outcome::Connected) accept();
    else reject();
}

void TSeverSetFrm::cancel() { reject(); }

void TSeverSetFrm::reject()
{
    // Escape and the close box count as the cancel button.
    if (!m_decided) {
        m_decided = true;
        // Cancelling the first-run dialog gives Cancelled, which endsProgram treats as ending the
        // program; in normal mode nothing changes.
        m_outcome = m_firstRun ? Outcome::Cancelled : Outcome::Unchanged;
    }
    BooksetDialog::reject();
}

TSeverSetFrm::Outcome ShowServerSettings(bool firstRun, QWidget *parent, const BooksetProfile &profile)
{
    TSeverSetFrm dlg(firstRun, profile, parent);
    // The exec result is not needed: outcome() carries everything the caller acts on.
    prompter().exec(&dlg);
    return dlg.outcome();
}
