#pragma once
// Program settings: one ini file per registry-style key, same value names and subkeys.
#include <QString>

namespace SettingNames {
inline const QString ProgramKey = QStringLiteral("\\SoftWare\\Zorvan软件");
inline const QString ServerName = QStringLiteral("Server Name");
inline const QString UserName = QStringLiteral("User Name");
inline const QString PassWord = QStringLiteral("PassWord");
inline const QString DataBaseName = QStringLiteral("DataBase Name");
inline const QString EnterPriseName = QStringLiteral("EnterPrise Name");
inline const QString CompID = QStringLiteral("CompID");
inline const QString CompayName = QStringLiteral("CompayName");
inline const QString SalePrint = QStringLiteral("SalePrint");
// Our extension: which kind of server ("embedded" or "postgres") and the PostgreSQL port.
inline const QString ServerKind = QStringLiteral("Server Kind");
inline const QString ServerPort = QStringLiteral("Server Port");
inline const QString CompanySubkey = QStringLiteral("企业资料");
inline const QString EpCode = QStringLiteral("Ep_code");
inline const QString EpName = QStringLiteral("Ep_name");
inline const QString EpMan = QStringLiteral("Ep_man");
inline const QString EpXzh = QStringLiteral("Ep_xzh");
}

// Folder of the settings files ($STOCKDESK_CONFIG_DIR or the user's config location).
QString configDir();
// Folder of the embedded databases ($STOCKDESK_DATA_DIR or the user's data location); created on demand.
QString dataDir();

class RegistryKey {
public:
    explicit RegistryKey(const QString &keyPath = SettingNames::ProgramKey);
    QString filePath() const { return m_file; }
    bool exists() const;
    // Missing values read as "".
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    bool hasSubkey(const QString &subkey) const;
    QString subValue(const QString &subkey, const QString &name) const;
    void setSubValue(const QString &subkey, const QString &name, const QString &value);

private:
    void restrict() const;
    QString m_file;
};

// Shifts every Latin-1 character by a fixed offset modulo 256: added when encoding, subtracted when decoding.
QString ScramblePassword(const QString &text, bool encode);
