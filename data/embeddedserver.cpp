/*
 * Keeps the master database and each account set as SQLite files in the configured data folder,
 * with every path built from the cleaned folder path. openFile opens a named Qt connection and
 * sets it up the same way for every caller. Create, backup and restore each build a sibling
 * temporary file, close their connection, then move the file over the target with replaceFile only
 * once it is complete; on any failure they delete the temporary file set instead. connectionsTo
 * finds this process's connections to a file, so drop, restore and endSessions can close them
 * before touching it. Restore also reopens the connections it closed.
 */
#include "embeddedserver.h"
#include "appsettings.h"
#include "schema.h"
#include "tdm.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Absolute and normalised, so two spellings of one file compare equal in connectionsTo and in the
// backup-onto-itself check.
QString cleanPath(const QString &file) { return QDir::cleanPath(QFileInfo(file).absoluteFilePath()); }


// A temporary file name next to target, so that the final rename stays on one file system.
QString siblingTemp(const QString &target)
{
    // Takes 12 characters of the UUID's 32-digit form, so each call gives a fresh sibling name
    // such as the target plus ".tmp-" and 12 hex digits.
    return target + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Reads `bytes` bytes from `at` as an unsigned big-endian number; for example, bytes 0x10 0x00 at
// offset 16 give 4096.
quint32 bigEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// The file starts with an SQLite header and is as long as the header says: a copy cut short is refused
// even where the missing tail would read back as zeros.
bool wholeSqliteFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArray("SQLite format 3", 16))) return false;
    // The page size is stored in two bytes, which cannot hold 65536, so the stored value 1 stands
    // for it.
    const quint32 rawPageSize = bigEndian(h, 16, 2);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    // A page size must be a power of two of at least 512; anything else means the header is not
    // valid.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return false;
    const qint64 size = f.size();
    // A file that is not a whole number of pages is cut short or padded.
    if (size % pageSize != 0) return false;
    const quint32 changeCounter = bigEndian(h, 24, 4);
    const quint32 pageCount = bigEndian(h, 28, 4);
    const quint32 validFor = bigEndian(h, 92, 4);
    // The page count is trusted only when the version-valid-for field equals the change counter.
    // For example, with 4096-byte pages, a count of 10 and a 32768-byte file, only 8 pages are
    // present, so the file is refused.
    if (pageCount != 0 && validFor == changeCounter && size / pageSize < pageCount) return false;
    return true;
}

}

EmbeddedServer::EmbeddedServer(ServerConfig config) : DbServer(std::move(config))
{
    // A config with no data directory falls back to the application's default folder.
    if (m_config.dataDir.isEmpty()) m_config.dataDir = dataDir();
}

QString EmbeddedServer::folder() const { return cleanPath(m_config.dataDir); }
QString EmbeddedServer::masterFile() const { return folder() + u'/' + m_config.dbPrefix + QStringLiteral("master.db"); }
QString EmbeddedServer::databaseFile(const QString &code) const { return folder() + u'/' + databaseName(code) + QStringLiteral(".db"); }
QString EmbeddedServer::backupFolder() const { return folder() + QStringLiteral("/Bak"); }

bool EmbeddedServer::openFile(const QString &connectionName, const QString &file, QString *error)
{
    // Any connection already using this name is dropped first, so opening again under one name
    // replaces it.
    removeConnection(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(cleanPath(file));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QString why = db.lastError().text();
        // The local handle is released before removeConnection, so the connection is not removed
        // while still referenced here.
        db = QSqlDatabase();
        removeConnection(connectionName);
        return fail(error, QStringLiteral("无法打开数据库文件 %1：%2").arg(file, why));
    }
    try {
        registerSqliteFunctions(db);
        runSql(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        runSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (const DbError &e) {
        db = QSqlDatabase();
        removeConnection(connectionName);
        return fail(error, e.message());
    }
    return true;
}

QStringList EmbeddedServer::connectionsTo(const QString &file)
{
    const QString target = cleanPath(file);
    QStringList names;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        // Passing false looks up the connection without opening it.
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.driverName() == QLatin1String("QSQLITE") && cleanPath(db.databaseName()) == target) names << name;
    }
    return names;
}

void EmbeddedServer::removeFileSet(const QString &file)
{
    // The empty suffix removes the main file as well. Files that are not there are simply skipped.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QLatin1String(suffix));
}

bool EmbeddedServer::openMaster(const QString &connectionName, QString *error)
{
    if (!QDir().mkpath(folder())) return fail(error, QStringLiteral("无法建立数据目录：") + folder());
    if (!openFile(connectionName, masterFile(), error)) return false;
    try {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        Transaction t(db);
        // Runs in one transaction; on failure the connection is removed, so the caller holds no
        // connection to a master that is only partly built.
        Schema::createMaster(db);
        t.commit();
    } catch (const DbError &e) {
        removeConnection(connectionName);
        return fail(error, e.message());
    }
    return true;
}

bool EmbeddedServer::openAccountSet(const QString &connectionName, const QString &code, QString *error)
{
    if (!checkCode(code, error)) return false;
    const QString file = databaseFile(code);
    // The file is checked first because SQLite would otherwise create an empty database at that
    // path on open.
    if (!QFileInfo::exists(file)) return fail(error, QStringLiteral("帐套数据库不存在：") + databaseName(code));
    if (!openFile(connectionName, file, error)) return false;
    try {
        // Each open of an account set upgrades its schema, which is what lets restore accept
        // backups from older versions.
        Schema::upgrade(QSqlDatabase::database(connectionName, false));
    } catch (const DbError &e) {
        removeConnection(connectionName);
        return fail(error, e.message());
    }
    return true;
}

bool EmbeddedServer::databaseExists(const QString &code) const
{
    // The code is validated before any path is built from it.
    return validCode(code) && QFileInfo::exists(databaseFile(code));
}

bool EmbeddedServer::createDatabase(const QString &code, const QString &adminPassword, QString *error)
{
    if (!checkCode(code, error)) return false;
    const QString file = databaseFile(code);
    if (QFileInfo::exists(file)) return fail(error, QStringLiteral("在系统目录下己有此物理文件名！"));
    if (!QDir().mkpath(folder())) return fail(error, QStringLiteral("无法建立数据目录：") + folder());
    // Build under a temporary name and move into place only when complete: a crash leaves no half-made set.
    const QString temp = siblingTemp(file);
    QString why;
    {
        ScopedConnection conn(QStringLiteral("create"));
        if (openFile(conn.name(), temp, &why)) {
            try {
                QSqlDatabase db = conn.db();
                Transaction t(db);
                Schema::createAccountSet(db, adminPassword);
                t.commit();
                // After the commit, a TRUNCATE checkpoint moves the WAL content into the temporary
                // file itself.
                runSql(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } catch (const DbError &e) {
                why = e.message();
            }
        }
        // The connection is closed before the rename, so no handle stays open on the temporary
        // name.
        conn.close();
    }
    // Checked again after the build, because a file with that name may have appeared in the
    // meantime.
    if (why.isEmpty() && QFileInfo::exists(file)) why = QStringLiteral("在系统目录下己有此物理文件名！");
    if (why.isEmpty()) {
        // A clean close folds the WAL back into the file; whatever is left belongs to the temporary name.
        for (const char *suffix : {"-wal", "-shm"}) QFile::remove(temp + QLatin1String(suffix));
        if (replaceFile(temp, file, &why)) return true;
    }
    removeFileSet(temp);
    return fail(error, QStringLiteral("新建帐套数据库失败：") + why);
}

bool EmbeddedServer::dropDatabase(const QString &code, QString *error)
{
    if (!checkCode(code, error)) return false;
    const QString file = databaseFile(code);
    // This process's connections are closed first, so none still has the file open when it is
    // deleted.
    for (const QString &name : connectionsTo(file)) removeConnection(name);
    // A missing main file is not an error; its leftover side files are still removed below.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        return fail(error, QStringLiteral("无法删除数据库文件：") + file);
    removeFileSet(file);
    return true;
}

bool EmbeddedServer::backupDatabase(const QString &code, const QString &file, QString *error)
{
    if (!checkCode(code, error)) return false;
    // A blank or whitespace-only path is refused.
    if (file.trimmed().isEmpty()) return fail(error, QStringLiteral("没有指定备份文件"));
    const QString source = databaseFile(code);
    if (!QFileInfo::exists(source)) return fail(error, QStringLiteral("帐套数据库不存在：") + databaseName(code));
    const QString target = cleanPath(file);
    // Writing the backup over the live database itself is refused.
    if (target == cleanPath(source)) return fail(error, QStringLiteral("备份文件不能是帐套数据库本身"));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return fail(error, QStringLiteral("不能建立备份目录！失败"));
    // VACUUM INTO refuses an existing file; write beside it and replace, so a failure keeps the old backup.
    const QString temp = siblingTemp(target);
    QString why;
    {
        ScopedConnection conn(QStringLiteral("backup"));
        if (openFile(conn.name(), source, &why)) {
            try {
                // The temporary path is bound as a parameter. The connection's scope ends before
                // the replace, so the copy is closed when it is moved.
                runSql(conn.db(), QStringLiteral("VACUUM INTO ?"), {temp});
            } catch (const DbError &e) {
                why = e.message();
            }
        }
    }
    if (why.isEmpty() && replaceFile(temp, target, &why)) return true;
    removeFileSet(temp);
    return fail(error, QStringLiteral("备份帐套失败：") + why);
}

bool EmbeddedServer::restoreDatabase(const QString &code, const QString &file, QString *error)
{
    if (!checkCode(code, error)) return false;
    // isFile also refuses a directory or a missing path.
    if (!QFileInfo(file).isFile()) return fail(error, QStringLiteral("备份文件不存在：") + file);
    if (!wholeSqliteFile(file)) return fail(error, QStringLiteral("不是有效的帐套备份文件：") + file);
    if (!QDir().mkpath(folder())) return fail(error, QStringLiteral("无法建立数据目录：") + folder());
    const QString target = databaseFile(code);
    // Work on a private copy: it is what gets checked and what replaces the current file.
    const QString temp = siblingTemp(target);
    if (!QFile::copy(file, temp)) return fail(error, QStringLiteral("无法读取备份文件：") + file);
    // Owner read and write are set on the copy, so it can be opened and replaced even if the
    // backup file itself was read-only.
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString why;
    {
        ScopedConnection conn(QStringLiteral("restorecheck"));
        if (!openFile(conn.name(), temp, &why)) {
            why = QStringLiteral("不是有效的帐套备份文件：") + why;
        } else {
            try {
                const QSqlDatabase db = conn.db();
                // quick_check returns the single row "ok" when it finds no problems; otherwise its
                // first message is reported.
                const QString check = scalarSql(db, QStringLiteral("PRAGMA quick_check")).toString();
                if (check != QLatin1String("ok")) why = QStringLiteral("备份文件已损坏：") + check;
                else if (!Schema::tableExists(db, QStringLiteral("SchemaVersion")))
                    why = QStringLiteral("不是帐套备份文件");
                else if (Schema::storedVersion(db) > Schema::currentVersion())
                    why = QStringLiteral("备份文件来自更新版本的程序");
            } catch (const DbError &e) {
                why = QStringLiteral("不是有效的帐套备份文件：") + e.message();
            }
        }
    }
    if (!why.isEmpty()) {
        removeFileSet(temp);
        return fail(error, why);
    }
    // Only now touch the current database: close our connections, swap the file, reopen them.
    const QStringList reopen = connectionsTo(target);
    for (const QString &name : reopen) removeConnection(name);
    // The old database's side files are deleted, so a stale WAL is not applied to the restored
    // file when it is opened.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) QFile::remove(target + QLatin1String(suffix));
    // These side files come from the check connection, which has already closed.
    for (const char *suffix : {"-wal", "-shm"}) QFile::remove(temp + QLatin1String(suffix));
    const bool replaced = replaceFile(temp, target, &why);
    if (!replaced) removeFileSet(temp);
    QString reopenError;
    // Reopening runs even when the replace failed, so callers get their connections back on the
    // old file; only the first reopen error is kept.
    for (const QString &name : reopen) {
        QString e;
        if (!openAccountSet(name, code, &e) && reopenError.isEmpty()) reopenError = e;
    }
    // A failed replace is reported ahead of any reopen error.
    if (!replaced) return fail(error, QStringLiteral("恢复帐套失败：") + why);
    if (!reopenError.isEmpty()) return fail(error, QStringLiteral("帐套已恢复，但无法重新打开：") + reopenError);
    return true;
}

bool EmbeddedServer::endSessions(const QString &code, QString *error)
{
    if (!checkCode(code, error)) return false;
    // Files have no server sessions; close this process's extra connections, keeping the program's own Cnn.
    for (const QString &name : connectionsTo(databaseFile(code)))
        if (name != TDM::CnnName) removeConnection(name);
    return true;
}
