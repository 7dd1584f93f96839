// Server settings dialog without a database: modes, modified flag, what is written, what the caller must do.
#include "appsettings.h"
#include "dbserver.h"
#include "scriptedprompter.h"
#include "tdm.h"
#include "testmain.h"
#include "tseversetfrm.h"
#include "tztglfrm.h"
#include "utilty.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// Registers Outcome as a metatype so addColumn and QFETCH can carry it as a test data column.
Q_DECLARE_METATYPE(TSeverSetFrm::Outcome)

namespace test_serversettings {

using Outcome = TSeverSetFrm::Outcome;

// Runs without any database. init closes every connection and gives each test a fresh temporary
// directory, so each test starts with no stored settings unless it calls storeSettings.
class TestServerSettings : public QObject {
    Q_OBJECT
    ScriptedPrompter *sp = nullptr;
    // Replacing the pointer in init deletes the previous test's directory together with its files.
    std::unique_ptr<QTemporaryDir> dir;

    // Writes a full set of PostgreSQL settings into the program's key. showsStoredSettings shows
    // how the dialog loads them back.
    static void storeSettings()
    {
        RegistryKey key;
        key.setValue(SettingNames::ServerKind, QStringLiteral("postgres"));
        key.setValue(SettingNames::ServerName, QStringLiteral("dbhost"));
        key.setValue(SettingNames::ServerPort, QStringLiteral("6543"));
        key.setValue(SettingNames::UserName, QStringLiteral("stock"));
        // With true the password is scrambled for storage; with false, as in
        // normalSaveWritesTrimmedUpperScrambled, it is unscrambled back.
        key.setValue(SettingNames::PassWord, ScramblePassword(QStringLiteral("old-pw"), true));
        key.setValue(SettingNames::DataBaseName, QStringLiteral("001"));
        key.setValue(SettingNames::CompID, QStringLiteral("07"));
    }
    static QByteArray settingsFile()
    {
        QFile f(RegistryKey().filePath());
        // Empty when the file does not exist yet, so a before/after comparison also covers the
        // case where nothing was ever written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs ShowServerSettings with one script for the dialog.
    Outcome run(bool firstRun, std::function<void(TSeverSetFrm *)> script, const BooksetProfile &profile = BooksetProfile::forProgram())
    {
        // The qobject_cast skips the script if some other dialog is the one shown; the dialog's
        // own result is then returned.
        sp->dialogScripts.enqueue([script](QDialog *d) {
            auto *f = qobject_cast<TSeverSetFrm *>(d);
            if (f) script(f);
            return d->result();
        });
        // The profile defaults to the program's; libraryWritesItsOwnKey passes the library's
        // profile to check it writes a separate key.
        return ShowServerSettings(firstRun, nullptr, profile);
    }

private slots:
    void initTestCase() { sp = ScriptedPrompter::install(); }
    void init()
    {
        sp->clear();
        // Closed at both start and end so no connection from an earlier test or row is still open
        // in a test meant to run without a database.
        dm().closeAll();
        dir = std::make_unique<QTemporaryDir>();
        qputenv("STOCKDESK_CONFIG_DIR", (dir->path() + QStringLiteral("/config")).toUtf8());
        qputenv("STOCKDESK_DATA_DIR", (dir->path() + QStringLiteral("/data")).toUtf8());
    }
    // setServer(nullptr) drops the server that serverMachineDecidesTheButtons installs.
    void cleanup() { dm().closeAll(); dm().setServer(nullptr); }

    void closingWithoutSaving_data()
    {
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<int>("how");   // 0 cancel button, 1 Escape, 2 close box, 3 confirm without typing
        QTest::addColumn<Outcome>("expected");
        // Cancelled comes only from the first run. In normal mode, closing without saving gives
        // Unchanged, and confirming without typing gives Unchanged in both modes. Of these
        // outcomes only Cancelled ends the program.
        QTest::newRow("first run, cancel") << true << 0 << Outcome::Cancelled;
        QTest::newRow("first run, escape") << true << 1 << Outcome::Cancelled;
        QTest::newRow("first run, close box") << true << 2 << Outcome::Cancelled;
        QTest::newRow("first run, confirm untouched") << true << 3 << Outcome::Unchanged;
        QTest::newRow("normal, cancel") << false << 0 << Outcome::Unchanged;
        QTest::newRow("normal, escape") << false << 1 << Outcome::Unchanged;
        QTest::newRow("normal, confirm untouched") << false << 3 << Outcome::Unchanged;
    }
    void closingWithoutSaving()
    {
        QFETCH(bool, firstRun);
        QFETCH(int, how);
        QFETCH(Outcome, expected);
        storeSettings();
        const QByteArray before = settingsFile();
        const Outcome got = run(firstRun, [how](TSeverSetFrm *f) {
            if (how == 0) f->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
            else if (how == 1) QTest::keyClick(f, Qt::Key_Escape);
            else if (how == 2) { f->show(); f->close(); }
            else f->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        QCOMPARE(got, expected);
        QCOMPARE(TSeverSetFrm::endsProgram(got), expected == Outcome::Cancelled);
        // The settings file must be unchanged byte for byte, and no message may appear.
        QCOMPARE(settingsFile(), before);
        QVERIFY(sp->messages.isEmpty());
    }

    void showsStoredSettings()
    {
        storeSettings();
        TSeverSetFrm f(false);
        QCOMPARE(f.userEdit()->text(), QStringLiteral("stock"));
        QCOMPARE(f.passwordEdit()->text(), QStringLiteral("old-pw"));
        QCOMPARE(f.passwordEdit()->echoMode(), QLineEdit::Password);
        // The stored "dbhost" is shown upper-cased.
        QCOMPARE(f.serverEdit()->text(), QStringLiteral("DBHOST"));
        QCOMPARE(f.portBox()->value(), 6543);
        QCOMPARE(f.databaseEdit()->text(), QStringLiteral("001"));
        QVERIFY(f.databaseEdit()->isEnabled());
        QVERIFY(f.serverEdit()->isEnabled());
        // Loading the stored values does not count as a change.
        QVERIFY(!f.modified());
        QCOMPARE(f.windowTitle(), QStringLiteral("远程设置"));
        // A single border: the window cannot be resized.
        f.layout()->activate();
        QCOMPARE(f.minimumSize(), f.maximumSize());
    }

    void enterWalksTheFieldsAndClicksButtons()
    {
        storeSettings();
        TSeverSetFrm f(false);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.userEdit()->setFocus();
        // Return in an edit moves the focus to the next field and does not accept the dialog, so
        // the dialog stays open.
        QTest::keyClick(f.userEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.passwordEdit());
        QVERIFY(f.isVisible());
        // On the cancel button Enter presses it.
        auto *cancel = f.findChild<QPushButton *>(QStringLiteral("btnCancel"));
        cancel->setFocus();
        // On a button, Return clicks it. Cancel in normal mode hides the dialog with Unchanged.
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.outcome(), Outcome::Unchanged);
    }

    void noStoredServerShowsThisComputer_data()
    {
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("first run") << true;
        QTest::newRow("normal") << false;
    }
    void noStoredServerShowsThisComputer()
    {
        QFETCH(bool, firstRun);
        TSeverSetFrm f(firstRun);
        // With nothing stored, the server field shows this computer's name upper-cased. The
        // database field is enabled only in normal mode.
        QCOMPARE(f.serverEdit()->text(), LocalMachineName().toUpper());
        QCOMPARE(f.databaseEdit()->isEnabled(), !firstRun);
        // Nothing stored: the embedded store on this computer.
        QCOMPARE(f.kindBox()->currentData().toString(), QStringLiteral("embedded"));
        QVERIFY(!f.serverEdit()->isEnabled());
        QVERIFY(!f.portBox()->isEnabled());
    }

    // Typed as keys, as a user would type them. The checks show that user, server and database are
    // stored trimmed and upper-cased where needed, CompID is reset, and fields left alone keep
    // their stored values.
    void normalSaveWritesTrimmedUpperScrambled()
    {
        storeSettings();
        const Outcome got = run(false, [](TSeverSetFrm *f) {
            f->userEdit()->clear();
            QTest::keyClicks(f->userEdit(), QStringLiteral("  admin "));
            f->passwordEdit()->clear();
            QTest::keyClicks(f->passwordEdit(), QStringLiteral(" Pa ss~9 "));
            f->serverEdit()->clear();
            QTest::keyClicks(f->serverEdit(), QStringLiteral("db-server.local"));
            f->databaseEdit()->clear();
            QTest::keyClicks(f->databaseEdit(), QStringLiteral("ab01 "));
            f->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        // A save in normal mode ends the program, and the restart notice below is its only
        // message.
        QCOMPARE(got, Outcome::Saved);
        QVERIFY(TSeverSetFrm::endsProgram(got));
        const RegistryKey key;
        QCOMPARE(key.value(SettingNames::UserName), QStringLiteral("admin"));
        QCOMPARE(key.value(SettingNames::ServerName), QStringLiteral("DB-SERVER.LOCAL"));
        QCOMPARE(key.value(SettingNames::DataBaseName), QStringLiteral("AB01"));
        // CompID is written as "00" on save, replacing the stored "07".
        QCOMPARE(key.value(SettingNames::CompID), QStringLiteral("00"));
        QCOMPARE(key.value(SettingNames::ServerKind), QStringLiteral("postgres"));
        QCOMPARE(key.value(SettingNames::ServerPort), QStringLiteral("6543"));
        const QString stored = key.value(SettingNames::PassWord);
        QVERIFY(stored != QStringLiteral("Pa ss~9"));
        // Unscrambling the stored value gives the password with its outer spaces trimmed and its
        // inner space kept.
        QCOMPARE(ScramblePassword(stored, false), QStringLiteral("Pa ss~9"));
        // The password is nowhere in the file in clear.
        QVERIFY(!settingsFile().contains("Pa ss~9"));
        QCOMPARE(sp->messages.size(), 1);
        QCOMPARE(sp->messages[0].text, QStringLiteral("你作的改变必需重新运行才能生效!"));
        QCOMPARE(sp->messages[0].caption, QStringLiteral("Zorvan软件提示!"));
        QCOMPARE(sp->messages[0].icon, Prompter::Icon::Information);
    }

    void typingOneKeyIsEnoughToSave()
    {
        storeSettings();
        const Outcome got = run(false, [](TSeverSetFrm *f) {
            QTest::keyClick(f->userEdit(), Qt::Key_End);   // moving the cursor types nothing
            QVERIFY(!f->modified());
            // The cursor is already at the end, so the key is appended and the stored user becomes
            // "stockx".
            QTest::keyClicks(f->userEdit(), QStringLiteral("x"));
            QVERIFY(f->modified());
            f->confirm();
        });
        QCOMPARE(got, Outcome::Saved);
        QCOMPARE(RegistryKey().value(SettingNames::UserName), QStringLiteral("stockx"));
        QCOMPARE(RegistryKey().value(SettingNames::CompID), QStringLiteral("00"));
    }

    void switchingToEmbeddedStoresThisComputer()
    {
        storeSettings();
        const Outcome got = run(false, [](TSeverSetFrm *f) {
            f->kindBox()->setCurrentIndex(f->kindBox()->findData(QStringLiteral("embedded")));
            // Setting the index does not emit activated, so the test emits it to run the dialog's
            // reaction to a user's pick.
            emit f->kindBox()->activated(f->kindBox()->currentIndex());
            QCOMPARE(f->serverEdit()->text(), LocalMachineName().toUpper());
            f->confirm();
        });
        QCOMPARE(got, Outcome::Saved);
        const RegistryKey key;
        QCOMPARE(key.value(SettingNames::ServerKind), QStringLiteral("embedded"));
        // The stored host is this computer's name, trimmed and upper-cased, and ServerConfig reads
        // the embedded kind back as SQLite.
        QCOMPARE(key.value(SettingNames::ServerName), LocalMachineName().trimmed().toUpper());
        QCOMPARE(ServerConfig::fromSettings().kind, Backend::SQLite);
    }

    void firstRunSaveConnectsToEmbeddedStore()
    {
        // No settings at all: the user picks nothing but types a login name; the embedded store connects.
        const Outcome got = run(true, [](TSeverSetFrm *f) {
            QTest::keyClicks(f->userEdit(), QStringLiteral("op"));
            f->confirm();
        });
        // Connected is the one outcome here that lets the program carry on: the first run connects
        // to the embedded store at once and shows no message.
        QCOMPARE(got, Outcome::Connected);
        QVERIFY(!TSeverSetFrm::endsProgram(got));
        QVERIFY(dm().CnnMdb().isOpen());
        QCOMPARE(RegistryKey().value(SettingNames::CompID), QStringLiteral("00"));
        QVERIFY(sp->messages.isEmpty());
    }

    void firstRunSaveThatCannotConnectEndsProgram()
    {
        // A PostgreSQL server on a port where nothing listens.
        const Outcome got = run(true, [](TSeverSetFrm *f) {
            f->kindBox()->setCurrentIndex(f->kindBox()->findData(QStringLiteral("postgres")));
            emit f->kindBox()->activated(f->kindBox()->currentIndex());
            f->serverEdit()->setText(QStringLiteral("127.0.0.1"));
            f->portBox()->setValue(1);
            QTest::keyClicks(f->userEdit(), QStringLiteral("nobody"));
            f->confirm();
        });
        // ConnectFailed ends the program after the error message, but the settings are still
        // written for the next start.
        QCOMPARE(got, Outcome::ConnectFailed);
        QVERIFY(TSeverSetFrm::endsProgram(got));
        QCOMPARE(sp->lastText(), QStringLiteral("无法连接数据库,请重新核对后再重新连接!"));
        // Stored all the same, for the next start.
        QCOMPARE(RegistryKey().value(SettingNames::ServerKind), QStringLiteral("postgres"));
        QCOMPARE(RegistryKey().value(SettingNames::ServerPort), QStringLiteral("1"));
    }

    void libraryWritesItsOwnKey()
    {
        storeSettings();
        const QByteArray programBefore = settingsFile();
        const BooksetProfile &lib = BooksetProfile::forLibrary();
        const Outcome got = run(false, [](TSeverSetFrm *f) {
            QTest::keyClicks(f->userEdit(), QStringLiteral("lib"));
            f->confirm();
        }, lib);
        QCOMPARE(got, Outcome::Saved);
        // The program's file stays byte for byte the same; the library's values go under its own
        // keyPath, and its notice carries its own caption.
        QCOMPARE(settingsFile(), programBefore);
        QCOMPARE(RegistryKey(lib.keyPath).value(SettingNames::UserName), QStringLiteral("lib"));
        QCOMPARE(sp->messages.size(), 1);
        QCOMPARE(sp->messages[0].caption, QStringLiteral("Dravik软件提示!"));
    }

    void serverMachineDecidesTheButtons_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        // The embedded kind counts as local even with no host. Loopback names and addresses and
        // this computer's name count as local; other names and addresses, and an empty host, do
        // not.
        QTest::newRow("embedded") << int(Backend::SQLite) << QString() << true;
        QTest::newRow("localhost") << int(Backend::Postgres) << QStringLiteral("LOCALHOST") << true;
        QTest::newRow("loopback v4") << int(Backend::Postgres) << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("loopback v6") << int(Backend::Postgres) << QStringLiteral("::1") << true;
        QTest::newRow("this computer") << int(Backend::Postgres) << LocalMachineName().toUpper() << true;
        QTest::newRow("other name") << int(Backend::Postgres) << QStringLiteral("OTHER-HOST.INVALID") << false;
        QTest::newRow("other address") << int(Backend::Postgres) << QStringLiteral("192.0.2.7") << false;
        QTest::newRow("empty") << int(Backend::Postgres) << QString() << false;
    }
    void serverMachineDecidesTheButtons()
    {
        QFETCH(int, backend);
        QFETCH(QString, host);
        QFETCH(bool, local);
        ServerConfig c;
        c.kind = Backend(backend);
        c.host = host;
        c.dataDir = dataDir();
        // The manager's decision comes from the server installed here with this config; no stored
        // settings are involved.
        dm().setServer(DbServer::create(c));
        QCOMPARE(TZtglFrm::serverOnThisMachine(), local);
        TZtglFrm manager;
        // Add, delete, backup and restore follow the local check, while modify, close and server
        // stay enabled in every row.
        for (const char *name : {"btnAdd", "btnDelete", "btnBackup", "btnRestore"})
            QCOMPARE(manager.button(QLatin1String(name))->isEnabled(), local);
        for (const char *name : {"btnModify", "btnClose", "btnServer"})
            QVERIFY(manager.button(QLatin1String(name))->isEnabled());
    }
};

SD_TEST_MAIN(TestServerSettings)
} // namespace test_serversettings
#include "test_serversettings.moc"
