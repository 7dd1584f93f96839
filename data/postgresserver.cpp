/*
 * Runs account sets on a PostgreSQL server: one master catalogue plus one database per account-set
 * code. Administrative work (existence checks, create, drop, session kills, rename) goes through
 * short-lived connections to the postgres maintenance database, with template1 as the fallback.
 * Backup and restore run pg_dump and pg_restore with the server settings passed in their
 * environment. Each operation reports failure through fail() into an optional error string.
 * Callers of existsByName tell an absent database from a failed check by whether that string
 * stayed empty.
 */
#include "postgresserver.h"
#include "appsettings.h"
#include "schema.h"
#include "tdm.h"
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {


// Newest client tool of the installed PostgreSQL versions, else the one on the PATH.
QString toolPath(const QString &tool)
{
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Numeric collation sorts the directory names so that 16 comes before 9, which puts the newest
    // installed version first.
    std::sort(versions.begin(), versions.end(), [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &v : versions) {
        const QString p = base.filePath(v + QStringLiteral("/bin/") + tool);
        if (QFileInfo(p).isExecutable()) return p;
    }
    return QStandardPaths::findExecutable(tool);
}
}

PostgresServer::PostgresServer(ServerConfig config) : DbServer(std::move(config))
{
    // An empty data directory is filled from dataDir() once, at construction; backupFolder builds
    // on it.
    if (m_config.dataDir.isEmpty()) m_config.dataDir = dataDir();
}

QString PostgresServer::backupFolder() const
{
    // pg_dump runs on this machine: the backups are local files.
    return QDir::cleanPath(m_config.dataDir) + QStringLiteral("/Bak");
}

bool PostgresServer::openDatabase(const QString &connectionName, const QString &dbName, QString *error) const
{
    // Any older connection under the same name is dropped first, so addDatabase starts a fresh
    // one. The inner block ends the local QSqlDatabase handle before the connection is removed
    // again on failure.
    removeConnection(connectionName);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(m_config.host);
        db.setPort(m_config.port);
        db.setUserName(m_config.user);
        db.setPassword(m_config.password);
        db.setDatabaseName(dbName);
        // A 10-second connect_timeout keeps an unreachable server from blocking the program; the
        // command-line tools get the same limit through PGCONNECT_TIMEOUT.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (db.open()) return true;
        why = db.lastError().text();
    }
    removeConnection(connectionName);
    return fail(error, QStringLiteral("无法连接数据库 %1：%2").arg(dbName, why));
}

bool PostgresServer::existsByName(const QString &dbName, QString *error) const
{
    ScopedConnection conn(QStringLiteral("pgcheck"));
    // The postgres database is tried first and template1 second; when both fail, the error holds
    // the template1 message.
    if (!openDatabase(conn.name(), QStringLiteral("postgres"), error)
        && !openDatabase(conn.name(), QStringLiteral("template1"), error))
        return false;
    try {
        // A returned row means the database exists. An invalid value gives false with the error
        // untouched, which callers read as absent.
        return scalarSql(conn.db(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {dbName}).isValid();
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
}

bool PostgresServer::createByName(const QString &dbName, QString *error) const
{
    ScopedConnection conn(QStringLiteral("pgcreate"));
    if (!openDatabase(conn.name(), QStringLiteral("postgres"), error)
        && !openDatabase(conn.name(), QStringLiteral("template1"), error))
        return false;
    const QString name = Dialect::quoteIdent(dbName);
    try {
        // template0 is the template PostgreSQL lets a new database take a different encoding from.
        // When this CREATE fails, the code falls through to the cluster default.
        runSql(conn.db(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
        return true;
    } catch (const DbError &) {
        // A cluster whose locale cannot hold UTF-8 keeps its own default encoding.
    }
    try {
        // The first CREATE may have failed only because the name is taken, so existence is checked
        // before the retry and that case gets a clear message.
        if (scalarSql(conn.db(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {dbName}).isValid())
            return fail(error, QStringLiteral("数据库已存在：") + dbName);
        runSql(conn.db(), QStringLiteral("CREATE DATABASE %1").arg(name));
        return true;
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
}

bool PostgresServer::terminateSessions(const QString &dbName, qint64 keepPid, QString *error) const
{
    ScopedConnection conn(QStringLiteral("pgkill"));
    if (!openDatabase(conn.name(), QStringLiteral("postgres"), error)
        && !openDatabase(conn.name(), QStringLiteral("template1"), error))
        return false;
    // pid <> pg_backend_pid() spares this issuing connection. A keepPid of -1 matches no backend,
    // so every other session ends.
    try {
        // pg_terminate_backend with a timeout waits until each session has really gone.
        runSql(conn.db(),
               QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                              "WHERE datname = ? AND pid <> pg_backend_pid() AND pid <> ?"),
               {dbName, keepPid});
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
    return true;
}

bool PostgresServer::dropByName(const QString &dbName, QString *error) const
{
    // This process's own connections to the database are removed first, so none is left holding a
    // connection to a database that is about to go.
    for (const QString &name : connectionsTo(dbName)) removeConnection(name);
    if (!terminateSessions(dbName, -1, error)) return false;
    ScopedConnection conn(QStringLiteral("pgdrop"));
    if (!openDatabase(conn.name(), QStringLiteral("postgres"), error)
        && !openDatabase(conn.name(), QStringLiteral("template1"), error))
        return false;
    try {
        // IF EXISTS lets a drop of an absent database succeed, and WITH (FORCE) ends any session
        // that connected after the termination above.
        runSql(conn.db(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Dialect::quoteIdent(dbName)));
    } catch (const DbError &e) {
        return fail(error, e.message());
    }
    return true;
}

QStringList PostgresServer::connectionsTo(const QString &dbName) const
{
    QStringList names;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        // A connection counts only when the driver, database name, host and port all match this
        // server. Passing false to database() keeps closed connections closed.
        if (db.driverName() == QLatin1String("QPSQL") && db.databaseName() == dbName
            && db.hostName() == m_config.host && db.port() == m_config.port)
            names << name;
    }
    return names;
}

bool PostgresServer::openMaster(const QString &connectionName, QString *error)
{
    const QString name = masterName();
    QString why;
    if (!openDatabase(connectionName, name, &why)) {
        QString checkError;
        const bool exists = existsByName(name, &checkError);
        if (!checkError.isEmpty()) return fail(error, checkError);
        if (exists) return fail(error, why);
        // A failed create is accepted when the database exists afterwards, for instance if another
        // client created it in between.
        if (!createByName(name, &why) && !existsByName(name)) return fail(error, why);
        if (!openDatabase(connectionName, name, error)) return false;
    }
    try {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        // commit is reached only when createMaster throws nothing. On a DbError the connection is
        // removed, so the caller does not keep it.
        Transaction t(db);
        Schema::createMaster(db);
        t.commit();
    } catch (const DbError &e) {
        removeConnection(connectionName);
        return fail(error, e.message());
    }
    return true;
}

bool PostgresServer::openAccountSet(const QString &connectionName, const QString &code, QString *error)
{
    if (!checkCode(code, error)) return false;
    if (!openDatabase(connectionName, databaseName(code), error)) return false;
    try {
        // Each open upgrades the account set's schema. On failure the connection is removed, so
        // nothing goes on using a database whose upgrade did not finish.
        Schema::upgrade(QSqlDatabase::database(connectionName, false));
    } catch (const DbError &e) {
        removeConnection(connectionName);
        return fail(error, e.message());
    }
    return true;
}

bool PostgresServer::databaseExists(const QString &code) const
{
    return validCode(code) && existsByName(databaseName(code));
}

bool PostgresServer::createDatabase(const QString &code, const QString &adminPassword, QString *error)
{
    if (!checkCode(code, error)) return false;
    const QString name = databaseName(code);
    QString why;
    // existsByName returning true means the name is taken; false with a message means the check
    // itself failed.
    if (existsByName(name, &why)) return fail(error, QStringLiteral("在系统目录下己有此物理文件名！"));
    if (!why.isEmpty()) return fail(error, why);
    if (!createByName(name, error)) return false;
    {
        ScopedConnection conn(QStringLiteral("create"));
        if (openDatabase(conn.name(), name, &why)) {
            try {
                QSqlDatabase db = conn.db();
                Transaction t(db);
                Schema::createAccountSet(db, adminPassword);
                t.commit();
            } catch (const DbError &e) {
                why = e.message();
            }
        }
    }
    // why stays empty only when both the open and the schema fill succeeded. Otherwise the
    // half-built database is dropped, and a failed drop is added to the message.
    if (why.isEmpty()) return true;
    QString dropError;
    if (!dropByName(name, &dropError))
        why += QStringLiteral("；且无法删除未完成的数据库 %1：%2").arg(name, dropError);
    return fail(error, QStringLiteral("新建帐套数据库失败：") + why);
}

bool PostgresServer::dropDatabase(const QString &code, QString *error)
{
    if (!checkCode(code, error)) return false;
    return dropByName(databaseName(code), error);
}

QProcessEnvironment PostgresServer::toolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited PG variables are cleared first, so the caller's environment cannot point the tool
    // at another server, database or service.
    for (const char *v : {"PGDATABASE", "PGSERVICE", "PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER"})
        env.remove(QLatin1String(v));
    if (!m_config.host.isEmpty()) env.insert(QStringLiteral("PGHOST"), m_config.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(m_config.port));
    if (!m_config.user.isEmpty()) env.insert(QStringLiteral("PGUSER"), m_config.user);
    // The password travels in PGPASSWORD rather than on the command line.
    if (!m_config.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), m_config.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return env;
}

bool PostgresServer::runTool(const QString &tool, const QStringList &args, QString *output, QString *error) const
{
    const QString path = toolPath(tool);
    if (path.isEmpty()) return fail(error, QStringLiteral("找不到程序 %1（PostgreSQL 客户端）").arg(tool));
    QProcess p;
    p.setProcessEnvironment(toolEnvironment());
    p.start(path, args);
    if (!p.waitForStarted()) return fail(error, QStringLiteral("无法启动 %1：%2").arg(tool, p.errorString()));
    // Closing stdin gives the tool end-of-file if it reads input. waitForFinished(-1) waits with
    // no time limit, for a dump or restore of any size.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    if (output) *output = out;
    // Standard error is capped at 2000 characters; when it is empty, the QProcess error text takes
    // its place.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(error, QStringLiteral("%1 失败：%2").arg(tool, err.isEmpty() ? p.errorString() : err.left(2000)));
    return true;
}

bool PostgresServer::backupDatabase(const QString &code, const QString &file, QString *error)
{
    if (!checkCode(code, error)) return false;
    if (file.trimmed().isEmpty()) return fail(error, QStringLiteral("没有指定备份文件"));
    const QString name = databaseName(code);
    QString why;
    if (!existsByName(name, &why)) return fail(error, why.isEmpty() ? QStringLiteral("帐套数据库不存在：") + name : why);
    const QString target = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return fail(error, QStringLiteral("不能建立备份目录！失败"));
    // Dump beside the target and replace it only when complete, so a failure keeps the old backup.
    const QString temp = target + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // -Fc writes the custom archive format that pg_restore -l lists. The dump goes to a sibling
    // name, for example backup.dump.tmp- followed by the first 12 hex digits of a new UUID.
    if (runTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), temp, name}, nullptr, &why)
        && replaceFile(temp, target, &why)) {
        // Only the owner may read or write the finished backup.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    QFile::remove(temp);
    return fail(error, QStringLiteral("备份帐套失败：") + why);
}

bool PostgresServer::restoreDatabase(const QString &code, const QString &file, QString *error)
{
    if (!checkCode(code, error)) return false;
    if (!QFileInfo(file).isFile()) return fail(error, QStringLiteral("备份文件不存在：") + file);
    const QString target = databaseName(code);
    QString listing;
    QString why;
    // Listing the archive without restoring it fails for files pg_restore cannot read, so a wrong
    // file is rejected before any database is touched.
    if (!runTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), file}, &listing, &why))
        return fail(error, QStringLiteral("不是有效的帐套备份文件：") + why);
    // An account-set dump must list, on one line, a TABLE entry naming schemaversion; the match
    // ignores case.
    static const QRegularExpression versionTable(QStringLiteral("\\bTABLE\\b[^\\n]*\\bschemaversion\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (!versionTable.match(listing).hasMatch()) return fail(error, QStringLiteral("不是帐套备份文件"));

    // Restore into a fresh database first; the current one is touched only when that succeeded.
    const QString temp = target + QStringLiteral("_restore");
    // A database already named <target>_restore is dropped first, so the restore starts from an
    // empty database.
    if (existsByName(temp) && !dropByName(temp, error)) return false;
    if (!createByName(temp, error)) return false;
    // --no-owner makes restored objects belong to the connecting user, and --exit-on-error stops
    // at the first error rather than reporting a partial restore as success.
    if (!runTool(QStringLiteral("pg_restore"),
                 {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + temp, file},
                 nullptr, &why)) {
        dropByName(temp, nullptr);
        return fail(error, QStringLiteral("恢复帐套失败：") + why);
    }
    {
        ScopedConnection conn(QStringLiteral("restorecheck"));
        if (openDatabase(conn.name(), temp, &why)) {
            try {
                const QSqlDatabase db = conn.db();
                // A backup whose stored schema version is newer than this program's is refused; an
                // older one is left for openAccountSet to upgrade.
                if (!Schema::tableExists(db, QStringLiteral("SchemaVersion"))) why = QStringLiteral("不是帐套备份文件");
                else if (Schema::storedVersion(db) > Schema::currentVersion())
                    why = QStringLiteral("备份文件来自更新版本的程序");
            } catch (const DbError &e) {
                why = e.message();
            }
        }
    }
    if (!why.isEmpty()) {
        dropByName(temp, nullptr);
        return fail(error, why);
    }

    // The names are captured before the drop, because dropByName removes this process's
    // connections to the target and they are reopened after the rename.
    const QStringList reopen = connectionsTo(target);
    if (!dropByName(target, &why)) {
        dropByName(temp, nullptr);
        return fail(error, QStringLiteral("恢复帐套失败：") + why);
    }
    {
        ScopedConnection conn(QStringLiteral("pgrename"));
        if (openDatabase(conn.name(), QStringLiteral("postgres"), &why)
            || openDatabase(conn.name(), QStringLiteral("template1"), &why)) {
            try {
                runSql(conn.db(), QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                      .arg(Dialect::quoteIdent(temp), Dialect::quoteIdent(target)));
                // why may still hold the postgres connection error when template1 succeeded, so it
                // is cleared once the rename has run.
                why.clear();
            } catch (const DbError &e) {
                why = e.message();
            }
        }
    }
    // The restored data stays in the temporary database, and the message names it so it can be
    // found.
    if (!why.isEmpty())
        return fail(error, QStringLiteral("恢复的数据在数据库 %1 中，无法改名为 %2：%3").arg(temp, target, why));
    QString reopenError;
    for (const QString &name : reopen) {
        QString e;
        // Only the first reopen error is kept, but every recorded connection is still tried.
        if (!openAccountSet(name, code, &e) && reopenError.isEmpty()) reopenError = e;
    }
    if (!reopenError.isEmpty()) return fail(error, QStringLiteral("帐套已恢复，但无法重新打开：") + reopenError);
    return true;
}

bool PostgresServer::endSessions(const QString &code, QString *error)
{
    if (!checkCode(code, error)) return false;
    const QString name = databaseName(code);
    // The program's own account-set connection stays; every other session of that database ends.
    qint64 keepPid = -1;
    for (const QString &conn : connectionsTo(name)) {
        // Only the connection named TDM::CnnName is spared. If its pid query fails, keepPid stays
        // -1 and that session is terminated with the rest.
        if (conn != TDM::CnnName) continue;
        try {
            keepPid = scalarSql(QSqlDatabase::database(conn, false), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        } catch (const DbError &) {
        }
    }
    return terminateSessions(name, keepPid, error);
}
