// "stockdesk-cli sheet FILE": the first sheet as CSV, or one line on stderr and a non-zero exit.
#include <QDir>
#include <QProcess>
#include <QTest>
#include "testmain.h"

// Runs the "sheet" subcommand on workbook files and checks the exact bytes it writes on each
// stream.
class TestCliSheet : public QObject {
    Q_OBJECT

    struct Run {
        int code;
        QByteArray out;
        QByteArray err;
    };

    // No standard input is needed here; a crash or kill reports -1, and both streams are kept as
    // raw bytes for byte-exact checks.
    static Run sheet(const QString &file)
    {
        QProcess p;
        p.start(QStringLiteral(STOCKDESK_CLI), {QStringLiteral("sheet"), file});
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
    }

    static QString fixture(const QString &name)
    {
        // If STOCKDESK_FIXTURES is unset, QDir falls back to the current directory, so the name
        // resolves relative to it.
        return QDir(qEnvironmentVariable("STOCKDESK_FIXTURES")).filePath(name);
    }

private slots:
    void printsFirstSheetAsCsv_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << fixture(QStringLiteral("bill-lines.xls"));
        // The same data saved in both formats must produce identical CSV.
        QTest::newRow("xlsx") << fixture(QStringLiteral("bill-lines.xlsx"));
    }
    void printsFirstSheetAsCsv()
    {
        QFETCH(QString, file);
        const Run r = sheet(file);
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(r.err.isEmpty());
        // Cells come out as written: an empty price stays an empty field, spaces around the
        // barcode stay, and 12.80 keeps its trailing zero.
        QCOMPARE(QString::fromUtf8(r.out),
                 QStringLiteral("条码,名称,数量,价格\n"
                                "6901234567892,矿泉水550ml,24,1.5\n"
                                "6901234567908,绿茶饮料,12,\n"
                                ",无条码行,3,2\n"
                                "6909999999999,不存在的货品,5,9.9\n"
                                " 6901234567915 ,方便面（五连包）,2.5,12.80\n"));
    }

    void unreadableFileIsOneLineOnStderr_data()
    {
        QTest::addColumn<QString>("file");
        // These files come from the source tree rather than the STOCKDESK_FIXTURES folder.
        const QString hostile = QStringLiteral(STOCKDESK_SOURCE_DIR "/tests/fixtures/hostile/");
        QTest::newRow("xls that crashes the reader") << hostile + QStringLiteral("xls-freexl-parse_SST-SEGV.xls");
        QTest::newRow("xlsx bomb") << hostile + QStringLiteral("xlsx-zipbomb-15M-cells.xlsx");
        QTest::newRow("missing file") << QDir::temp().filePath(QStringLiteral("no such workbook.xlsx"));
        QTest::newRow("not a spreadsheet") << hostile + QStringLiteral("In-B-comma-quantity.txt");
    }
    void unreadableFileIsOneLineOnStderr()
    {
        QFETCH(QString, file);
        const Run r = sheet(file);
        // Exactly 1, so a crash, which sheet reports as -1, fails here.
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        // One line prefixed with the program name and ending in a newline, with no trace or
        // partial output.
        QVERIFY2(r.err.startsWith("stockdesk-cli: ") && r.err.endsWith('\n') && r.err.count('\n') == 1, r.err.constData());
    }
};

SD_TEST_GUILESS_MAIN(TestCliSheet)
#include "test_clisheet.moc"
