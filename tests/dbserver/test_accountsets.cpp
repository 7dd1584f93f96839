// Account sets: creation, backup and restore, deletion and ending sessions on both servers.
#include "accountsets.h"
#include "appsettings.h"
#include "dbserver.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace test_accountsets {

namespace {
// Admin password used for every account set these tests create.
const QString kPw = TestDb::AdminPassword;

// Codes in list order, so comparisons also check the order that list returns.
QStringList codesOf(const QList<AccountSetInfo> &rows)
{
    QStringList codes;
    for (const AccountSetInfo &r : rows) codes << r.code;
    return codes;
}

void addUnit(const QSqlDatabase &db, const QString &id, const QString &name)
{
    runSql(db, QStringLiteral("INSERT INTO Units (UnitId, UnitName) VALUES (?, ?)"), {id, name});
}

// Each unit as "id=name", ordered by id and trimmed, so padding a column may add does not affect
// comparisons.
QStringList units(const QSqlDatabase &db)
{
    QStringList rows;
    QSqlQuery q = runSql(db, QStringLiteral("SELECT UnitId, UnitName FROM Units ORDER BY UnitId"));
    while (q.next()) rows << q.value(0).toString().trimmed() + u'=' + q.value(1).toString().trimmed();
    return rows;
}

int countOf(const QSqlDatabase &db, const QString &table)
{
    // table comes from the fixed names in these tests
    return scalarSql(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// What the server holds besides the master: database files or server databases of this test's prefix.
QStringList storeContents()
{
    const ServerConfig &c = dm().server()->config();
    QStringList names;
    // For SQLite each database is a file in the data directory, so this listing stands for the set
    // of databases; master.db and any file whose name starts with it are left out.
    if (c.kind == Backend::SQLite) {
        names = QDir(c.dataDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeIf([](const QString &n) { return n.startsWith(QLatin1String("master.db")); });
        // -wal/-shm files come and go with the open connections
        names.removeIf([](const QString &n) { return n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm")); });
    } else {
        // For PostgreSQL, the server databases whose names start with the configured prefix.
        QSqlQuery q = runSql(dm().CnnMdb(), QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? ORDER BY datname"),
                             {c.dbPrefix + u'%'});
        while (q.next()) names << q.value(0).toString();
        // The prefix's master database is dropped from the list, so only account-set databases
        // remain.
        names.removeAll(c.dbPrefix + QStringLiteral("stockdesk_master"));
    }
    // Sorted, so before and after lists compare regardless of the order they were listed in.
    names.sort();
    return names;
}

QString backupPath(const QString &name) { return dm().server()->backupFolder() + u'/' + name; }
}

class TestAccountSets : public QObject {
    Q_OBJECT
private slots:
    // Global data rows: every test below runs once for each row this adds.
    void initTestCase_data() { TestDb::addBackendRows(); }
    // The tests below expect, after setup, one account set with code 001 named 演示公司 and an open
    // connection to it.
    void init() { TESTDB_SETUP(); }
    void cleanup() { TestDb::tearDown(); }

    void createdSetIsListedAndOpens()
    {
        QString error;
        // Code and name are passed with surrounding blanks; the listing shows them trimmed.
        QVERIFY2(AccountSets::create({QStringLiteral(" 002 "), QStringLiteral(" 分公司 "), QStringLiteral("123"), QStringLiteral("某路1号")},
                                     kPw, &error), qPrintable(error));
        const QList<AccountSetInfo> rows = AccountSets::list();
        // The seeded 001 comes before the new 002.
        QCOMPARE(codesOf(rows), QStringList({QStringLiteral("001"), QStringLiteral("002")}));
        QCOMPARE(rows[1].name, QStringLiteral("分公司"));
        QCOMPARE(rows[1].phone, QStringLiteral("123"));
        QCOMPARE(rows[1].address, QStringLiteral("某路1号"));
        QVERIFY(AccountSets::exists(QStringLiteral("002")));
        QVERIFY(dm().server()->databaseExists(QStringLiteral("002")));

        // Cnn is re-pointed, not duplicated, and carries the seeded schema.
        QVERIFY2(dm().openAccountSet(QStringLiteral("002"), &error), qPrintable(error));
        // The file name of Cnn's database, without directory and .db suffix, must equal the
        // server's database name for 002; a name with neither a slash nor .db passes through
        // unchanged.
        QCOMPARE(dm().Cnn().databaseName().section(u'/', -1).remove(QStringLiteral(".db")),
                 dm().server()->databaseName(QStringLiteral("002")));
        // A new set has its SystemFun rows seeded but no Units.
        QVERIFY(countOf(dm().Cnn(), QStringLiteral("SystemFun")) > 0);
        QCOMPARE(countOf(dm().Cnn(), QStringLiteral("Units")), 0);
    }

    void alterChangesRowOnly()
    {
        QString error;
        QVERIFY2(AccountSets::alter({QStringLiteral("001"), QStringLiteral("新名称"), QStringLiteral("88"), QStringLiteral("北街")}, &error),
                 qPrintable(error));
        const QList<AccountSetInfo> rows = AccountSets::list();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].name, QStringLiteral("新名称"));
        QCOMPARE(rows[0].address, QStringLiteral("北街"));
        // An unknown code and a blank name are both refused, and the earlier change survives.
        QVERIFY(!AccountSets::alter({QStringLiteral("009"), QStringLiteral("x"), {}, {}}, &error));
        QVERIFY(!AccountSets::alter({QStringLiteral("001"), QStringLiteral("  "), {}, {}}, &error));
        QCOMPARE(AccountSets::list()[0].name, QStringLiteral("新名称"));
    }

    // Refused creations leave neither a database nor a row behind, and the existing set untouched.
    void refusedCreateLeavesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // Codes holding a semicolon, a path step or a double quote are refused.
        QTest::newRow("semicolon") << "a;b" << "甲" << kPw;
        QTest::newRow("path") << "../x" << "甲" << kPw;
        QTest::newRow("quote") << "x\"y" << "甲" << kPw;
        // A code of 21 characters and, below, a name of 51 characters are refused.
        QTest::newRow("too long") << QString(21, u'7') << "甲" << kPw;
        QTest::newRow("empty code") << "  " << "甲" << kPw;
        QTest::newRow("existing code") << "001" << "另一个" << kPw;
        // The trailing blank is trimmed first, so this collides with 001.
        QTest::newRow("existing code, trailing blank") << "001 " << "另一个" << kPw;
        QTest::newRow("empty name") << "003" << " " << kPw;
        QTest::newRow("name too long") << "003" << QString(51, u'名') << kPw;
        // A password of only a blank counts as empty.
        QTest::newRow("empty password") << "003" << "甲" << " ";
    }
    void refusedCreateLeavesNothing()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, password);
        // A unit is added first, so the test can check that the open set's data survives the
        // refused creation.
        addUnit(dm().Cnn(), QStringLiteral("U1"), QStringLiteral("个"));
        const QStringList before = storeContents();
        QString error;
        QVERIFY(!AccountSets::create({code, name, {}, {}}, password, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(codesOf(AccountSets::list()), QStringList({QStringLiteral("001")}));
        QCOMPARE(AccountSets::list()[0].name, QStringLiteral("演示公司"));
        // The store is listed before and after, so no new file or database may remain.
        QCOMPARE(storeContents(), before);
        QCOMPARE(units(dm().Cnn()), QStringList({QStringLiteral("U1=个")}));
    }

    // When the Zt_Inf row cannot be written, the database just made goes again.
    void createDropsDatabaseWhenRowFails()
    {
        // A trigger on the master's Zt_Inf makes every insert fail, so the database is made but
        // its row cannot be written.
        const QSqlDatabase mdb = dm().CnnMdb();
        if (TestDb::backend() == Backend::SQLite) {
            runSql(mdb, QStringLiteral("CREATE TRIGGER refuse_zt BEFORE INSERT ON Zt_Inf BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        } else {
            runSql(mdb, QStringLiteral("CREATE FUNCTION refuse_zt() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
            runSql(mdb, QStringLiteral("CREATE TRIGGER refuse_zt BEFORE INSERT ON Zt_Inf FOR EACH ROW EXECUTE FUNCTION refuse_zt()"));
        }
        const QStringList before = storeContents();
        QString error;
        QVERIFY(!AccountSets::create({QStringLiteral("006"), QStringLiteral("丙"), {}, {}}, kPw, &error));
        // The trigger's message must reach the caller through error.
        QVERIFY2(error.contains(QLatin1String("refused")), qPrintable(error));
        QVERIFY(!dm().server()->databaseExists(QStringLiteral("006")));
        QCOMPARE(storeContents(), before);
        QCOMPARE(codesOf(AccountSets::list()), QStringList({QStringLiteral("001")}));
    }

    // A database without its row (left by hand or by another program) is neither reused nor destroyed.
    void createRefusedWhenDatabaseAlreadyThere()
    {
        QString error;
        // A database for 004 is made directly on the server, with no Zt_Inf row.
        QVERIFY2(dm().server()->createDatabase(QStringLiteral("004"), kPw, &error), qPrintable(error));
        {
            // A separate named connection writes a unit into it, to show later that the database
            // was not overwritten.
            QVERIFY2(dm().server()->openAccountSet(QStringLiteral("stray"), QStringLiteral("004"), &error), qPrintable(error));
            addUnit(QSqlDatabase::database(QStringLiteral("stray"), false), QStringLiteral("K"), QStringLiteral("旧"));
        }
        // The connection is closed and removed before create runs, so no handle to it is left.
        QSqlDatabase::database(QStringLiteral("stray"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("stray"));

        QVERIFY(!AccountSets::create({QStringLiteral("004"), QStringLiteral("新"), {}, {}}, kPw, &error));
        // The refusal carries this fixed message.
        QCOMPARE(error, QStringLiteral("在系统目录下己有此物理文件名！"));
        QVERIFY(!AccountSets::exists(QStringLiteral("004")));
        // Reopening shows unit K still there, so the database was neither reset nor dropped.
        QVERIFY2(dm().server()->openAccountSet(QStringLiteral("stray"), QStringLiteral("004"), &error), qPrintable(error));
        QCOMPARE(units(QSqlDatabase::database(QStringLiteral("stray"), false)), QStringList({QStringLiteral("K=旧")}));
        QSqlDatabase::database(QStringLiteral("stray"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("stray"));
    }

    // Backup, change, restore: exactly the rows of the backup come back, and Cnn works on them at once.
    void restoreGivesBackTheBackup()
    {
        QSqlDatabase cnn = dm().Cnn();
        addUnit(cnn, QStringLiteral("A"), QStringLiteral("箱"));
        // The SystemFun row count is kept to check that the row deleted below comes back.
        const int functions = countOf(cnn, QStringLiteral("SystemFun"));
        // The default backup file for a set name lies in the server's backup folder.
        const QString file = AccountSets::defaultBackupFile(QStringLiteral("演示公司"));
        QVERIFY(file.startsWith(dm().server()->backupFolder() + u'/'));
        QString error;
        QVERIFY2(AccountSets::backup(QStringLiteral("001"), file, &error), qPrintable(error));

        // A second backup of the day replaces the first.
        addUnit(cnn, QStringLiteral("B"), QStringLiteral("包"));
        // Written to the same path, so the restore below must give A and B, not only A.
        QVERIFY2(AccountSets::backup(QStringLiteral("001"), file, &error), qPrintable(error));
        QVERIFY(QFile::exists(file));

        addUnit(cnn, QStringLiteral("C"), QStringLiteral("件"));
        // Changes made after the backup: C is added, A is renamed and one SystemFun row is
        // removed; the restore must undo all three.
        runSql(cnn, QStringLiteral("UPDATE Units SET UnitName = ? WHERE UnitId = ?"), {QStringLiteral("改"), QStringLiteral("A")});
        runSql(cnn, QStringLiteral("DELETE FROM SystemFun WHERE FunId = ?"), {QStringLiteral("0101")});
        QCOMPARE(countOf(cnn, QStringLiteral("SystemFun")), functions - 1);

        QVERIFY2(AccountSets::restore(QStringLiteral("001"), file, &error), qPrintable(error));
        QVERIFY(dm().accountSetOpen());
        // Cnn is fetched again after the restore and must work without the set being reopened.
        cnn = dm().Cnn();
        QCOMPARE(units(cnn), QStringList({QStringLiteral("A=箱"), QStringLiteral("B=包")}));
        QCOMPARE(countOf(cnn, QStringLiteral("SystemFun")), functions);
        QCOMPARE(codesOf(AccountSets::list()), QStringList({QStringLiteral("001")}));
        // The restored set keeps working for writes.
        addUnit(cnn, QStringLiteral("D"), QStringLiteral("套"));
        // A, B and D: C went with the restore.
        QCOMPARE(countOf(cnn, QStringLiteral("Units")), 3);
    }

    // A backup restores into another account set too (the data follows the file, not the name).
    void restoreIntoAnotherSet()
    {
        // X exists only in 001, and the fresh 005 starts with no units, so finding X in 005 shows
        // the data came from the file.
        addUnit(dm().Cnn(), QStringLiteral("X"), QStringLiteral("台"));
        QString error;
        const QString file = backupPath(QStringLiteral("copy"));
        QVERIFY2(AccountSets::backup(QStringLiteral("001"), file, &error), qPrintable(error));
        QVERIFY2(AccountSets::create({QStringLiteral("005"), QStringLiteral("副本"), {}, {}}, kPw, &error), qPrintable(error));
        QVERIFY2(AccountSets::restore(QStringLiteral("005"), file, &error), qPrintable(error));
        // 005 is opened explicitly, so that Cnn reads from it.
        QVERIFY2(dm().openAccountSet(QStringLiteral("005"), &error), qPrintable(error));
        QCOMPARE(units(dm().Cnn()), QStringList({QStringLiteral("X=台")}));
    }

    // A file that is not a good backup is refused before the current data is touched.
    void restoreOfBadFileKeepsData_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("empty") << "empty";
        QTest::newRow("missing") << "missing";
        QTest::newRow("truncated backup") << "truncated";
        QTest::newRow("backup cut short at the end") << "cut";
        QTest::newRow("backup damaged in the middle") << "damaged";
        QTest::newRow("backup of the master") << "master";
    }
    void restoreOfBadFileKeepsData()
    {
        QFETCH(QString, kind);
        QSqlDatabase cnn = dm().Cnn();
        addUnit(cnn, QStringLiteral("A"), QStringLiteral("箱"));
        const QString bad = backupPath(QStringLiteral("bad"));
        // The backup folder is created in case no backup has made it yet.
        QVERIFY(QDir().mkpath(dm().server()->backupFolder()));
        QString error;
        if (kind == QLatin1String("garbage") || kind == QLatin1String("empty")) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("garbage")) {
                QByteArray junk;
                // 20000 bytes following a fixed arithmetic pattern, the same on every run.
                for (int i = 0; i < 20000; ++i) junk += char((i * 37 + 11) % 251);
                f.write(junk);
            }
        } else if (kind == QLatin1String("truncated") || kind == QLatin1String("cut") || kind == QLatin1String("damaged")) {
            // These three kinds start from a real backup of 001 and then spoil it.
            const QString good = backupPath(QStringLiteral("good"));
            QVERIFY2(AccountSets::backup(QStringLiteral("001"), good, &error), qPrintable(error));
            QFile in(good);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray all = in.readAll();
            if (kind == QLatin1String("damaged"))
                // one whole 4 KiB block, page headers included
                for (qsizetype i = (all.size() / 2) & ~qsizetype(4095), n = 0; n < 4096 && i < all.size(); ++i, ++n)
                    all[i] = char(i * 7 + 1);
            QFile out(bad);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // cut drops the last 64 bytes, truncated keeps the first two thirds, and damaged is
            // written whole.
            out.write(kind == QLatin1String("damaged") ? all
                      : all.left(kind == QLatin1String("cut") ? all.size() - 64 : all.size() * 2 / 3));
        } else if (kind == QLatin1String("master")) {
            // A valid backup, but of the master rather than of an account set.
            masterBackup(bad);
        }
        // B is added after any backup was taken, so a restore of the good backup would lose B;
        // keeping it shows nothing was restored.
        addUnit(cnn, QStringLiteral("B"), QStringLiteral("包"));
        const QStringList before = storeContents();

        QVERIFY(!AccountSets::restore(QStringLiteral("001"), bad, &error));
        QVERIFY(!error.isEmpty());
        // The set stays open and both units remain, so the current data was not touched.
        QVERIFY(dm().accountSetOpen());
        QCOMPARE(units(dm().Cnn()), QStringList({QStringLiteral("A=箱"), QStringLiteral("B=包")}));
        QCOMPARE(storeContents(), before);
        QVERIFY(AccountSets::exists(QStringLiteral("001")));
    }

    void restoreRefusesUnknownSet()
    {
        const QString file = backupPath(QStringLiteral("b"));
        QString error;
        QVERIFY2(AccountSets::backup(QStringLiteral("001"), file, &error), qPrintable(error));
        const QStringList before = storeContents();
        // 777 has no Zt_Inf row, so the restore is refused even with a good file.
        QVERIFY(!AccountSets::restore(QStringLiteral("777"), file, &error));
        QCOMPARE(storeContents(), before);
    }

    void removeDropsDatabaseAndRow()
    {
        QString error;
        QVERIFY2(AccountSets::create({QStringLiteral("002"), QStringLiteral("分公司"), {}, {}}, kPw, &error), qPrintable(error));
        // The listing with both 001 and 002, so that exactly one entry must go.
        const QStringList withBoth = storeContents();
        QVERIFY2(AccountSets::remove(QStringLiteral("002"), &error), qPrintable(error));
        QVERIFY(!AccountSets::exists(QStringLiteral("002")));
        QVERIFY(!dm().server()->databaseExists(QStringLiteral("002")));
        QCOMPARE(codesOf(AccountSets::list()), QStringList({QStringLiteral("001")}));
        QCOMPARE(storeContents().size(), withBoth.size() - 1);
        QVERIFY(dm().accountSetOpen());   // the other set is untouched

        // Removing the open set closes Cnn first.
        QVERIFY2(AccountSets::remove(QStringLiteral("001"), &error), qPrintable(error));
        QVERIFY(!dm().accountSetOpen());
        QVERIFY(AccountSets::list().isEmpty());
        QVERIFY(storeContents().isEmpty());
        // Once removed, 001 can no longer be opened.
        QVERIFY(!dm().openAccountSet(QStringLiteral("001"), &error));
    }

    void removeRefusesInvalidCodeAndKeepsRow()
    {
        // A row whose code cannot name a database (written by another program) is not removed blindly.
        runSql(dm().CnnMdb(), QStringLiteral("INSERT INTO Zt_Inf (Zt_code, Zt_name) VALUES (?, ?)"),
               {QStringLiteral("a;b"), QStringLiteral("坏")});
        QString error;
        QVERIFY(!AccountSets::remove(QStringLiteral("a;b"), &error));
        QVERIFY(AccountSets::exists(QStringLiteral("a;b")));
        // 001's database is still there, so the invalid code removed nothing.
        QVERIFY(dm().server()->databaseExists(QStringLiteral("001")));
    }

    // Ending sessions ends the other connections to that set only; the program's own Cnn and
    // connections to other databases stay.
    void endSessionsTouchesOnlyThatSet()
    {
        QString error;
        QVERIFY2(AccountSets::create({QStringLiteral("002"), QStringLiteral("分公司"), {}, {}}, kPw, &error), qPrintable(error));
        DbServer *server = dm().server();
        // Two more named connections: second on 001, whose sessions are ended, and other on 002.
        QVERIFY2(server->openAccountSet(QStringLiteral("second"), QStringLiteral("001"), &error), qPrintable(error));
        QVERIFY2(server->openAccountSet(QStringLiteral("other"), QStringLiteral("002"), &error), qPrintable(error));
        // Passing false fetches the named connection without opening it.
        const auto conn = [](const char *n) { return QSqlDatabase::database(QString::fromLatin1(n), false); };
        qint64 secondPid = 0;
        // On PostgreSQL, second's server process id is kept, to check afterwards that its session
        // has left pg_stat_activity.
        if (TestDb::backend() == Backend::Postgres)
            secondPid = scalarSql(conn("second"), QStringLiteral("SELECT pg_backend_pid()")).toLongLong();

        QVERIFY2(AccountSets::endSessions(QStringLiteral("001"), &error), qPrintable(error));

        if (TestDb::backend() == Backend::Postgres) {
            // second's session was ended on the server, so a query through it fails.
            QVERIFY_THROWS_EXCEPTION(DbError, scalarSql(conn("second"), QStringLiteral("SELECT 1")));
            QVERIFY(!scalarSql(dm().CnnMdb(), QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {secondPid}).isValid());
        } else {
            // On SQLite the named connection itself is gone from Qt's list.
            QVERIFY(!QSqlDatabase::contains(QStringLiteral("second")));
        }
        // other on 002, the program's Cnn and the master connection still answer.
        QCOMPARE(countOf(conn("other"), QStringLiteral("Units")), 0);
        QCOMPARE(countOf(dm().Cnn(), QStringLiteral("Units")), 0);
        QVERIFY(scalarSql(dm().CnnMdb(), QStringLiteral("SELECT COUNT(*) FROM Zt_Inf")).isValid());
        // The extra named connections are closed and removed, so the next test starts without
        // them.
        for (const char *n : {"second", "other"}) {
            QSqlDatabase::database(QString::fromLatin1(n), false).close();
            QSqlDatabase::removeDatabase(QString::fromLatin1(n));
        }
    }

private:
    // A backup of something that is not an account set: the master database.
    void masterBackup(const QString &file)
    {
        const ServerConfig &c = dm().server()->config();
        // On SQLite, VACUUM INTO writes a complete copy of the master database to the given path.
        if (c.kind == Backend::SQLite) {
            runSql(dm().CnnMdb(), QStringLiteral("VACUUM INTO ?"), {file});
            return;
        }
        // On PostgreSQL, pg_dump writes the master in its custom format (-Fc), with the server's
        // connection settings passed as PG environment variables.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), c.host);
        env.insert(QStringLiteral("PGPORT"), QString::number(c.port));
        env.insert(QStringLiteral("PGUSER"), c.user);
        // PGPASSWORD is set only when a password is configured.
        if (!c.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), c.password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), file, c.dbPrefix + QStringLiteral("stockdesk_master")});
        // waitForFinished(-1) waits with no time limit.
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(p.exitCode(), 0);
    }
};

SD_TEST_GUILESS_MAIN(TestAccountSets)
} // namespace test_accountsets
#include "test_accountsets.moc"
