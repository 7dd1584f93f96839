// Server configuration from the settings, and which account-set codes may become database names.
#include "appsettings.h"
#include "dbserver.h"
#include "testmain.h"
#include <QTemporaryDir>
#include <QTest>

namespace test_serverconfig {

class TestServerConfig : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test gets a new temporary folder and points the config and data variables into it,
        // so no settings file exists at the start. The prefix variable is unset because
        // fromSettings reads it.
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("STOCKDESK_CONFIG_DIR", (m_dir->path() + QStringLiteral("/config")).toUtf8());
        qputenv("STOCKDESK_DATA_DIR", (m_dir->path() + QStringLiteral("/data")).toUtf8());
        qunsetenv("STOCKDESK_DB_PREFIX");
    }
    void cleanup()
    {
        qunsetenv("STOCKDESK_DB_PREFIX");
        // Unsetting the prefix keeps it from leaking into the next test. Resetting the pointer
        // destroys the QTemporaryDir, which removes the folder.
        m_dir.reset();
    }

    // Going by these rows, a code passes only if it has 1 to 20 characters, all ASCII letters or
    // digits. Empty codes, 21 characters, punctuation, path pieces, quotes, blanks, CJK characters
    // and fullwidth digits are all refused.
    void validCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << "001" << true;
        QTest::newRow("letters and digits") << "Ab12" << true;
        // 20 and 21 nines mark the length boundary on both sides.
        QTest::newRow("twenty") << QString(20, u'9') << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("twenty-one") << QString(21, u'9') << false;
        QTest::newRow("semicolon") << "a;b" << false;
        QTest::newRow("path") << "../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("quote") << "a\"b" << false;
        QTest::newRow("blank") << "0 1" << false;
        QTest::newRow("trailing blank") << "01 " << false;
        QTest::newRow("chinese") << "帐套" << false;
        // Fullwidth digits are Unicode digits, so this row fails a check that accepts any digit
        // rather than ASCII ones only.
        QTest::newRow("fullwidth digit") << "０１" << false;
    }
    void validCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(DbServer::validCode(code), valid);
    }

    // The kind is matched without regard to case, and anything other than postgres gives SQLite.
    // The port falls back to 5432 when it is empty, not a number, or out of range, as 70000 is
    // above 65535.
    void fromSettings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("expectedPort");
        // This row writes no settings at all. The defaults alone must give SQLite and port 5432.
        QTest::newRow("nothing set") << "" << "" << "" << int(Backend::SQLite) << 5432;
        QTest::newRow("embedded") << "embedded" << "6000" << "x" << int(Backend::SQLite) << 6000;
        // A password with an at sign, a blank, an exclamation mark and a tilde must survive the
        // scramble round trip unchanged.
        QTest::newRow("postgres") << "postgres" << "5433" << "p@ss w0rd!~" << int(Backend::Postgres) << 5433;
        QTest::newRow("postgres upper case") << "Postgres" << "" << "abc" << int(Backend::Postgres) << 5432;
        QTest::newRow("port not a number") << "postgres" << "54x" << "" << int(Backend::Postgres) << 5432;
        QTest::newRow("port out of range") << "postgres" << "70000" << "" << int(Backend::Postgres) << 5432;
    }
    void fromSettings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(int, backend);
        QFETCH(int, expectedPort);
        RegistryKey key;
        // Keys are written only if some column is set. The "nothing set" row therefore leaves no
        // settings file, and key.exists() stays false below.
        if (!kind.isEmpty() || !port.isEmpty() || !password.isEmpty()) {
            key.setValue(SettingNames::ServerKind, kind);
            key.setValue(SettingNames::ServerPort, port);
            key.setValue(SettingNames::ServerName, QStringLiteral("dbhost"));
            key.setValue(SettingNames::UserName, QStringLiteral("clerk"));
            // The password is stored scrambled, the way the settings hold it, and fromSettings
            // must return the plain text.
            key.setValue(SettingNames::PassWord, ScramblePassword(password, true));
        }
        const ServerConfig c = ServerConfig::fromSettings();
        QCOMPARE(int(c.kind), backend);
        QCOMPARE(c.port, expectedPort);
        QCOMPARE(c.password, password);
        // The data folder comes from the environment variable set in init, not from the settings.
        QCOMPARE(c.dataDir, dataDir());
        QVERIFY(c.dbPrefix.isEmpty());
        // Host and user are only checked when the settings file was written.
        if (key.exists()) {
            QCOMPARE(c.host, QStringLiteral("dbhost"));
            QCOMPARE(c.user, QStringLiteral("clerk"));
        }
    }

    void prefixFromEnvironment_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("expected");
        // A prefix made of letters, digits and an underscore is taken as is. Prefixes with path
        // characters or quotes are dropped to empty.
        QTest::newRow("plain") << QByteArray("t123_") << "t123_";
        QTest::newRow("path characters ignored") << QByteArray("../x") << "";
        QTest::newRow("quote ignored") << QByteArray("a\"b") << "";
    }
    void prefixFromEnvironment()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QString, expected);
        // The prefix comes only from the environment, never from the settings file.
        qputenv("STOCKDESK_DB_PREFIX", prefix);
        const ServerConfig c = ServerConfig::fromSettings();
        QCOMPARE(c.dbPrefix, expected);
        const auto server = DbServer::create(c);
        // A database name is the prefix, then "LV", then the code. For example, "t123_" and "001"
        // give "t123_LV001", and a dropped prefix gives plain "LV001".
        QCOMPARE(server->databaseName(QStringLiteral("001")), expected + QStringLiteral("LV001"));
    }

    void embeddedBackupFolderIsInDataFolder()
    {
        // With no settings the backend is SQLite, and backups go to a Bak folder inside the data
        // folder.
        const auto server = DbServer::create(ServerConfig::fromSettings());
        QCOMPARE(server->backend(), Backend::SQLite);
        QCOMPARE(server->backupFolder(), dataDir() + QStringLiteral("/Bak"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

SD_TEST_GUILESS_MAIN(TestServerConfig)
} // namespace test_serverconfig
#include "test_serverconfig.moc"
