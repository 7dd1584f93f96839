#pragma once
// A PostgreSQL server: the master catalogue database "<prefix>stockdesk_master" and one database per account set.
#include "dbserver.h"
#include <QProcessEnvironment>

class PostgresServer : public DbServer {
public:
    explicit PostgresServer(ServerConfig config);

    Backend backend() const override { return Backend::Postgres; }
    bool openMaster(const QString &connectionName, QString *error) override;
    bool openAccountSet(const QString &connectionName, const QString &code, QString *error) override;
    bool databaseExists(const QString &code) const override;
    bool createDatabase(const QString &code, const QString &adminPassword, QString *error) override;
    bool dropDatabase(const QString &code, QString *error) override;
    bool backupDatabase(const QString &code, const QString &file, QString *error) override;
    bool restoreDatabase(const QString &code, const QString &file, QString *error) override;
    bool endSessions(const QString &code, QString *error) override;
    QString backupFolder() const override;

    QString masterName() const { return m_config.dbPrefix + QStringLiteral("stockdesk_master"); }

private:
    bool openDatabase(const QString &connectionName, const QString &dbName, QString *error) const;
    bool existsByName(const QString &dbName, QString *error = nullptr) const;
    bool createByName(const QString &dbName, QString *error) const;
    // Ends every other session of that database and drops it.
    bool dropByName(const QString &dbName, QString *error) const;
    // Terminates the sessions of that database except the issuing one and those with the given pids.
    bool terminateSessions(const QString &dbName, qint64 keepPid, QString *error) const;
    // Names of this process's connections to that database on this server.
    QStringList connectionsTo(const QString &dbName) const;
    // Runs a client tool with the connection in its environment; false with its message on failure.
    bool runTool(const QString &tool, const QStringList &args, QString *output, QString *error) const;
    QProcessEnvironment toolEnvironment() const;
};
