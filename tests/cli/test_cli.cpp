// Runs stockdesk-cli as a user would, against both servers.
#include "testbackends.h"
#include "tdm.h"
#include "db.h"
#include "passwords.h"
#include "appsettings.h"
#include "testmain.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each slot starts the command-line program as a separate process and checks only its exit code,
// standard output and standard error; this process opens an account set itself only to plant or
// inspect rows the program cannot show.
class TestCli : public QObject {
    Q_OBJECT

    struct Run { int code; QString out; QString err; };

    // Writes input to the child's standard input and then closes it, so a program that reads a
    // password from standard input sees end of input instead of waiting. A child that crashes or
    // is killed reports -1, so a crash can never pass as exit code 0.
    Run cli(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(QStringLiteral(STOCKDESK_CLI), args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Trims first, so a trailing newline does not add a line: "a\nb\n" counts 2, and empty or
    // blank-only text counts 0.
    static int lineCount(const QString &s) { return s.trimmed().isEmpty() ? 0 : s.trimmed().split(u'\n').size(); }

private Q_SLOTS:
    // Every slot runs once for each backend row that TestDb::addBackendRows adds.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // Settings only: the program makes everything else itself.
        TESTDB_SETUP(false);
        // Leaves this process with no account set open before the child process starts working on
        // the same sets.
        dm().closeAll();
    }
    void cleanup() { TestDb::tearDown(); }

    void accountSetLifecycle()
    {
        // Name and phone are passed as separate arguments; the list output below must echo them
        // back in that order, comma-separated.
        Run r = cli({"accounts", "create", "001", "演示公司", "--admin-password", "s3cret", "--phone", "0571-1234"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = cli({"accounts", "list"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("001,演示公司,0571-1234,")), qPrintable(r.out));

        // Procedure parameters are given as Name=Value pairs; output parameters come back as
        // "name,value" lines, here the first bill number for WorkID 07 on a fresh set.
        r = cli({"proc", "--account", "001", "Sp_GetBillID", "BillName=SaleMaster", "WorkID=07"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("@@sID,070001")), qPrintable(r.out));
        r = cli({"proc", "--account", "001", "GetNotBal", "RelaId=C001"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Amounts are printed with four decimals, so a fresh set with nothing owed prints 0.0000.
        QVERIFY2(r.out.contains(QStringLiteral("@NotBalAmt,0.0000")), qPrintable(r.out));
        // The stock row set with its header row; no products yet, and no single figure for every product.
        r = cli({"proc", "--account", "001", "GetStorQty", "ProdId=*ALL", "WareName=*ALL", "Tag=A"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out.split(u'\n').first().trimmed(),
                 QStringLiteral("ProdId,EditProdId,ProdName,Model,ProdSpec,Unit,PricStoc,PricSale,WareName,Qty,UnitPric,"
                                "TaxUnitPric,StorUppe,StorLowe"));
        // After the row set, the procedure's output parameter still follows as a "name,value"
        // line.
        QVERIFY2(r.out.contains(QStringLiteral("@@RetuQty,")), qPrintable(r.out));

        // The process id in the name keeps concurrent runs of this test from writing the same
        // backup file.
        const QString file = QDir::tempPath() + QStringLiteral("/cli-backup-") + QString::number(QCoreApplication::applicationPid());
        r = cli({"accounts", "backup", "001", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Restores onto the same set the backup was taken from; both steps must succeed before the
        // file is removed.
        r = cli({"accounts", "restore", "001", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QFile::remove(file);

        r = cli({"accounts", "delete", "001"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = cli({"accounts", "list"});
        QVERIFY(!r.out.contains(QStringLiteral("演示公司")));
    }

    void adminPasswordKeptOffTheCommandLine_data()
    {
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("standard input") << false;
        QTest::newRow("password file") << true;
    }
    void adminPasswordKeptOffTheCommandLine()
    {
        QFETCH(bool, fromFile);
        // Blanks inside and around belong to the password; only the line end goes.
        const QByteArray typed = " 口令 2 x\r\n";
        QStringList args{"accounts", "create", "002", "乙公司"};
        QTemporaryDir dir;
        if (fromFile) {
            const QString path = dir.filePath(QStringLiteral("pw.txt"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A second line follows, so only the first line of the file may become the password.
            f.write(typed + "second line\n");
            f.close();
            args << "--admin-password-file" << path;
        }
        // In the file case standard input carries different text, so the test fails if the program
        // reads standard input when a password file is given.
        const Run r = cli(args, fromFile ? QByteArray("not this\n") : typed);
        QVERIFY2(r.code == 0, qPrintable(r.err));

        // The program never prints the stored hash, so this process opens the new set itself to
        // read the administrator's Pw column.
        QVERIFY(ConnectServer());
        QVERIFY(dm().openAccountSet(QStringLiteral("002")));
        const QString stored = scalarSql(dm().Cnn(), QStringLiteral("SELECT Pw FROM Users WHERE Name = ?"),
                                         {QStringLiteral("管理员")}).toString();
        dm().closeAll();
        QVERIFY(VerifyPassword(QStringLiteral("口令 2 x"), stored));
    }

    void defaultBackupNameStaysInBackupFolder()
    {
        // The name contains path separators and a parent-directory part; the backup below is given
        // no target, so the program must build the file name from the set.
        QVERIFY(cli({"accounts", "create", "003", "../逃/逸", "--admin-password", "p"}).code == 0);
        QVERIFY(cli({"accounts", "create", "004", "甲", "--admin-password", "p"}).code == 0);
        const Run hostile = cli({"accounts", "backup", "003"});
        QVERIFY2(hostile.code == 0, qPrintable(hostile.err));
        const Run plain = cli({"accounts", "backup", "004"});
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        // With no target given, the program prints the path it wrote on standard output.
        const QFileInfo written(hostile.out.trimmed());
        QVERIFY(written.exists());
        // The odd name must land in the same folder as a plain name does, not above or beside it.
        QCOMPARE(written.absolutePath(), QFileInfo(plain.out.trimmed()).absolutePath());
        // The separators in the name come out as underscores, so no part of the name can leave the
        // backup folder.
        QVERIFY(written.fileName().startsWith(QStringLiteral("_.._逃_逸")));
    }

    void errorsAreOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown account set") << QStringList{"accounts", "backup", "999"};
        QTest::newRow("malformed amount") << QStringList{"capitals", "12x"};
        QTest::newRow("unknown procedure") << QStringList{"proc", "--account", "001", "NoSuchProc"};
        // A code containing "../" must be rejected before anything is created.
        QTest::newRow("bad code") << QStringList{"accounts", "create", "../x", "坏", "--admin-password", "p"};
        QTest::newRow("missing password") << QStringList{"accounts", "create", "002", "乙"};
        QTest::newRow("password file missing") << QStringList{"accounts", "create", "002", "乙", "--admin-password-file", "/nonexistent/pw"};
        // Giving both password options is an error even when each alone would be accepted.
        QTest::newRow("password twice") << QStringList{"accounts", "create", "002", "乙", "--admin-password", "p", "--admin-password-file", "/dev/null"};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
    }
    void errorsAreOneLine()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        // For every row the program must exit non-zero, write exactly one line on standard error
        // and nothing on standard output.
        QVERIFY(r.code != 0);
        QCOMPARE(lineCount(r.err), 1);
        QVERIFY(r.out.isEmpty());
        // Nothing half-made.
        QVERIFY(!cli({"accounts", "list"}).out.contains(QStringLiteral("坏")));
    }

    void unreachableServer()
    {
        // Only the server backend can be made unreachable by pointing it at a closed port.
        if (TestDb::backend() != Backend::Postgres) QSKIP("the embedded store is always reachable");
        // Written through this process's settings; the child started next must pick up port 1 and
        // fail to connect.
        RegistryKey().setValue(SettingNames::ServerPort, QStringLiteral("1"));
        const Run r = cli({"accounts", "list"});
        QVERIFY(r.code != 0);
        QCOMPARE(lineCount(r.err), 1);
        QVERIFY(r.err.contains(QStringLiteral("server unreachable")));
    }

    // A balance written behind the triggers is reported pair by pair with exit 1; --rebuild puts it right.
    void stockBalanceCheckAndRebuild()
    {
        Run r = cli({"accounts", "create", "001", "演示公司", "--admin-password", "s3cret"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(ConnectServer());
        QString error;
        QVERIFY2(dm().openAccountSet(QStringLiteral("001"), &error), qPrintable(error));
        const QSqlDatabase db = dm().Cnn();
        // Plants products, a confirmed stock bill and its lines directly; the triggers keep
        // StockBalance in step with these rows.
        for (const char *p : {"P1", "P2"})
            runSql(db, QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc, PricSale) "
                                      "VALUES (?, ?, ?, '个', 1, 2)"),
                   {QString::fromLatin1(p), QString::fromLatin1(p), QString::fromLatin1(p)});
        runSql(db, QStringLiteral("INSERT INTO StockMaster (StocId, EditStocId, WareName, ConfTag) VALUES ('S1', 'S1', ?, ?)"),
               {QStringLiteral("主仓库"), Dialect::flag(true)});
        // P1 gets 12.5 and P2 gets 4 in the 主仓库 warehouse, the figures the check recomputes below.
        runSql(db, QStringLiteral("INSERT INTO StockDetail (StocId, ProdId, Quantity) VALUES ('S1', 'P1', 12.5), "
                                  "('S1', 'P2', 4)"));
        r = cli({"stockbalance", "--account", "001"});
        QCOMPARE(r.code, 0);
        // With the triggers in step, the check prints only its header and exits 0.
        QCOMPARE(lineCount(r.out), 1);   // the header alone
        // Behind the triggers: one figure changed, one pair lost, one pair made up.
        runSql(db, QStringLiteral("UPDATE StockBalance SET Qty = 13.5 WHERE ProdId = 'P1'"));
        runSql(db, QStringLiteral("DELETE FROM StockBalance WHERE ProdId = 'P2'"));
        runSql(db, QStringLiteral("INSERT INTO StockBalance (ProdId, WareName, Qty) VALUES ('P2', '门市', 1)"));
        dm().closeAll();

        r = cli({"stockbalance", "--account", "001"});
        QCOMPARE(r.code, 1);
        // Header, then one "product,warehouse,stored,recomputed" line per mismatched pair: P1
        // stored 13.5 against 12.5 from the lines, P2 missing (0) against 4, and the made-up 门市
        // pair 1 against 0.
        QStringList lines = r.out.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("P1,主仓库,13.5000,12.5000"));
        QCOMPARE(lines[2], QStringLiteral("P2,主仓库,0.0000,4.0000"));
        QCOMPARE(lines[3], QStringLiteral("P2,门市,1.0000,0.0000"));

        // After the rebuild the check must again print the header alone and exit 0.
        r = cli({"stockbalance", "--account", "001", "--rebuild"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = cli({"stockbalance", "--account", "001"});
        QCOMPARE(r.code, 0);
        QCOMPARE(lineCount(r.out), 1);
        // An unknown option also exits 1, but with a single line on standard error.
        r = cli({"stockbalance", "--account", "001", "--bogus"});
        QCOMPARE(r.code, 1);
        QCOMPARE(lineCount(r.err), 1);
    }

    void utilities()
    {
        // 1234.56 is written in capital numerals: 1234 yuan, 5 jiao, 6 fen.
        Run r = cli({"capitals", "1234.56"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
        // Each character maps to the first letter of its pinyin: 长袖衬衫 gives cxcs.
        r = cli({"pinyin", "长袖衬衫"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("cxcs"));
    }
};

SD_TEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
