/*
 * Checks the settings helpers: the password scrambler round-trips printable ASCII at the same
 * length, Clock::useZoneFileOnce sets TZ to the local zone file only when TZ is unset, and
 * RegistryKey reads empty when nothing is stored, then persists values and a subkey in a file that
 * only its owner may read or write. Before each test, init points STOCKDESK_CONFIG_DIR at the same
 * path under a temporary directory, so the tests never touch real settings but do share one config
 * folder for the life of the object.
 */
#include "appsettings.h"
#include "clock.h"
#include "testmain.h"
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace test_settings {

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
private Q_SLOTS:
    void init() { qputenv("STOCKDESK_CONFIG_DIR", (m_dir.path() + QStringLiteral("/cfg")).toUtf8()); }

    void scrambleRoundTripsPrintableAscii()
    {
        QString all;
        // Every printable ASCII character from space (0x20) to tilde (0x7e), 95 in all.
        for (char c = 0x20; c < 0x7f; ++c) all += QLatin1Char(c);
        const QString enc = ScramblePassword(all, true);
        QCOMPARE(enc.size(), all.size());
        QVERIFY(enc != all);
        QCOMPARE(ScramblePassword(enc, false), all);
    }

    // The zone file is named only when TZ is unset, and local times read the same before and after.
    void zoneFileNamedOnlyWhenTzUnset()
    {
        if (!QFile::exists(QStringLiteral("/etc/localtime"))) QSKIP("no /etc/localtime");
        // TZ is saved together with whether it was set at all, so the end of the test can restore
        // either state, an empty value or no variable.
        const bool had = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        const auto shown = [] {
            // A fixed instant shown in local time, compared before and after, so naming the zone
            // file must not move the local clock.
            return QDateTime::fromSecsSinceEpoch(1751331600).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        };
        qunsetenv("TZ");
        const QString before = shown();
        Clock::useZoneFileOnce();
        // With TZ unset, the call sets it to the zone file path prefixed with a colon.
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QCOMPARE(shown(), before);
        // Once TZ holds a value, a further call leaves it as it is.
        qputenv("TZ", "Asia/Shanghai");
        Clock::useZoneFileOnce();
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
        if (had) qputenv("TZ", saved);
        else qunsetenv("TZ");
    }

    // QtTest runs slots in declaration order, so this runs before valuesAndSubkeyPersistOwnerOnly
    // writes to the shared config folder and nothing is stored yet.
    void missingValuesReadEmpty()
    {
        RegistryKey key;
        QVERIFY(!key.exists());
        QCOMPARE(key.value(SettingNames::ServerName), QString());
        QVERIFY(!key.hasSubkey(SettingNames::CompanySubkey));
    }

    void valuesAndSubkeyPersistOwnerOnly()
    {
        RegistryKey key;
        const QString secret = QStringLiteral("p@ss w0rd!~");
        key.setValue(SettingNames::PassWord, ScramblePassword(secret, true));
        // The subkey is created by writing an empty value into it; hasSubkey below must still see
        // it.
        key.setSubValue(SettingNames::CompanySubkey, SettingNames::EpName, QString());
        key.setValue(SettingNames::EnterPriseName, QStringLiteral("演示公司"));

        // A second key object must read what the first one wrote.
        RegistryKey again;
        QCOMPARE(ScramblePassword(again.value(SettingNames::PassWord), false), secret);
        QCOMPARE(again.value(SettingNames::EnterPriseName), QStringLiteral("演示公司"));
        QVERIFY(again.hasSubkey(SettingNames::CompanySubkey));
        // No group or other read or write bit may be set on the settings file.
        QCOMPARE(QFile::permissions(again.filePath()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // The password is not stored in the clear.
        QFile f(again.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(secret.toUtf8()));
    }
};

SD_TEST_GUILESS_MAIN(TestSettings)
} // namespace test_settings
#include "test_settings.moc"
