/*
 * Keeps one data module for the whole run, which owns the database server object and opens or
 * drops two named connections: Cnn for the account set and CnnMdb for the master database. The
 * connections are looked up by name through QSqlDatabase on each call rather than held, so closing
 * one means removing its name. ConnectServer copies the settings into the session, replaces the
 * server and opens only the master connection. openAccountSet needs that server first; without it,
 * it fails with a message.
 */
#include "tdm.h"
#include "appsettings.h"
#include "dbserver.h"
#include "prompter.h"
#include "session.h"
#include <QSqlDatabase>
#include <exception>

namespace {
// Closes and unregisters a named connection, and does nothing for an unknown name. The handle
// lives in its own block so it is destroyed before removeDatabase, which Qt expects to be called
// with no copy of the connection still alive.
void dropConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
}

TDM &TDM::instance()
{
    // A function-local static, built on first use and shared by every caller through dm().
    static TDM dm;
    return dm;
}

QSqlDatabase TDM::Cnn() const { return QSqlDatabase::database(CnnName, false); }
QSqlDatabase TDM::CnnMdb() const { return QSqlDatabase::database(CnnMdbName, false); }

bool TDM::accountSetOpen() const { return QSqlDatabase::contains(CnnName) && Cnn().isOpen(); }

void TDM::setServer(std::unique_ptr<DbServer> server) { m_server = std::move(server); }

bool TDM::openAccountSet(const QString &code, QString *error)
{
    // Re-pointed, never duplicated: the old Cnn goes before the new one is opened.
    closeAccountSet();
    if (!m_server) {
        if (error) *error = QStringLiteral("没有连接数据库服务器");
        return false;
    }
    try {
        return m_server->openAccountSet(CnnName, code, error);
    } catch (const std::exception &e) {
        // A throw may leave the connection registered but half-opened. It is removed so that
        // accountSetOpen reports false and the next open starts clean.
        dropConnection(CnnName);
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

void TDM::closeAccountSet() { dropConnection(CnnName); }

void TDM::closeAll()
{
    dropConnection(CnnName);
    dropConnection(CnnMdbName);
}

bool ConnectServer()
{
    TDM &d = dm();
    // Only the master connection is re-made here; an open account set stays as it is.
    dropConnection(TDM::CnnMdbName);
    bool ok = false;
    try {
        RegistryKey key;
        // The session is filled before the server is built, so these values are set even when
        // connecting fails.
        Session &s = session();
        s.DbPassword = ScramblePassword(key.value(SettingNames::PassWord), false);
        s.ServerName = key.value(SettingNames::ServerName).toUpper();
        s.AccountCode = key.value(SettingNames::DataBaseName);
        s.AccountName = key.value(SettingNames::EnterPriseName);
        s.UserName = key.value(SettingNames::UserName);

        // A missing company subkey is created with empty values for the four company settings.
        if (!key.hasSubkey(SettingNames::CompanySubkey)) {
            for (const QString &name : {SettingNames::EpCode, SettingNames::EpName, SettingNames::EpMan, SettingNames::EpXzh})
                key.setSubValue(SettingNames::CompanySubkey, name, QString());
        }

        d.setServer(DbServer::create(ServerConfig::fromSettings()));
        QString error;
        ok = d.server()->openMaster(TDM::CnnMdbName, &error);
        if (!ok) qWarning("ConnectServer: %s", qUtf8Printable(error));
    } catch (const std::exception &e) {
        qWarning("ConnectServer: %s", e.what());
        ok = false;
    }
    if (!ok) {
        prompter().inform(QStringLiteral("无法连接数据库,请重新核对后再重新连接!"), QStringLiteral("Zorvan软件提示!"),
                          Prompter::Icon::Information);
    }
    return ok;
}
