#pragma once
// The account-set server: the embedded SQLite store (default) or a PostgreSQL server.
#include "db.h"
#include <QString>
#include <QStringList>
#include <memory>

struct ServerConfig {
    Backend kind = Backend::SQLite;
    QString host;          // PostgreSQL host (ServerName)
    int port = 5432;
    QString user;
    QString password;
    QString dataDir;       // embedded: folder of the database files (default dataDir())
    QString dbPrefix;      // PostgreSQL: prefix of every database name (tests keep apart with it)

    // From the program's settings (ServerKind, Server Name, Server Port, User Name, PassWord).
    static ServerConfig fromSettings();
};

class DbServer {
public:
    virtual ~DbServer() = default;
    static std::unique_ptr<DbServer> create(const ServerConfig &config);

    virtual Backend backend() const = 0;
    const ServerConfig &config() const { return m_config; }

    // Opens (or re-opens) a named connection to the master database, creating it and its
    // tables Zt_Inf, czrz_m, czrz_d when missing.
    virtual bool openMaster(const QString &connectionName, QString *error) = 0;
    // Opens a named connection to an existing account-set database and brings its schema up to date.
    virtual bool openAccountSet(const QString &connectionName, const QString &code, QString *error) = 0;

    // Account-set databases (files or server databases).
    virtual bool databaseExists(const QString &code) const = 0;
    // Creates the database of an account set with the schema and seed rows; leaves nothing behind on failure.
    virtual bool createDatabase(const QString &code, const QString &adminPassword, QString *error) = 0;
    // Closes this process's connections to it (Cnn included), ends all sessions and removes it; true when already gone.
    virtual bool dropDatabase(const QString &code, QString *error) = 0;
    // Writes a complete backup beside file and then replaces file (an earlier backup of that name survives a failure).
    virtual bool backupDatabase(const QString &code, const QString &file, QString *error) = 0;
    // Checks the file first (a bad file changes nothing), then replaces the database and reopens the
    // connections of this process that were open to it.
    virtual bool restoreDatabase(const QString &code, const QString &file, QString *error) = 0;
    // Ends the other sessions of that account-set database only; this program's own Cnn stays open.
    // (PostgreSQL: every other backend of that database; embedded: this process's other connections to the file.)
    virtual bool endSessions(const QString &code, QString *error) = 0;
    // Folder of backups (embedded: data folder + "/Bak").
    virtual QString backupFolder() const = 0;

    // The database name of an account set: "LV" + code (with the configured prefix).
    QString databaseName(const QString &code) const { return m_config.dbPrefix + QStringLiteral("LV") + code; }
    // Codes are letters and digits only, 1 to 20 characters; everything else is refused before it reaches a name.
    static bool validCode(const QString &code);

protected:
    explicit DbServer(ServerConfig config) : m_config(std::move(config)) {}
    // Closes and unregisters a named connection (no-op when unknown).
    static void removeConnection(const QString &connectionName);
    // Sets *error (when given) and returns false.
    static bool fail(QString *error, const QString &message);
    // Refuses an invalid code with the reason.
    static bool checkCode(const QString &code, QString *error);
    // Replaces target by source in one step (rename over an existing file); *why gets the system's reason.
    static bool replaceFile(const QString &source, const QString &target, QString *why);
    ServerConfig m_config;
};
