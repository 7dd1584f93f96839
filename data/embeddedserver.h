#pragma once
// The embedded store: SQLite files in the data folder (master.db, LV<code>.db), backups in its Bak folder.
#include "dbserver.h"

class EmbeddedServer : public DbServer {
public:
    explicit EmbeddedServer(ServerConfig config);

    Backend backend() const override { return Backend::SQLite; }
    bool openMaster(const QString &connectionName, QString *error) override;
    bool openAccountSet(const QString &connectionName, const QString &code, QString *error) override;
    bool databaseExists(const QString &code) const override;
    bool createDatabase(const QString &code, const QString &adminPassword, QString *error) override;
    bool dropDatabase(const QString &code, QString *error) override;
    bool backupDatabase(const QString &code, const QString &file, QString *error) override;
    bool restoreDatabase(const QString &code, const QString &file, QString *error) override;
    bool endSessions(const QString &code, QString *error) override;
    QString backupFolder() const override;

    QString folder() const;
    QString masterFile() const;
    QString databaseFile(const QString &code) const;

    // Opens a named SQLite connection with the exact money functions, foreign keys, busy timeout and WAL.
    static bool openFile(const QString &connectionName, const QString &file, QString *error);

private:
    // Names of this process's connections to that file.
    static QStringList connectionsTo(const QString &file);
    static void removeFileSet(const QString &file);
};
