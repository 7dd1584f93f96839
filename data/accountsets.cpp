/*
 * Manages account sets, each of which is a row in Zt_Inf on the master connection plus a database
 * of its own on the server returned by dm().server(). The public functions first trim and validate
 * their input. Where the server is involved, they then check for it with serverOr and run the
 * server step inside guarded, which turns DbError and std::exception into the error text and a
 * false result. Codes are matched through Dialect::textEquals, and storedCode hands the server the
 * spelling that Zt_Inf holds. Create makes the database before inserting the row, while remove
 * drops the database before deleting the row.
 */
#include "accountsets.h"
#include "clock.h"
#include "db.h"
#include "dbserver.h"
#include "schema.h"
#include "tdm.h"
#include <exception>

namespace {
// Stores the message only when error is non-null and always returns false, so callers can write
// `return fail(...)`.
bool fail(QString *error, const QString &message)
{
    if (error) *error = message;
    return false;
}

// Takes the declared width from Schema. The fallback is used when the table or column is unknown
// or its width is zero or less, so widthOf("phone", 20) gives 20 without a schema entry.
int widthOf(const QString &column, int fallback)
{
    if (const Schema::Table *t = Schema::findTable(QStringLiteral("Zt_Inf")))
        if (const Schema::Column *c = t->column(column); c && c->width > 0) return c->width;
    return fallback;
}

AccountSetInfo trimmed(const AccountSetInfo &info)
{
    return {info.code.trimmed(), info.name.trimmed(), info.phone.trimmed(), info.address.trimmed()};
}

// Name, phone and address must fit their columns (PostgreSQL refuses, SQLite would keep them whole).
bool checkFields(const AccountSetInfo &info, QString *error)
{
    // Lengths are QString::size(), counted in UTF-16 code units, and compared against the column
    // widths.
    if (info.name.isEmpty()) return fail(error, QStringLiteral("帐套名称不能为空！"));
    if (info.name.size() > widthOf(QStringLiteral("Zt_name"), 50)) return fail(error, QStringLiteral("帐套名称太长"));
    if (info.phone.size() > widthOf(QStringLiteral("phone"), 20)) return fail(error, QStringLiteral("联系电话太长"));
    if (info.address.size() > widthOf(QStringLiteral("adress"), 50)) return fail(error, QStringLiteral("联系地址太长"));
    return true;
}

// Returns null with the error set unless a server is configured and the master connection is open,
// so no server call is made without both.
DbServer *serverOr(QString *error)
{
    DbServer *s = dm().server();
    if (!s || !dm().CnnMdb().isOpen()) {
        fail(error, QStringLiteral("没有连接数据库服务器"));
        return nullptr;
    }
    return s;
}

// The code as Zt_Inf holds it (codes compare without regard to case or trailing blanks); else the trimmed input.
QString storedCode(const QString &code)
{
    // A DbError from the lookup is swallowed and the trimmed input is used instead, leaving the
    // server call to report its own error.
    try {
        const QVariant v = scalarSql(dm().CnnMdb(),
                                     QStringLiteral("SELECT Zt_code FROM Zt_Inf WHERE ") + Dialect::textEquals(QStringLiteral("Zt_code")),
                                     {code.trimmed()});
        if (v.isValid()) return v.toString().trimmed();
    } catch (const DbError &) {
    }
    return code.trimmed();
}

// Runs a server operation, turning exceptions into the error text.
template <typename F>
bool guarded(QString *error, F &&f)
{
    try {
        return f();
    } catch (const DbError &e) {
        return fail(error, e.message());
    } catch (const std::exception &e) {
        return fail(error, QString::fromUtf8(e.what()));
    }
}
}

namespace AccountSets {

// A query error is logged and the list is returned as it stands, so callers get a list and never
// an exception.
QList<AccountSetInfo> list()
{
    QList<AccountSetInfo> rows;
    try {
        QSqlQuery q = runSql(dm().CnnMdb(), QStringLiteral("SELECT Zt_code, Zt_name, phone, adress FROM Zt_Inf ORDER BY Zt_code"));
        while (q.next())
            rows.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                         q.value(3).toString().trimmed()});
    } catch (const DbError &e) {
        qWarning("Zt_Inf: %s", qUtf8Printable(e.message()));
    }
    return rows;
}

// A lookup error is logged and reads as false.
bool exists(const QString &code)
{
    try {
        return scalarSql(dm().CnnMdb(), QStringLiteral("SELECT 1 FROM Zt_Inf WHERE ") + Dialect::textEquals(QStringLiteral("Zt_code")),
                         {code.trimmed()})
            .isValid();
    } catch (const DbError &e) {
        qWarning("Zt_Inf: %s", qUtf8Printable(e.message()));
        return false;
    }
}

// Every local check (code, format, field widths, password) runs before the server is contacted, so
// bad input never reaches it.
bool create(const AccountSetInfo &input, const QString &adminPassword, QString *error)
{
    const AccountSetInfo info = trimmed(input);
    if (info.code.isEmpty()) return fail(error, QStringLiteral("帐套编号不能为空！"));
    if (!DbServer::validCode(info.code))
        return fail(error, QStringLiteral("帐套编码只能由字母和数字组成，长度1至20位"));
    if (!checkFields(info, error)) return false;
    // No installation ships a known administrator password.
    if (adminPassword.trimmed().isEmpty()) return fail(error, QStringLiteral("管理员密码不能为空！"));
    DbServer *server = serverOr(error);
    if (!server) return false;
    return guarded(error, [&] {
        // This uses the same case- and blank-insensitive match as the other lookups, so a code
        // differing from an existing one only in case counts as a duplicate.
        if (exists(info.code)) return fail(error, QStringLiteral("帐套编号不许重复,请重新输入！"));
        // createDatabase fills in the error itself when it fails.
        if (!server->createDatabase(info.code, adminPassword, error)) return false;
        try {
            runSql(dm().CnnMdb(), QStringLiteral("INSERT INTO Zt_Inf (Zt_code, Zt_name, phone, adress) VALUES (?, ?, ?, ?)"),
                   {info.code, info.name, info.phone, info.address});
        } catch (const DbError &e) {
            // Nothing half-made: without its row the new database goes again.
            QString dropError;
            QString why = e.message();
            // A failed drop appends its own message after the insert error, so the text reports
            // both failures.
            if (!server->dropDatabase(info.code, &dropError)) why += QStringLiteral("；") + dropError;
            return fail(error, why);
        }
        return true;
    });
}

// Touches only Zt_Inf on the master connection; no server is needed.
bool alter(const AccountSetInfo &input, QString *error)
{
    const AccountSetInfo info = trimmed(input);
    if (info.code.isEmpty()) return fail(error, QStringLiteral("帐套编号不能为空！"));
    if (!checkFields(info, error)) return false;
    return guarded(error, [&] {
        QSqlQuery q = runSql(dm().CnnMdb(),
                             QStringLiteral("UPDATE Zt_Inf SET Zt_name = ?, phone = ?, adress = ? WHERE ")
                                 + Dialect::textEquals(QStringLiteral("Zt_code")),
                             {info.name, info.phone, info.address, info.code});
        // Zero affected rows means no row matched the code.
        if (q.numRowsAffected() < 1) return fail(error, QStringLiteral("帐套不存在：") + info.code);
        return true;
    });
}

bool backup(const QString &code, const QString &file, QString *error)
{
    DbServer *server = serverOr(error);
    if (!server) return false;
    return guarded(error, [&] { return server->backupDatabase(storedCode(code), file, error); });
}

bool restore(const QString &code, const QString &file, QString *error)
{
    DbServer *server = serverOr(error);
    if (!server) return false;
    // A code missing from Zt_Inf is refused before the server is asked to restore anything.
    if (!exists(code)) return fail(error, QStringLiteral("帐套不存在：") + code.trimmed());
    return guarded(error, [&] { return server->restoreDatabase(storedCode(code), file, error); });
}

bool remove(const QString &code, QString *error)
{
    DbServer *server = serverOr(error);
    if (!server) return false;
    // Resolved once, so the drop and the delete both use the same stored spelling.
    const QString c = storedCode(code);
    return guarded(error, [&] {
        // The row goes only after the database went.
        if (!server->dropDatabase(c, error)) return false;
        runSql(dm().CnnMdb(), QStringLiteral("DELETE FROM Zt_Inf WHERE ") + Dialect::textEquals(QStringLiteral("Zt_code")), {c});
        return true;
    });
}

bool endSessions(const QString &code, QString *error)
{
    DbServer *server = serverOr(error);
    if (!server) return false;
    return guarded(error, [&] { return server->endSessions(storedCode(code), error); });
}

// Slashes, backslashes, colons and control characters become '_', and a '_' is prefixed when the
// result is empty or starts with a dot, so the name stays a single path component. For example,
// "a/b:c" becomes "a_b_c" followed by today's date as yyyyMMdd.
QString defaultBackupFile(const QString &name)
{
    QString safe;
    for (const QChar ch : name.trimmed())
        safe += (ch == u'/' || ch == u'\\' || ch == u':' || ch.category() == QChar::Other_Control) ? u'_' : ch;
    if (safe.isEmpty() || safe.startsWith(u'.')) safe.prepend(u'_');
    const DbServer *server = dm().server();
    // Without a server the folder is empty, and the result starts with "/".
    const QString folder = server ? server->backupFolder() : QString();
    return folder + u'/' + safe + Clock::today().toString(QStringLiteral("yyyyMMdd"));
}
}
