// Utility services that need no account set: amounts in capitals, weekday names, settings,
// the procedure registry, the spreadsheet export.
#include "appsettings.h"
#include "codecs/spreadsheet.h"
#include "db.h"
#include "procedures.h"
#include "scriptedprompter.h"
#include "session.h"
#include "testmain.h"
#include "utilty.h"
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace test_utilty {

// Runs without a GUI and without a database set-up; settings go to a separate folder for each test
// function.
class TestUtilty : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;
    // Holds the per-test config folders and the export files, and is removed together with the
    // test object.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Installed once; init clears the recorded texts before each test.
    void initTestCase() { m_prompter = ScriptedPrompter::install(); }

    void init()
    {
        m_prompter->clear();
        resetSession();
        // Each test function gets its own cfg-<function> folder through STOCKDESK_CONFIG_DIR, so
        // settings written by one test are never read by another. For example,
        // printCompanyNameLeavesMachineNumberAlone finds no CompID even though
        // machineNumberWritesSettingAndSession wrote 07.
        qputenv("STOCKDESK_CONFIG_DIR", (m_dir.path() + QStringLiteral("/cfg-") + QTest::currentTestFunction()).toUtf8());
    }

    // Rows cover zeros inside the number (10010), rounding to the fen with halves away from zero
    // (0.025 to 叁分, -0.005 to 负壹分), a sign dropped when the amount rounds to zero, and the 万 and 亿
    // groups, including amounts beyond a hundred million.
    void amountInCapitals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1234.56") << "1234.56" << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("100") << "100" << "壹佰元整";
        QTest::newRow("0") << "0" << "零元整";
        QTest::newRow("-5") << "-5" << "负伍元整";
        QTest::newRow("10.05") << "10.05" << "壹拾元零伍分";
        QTest::newRow("0.004 rounds to nothing") << "0.004" << "零元整";
        QTest::newRow("-0.004 has no sign left") << "-0.004" << "零元整";
        QTest::newRow("100000000") << "100000000" << "壹亿元整";
        QTest::newRow("100000") << "100000" << "壹拾万元整";
        QTest::newRow("10010 inner zeros") << "10010" << "壹万零壹拾元整";
        QTest::newRow("0.5") << "0.5" << "伍角整";
        QTest::newRow("half fen rounds away from zero") << "0.025" << "叁分";
        QTest::newRow("negative half fen") << "-0.005" << "负壹分";
        QTest::newRow("beyond a hundred million")
            << "12345678901.23" << "壹佰贰拾叁亿肆仟伍佰陆拾柒万捌仟玖佰零壹元贰角叁分";
    }

    void amountInCapitals()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        const auto m = Money::parse(amount);
        // A failed parse stops the row here, before AmountInCapitals runs.
        QVERIFY(m);
        QCOMPARE(AmountInCapitals(*m), expected);
    }

    void weekdayName_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // Each name is one character; 2023-12-31 is a Sunday and gives 日.
        QTest::newRow("Sunday") << QDate(2023, 12, 31) << "日";
        QTest::newRow("Monday") << QDate(2024, 1, 1) << "一";
        QTest::newRow("Tuesday") << QDate(2024, 3, 5) << "二";
        QTest::newRow("Saturday") << QDate(2024, 3, 9) << "六";
    }

    void weekdayName()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(WeekdayName(date), expected);
    }

    void machineNumberWritesSettingAndSession()
    {
        // A fresh config folder has no machine number, so reading gives an empty string; writing
        // then sets both session().MachineNo and the CompID setting.
        QCOMPARE(MachineNumber(false), QString());
        MachineNumber(true, QStringLiteral("07"));
        QCOMPARE(session().MachineNo, QStringLiteral("07"));
        QCOMPARE(RegistryKey().value(SettingNames::CompID), QStringLiteral("07"));
        QCOMPARE(MachineNumber(false), QStringLiteral("07"));
    }

    void printCompanyNameLeavesMachineNumberAlone()
    {
        PrintCompanyName(true, QStringLiteral("演示公司 打印"));
        QCOMPARE(PrintCompanyName(false), QStringLiteral("演示公司 打印"));
        QCOMPARE(RegistryKey().value(SettingNames::CompayName), QStringLiteral("演示公司 打印"));
        // Writing the company name leaves the session's 00 from resetSession and an empty CompID
        // setting.
        QCOMPARE(session().MachineNo, QStringLiteral("00"));
        QCOMPARE(RegistryKey().value(SettingNames::CompID), QString());
    }

    void programSettingRoundTrip()
    {
        // Writing returns an empty string and reading returns the stored value; reading an unset
        // name gives an empty string and ignores the value passed.
        QCOMPARE(ProgramSetting(QStringLiteral("SalePrint"), QStringLiteral("1"), true), QString());
        QCOMPARE(ProgramSetting(QStringLiteral("SalePrint"), QString(), false), QStringLiteral("1"));
        QCOMPARE(ProgramSetting(QStringLiteral("Missing"), QStringLiteral("ignored"), false), QString());
    }

    void localMachineNameWithoutMessage()
    {
        // The name is found without the prompter recording any message.
        QVERIFY(!LocalMachineName().isEmpty());
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void registryIgnoresCaseAndRefusesUnknownNames()
    {
        // Names are matched without regard to case: the registry lists Sp_GetBillID, and both
        // lower and upper case are found.
        QVERIFY(Procedures::exists(QStringLiteral("sp_getbillid")));
        QVERIFY(Procedures::exists(QStringLiteral("SP_GETBILLID")));
        QVERIFY(Procedures::names().contains(QStringLiteral("Sp_GetBillID")));

        // A private in-memory SQLite connection gives call a database. It is closed, released and
        // removed at the end so the connection name is freed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("registry"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QVariantMap seen;
        // The added procedure records its parameters and returns @@out = 2 × @in, so 21 gives 42;
        // it is called as TEST_echo, so the call is matched without regard to case too.
        Procedures::add(QStringLiteral("Test_Echo"), [&seen](const QSqlDatabase &, const Procedures::Params &p) {
            seen = p;
            ProcResult r;
            r.outputs.insert(QStringLiteral("@@out"), p.value(QStringLiteral("@in")).toInt() * 2);
            return r;
        });
        const ProcResult r = Procedures::call(QStringLiteral("TEST_echo"), {{QStringLiteral("@in"), 21}}, db);
        QCOMPARE(r.outputs.value(QStringLiteral("@@out")).toInt(), 42);
        QCOMPARE(seen.value(QStringLiteral("@in")).toInt(), 21);

        // An unknown name must throw a DbError whose message contains that name.
        try {
            Procedures::call(QStringLiteral("No_Such_Proc"), {}, db);
            QFAIL("an unknown procedure must throw");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("No_Such_Proc")), qPrintable(e.message()));
        }
        db.close();
        // The handle is dropped before removeDatabase, so no QSqlDatabase still refers to the
        // connection when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("registry"));
    }

    void exportWritesTitlesAndRows()
    {
        // The titles become the first row and each value row follows; read back, the numbers come
        // as text, 24 as "24" and 1.5 as "1.5".
        const QString path = m_dir.filePath(QStringLiteral("export.xlsx"));
        QString error;
        QVERIFY2(ExportRowsToXlsx(path, {QStringLiteral("货品编号"), QStringLiteral("数量")},
                                  {{QStringLiteral("001"), 24}, {QStringLiteral("002"), 1.5}}, &error),
                 qPrintable(error));
        const auto sheet = ReadSpreadsheet(path, &error);
        QVERIFY2(sheet, qPrintable(error));
        QCOMPARE(sheet->rows.size(), 3);
        QCOMPARE(sheet->rows[0], (QStringList{QStringLiteral("货品编号"), QStringLiteral("数量")}));
        QCOMPARE(sheet->rows[1], (QStringList{QStringLiteral("001"), QStringLiteral("24")}));
        QCOMPARE(sheet->rows[2], (QStringList{QStringLiteral("002"), QStringLiteral("1.5")}));
    }

    void exportToUnwritableFolderFails()
    {
        QString error;
        // A path under folders that do not exist makes the export return false and fill the error
        // text.
        QVERIFY(!ExportRowsToXlsx(m_dir.filePath(QStringLiteral("no/such/folder/x.xlsx")), {QStringLiteral("a")}, {},
                                  &error));
        QVERIFY(!error.isEmpty());
    }
};

SD_TEST_GUILESS_MAIN(TestUtilty)
} // namespace test_utilty
#include "test_utilty.moc"
