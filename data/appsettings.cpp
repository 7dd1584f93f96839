/*
 * Maps registry-style key paths onto ini files in the config folder. RegistryKey keeps only the
 * last backslash-separated segment of the path as the file name, and every read or write opens a
 * fresh QSettings on that file. Writes are synced and then narrowed to owner read/write
 * permissions. configDir and dataDir take an environment override or a standard location and
 * create the folder. ScramblePassword applies a reversible shift to Latin-1 characters.
 */
#include "appsettings.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
constexpr int kScrambleOffset = 23;

QString envDir(const char *name, QStandardPaths::StandardLocation loc)
{
    // An override is used exactly as given; only the fallback gets the "/stockdesk" suffix. When
    // no standard location exists, the result is home + "/.stockdesk/stockdesk".
    QString dir = qEnvironmentVariable(name);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(loc);
        if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.stockdesk");
        dir += QStringLiteral("/stockdesk");
    }
    QDir().mkpath(dir);
    return dir;
}
}

QString configDir() { return envDir("STOCKDESK_CONFIG_DIR", QStandardPaths::GenericConfigLocation); }
QString dataDir() { return envDir("STOCKDESK_DATA_DIR", QStandardPaths::GenericDataLocation); }

RegistryKey::RegistryKey(const QString &keyPath)
{
    // Only the last non-empty segment names the file, so keys that share a final segment share one
    // file. A path made only of backslashes gives settings.ini.
    QString leaf = keyPath.section(u'\\', -1, -1, QString::SectionSkipEmpty);
    if (leaf.isEmpty()) leaf = QStringLiteral("settings");
    m_file = configDir() + u'/' + leaf + QStringLiteral(".ini");
}

bool RegistryKey::exists() const { return QFileInfo::exists(m_file); }

QString RegistryKey::value(const QString &name) const
{
    QSettings s(m_file, QSettings::IniFormat);
    return s.value(name).toString();
}

void RegistryKey::setValue(const QString &name, const QString &value)
{
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.setValue(name, value);
        s.sync();
    }
    restrict();
}

bool RegistryKey::hasSubkey(const QString &subkey) const
{
    QSettings s(m_file, QSettings::IniFormat);
    // childGroups lists the top-level groups, which stand for the subkeys.
    return s.childGroups().contains(subkey);
}

QString RegistryKey::subValue(const QString &subkey, const QString &name) const
{
    QSettings s(m_file, QSettings::IniFormat);
    s.beginGroup(subkey);
    return s.value(name).toString();
}

void RegistryKey::setSubValue(const QString &subkey, const QString &name, const QString &value)
{
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.beginGroup(subkey);
        s.setValue(name, value);
        s.endGroup();
        s.sync();
    }
    restrict();
}

void RegistryKey::restrict() const
{
    QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ScramblePassword(const QString &text, bool encode)
{
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        // Decoding adds 256 minus the offset, which undoes the encode modulo 256. For example, 250
        // encodes to (250+23)%256 = 17 and decodes to (17+233)%256 = 250. Characters at or above
        // 256 pass through unchanged.
        if (u < 256) c = QChar(static_cast<ushort>((u + (encode ? kScrambleOffset : 256 - kScrambleOffset)) % 256));
    }
    return out;
}
