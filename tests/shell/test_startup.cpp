// Start-up sequence and the sign-in dialog, on both backends.
#include "accountsets.h"
#include "appsettings.h"
#include "db.h"
#include "passwords.h"
#include "scriptedprompter.h"
#include "session.h"
#include "startup.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "tlogfrm.h"
#include "tloginfrm.h"
#include "tmainfrm.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace test_startup {

namespace {
// Company and Admin are the account set name and the user name that the tests sign in with;
// choosing Company is expected to give account code "001".
const QString Company = QStringLiteral("演示公司");
const QString Admin = QStringLiteral("管理员");

// Counts the rows in czrz_m on the master connection whose sj_user matches. A successful sign-in
// adds one row, a failed or cancelled one adds none, and opening the account set manager adds one
// under "帐套管理".
int loginCount(const QString &user)
{
    return scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m WHERE sj_user = ?"), {user}).toInt();
}

// Chooses the account set as the user would: pick it, then leave the list.
void chooseAccountSet(TLoginFrm *dlg, const QString &name)
{
    // Setting the index alone does not fill the user list: as usersFollowTheAccountSet shows,
    // users appear only after accountSetExit. A name that is not listed gives index -1, which
    // leaves the box with no current item.
    dlg->accountSetBox()->setCurrentIndex(dlg->accountSetBox()->findText(name));
    dlg->accountSetExit();
}

void fillIn(TLoginFrm *dlg, const QString &user, const QString &password)
{
    // An unknown user name gives index -1, so no user is chosen and okClick reports the empty user
    // name.
    dlg->userBox()->setCurrentIndex(dlg->userBox()->findText(user));
    dlg->passwordEdit()->setText(password);
}

// A window's _NET_WM_NAME read back from the X server, its bytes listed in hex to stay clear of xprop's locale.
QString x11Title(WId window)
{
    QProcess xprop;
    // "-f _NET_WM_NAME 8x" asks xprop to print the property as 8-bit values in hex. The call
    // blocks for up to 30 seconds.
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("-f"),
                                          QStringLiteral("_NET_WM_NAME"), QStringLiteral("8x"),
                                          QStringLiteral("_NET_WM_NAME")});
    // On a timeout or a non-zero exit, a marker is returned that no real title equals, so the
    // comparison fails and shows the reason.
    if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0) return QStringLiteral("(xprop failed)");
    // _NET_WM_NAME(UTF8_STRING) = 0x5a, 0x6f, ...
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QByteArray bytes;
    // The static pattern is compiled once. It takes one or two hex digits after each "0x".
    static const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]{1,2})"));
    // Only the text from '=' onward is scanned, so the property name and type in the header are
    // not read as data. For example, "= 0x5a, 0x6f" gives the two bytes 0x5a and 0x6f.
    for (const auto &m : hex.globalMatch(out.mid(out.indexOf(u'='))))
        bytes.append(char(m.captured(1).toInt(nullptr, 16)));
    // The property holds UTF-8, so decoding the collected bytes gives back a Chinese title intact.
    return QString::fromUtf8(bytes);
}

bool splashVisible()
{
    // Any visible top-level TLogFrm counts as the splash.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TLogFrm *>(w) && w->isVisible()) return true;
    return false;
}
}

// Each test function runs once for each backend row. The ScriptedPrompter stands in for modal
// dialogs and messages: the scripts queued in dialogScripts drive each dialog that is shown, and
// every message is recorded in p->messages for the checks.
class TestStartup : public QObject {
    Q_OBJECT
    ScriptedPrompter *p = nullptr;

private slots:
    // The rows are global data, so every test runs on both backends. Tests that QSKIP when the
    // backend is not SQLite run only once.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void initTestCase()
    {
        // The prompter is installed once for the whole run; init clears what it recorded between
        // tests.
        p = ScriptedPrompter::install();
        // A system locale that writes "1 Dec 2026".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // The order matters: set up the database, clear the prompter, close every connection, reset
    // the session and drop any manager factory. Only then does Startup::run begin from the
    // settings alone.
    void init()
    {
        TESTDB_SETUP();
        p->clear();
        // The sequence starts from the settings alone, as a fresh process does.
        dm().closeAll();
        resetSession();
        TLoginFrm::setManagerFactory({});
    }
    void cleanup() { TestDb::tearDown(); }

    void firstStartWithoutSettingsReachesLogin()
    {
        // Only the embedded SQLite store can be started without any settings, so the other backend
        // has nothing to test here.
        if (TestDb::backend() != Backend::SQLite) QSKIP("the embedded store is the default server");
        QVERIFY(TestDb::freshConfig(Backend::SQLite));
        QVERIFY(!RegistryKey().exists());
        bool splashDuringLogin = true;
        int listed = -1;
        // This script runs when the login dialog is shown. It records the state at that moment,
        // then rejects, which makes Startup::run return no window.
        p->dialogScripts.enqueue([&](QDialog *d) {
            splashDuringLogin = splashVisible();
            auto *login = qobject_cast<TLoginFrm *>(d);
            login->formShow();
            listed = login->accountSetBox()->count();
            d->reject();
            return int(QDialog::Rejected);
        });
        bool settingsAsked = false;
        Startup::Options o;
        // The hook records whether the server settings were asked for. Returning false would end
        // the start-up.
        o.serverSettings = [&] { settingsAsked = true; return false; };
        auto w = Startup::run(o);
        QCOMPARE(p->dialogs, QList<QString>{QStringLiteral("TLoginFrm")});
        QVERIFY(!settingsAsked);
        QVERIFY2(p->messages.isEmpty(), qPrintable(p->texts().join(u'|')));
        QVERIFY(!splashDuringLogin);
        QCOMPARE(listed, 0);
        QVERIFY(!w);
        QVERIFY(!session().LoginOk);
        // The master tables exist on the new embedded server.
        QVERIFY(AccountSets::list().isEmpty());
        QCOMPARE(scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m")).toInt(), 0);
    }

    void failedConnectionOpensServerSettings()
    {
        if (TestDb::backend() != Backend::SQLite) QSKIP("one run is enough: no server is reached");
        RegistryKey key;
        key.setValue(SettingNames::ServerKind, QStringLiteral("postgres"));
        key.setValue(SettingNames::ServerName, QStringLiteral("127.0.0.1"));
        // Nothing listens on port 1 of the loopback address, so the connection fails without any
        // server being reached.
        key.setValue(SettingNames::ServerPort, QStringLiteral("1"));
        int asked = 0;
        Startup::Options o;
        o.splash = false;
        o.serverSettings = [&] { ++asked; return false; };
        auto w = Startup::run(o);
        QVERIFY(!w);
        // After the failure message, the hook is called exactly once. No dialog is shown because
        // the hook returned false.
        QCOMPARE(asked, 1);
        QVERIFY(p->dialogs.isEmpty());
        QCOMPARE(p->texts(), QStringList{QStringLiteral("无法连接数据库,请重新核对后再重新连接!")});

        // Without a hook the server settings dialog runs in first-run mode; cancelling it ends the program.
        p->clear();
        // The braces give splash off and an empty serverSettings hook.
        w = Startup::run({false, {}});
        QVERIFY(!w);
        QCOMPARE(p->dialogs, QList<QString>{QStringLiteral("TSeverSetFrm")});
    }

    void signInRunsMainWindow()
    {
        p->dialogScripts.enqueue([](QDialog *d) {
            auto *login = qobject_cast<TLoginFrm *>(d);
            login->formShow();
            chooseAccountSet(login, Company);
            // Leading and trailing blanks of the typed password do not count.
            fillIn(login, Admin, QStringLiteral("  ") + TestDb::AdminPassword + QStringLiteral(" "));
            login->okClick();
            return d->result();
        });
        auto w = Startup::run({false, {}});
        QVERIFY2(w, qPrintable(p->texts().join(u'|')));
        QVERIFY(p->messages.isEmpty());
        QVERIFY(session().LoginOk);
        QCOMPARE(session().UserName, Admin);
        QCOMPARE(session().AccountCode, QStringLiteral("001"));
        QCOMPARE(session().AccountName, Company);
        QCOMPARE(loginCount(Admin), 1);
        RegistryKey key;
        // A successful sign-in stores the account set's code and name, which the next start reads
        // back.
        QCOMPARE(key.value(SettingNames::DataBaseName), QStringLiteral("001"));
        QCOMPARE(key.value(SettingNames::EnterPriseName), Company);
        // The navigator is the first child of the main window.
        const auto subs = w->mdiArea()->subWindowList();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs.first()->windowTitle(), QStringLiteral("业务导航"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zorvan进销存通用版"));
        // Titles stay exactly as given: no display name for the platform to append.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // What the window manager is given, as the X server holds it.
            w->show();
            // Waiting until the window is exposed makes sure it is mapped and its _NET_WM_NAME is
            // set before xprop reads it.
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QCOMPARE(x11Title(w->winId()), QStringLiteral("Zorvan进销存通用版"));
        }
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        // The program's own icon, Chinese formatting under any system locale, "*" in password fields.
        QVERIFY(!w->windowIcon().isNull());
        // An equal cacheKey means the window shows the same icon as the application.
        QCOMPARE(w->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        // initTestCase set en_GB as the default locale, so zh_CN here shows that start-up replaced
        // it. In en_GB, 1 December 2026 would show as "1 Dec 2026", which the next checks rule
        // out.
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
        QDateEdit date(QDate(2026, 12, 1));
        QVERIFY2(!date.text().contains(QStringLiteral("Dec")), qPrintable(date.text()));
        QVERIFY2(date.text().startsWith(QStringLiteral("2026")), qPrintable(date.text()));
        QLineEdit secret;
        secret.setEchoMode(QLineEdit::Password);
        secret.setText(QStringLiteral("a1"));
        QCOMPARE(secret.displayText(), QStringLiteral("**"));
    }

    void wrongPasswordAllowsRetry()
    {
        QString colourAfterFailure;
        bool openAfterFailure = false;
        p->dialogScripts.enqueue([&](QDialog *d) {
            auto *login = qobject_cast<TLoginFrm *>(d);
            login->formShow();
            chooseAccountSet(login, Company);
            fillIn(login, Admin, QStringLiteral("wrong"));
            login->okClick();
            // A result of 0 means the dialog was neither accepted nor rejected, so it is still
            // open for a second try.
            openAfterFailure = d->result() == 0 && !session().LoginOk;
            colourAfterFailure = login->passwordEdit()->palette().color(QPalette::Base).name();
            login->passwordEdit()->setText(TestDb::AdminPassword);
            login->okClick();
            return d->result();
        });
        auto w = Startup::run({false, {}});
        QVERIFY(w);
        QVERIFY(openAfterFailure);
        QCOMPARE(colourAfterFailure, QColor(Qt::yellow).name());
        QCOMPARE(p->messages.size(), 1);
        QCOMPARE(p->messages[0].text, QStringLiteral("用户口令错误,请重新输入 ！"));
        QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Question);
        // Only one row is logged, so the failed attempt was not recorded.
        QCOMPARE(loginCount(Admin), 1);
    }

    void cancelledLoginEndsProgram()
    {
        p->dialogScripts.enqueue([](QDialog *d) {
            auto *login = qobject_cast<TLoginFrm *>(d);
            login->formShow();
            chooseAccountSet(login, Company);
            login->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            return d->result();
        });
        auto w = Startup::run({false, {}});
        QVERIFY(!w);
        QVERIFY(!session().LoginOk);
        QCOMPARE(loginCount(Admin), 0);
        // The account set chosen last is remembered even so.
        QCOMPARE(RegistryKey().value(SettingNames::EnterPriseName), Company);
    }

    void missingChoices_data()
    {
        QTest::addColumn<bool>("chooseSet");
        QTest::addColumn<QString>("message");
        // Without an account set, the set check fails first. With a set but no user, the user
        // check fails.
        QTest::newRow("no account set") << false << QStringLiteral("帐套名称不能为空！");
        QTest::newRow("no user") << true << QStringLiteral("用户名称不能为空！");
    }
    // The dialog is built and driven directly after ConnectServer, without Startup::run. The
    // password is always filled in, so only the missing choices can stop okClick.
    void missingChoices()
    {
        QFETCH(bool, chooseSet);
        QFETCH(QString, message);
        QVERIFY(ConnectServer());
        TLoginFrm login;
        login.formShow();
        if (chooseSet) chooseAccountSet(&login, Company);
        login.passwordEdit()->setText(TestDb::AdminPassword);
        login.okClick();
        QCOMPARE(login.result(), 0);
        QCOMPARE(p->texts(), QStringList{message});
        QCOMPARE(p->messages[0].caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Information);
        QVERIFY(!session().LoginOk);
    }

    void usersFollowTheAccountSet()
    {
        QVERIFY(ConnectServer());
        QString error;
        // Creates a second account set, "002", and adds the user 李四 to its Users table. The set is
        // closed again so that the login dialog opens it itself.
        QVERIFY2(AccountSets::create({QStringLiteral("002"), QStringLiteral("第二公司"), {}, {}}, QStringLiteral("pw2"), &error),
                 qPrintable(error));
        QVERIFY(dm().openAccountSet(QStringLiteral("002")));
        runSql(dm().Cnn(), QStringLiteral("INSERT INTO Users (Name, Pw) VALUES (?, ?)"),
               {QStringLiteral("李四"), HashPassword(QStringLiteral("x"))});
        dm().closeAccountSet();

        TLoginFrm login;
        login.formShow();
        QCOMPARE(login.accountSetBox()->count(), 2);
        chooseAccountSet(&login, QStringLiteral("第二公司"));
        // Choosing "002" lists two users, while Company lists one. This shows the user list is
        // read from the chosen account set's own database.
        QCOMPARE(login.userBox()->count(), 2);
        // Another choice empties the users until the list is left.
        login.accountSetBox()->setCurrentIndex(login.accountSetBox()->findText(Company));
        QCOMPARE(login.userBox()->count(), 0);
        login.accountSetExit();
        QCOMPARE(login.userBox()->count(), 1);
        QCOMPARE(login.userBox()->itemText(0), Admin);
        // Leaving the list opened Company's set, which is why the session holds its code.
        QCOMPARE(session().AccountCode, QStringLiteral("001"));
        QVERIFY(p->messages.isEmpty());
    }

    void accountSetThatCannotBeOpened()
    {
        QVERIFY(ConnectServer());
        // Listed, but its database is gone.
        runSql(dm().CnnMdb(), QStringLiteral("INSERT INTO Zt_Inf (Zt_code, Zt_name) VALUES (?, ?)"),
               {QStringLiteral("009"), QStringLiteral("无库公司")});
        TLoginFrm login;
        login.formShow();
        chooseAccountSet(&login, QStringLiteral("无库公司"));
        QCOMPARE(p->texts(), QStringList{QStringLiteral("不能打开数据库!")});
        // This message uses a different caption, and a Warning icon, from the sign-in messages.
        QCOMPARE(p->messages[0].caption, QStringLiteral("Tobrenz软件提示"));
        QCOMPARE(p->messages[0].icon, Prompter::Icon::Warning);
        QCOMPARE(login.userBox()->count(), 0);
        login.okClick();
        // After the failed open, no user can be chosen, so OK stops at the user check.
        QCOMPARE(p->lastText(), QStringLiteral("用户名称不能为空！"));
    }

    void enterMovesFocusAndSignsInFromPassword()
    {
        QVERIFY(ConnectServer());
        TLoginFrm login;
        login.show();
        // The window must be active so that focusWidget reports the focused child and key clicks
        // reach it.
        QApplication::setActiveWindow(&login);
        QVERIFY(QTest::qWaitForWindowActive(&login));
        login.accountSetBox()->setFocus();
        login.accountSetBox()->setCurrentIndex(login.accountSetBox()->findText(Company));
        // Return in the account set box acts like leaving the list: it loads the users and moves
        // the focus on.
        QTest::keyClick(login.accountSetBox(), Qt::Key_Return);
        // Enter left the list like Tab: users are listed, the user list has the focus.
        QCOMPARE(QApplication::focusWidget(), login.userBox());
        QCOMPARE(login.userBox()->count(), 1);
        login.userBox()->setCurrentIndex(0);
        // The keypad Enter is handled the same way as Return.
        QTest::keyClick(login.userBox(), Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), login.passwordEdit());
        QTest::keyClicks(login.passwordEdit(), TestDb::AdminPassword);
        QTest::keyClick(login.passwordEdit(), Qt::Key_Return);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(session().LoginOk);
    }

    void managerRefreshesTheList()
    {
        QVERIFY(ConnectServer());
        bool managerRan = false;
        // The factory replaces the account set manager with a plain QDialog named TZtglFrm. The
        // queued script then acts as that manager and creates set "003".
        TLoginFrm::setManagerFactory([](QWidget *parent) {
            auto *d = new QDialog(parent);
            d->setObjectName(QStringLiteral("TZtglFrm"));
            return d;
        });
        p->dialogScripts.enqueue([&](QDialog *d) {
            managerRan = true;
            QString error;
            AccountSets::create({QStringLiteral("003"), QStringLiteral("新公司"), {}, {}}, QStringLiteral("pw3"), &error);
            d->accept();
            return int(QDialog::Accepted);
        });
        TLoginFrm login;
        login.formShow();
        QCOMPARE(login.accountSetBox()->count(), 1);
        login.findChild<QPushButton *>(QStringLiteral("manageButton"))->click();
        QVERIFY(managerRan);
        // The set list is reloaded after the manager closes, so the new set appears: the count
        // goes from 1 to 2.
        QCOMPARE(login.accountSetBox()->count(), 2);
        QVERIFY(login.accountSetBox()->findText(QStringLiteral("新公司")) >= 0);
        QCOMPARE(loginCount(QStringLiteral("帐套管理")), 1);
        // The factory is set through a static call and outlives this dialog, so it is cleared here
        // as well as in init.
        TLoginFrm::setManagerFactory({});
    }
};

SD_TEST_MAIN(TestStartup)
} // namespace test_startup
#include "test_startup.moc"
