// ConnectServer: the master connection from the settings, the process-wide values and the company subkey.
#include "appsettings.h"
#include "schema.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

namespace test_connectserver {

namespace {
// The exact text and caption that failureShowsMessageAndReturnsFalse expects ConnectServer to
// show. A change to either message must be made here too.
const QString kFailText = QStringLiteral("无法连接数据库,请重新核对后再重新连接!");
const QString kFailCaption = QStringLiteral("Zorvan软件提示!");

// Judges whether the master store exists by backend. For SQLite it looks for a master.db file in
// the configured data folder. For PostgreSQL it looks up a pg_database row named after the
// config's prefix followed by stockdesk_master, through the already open master connection. A
// valid scalar means the row was found.
bool masterExists(const ServerConfig &c)
{
    if (c.kind == Backend::SQLite) return QFileInfo::exists(c.dataDir + QStringLiteral("/master.db"));
    return scalarSql(dm().CnnMdb(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                     {c.dbPrefix + QStringLiteral("stockdesk_master")})
        .isValid();
}
}

class TestConnectServer : public QObject {
    Q_OBJECT
private slots:
    // Each test runs once for every backend row that TestDb adds, so every check below is made
    // against each backend.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // A prompter is installed before each test, so the message checks only see what
        // ConnectServer showed during that test.
        m_prompter = ScriptedPrompter::install();
    }
    void cleanup() { TestDb::tearDown(); }

    // A first start needs no server on the embedded store; on PostgreSQL the missing master database is made.
    void firstConnectionCreatesMasterAndCompanySubkey()
    {
        // On SQLite the first start is staged by hand. Open connections are closed, the session is
        // cleared and a fresh config is written. The prefix variable is unset, so the master name
        // carries no prefix.
        if (TestDb::backend() == Backend::SQLite) {
            dm().closeAll();
            resetSession();
            QVERIFY(TestDb::freshConfig(Backend::SQLite));
            qunsetenv("STOCKDESK_DB_PREFIX");
            // The settings file must be absent, so that ConnectServer runs as a first start and
            // has to write the company subkey itself.
            QVERIFY(!RegistryKey().exists());
            QVERIFY(ConnectServer());
        } else {
            TESTDB_SETUP(false);
        }
        // Any prompt counts as a failure, and the last prompt's text is shown as the failure
        // detail.
        QVERIFY2(m_prompter->messages.isEmpty(), qPrintable(m_prompter->lastText()));
        const QSqlDatabase mdb = dm().CnnMdb();
        QVERIFY(mdb.isOpen());
        QVERIFY(masterExists(dm().server()->config()));
        for (const char *table : {"Zt_Inf", "czrz_m", "czrz_d"})
            QVERIFY2(Schema::tableExists(mdb, QString::fromLatin1(table)), table);

        // The file is read directly as INI rather than through RegistryKey, so the test checks
        // what was actually written to disk.
        QSettings raw(RegistryKey().filePath(), QSettings::IniFormat);
        raw.beginGroup(SettingNames::CompanySubkey);
        QStringList keys = raw.childKeys();
        // The keys are sorted so the result does not depend on file order. The expected list is
        // given in the sorted order of the key names.
        keys.sort();
        QCOMPARE(keys, QStringList({SettingNames::EpCode, SettingNames::EpMan, SettingNames::EpName, SettingNames::EpXzh}));
        // Each company key is present but holds an empty value.
        for (const QString &k : keys) QCOMPARE(raw.value(k).toString(), QString());
        // The settings file stays readable by its owner only (it holds the scrambled password).
        QCOMPARE(QFile::permissions(RegistryKey().filePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void companyValuesAreKept()
    {
        // The setup has already connected once. This second ConnectServer must keep the company
        // name set just before it and must not fill in the other keys.
        TESTDB_SETUP(false);
        RegistryKey key;
        key.setSubValue(SettingNames::CompanySubkey, SettingNames::EpName, QStringLiteral("甲公司"));
        QVERIFY(ConnectServer());
        QCOMPARE(key.subValue(SettingNames::CompanySubkey, SettingNames::EpName), QStringLiteral("甲公司"));
        QCOMPARE(key.subValue(SettingNames::CompanySubkey, SettingNames::EpCode), QString());
    }

    // The server name is kept in upper case; the other values come straight from the settings.
    void settingsFillSessionValues()
    {
        TESTDB_SETUP(false);
        const ServerConfig c = dm().server()->config();
        RegistryKey key;
        // The host is chosen so that upper-casing is visible. A PostgreSQL host is lower-cased,
        // and a numeric loopback host is swapped for localhost so it has letters and still reaches
        // the same server. SQLite needs no server, so any name works. For example, "myserver" must
        // come back as "MYSERVER".
        const QString host = c.kind == Backend::Postgres && c.host == QLatin1String("127.0.0.1") ? QStringLiteral("localhost")
                           : c.kind == Backend::Postgres                                        ? c.host.toLower()
                                                                                                : QStringLiteral("myserver");
        key.setValue(SettingNames::ServerName, host);
        key.setValue(SettingNames::DataBaseName, QStringLiteral("001"));
        key.setValue(SettingNames::EnterPriseName, QStringLiteral("演示公司"));
        // The session is cleared so that every compared value below must come from ConnectServer
        // reading the settings.
        resetSession();
        QVERIFY(ConnectServer());
        QVERIFY(m_prompter->messages.isEmpty());
        QCOMPARE(session().ServerName, host.toUpper());
        QCOMPARE(session().AccountCode, QStringLiteral("001"));
        QCOMPARE(session().AccountName, QStringLiteral("演示公司"));
        QCOMPARE(session().UserName, c.user);
        QCOMPARE(session().DbPassword, c.password);
        QVERIFY(dm().CnnMdb().isOpen());
        // A query on Zt_Inf proves that the master connection is usable, not only open.
        QVERIFY(scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM Zt_Inf")).isValid());
    }

    // PostgreSQL row: a closed port; embedded row: a data folder that cannot be made.
    void failureShowsMessageAndReturnsFalse()
    {
        // The test starts from a clean SQLite config and then overwrites the settings with the
        // deliberately unreachable config c.
        dm().closeAll();
        resetSession();
        QVERIFY(TestDb::freshConfig(Backend::SQLite));
        ServerConfig c;
        c.kind = TestDb::backend();
        // A recognisable password is set so that the last check can prove it never reaches the
        // message text.
        c.password = QStringLiteral("s3cret-Pw");
        if (c.kind == Backend::Postgres) {
            QTcpServer probe;
            // Listening on the default port 0 lets the system pick a free port. Closing the
            // listener at once leaves a port on which connections are refused.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            c.host = QStringLiteral("127.0.0.1");
            c.port = probe.serverPort();
            c.user = QStringLiteral("postgres");
            probe.close();
        } else {
            // A plain file is used as the data folder. Creating a folder at that path then fails,
            // which is the embedded backend's failure case.
            const QString blocker = dataDir() + QStringLiteral("/blocker");
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            qputenv("STOCKDESK_DATA_DIR", blocker.toUtf8());
        }
        TestDb::writeSettings(c);

        QVERIFY(!ConnectServer());
        // Exactly one prompt is expected; a failure must not be reported twice.
        QCOMPARE(m_prompter->messages.size(), 1);
        const Prompter::Message m = m_prompter->messages.first();
        QCOMPARE(m.text, kFailText);
        QCOMPARE(m.caption, kFailCaption);
        QCOMPARE(m.icon, Prompter::Icon::Information);
        // After a failed connect the master connection must be left closed.
        QVERIFY(!dm().CnnMdb().isOpen());
        QVERIFY(!m.text.contains(c.password));
    }

private:
    // Set in init and points at the prompter installed for the current test.
    ScriptedPrompter *m_prompter = nullptr;
};

SD_TEST_GUILESS_MAIN(TestConnectServer)
} // namespace test_connectserver
#include "test_connectserver.moc"
