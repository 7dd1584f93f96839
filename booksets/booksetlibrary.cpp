/*
 * Connects the account-set manager to its database using the library's settings key and runs the
 * manager modally. ConnectLibraryServer loads the password, server, account and user into the
 * process-wide session, builds a server configuration and opens the master connection through
 * dm(). RunAccountSetLibrary calls it, reports a failure, shows the manager through the prompter
 * either way, then closes the connections.
 */
#include "booksetlibrary.h"
#include "appsettings.h"
#include "booksetprofile.h"
#include "booksettexts.h"
#include "dbserver.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tztglfrm.h"
#include <QDebug>

bool ConnectLibraryServer()
{
    const BooksetProfile &profile = BooksetProfile::forLibrary();
    RegistryKey key(profile.keyPath);
    Session &s = session();
    s.DbPassword = ScramblePassword(key.value(SettingNames::PassWord), false);
    // The server name is trimmed and upper-cased before it is stored, and that same value becomes
    // the Postgres host.
    s.ServerName = key.value(SettingNames::ServerName).trimmed().toUpper();
    s.AccountCode = key.value(SettingNames::DataBaseName);
    s.AccountName = key.value(SettingNames::EnterPriseName);
    s.UserName = key.value(SettingNames::UserName);
    s.BoxCaption = profile.boxCaption;
    // On first use the company subkey is created with four empty values, so later reads find it.
    if (!key.hasSubkey(SettingNames::CompanySubkey))
        for (const QString &name : {SettingNames::EpCode, SettingNames::EpName, SettingNames::EpMan, SettingNames::EpXzh})
            key.setSubValue(SettingNames::CompanySubkey, name, QString());

    ServerConfig config;
    // Any other kind, an empty value included, selects the embedded SQLite backend under
    // dataDir().
    if (key.value(SettingNames::ServerKind).trimmed().compare(QStringLiteral("postgres"), Qt::CaseInsensitive) == 0) {
        config.kind = Backend::Postgres;
        config.host = s.ServerName;
        bool ok = false;
        const int port = key.value(SettingNames::ServerPort).toInt(&ok);
        // A missing, non-numeric or non-positive port falls back to 5432, so "abc" and "0" both
        // give 5432.
        config.port = ok && port > 0 ? port : 5432;
        config.user = s.UserName;
        config.password = s.DbPassword;
    } else {
        config.kind = Backend::SQLite;
        config.dataDir = dataDir();
    }
    config.dbPrefix = qEnvironmentVariable("STOCKDESK_DB_PREFIX");

    dm().closeAll();
    dm().setServer(DbServer::create(config));
    QString error;
    // A null server from create and a failed openMaster both count as failure; the warning is
    // logged only when an error text came back.
    if (!dm().server() || !dm().server()->openMaster(TDM::CnnMdbName, &error)) {
        if (!error.isEmpty()) qWarning("master connection failed: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

int RunAccountSetLibrary()
{
    const BooksetProfile &profile = BooksetProfile::forLibrary();
    if (!ConnectLibraryServer()) {
        prompter().inform(BooksetText::ConnectFailed, profile.noticeCaption, Prompter::Icon::Information);
        prompter().inform(BooksetText::ConnectFailedLib, profile.boxCaption, Prompter::Icon::Information);
    }
    {
        // Scoped so that the manager is destroyed before closeAll runs.
        TZtglFrm manager(profile, nullptr);
        prompter().exec(&manager);
    }
    dm().closeAll();
    return 1;
}
