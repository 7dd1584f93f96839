/*
 * Runs the sign-in dialog. The account-set list is filled on first show, but the user list is
 * filled only when the account-set box loses focus, which opens that account set. The password is
 * then checked against its users table. No button is default, so an event filter makes Return and
 * Enter move focus, and Return in the password field acts as OK. A good login stores the user in
 * the session and logs it. Every close saves the session's account code and name to the settings.
 * The account-set manager comes from a replaceable factory and either ends the program or sends
 * control back to formShow.
 */
#include "tloginfrm.h"
#include "accountsets.h"
#include "appsettings.h"
#include "db.h"
#include "passwords.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "tdm.h"
#include "tztglfrm.h"
#include "utilty.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString BoxTitle = QStringLiteral("Zorvan软件提示");
const QString OpenFailedTitle = QStringLiteral("Tobrenz软件提示");
const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

// A function-local static exists on first use whatever the static initialisation order; an empty
// function means the default manager.
TLoginFrm::ManagerFactory &managerFactory()
{
    static TLoginFrm::ManagerFactory f;
    return f;
}

// Names are ordered by the locale's collation rather than by code units.
void sortNames(QStringList &names)
{
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
}
}

void TLoginFrm::setManagerFactory(ManagerFactory factory) { managerFactory() = std::move(factory); }

TLoginFrm::TLoginFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TLoginFrm"));
    setWindowTitle(QStringLiteral("系统豋录"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, MoneyGreen);
    setPalette(pal);

    m_accountSets = new QComboBox(this);
    m_accountSets->setObjectName(QStringLiteral("accountSetBox"));
    m_accountSets->setEditable(false);
    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("userBox"));
    m_users->setEditable(false);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_manage = new QPushButton(QStringLiteral("帐套管理"), this);
    m_manage->setObjectName(QStringLiteral("manageButton"));
    // With no default or auto-default button, Return reaches the event filter instead of pressing
    // a button.
    for (QPushButton *b : {m_ok, m_cancel, m_manage}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("帐套名称"), this), 0, 0);
    grid->addWidget(m_accountSets, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户名称"), this), 1, 0);
    grid->addWidget(m_users, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户口令"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    grid->setColumnMinimumWidth(1, 200);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_manage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_accountSets, m_users);
    setTabOrder(m_users, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_manage);

    // Every input and button is watched, so Return handling and the account-set focus loss both go
    // through eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(m_accountSets), static_cast<QWidget *>(m_users),
                       static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_ok),
                       static_cast<QWidget *>(m_cancel), static_cast<QWidget *>(m_manage)})
        w->installEventFilter(this);

    // A new selection only clears the users; they are reloaded when focus leaves the box, so the
    // account set is not opened on each arrow-key step.
    connect(m_accountSets, &QComboBox::currentIndexChanged, this, &TLoginFrm::accountSetChanged);
    connect(m_ok, &QPushButton::clicked, this, &TLoginFrm::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_manage, &QPushButton::clicked, this, &TLoginFrm::manageClick);
}

void TLoginFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring and formShow run on the first show only; formShow also sets the flag, so calling it
    // directly before showing stops the show from running it a second time.
    if (m_shown) return;
    m_shown = true;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    formShow();
}

void TLoginFrm::formShow()
{
    m_shown = true;
    // Master tables are created only on an open master connection; a failure is logged and the
    // list is filled anyway.
    QSqlDatabase master = dm().CnnMdb();
    if (master.isOpen()) {
        try {
            Schema::createMaster(master);
        } catch (const DbError &e) {
            qWarning("login: master tables: %s", qUtf8Printable(e.message()));
        }
    }
    QStringList names;
    for (const AccountSetInfo &info : AccountSets::list()) names << info.name;
    sortNames(names);
    // Blocking signals keeps clear, addItems and setCurrentIndex from firing accountSetChanged;
    // the list ends with no selection and the users are cleared explicitly.
    const QSignalBlocker block(m_accountSets);
    m_accountSets->clear();
    m_accountSets->addItems(names);
    m_accountSets->setCurrentIndex(-1);
    m_users->clear();
}

void TLoginFrm::accountSetChanged()
{
    m_users->clear();
}

void TLoginFrm::accountSetExit()
{
    const QString name = m_accountSets->currentText();
    // With no selection or an empty name there is nothing to open.
    if (m_accountSets->currentIndex() < 0 || name.isEmpty()) {
        m_users->clear();
        return;
    }
    AccountSetInfo chosen;
    bool found = false;
    // The name is matched against a fresh list, so a set removed since formShow only clears the
    // users.
    for (const AccountSetInfo &info : AccountSets::list()) {
        if (info.name == name) {
            chosen = info;
            found = true;
            break;
        }
    }
    if (!found) {
        m_users->clear();
        return;
    }
    // The session gets the code and name before the open is tried, so done() saves them even when
    // the open fails.
    session().AccountCode = chosen.code;
    session().AccountName = chosen.name;

    QString error;
    // A failed open is logged when it gave a reason and is reported; the user list is not
    // refilled.
    if (!dm().openAccountSet(chosen.code, &error)) {
        if (!error.isEmpty()) qWarning("login: open account set %s: %s", qUtf8Printable(chosen.code), qUtf8Printable(error));
        message(QStringLiteral("不能打开数据库!"), int(Prompter::Icon::Warning));
        return;
    }
    QStringList users;
    try {
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("select name from users"));
        while (q.next()) users << q.value(0).toString().trimmed();
    } catch (const DbError &e) {
        qWarning("login: users: %s", qUtf8Printable(e.message()));
        message(QStringLiteral("不能打开数据库!"), int(Prompter::Icon::Warning));
        return;
    }
    sortNames(users);
    m_users->clear();
    m_users->addItems(users);
    m_users->setCurrentIndex(-1);
}

void TLoginFrm::message(const QString &text, int icon)
{
    // The caption follows the text: the database-open failure gets OpenFailedTitle, every other
    // message BoxTitle.
    const QString caption = text == QStringLiteral("不能打开数据库!") ? OpenFailedTitle : BoxTitle;
    prompter().inform(text, caption, Prompter::Icon(icon));
}

void TLoginFrm::okClick()
{
    // The account set is checked before the user, and each failed check moves focus to its field.
    if (m_accountSets->count() == 0 || m_accountSets->currentIndex() < 0) {
        message(QStringLiteral("帐套名称不能为空！"), int(Prompter::Icon::Information));
        m_accountSets->setFocus();
        return;
    }
    if (m_users->currentIndex() < 0 || m_users->currentText().isEmpty()) {
        message(QStringLiteral("用户名称不能为空！"), int(Prompter::Icon::Information));
        m_users->setFocus();
        return;
    }
    const QString user = m_users->currentText();
    bool ok = false;
    try {
        // Every row with that name is tried; the loop stops at the first stored pw that verifies
        // the typed password.
        QSqlQuery q = runSql(dm().Cnn(), QStringLiteral("select name, pw from users where name = ?"), {user});
        while (!ok && q.next()) ok = VerifyPassword(m_password->text(), q.value(1).toString());
    } catch (const DbError &e) {
        qWarning("login: check user: %s", qUtf8Printable(e.message()));
        message(QStringLiteral("不能打开数据库!"), int(Prompter::Icon::Warning));
        return;
    }
    if (!ok) {
        // After a wrong password the field gets the focus and a yellow background, which is not
        // reset here.
        message(QStringLiteral("用户口令错误,请重新输入 ！"), int(Prompter::Icon::Question));
        m_password->setFocus();
        QPalette pal = m_password->palette();
        pal.setColor(QPalette::Base, Qt::yellow);
        m_password->setPalette(pal);
        return;
    }
    session().UserName = user;
    session().LoginOk = true;
    // A failed log write is only logged; the login still succeeds.
    try {
        WriteLoginLog(user, m_accountSets->currentText());
    } catch (const DbError &e) {
        qWarning("login: operation log: %s", qUtf8Printable(e.message()));
    }
    accept();
}

void TLoginFrm::manageClick()
{
    // A set factory decides the dialog and may return null, which cancels management before
    // anything is logged.
    QDialog *manager = managerFactory() ? managerFactory()(this) : new TZtglFrm(BooksetProfile::forProgram(), this);
    if (!manager) return;
    try {
        WriteLoginLog(QStringLiteral("帐套管理"), QStringLiteral("帐套管理"));
    } catch (const DbError &e) {
        qWarning("login: operation log: %s", qUtf8Printable(e.message()));
    }
    prompter().exec(manager);
    const auto *ztgl = qobject_cast<TZtglFrm *>(manager);
    // Only a TZtglFrm can ask to end the program, and its request is read before the dialog is
    // deleted.
    const bool endProgram = ztgl && ztgl->endProgramRequested();
    delete manager;
    // Server settings were saved in the manager: they take effect on the next start.
    if (endProgram) {
        reject();
        return;
    }
    // The manager may have added or removed account sets, so the list is rebuilt and the users
    // cleared.
    formShow();
}

bool TLoginFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only Return or Enter without modifiers is handled; while a combo's popup is open, the
        // key is left to the popup to pick an item.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            auto *combo = qobject_cast<QComboBox *>(watched);
            if (combo && combo->view() && combo->view()->isVisible()) return false;
            // The key is consumed either way: in the password field it runs OK, elsewhere it moves
            // focus to the next field.
            if (watched == m_password) okClick();
            else focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_accountSets) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to the combo's own popup or to another window is not leaving the box, so the
        // account set opens only when focus moves inside the dialog.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) accountSetExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginFrm::done(int result)
{
    // Runs on accept and reject alike and saves whatever accountSetExit last put in the session.
    RegistryKey key;
    key.setValue(SettingNames::DataBaseName, session().AccountCode);
    key.setValue(SettingNames::EnterPriseName, session().AccountName);
    QDialog::done(result);
}
