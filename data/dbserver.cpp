/*
 * Builds the server configuration from registry settings and the environment. It then picks the
 * PostgreSQL or the embedded implementation, and supplies the code checks and the file and
 * connection helpers that both share.
 */
#include "dbserver.h"
#include "appsettings.h"
#include "embeddedserver.h"
#include "postgresserver.h"
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
bool validPrefix(const QString &prefix)
{
    // Zero to 30 ASCII letters, digits or underscores, so an unset variable gives an empty prefix
    // and passes.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{0,30}$"));
    return re.match(prefix).hasMatch();
}
}

ServerConfig ServerConfig::fromSettings()
{
    RegistryKey key;
    ServerConfig c;
    const QString kind = key.value(SettingNames::ServerKind).trimmed().toLower();
    // Any other value, an empty setting included, selects the embedded store.
    c.kind = (kind == u"postgres" || kind == u"postgresql") ? Backend::Postgres : Backend::SQLite;
    c.host = key.value(SettingNames::ServerName).trimmed();
    bool ok = false;
    const int port = key.value(SettingNames::ServerPort).trimmed().toInt(&ok);
    // A non-numeric or out-of-range port falls back to 5432; "70000" gives 5432.
    c.port = (ok && port > 0 && port < 65536) ? port : 5432;
    c.user = key.value(SettingNames::UserName).trimmed();
    c.password = ScramblePassword(key.value(SettingNames::PassWord), false);
    c.dataDir = ::dataDir();
    // The prefix ends up in file and database names: letters, digits and underscores only.
    const QString prefix = qEnvironmentVariable("STOCKDESK_DB_PREFIX");
    if (validPrefix(prefix)) c.dbPrefix = prefix;
    else qWarning("STOCKDESK_DB_PREFIX ignored: only letters, digits and '_' are allowed");
    return c;
}

std::unique_ptr<DbServer> DbServer::create(const ServerConfig &config)
{
    if (config.kind == Backend::Postgres) return std::make_unique<PostgresServer>(config);
    return std::make_unique<EmbeddedServer>(config);
}

bool DbServer::validCode(const QString &code)
{
    // Example: "A01" passes; "A-01", an empty code and a 21-character code fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,20}$"));
    return re.match(code).hasMatch();
}

void DbServer::removeConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

bool DbServer::fail(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

bool DbServer::replaceFile(const QString &source, const QString &target, QString *why)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) return true;
    // errno is read right after the failing rename, before other calls can change it.
    if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool DbServer::checkCode(const QString &code, QString *error)
{
    if (validCode(code)) return true;
    return fail(error, QStringLiteral("帐套编码只能由字母和数字组成，长度1至20位：") + code);
}
