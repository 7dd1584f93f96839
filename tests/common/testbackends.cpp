/*
 * Gives every test row an isolated server, embedded SQLite or the PostgreSQL named by
 * STOCKDESK_TEST_PG, and removes it afterwards. setUp points the config and data folders at a
 * fresh temporary directory and writes the settings ConnectServer reads. It then either creates
 * account set "001" or copies it from a per-backend template saved after the first creation. Each
 * test's PostgreSQL databases share a random prefix so tearDown can drop them by prefix; templates
 * use their own prefix and are dropped when the application object goes away.
 */
#include "testbackends.h"
#include "accountsets.h"
#include "embeddedserver.h"
#include "postgresserver.h"
#include "appsettings.h"
#include "passwords.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {
// Holds the current test's config and data folders; resetting it deletes the folder.
std::unique_ptr<QTemporaryDir> g_dir;
ServerConfig g_config;
// Set only once setUp has a config, so tearDown never drops databases for a stale or default
// config.
bool g_active = false;

struct PgEndpoint { QString host; int port = 5432; QString user = QStringLiteral("postgres"); QString password; };

// Example: "localhost:5433:tester" gives port 5433, user tester and an empty password; "db" alone
// keeps port 5432 and user postgres.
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

// Runs f on a connection to the server's "postgres" database (nothing when it cannot be reached).
template <typename F>
bool withPgAdmin(F &&f)
{
    PgEndpoint e;
    if (!pgEndpoint(&e)) return false;
    // The inner block destroys the handle before removeDatabase, so Qt does not warn about a
    // connection still in use.
    const QString name = QStringLiteral("testdb_admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(e.host);
        db.setPort(e.port);
        db.setUserName(e.user);
        db.setPassword(e.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) ok = f(db);
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void dropPgDatabases(const QString &prefix)
{
    // An empty prefix would make the LIKE pattern '%' and match every database on the server.
    if (prefix.isEmpty()) return;
    withPgAdmin([&](QSqlDatabase &db) {
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"));
            q.addBindValue(prefix + u'%');
            q.exec();
            QStringList names;
            while (q.next()) names << q.value(0).toString();
            // Names are collected first so the drops do not run while the listing query is still
            // being read.
            for (const QString &n : names) {
                QSqlQuery k(db);
                // PostgreSQL refuses to drop a database that has sessions, so every other session
                // on it is ended first.
                k.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"));
                k.addBindValue(n);
                k.exec();
                QSqlQuery d(db);
                // Quoted so mixed-case names such as the "LV001" database keep their case.
                d.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(n));
            }
        }
        return true;
    });
}

// The master and the account set "001" as setUp() leaves them, made once per process and backend and copied
// for every later test: building the schema is most of a test's time on PostgreSQL.
struct Template {
    bool ready = false;
    QString pgPrefix;                      // PostgreSQL: databases "<pgPrefix>stockdesk_master", "<pgPrefix>LV001"
    std::unique_ptr<QTemporaryDir> files;  // embedded: copies of the data folder's files
};
// Index 0 is embedded and index 1 is PostgreSQL, as chosen by templateFor.
Template g_templates[2];

Template &templateFor(Backend b) { return g_templates[b == Backend::Postgres ? 1 : 0]; }

// Builds the master and "001" names the server itself uses for a prefix; copyPgDatabases pairs the
// two lists by index.
QStringList pgNames(const QString &prefix)
{
    ServerConfig c;
    c.kind = Backend::Postgres;
    c.dbPrefix = prefix;
    PostgresServer server(c);
    return {server.masterName(), server.databaseName(QStringLiteral("001"))};
}

bool copyPgDatabases(const QString &fromPrefix, const QString &toPrefix)
{
    const QStringList from = pgNames(fromPrefix);
    const QStringList to = pgNames(toPrefix);
    return withPgAdmin([&](QSqlDatabase &db) {
        // From version 15 a copy goes through the write-ahead log unless told otherwise; copying the files
        // is several times faster for databases this small.
        QSqlQuery v(db);
        // If the version cannot be read, fileCopy is false and a plain template copy is made.
        const bool fileCopy = v.exec(QStringLiteral("SHOW server_version_num")) && v.next() && v.value(0).toInt() >= 150000;
        for (int i = 0; i < from.size(); ++i) {
            QSqlQuery q(db);
            // PostgreSQL copies from a template only while no one else is connected to it, which
            // is why callers close their connections first.
            QString sql = QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(to[i], from[i]);
            if (fileCopy) sql += QStringLiteral(" STRATEGY FILE_COPY");
            // Databases copied before a failure are left behind; saveTemplate drops them by
            // prefix.
            if (!q.exec(sql)) return false;
        }
        return true;
    });
}

void dropTemplates()
{
    // Only the PostgreSQL template lives outside the process; the embedded one is a temporary
    // folder removed along with its object.
    Template &t = g_templates[1];
    if (t.ready) dropPgDatabases(t.pgPrefix);
    t.ready = false;
}

// Keeps the state just made as the template of its backend (connections must be closed).
void saveTemplate(const ServerConfig &c)
{
    Template &t = templateFor(c.kind);
    if (c.kind == Backend::Postgres) {
        // A prefix of "tpl", ten hex digits and "_", distinct from the "t" prefixes used by tests.
        const QString prefix = QStringLiteral("tpl") + QUuid::createUuid().toString(QUuid::Id128).left(10) + u'_';
        if (!copyPgDatabases(c.dbPrefix, prefix)) {
            dropPgDatabases(prefix);
            return;
        }
        t.pgPrefix = prefix;
        // dropTemplates clears ready, so the routine does nothing if it runs again.
        qAddPostRoutine(dropTemplates);
    } else {
        auto dir = std::make_unique<QTemporaryDir>();
        const QDir data(c.dataDir);
        for (const QString &f : data.entryList(QDir::Files))
            if (!QFile::copy(data.filePath(f), dir->filePath(f))) return;
        t.files = std::move(dir);
    }
    t.ready = true;
}

// Puts a copy of the template where config points; false when there is none yet.
bool restoreTemplate(const ServerConfig &c)
{
    Template &t = templateFor(c.kind);
    if (!t.ready) return false;
    if (c.kind == Backend::Postgres) return copyPgDatabases(t.pgPrefix, c.dbPrefix);
    const QDir from(t.files->path());
    // The data folder may not exist yet in a fresh temporary directory.
    if (!QDir().mkpath(c.dataDir)) return false;
    for (const QString &f : from.entryList(QDir::Files))
        if (!QFile::copy(from.filePath(f), QDir(c.dataDir).filePath(f))) return false;
    return true;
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
    // Replacing the pointer deletes any folder left by a test that skipped tearDown.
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
    // A fresh prefix per test keeps tests apart on a shared server and lets tearDown drop exactly
    // their databases.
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
    // The prefix travels through the environment, and is cleared so a SQLite row does not inherit
    // an earlier PostgreSQL prefix.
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
    // The copy is made before ConnectServer, so the server finds the account set already in place.
    const bool copied = createAccountSet && restoreTemplate(g_config);
    if (!ConnectServer()) return QStringLiteral("ConnectServer failed");
    if (!createAccountSet) return {};
    QString error;
    if (!copied) {
        if (!AccountSets::create({QStringLiteral("001"), QStringLiteral("演示公司"), {}, {}}, AdminPassword, &error))
            return QStringLiteral("create account set: ") + error;
        // Connections are closed before copying, as template copies and file copies need the
        // source unused; the server is then connected again.
        dm().closeAll();
        saveTemplate(g_config);
        if (!ConnectServer()) return QStringLiteral("ConnectServer failed");
    }
    if (!dm().openAccountSet(QStringLiteral("001"), &error)) return QStringLiteral("open account set: ") + error;
    session().AccountCode = QStringLiteral("001");
    session().AccountName = QStringLiteral("演示公司");
    session().UserName = QStringLiteral("管理员");
    return {};
}

void tearDown()
{
    dm().closeAll();
    // Embedded data disappears with g_dir; only PostgreSQL databases need explicit dropping.
    if (g_active && g_config.kind == Backend::Postgres) dropPgDatabases(g_config.dbPrefix);
    g_active = false;
    g_dir.reset();
    resetSession();
}
}
