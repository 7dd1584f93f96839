// Runs stockdesk-cli as a user would, against both servers.
#include "testbackends.h"
#include "tdm.h"
#include "db.h"
#include "passwords.h"
#include "appsettings.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCli : public QObject {
    Q_OBJECT

    struct Run { int code; QString out; QString err; };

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

    static int lineCount(const QString &s) { return s.trimmed().isEmpty() ? 0 : s.trimmed().split(u'\n').size(); }

private Q_SLOTS:
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        // Settings only: the program makes everything else itself.
        TESTDB_SETUP(false);
        dm().closeAll();
    }
    void cleanup() { TestDb::tearDown(); }

    void accountSetLifecycle()
    {
        Run r = cli({"accounts", "create", "001", "演示公司", "--admin-password", "s3cret", "--phone", "0571-1234"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = cli({"accounts", "list"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("001,演示公司,0571-1234,")), qPrintable(r.out));

        r = cli({"proc", "--account", "001", "Sp_GetBillID", "BillName=SaleMaster", "WorkID=07"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("@@sID,070001")), qPrintable(r.out));
        r = cli({"proc", "--account", "001", "GetNotBal", "RelaId=C001"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("@NotBalAmt,0.0000")), qPrintable(r.out));
        // The stock row set with its header row; no products yet, and no single figure for every product.
        r = cli({"proc", "--account", "001", "GetStorQty", "ProdId=*ALL", "WareName=*ALL", "Tag=A"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out.split(u'\n').first().trimmed(),
                 QStringLiteral("ProdId,EditProdId,ProdName,Model,ProdSpec,Unit,PricStoc,PricSale,WareName,Qty,UnitPric,"
                                "TaxUnitPric,StorUppe,StorLowe"));
        QVERIFY2(r.out.contains(QStringLiteral("@@RetuQty,")), qPrintable(r.out));

        const QString file = QDir::tempPath() + QStringLiteral("/cli-backup-") + QString::number(QCoreApplication::applicationPid());
        r = cli({"accounts", "backup", "001", file});
        QVERIFY2(r.code == 0, qPrintable(r.err));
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
            f.write(typed + "second line\n");
            f.close();
            args << "--admin-password-file" << path;
        }
        const Run r = cli(args, fromFile ? QByteArray("not this\n") : typed);
        QVERIFY2(r.code == 0, qPrintable(r.err));

        QVERIFY(ConnectServer());
        QVERIFY(dm().openAccountSet(QStringLiteral("002")));
        const QString stored = scalarSql(dm().Cnn(), QStringLiteral("SELECT Pw FROM Users WHERE Name = ?"),
                                         {QStringLiteral("管理员")}).toString();
        dm().closeAll();
        QVERIFY(VerifyPassword(QStringLiteral("口令 2 x"), stored));
    }

    void defaultBackupNameStaysInBackupFolder()
    {
        QVERIFY(cli({"accounts", "create", "003", "../逃/逸", "--admin-password", "p"}).code == 0);
        QVERIFY(cli({"accounts", "create", "004", "甲", "--admin-password", "p"}).code == 0);
        const Run hostile = cli({"accounts", "backup", "003"});
        QVERIFY2(hostile.code == 0, qPrintable(hostile.err));
        const Run plain = cli({"accounts", "backup", "004"});
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        const QFileInfo written(hostile.out.trimmed());
        QVERIFY(written.exists());
        QCOMPARE(written.absolutePath(), QFileInfo(plain.out.trimmed()).absolutePath());
        QVERIFY(written.fileName().startsWith(QStringLiteral("_.._逃_逸")));
    }

    void errorsAreOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown account set") << QStringList{"accounts", "backup", "999"};
        QTest::newRow("malformed amount") << QStringList{"capitals", "12x"};
        QTest::newRow("unknown procedure") << QStringList{"proc", "--account", "001", "NoSuchProc"};
        QTest::newRow("bad code") << QStringList{"accounts", "create", "../x", "坏", "--admin-password", "p"};
        QTest::newRow("missing password") << QStringList{"accounts", "create", "002", "乙"};
        QTest::newRow("password file missing") << QStringList{"accounts", "create", "002", "乙", "--admin-password-file", "/nonexistent/pw"};
        QTest::newRow("password twice") << QStringList{"accounts", "create", "002", "乙", "--admin-password", "p", "--admin-password-file", "/dev/null"};
        QTest::newRow("unknown command") << QStringList{"frobnicate"};
    }
    void errorsAreOneLine()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QVERIFY(r.code != 0);
        QCOMPARE(lineCount(r.err), 1);
        QVERIFY(r.out.isEmpty());
        // Nothing half-made.
        QVERIFY(!cli({"accounts", "list"}).out.contains(QStringLiteral("坏")));
    }

    void unreachableServer()
    {
        if (TestDb::backend() != Backend::Postgres) QSKIP("the embedded store is always reachable");
        RegistryKey().setValue(SettingNames::ServerPort, QStringLiteral("1"));
        const Run r = cli({"accounts", "list"});
        QVERIFY(r.code != 0);
        QCOMPARE(lineCount(r.err), 1);
        QVERIFY(r.err.contains(QStringLiteral("server unreachable")));
    }

    void utilities()
    {
        Run r = cli({"capitals", "1234.56"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
        r = cli({"pinyin", "长袖衬衫"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("cxcs"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
