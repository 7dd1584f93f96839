#include "testbackends.h"
#include "accountsets.h"
#include "appsettings.h"
#include "passwords.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;
ServerConfig g_config;
bool g_active = false;

struct PgEndpoint { QString host; int port = 5432; QString user = QStringLiteral("postgres"); QString password; };

bool pgEndpoint(PgEndpoint *out)
{
    // STOCKDESK_TEST_PG = host:port[:user[:password]]
    const QString env = qEnvironmentVariable("STOCKDESK_TEST_PG");
    if (env.isEmpty()) return false;
    const QStringList parts = env.split(u':');
    PgEndpoint e;
    e.host = parts.value(0);
    e.port = parts.value(1, QStringLiteral("5432")).toInt();
    if (parts.size() > 2) e.user = parts[2];
    if (parts.size() > 3) e.password = parts[3];
    *out = e;
    return true;
}

void dropPgDatabases(const QString &prefix)
{
    PgEndpoint e;
    if (prefix.isEmpty() || !pgEndpoint(&e)) return;
    const QString name = QStringLiteral("testdb_cleanup");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(e.host);
        db.setPort(e.port);
        db.setUserName(e.user);
        db.setPassword(e.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"));
            q.addBindValue(prefix + u'%');
            q.exec();
            QStringList names;
            while (q.next()) names << q.value(0).toString();
            for (const QString &n : names) {
                QSqlQuery k(db);
                k.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"));
                k.addBindValue(n);
                k.exec();
                QSqlQuery d(db);
                d.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(n));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
}
}

namespace TestDb {

bool postgresAvailable()
{
    PgEndpoint e;
    return pgEndpoint(&e);
}

void addBackendRows()
{
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(Backend::SQLite);
    QTest::newRow("postgres") << int(Backend::Postgres);
}

Backend backend()
{
    QFETCH_GLOBAL(int, backend);
    return Backend(backend);
}

std::optional<ServerConfig> freshConfig(Backend b)
{
    g_dir = std::make_unique<QTemporaryDir>();
    qputenv("STOCKDESK_CONFIG_DIR", (g_dir->path() + QStringLiteral("/config")).toUtf8());
    qputenv("STOCKDESK_DATA_DIR", (g_dir->path() + QStringLiteral("/data")).toUtf8());
    ServerConfig c;
    c.kind = b;
    if (b == Backend::SQLite) {
        c.dataDir = dataDir();
        return c;
    }
    PgEndpoint e;
    if (!pgEndpoint(&e)) return std::nullopt;
    c.host = e.host;
    c.port = e.port;
    c.user = e.user;
    c.password = e.password;
    c.dbPrefix = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(10) + u'_';
    return c;
}

void writeSettings(const ServerConfig &c)
{
    RegistryKey key;
    key.setValue(SettingNames::ServerKind, c.kind == Backend::Postgres ? QStringLiteral("postgres") : QStringLiteral("embedded"));
    key.setValue(SettingNames::ServerName, c.host);
    key.setValue(SettingNames::ServerPort, QString::number(c.port));
    key.setValue(SettingNames::UserName, c.user);
    key.setValue(SettingNames::PassWord, ScramblePassword(c.password, true));
    if (!c.dbPrefix.isEmpty()) qputenv("STOCKDESK_DB_PREFIX", c.dbPrefix.toUtf8());
    else qunsetenv("STOCKDESK_DB_PREFIX");
}

QString setUp(bool createAccountSet)
{
    dm().closeAll();
    resetSession();
    setHashIterationsForTesting(1000);
    auto config = freshConfig(backend());
    if (!config) return QStringLiteral("skip");
    g_config = *config;
    g_active = true;
    writeSettings(g_config);
    if (!ConnectServer()) return QStringLiteral("ConnectServer failed");
    if (!createAccountSet) return {};
    QString error;
    if (!AccountSets::create({QStringLiteral("001"), QStringLiteral("演示公司"), {}, {}}, AdminPassword, &error))
        return QStringLiteral("create account set: ") + error;
    if (!dm().openAccountSet(QStringLiteral("001"), &error)) return QStringLiteral("open account set: ") + error;
    session().AccountCode = QStringLiteral("001");
    session().AccountName = QStringLiteral("演示公司");
    session().UserName = QStringLiteral("管理员");
    return {};
}

void tearDown()
{
    dm().closeAll();
    if (g_active && g_config.kind == Backend::Postgres) dropPgDatabases(g_config.dbPrefix);
    g_active = false;
    g_dir.reset();
    resetSession();
}
}
