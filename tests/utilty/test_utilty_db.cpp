// Utility services on an account set, on both backends: bill numbers and counters, master codes,
// look-ups, rights, the operation log, the average purchase cost.
#include "clock.h"
#include "db.h"
#include "procedures.h"
#include "schema.h"
#include "scriptedprompter.h"
#include "session.h"
#include "tdm.h"
#include "testbackends.h"
#include "testmain.h"
#include "utilty.h"
#include <QMutex>
#include <QSqlRecord>
#include <QTest>
#include <thread>
#include <vector>

namespace test_utilty_db {

namespace {

// Running number appended to filler text so each generated text value differs ("f1", "f2", ...).
// It is never reset, so values keep rising across all tests and backend rows in the process.
int g_fill = 0;

// Inserts one row, filling the required and key columns the test does not care about.
void insertRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    // An unknown table name throws DbError before anything is written, so a misspelt table in a
    // test fails loudly instead of inserting nothing.
    const Schema::Table *t = Schema::findTable(table);
    if (!t) throw DbError(QStringLiteral("no table ") + table);
    QStringList names;
    QVariantList params;
    // Looks a column up among the caller's values ignoring case, so "CustId" fills the schema
    // column "CustID". On duplicate keys differing only in case, the first in map order wins.
    auto given = [&](const QString &col) -> std::optional<QVariant> {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            if (it.key().compare(col, Qt::CaseInsensitive) == 0) return it.value();
        return std::nullopt;
    };
    // Walks the schema's columns in order. A value the caller gave is used as is; otherwise
    // counter columns and optional non-key columns are left out, and required or key columns get a
    // filler value.
    for (const Schema::Column &c : t->columns) {
        if (auto v = given(c.name)) {
            names << c.name;
            params << *v;
            continue;
        }
        const bool key = t->primaryKey.contains(c.name, Qt::CaseInsensitive);
        // Counter columns are always left to the database, even when required. Key columns are
        // filled even if not marked required, so a row never lacks part of its key.
        if (c.kind == Schema::Kind::Counter || (!c.required && !key)) continue;
        QVariant v;
        switch (c.kind) {
        // Filler is "f" plus the running number, cut to the column width, or to 20 when no width
        // is set. With g_fill reaching 12, a width of 2 keeps "f1".
        case Schema::Kind::Text: v = QStringLiteral("f%1").arg(++g_fill).left(c.width > 0 ? c.width : 20); break;
        // Dialect supplies the backend's own form of a false flag and of the test clock's current
        // time, so the same row inserts on either backend.
        case Schema::Kind::Flag: v = Dialect::flag(false); break;
        case Schema::Kind::DateTime: v = Dialect::dateTime(Clock::now()); break;
        // Picture columns get no value at all, even when required, and are left out of the
        // statement.
        case Schema::Kind::Picture: continue;
        // Every other kind, such as numeric columns, gets 0.
        default: v = 0; break;
        }
        names << c.name;
        params << v;
    }
    // One "?" per chosen column; params were appended in the same order as names, so positional
    // binding lines them up.
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    runSql(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t->name, names.join(u','), marks.join(u',')),
           params);
}

// Returns the first column of the first row as int. Callers use it both for COUNT(*) and to read a
// single stored value such as iID or sj_xh.
int count(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return scalarSql(db, sql, params).toInt();
}

} // namespace

// Each test runs once per backend row and starts from the database, session and clock that init
// sets up. Scripted prompts let the tests check the exact messages shown.
class TestUtiltyDb : public QObject {
    Q_OBJECT
    ScriptedPrompter *m_prompter = nullptr;

    // cnn() is the account set's connection holding bills and masters; mdb() is the connection the
    // czrz_m and czrz_d log tables are read from.
    QSqlDatabase cnn() const { return dm().Cnn(); }
    QSqlDatabase mdb() const { return dm().CnnMdb(); }

private Q_SLOTS:
    // The prompter is installed once for the whole run; init clears it so message counts below
    // belong to the current test only.
    void initTestCase() { m_prompter = ScriptedPrompter::install(); }
    // Global data: every test function is repeated for each backend row added here.
    void initTestCase_data() { TestDb::addBackendRows(); }
    void init()
    {
        TESTDB_SETUP();
        m_prompter->clear();
        // Machine "01" and the fixed clock of 2023-12-31 09:30 give the "231231" date part and the
        // "01" machine part in every expected bill number below.
        session().MachineNo = QStringLiteral("01");
        Clock::setNow(QDateTime(QDate(2023, 12, 31), QTime(9, 30, 0)));
    }
    void cleanup()
    {
        // Resets the fixed time set in init before the database is torn down.
        Clock::setNow({});
        TestDb::tearDown();
    }

    // ---- bill numbers ----

    void newBillIdPrefixes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // Expected numbers are a prefix chosen by table and kind, then yymmdd, then the machine
        // number, then a four-digit counter: "XS" + "231231" + "01" + "0001".
        QTest::newRow("sales return") << "SaleMaster" << "Q" << "TX231231010001";
        QTest::newRow("sale") << "SaleMaster" << "I" << "XS231231010001";
        QTest::newRow("purchase return") << "StockMaster" << "O" << "TG231231010001";
        QTest::newRow("purchase") << "StockMaster" << "I" << "CG231231010001";
        QTest::newRow("sales order") << "SaleOrderMaster" << "I" << "XO231231010001";
        QTest::newRow("purchase order") << "StockOrderMaster" << "O" << "CO231231010001";
        QTest::newRow("assembly") << "AssemblageMaster" << "I" << "ZZ231231010001";
        QTest::newRow("disassembly") << "DisassemblyMaster" << "I" << "CX231231010001";
        QTest::newRow("other stock-in is not RK") << "OrtherStockInMaster" << "I" << "TI231231010001";
        QTest::newRow("other stock-out") << "OrtherStockInMaster" << "O" << "TO231231010001";
        QTest::newRow("payment") << "PayMent" << "O" << "YF231231010001";
        QTest::newRow("receipt") << "PayMent" << "I" << "YS231231010001";
        QTest::newRow("product into warehouse") << "StockInMaster" << "I" << "RK231231010001";
        QTest::newRow("transfer") << "StoreChangeMaster" << "I" << "TB231231010001";
        QTest::newRow("stock check") << "StoreCheckMaster" << "I" << "PD231231010001";
        QTest::newRow("material return") << "TakeOutMaster" << "O" << "TL231231010001";
        QTest::newRow("requisition") << "TakeOutMaster" << "I" << "LL231231010001";
        QTest::newRow("exchange") << "QualCh_M" << "Yes" << "QC231231010001";
        QTest::newRow("parts sale") << "Adjunct_M" << "S" << "PJ231231010001";
        // A table with no prefix of its own keeps the date and counter; kind "NO" drops both
        // prefix and date, leaving machine plus counter.
        QTest::newRow("other table keeps the date") << "Customers" << "I" << "231231010001";
        QTest::newRow("NO: no prefix, no date") << "products" << "NO" << "010001";
        // Blanks around the table name are trimmed before the prefix is chosen, so the result
        // matches the plain "SaleMaster" row.
        QTest::newRow("name is trimmed") << "  SaleMaster " << "I" << "XS231231010001";
    }

    void newBillIdPrefixes()
    {
        QFETCH(QString, table);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Each row starts on a fresh database, so the counter part is always 0001.
        QCOMPARE(NewBillId(table, kind), expected);
    }

    // NewBillId only offers the next number; two calls give the same value. Only ConsumeBillId
    // advances the counter.
    void newBillIdDoesNotConsumeAndConsumeAdvances()
    {
        QCOMPARE(NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I")), QStringLiteral("XS231231010001"));
        QCOMPARE(NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I")), QStringLiteral("XS231231010001"));
        ConsumeBillId(QStringLiteral("SaleMaster"));
        QCOMPARE(NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I")), QStringLiteral("XS231231010002"));
        // Another document has a counter of its own.
        QCOMPARE(NewBillId(QStringLiteral("StockMaster"), QStringLiteral("I")), QStringLiteral("CG231231010001"));
        // count() here reads the stored iID, not a row count: one consume left SaleMaster's
        // counter at 1, and offering a StockMaster number did not touch it.
        QCOMPARE(count(cnn(), QStringLiteral("SELECT iID FROM BillId WHERE BillName = ?"), {QStringLiteral("SaleMaster")}), 1);
    }

    // Each machine keeps its own counter for the same bill. Three rounds on machines 01 and 02
    // give 0001 to 0003 on each, and the machine digits keep the ids apart.
    void countersOfTwoMachinesNeverCollide()
    {
        QSet<QString> seen;
        for (int round = 0; round < 3; ++round) {
            for (const QString machine : {QStringLiteral("01"), QStringLiteral("02")}) {
                session().MachineNo = machine;
                const QString id = NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I"));
                QVERIFY2(!seen.contains(id), qPrintable(id));
                seen.insert(id);
                ConsumeBillId(QStringLiteral("SaleMaster"));
            }
        }
        QVERIFY(seen.contains(QStringLiteral("XS231231010003")));
        QVERIFY(seen.contains(QStringLiteral("XS231231020003")));
    }

    // The counter name is matched ignoring case and trailing blanks. "PayMent", "Payment" and
    // "payment " share one row, while the kind changes only the prefix: YS, YF, or none for "NO".
    void counterNamesIgnoreCaseAndTrailingBlanks()
    {
        QCOMPARE(NewBillId(QStringLiteral("PayMent"), QStringLiteral("I")), QStringLiteral("YS231231010001"));
        ConsumeBillId(QStringLiteral("Payment"));
        QCOMPARE(NewBillId(QStringLiteral("PayMent"), QStringLiteral("O")), QStringLiteral("YF231231010002"));
        ConsumeBillId(QStringLiteral("payment "));
        QCOMPARE(NewBillId(QStringLiteral("PAYMENT"), QStringLiteral("NO")), QStringLiteral("010003"));
        // Only one BillId row exists for any spelling of the name, so no spelling started a
        // counter of its own.
        QCOMPARE(count(cnn(), QStringLiteral("SELECT COUNT(*) FROM BillId WHERE LOWER(BillName) = 'payment'")), 1);
    }

    // The consume runs inside a Transaction that leaves scope uncommitted. Inside it the next
    // offer is 0002; after the rollback the original number is offered again.
    void rolledBackConsumeOffersTheNumberAgain()
    {
        const QString first = NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I"));
        {
            Transaction tx(cnn());
            ConsumeBillId(QStringLiteral("SaleMaster"));
            QCOMPARE(NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I")), QStringLiteral("XS231231010002"));
        }   // save failed: rolled back
        QCOMPARE(NewBillId(QStringLiteral("SaleMaster"), QStringLiteral("I")), first);
    }

    // Consuming before any counter row exists starts the counter at 1, so the next offer is 0002
    // rather than 0001.
    void consumeWithoutCounterRowStartsIt()
    {
        ConsumeBillId(QStringLiteral("StoreCheckMaster"));
        QCOMPARE(NewBillId(QStringLiteral("StoreCheckMaster"), QStringLiteral("I")), QStringLiteral("PD231231010002"));
    }

    void getBillIdCounterWidth_data()
    {
        // Each row seeds the stored counter and expects WorkID "05" followed by the counter plus
        // one, padded to at least four digits: 41 gives "0042" and so "050042"; 12345 gives 12346,
        // kept whole as "0512346".
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("4 digits") << 41 << "050042";
        QTest::newRow("full width") << 9998 << "059999";
        QTest::newRow("grows past 4 digits") << 12345 << "0512346";
    }

    void getBillIdCounterWidth()
    {
        QFETCH(int, stored);
        QFETCH(QString, expected);
        // The row is seeded as "SaleMaster" but the procedure is called with "salemaster"; the row
        // count afterwards shows the existing row was used, not a second one inserted.
        runSql(cnn(), QStringLiteral("INSERT INTO BillId (BillName, WorkID, iID) VALUES (?, ?, ?)"),
               {QStringLiteral("SaleMaster"), QStringLiteral("05"), stored});
        // Parameters are passed by name, and the generated number comes back in the outputs map
        // under "@@sID".
        const ProcResult r = Procedures::call(QStringLiteral("sp_getbillid"),
                                              {{QStringLiteral("@BillName"), QStringLiteral("salemaster")},
                                               {QStringLiteral("@WorkID"), QStringLiteral("05")}});
        QCOMPARE(r.outputs.value(QStringLiteral("@@sID")).toString(), expected);
        QCOMPARE(count(cnn(), QStringLiteral("SELECT COUNT(*) FROM BillId")), 1);
    }

    // ---- master codes ----

    void nextMasterCode_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("expected");
        // Expected codes take the prefix plus the largest numeric suffix plus one, zero-padded to
        // three digits and wider when needed: K999 gives K1000, K32767 gives K32768. The largest,
        // not the last inserted, counts: K005, K012, K003 give K013.
        QTest::newRow("empty") << "Customers" << "CustID" << "K" << QStringList{} << "K001";
        QTest::newRow("K009") << "Customers" << "CustID" << "K" << QStringList{"K001", "K009"} << "K010";
        QTest::newRow("K099") << "Customers" << "CustID" << "K" << QStringList{"K099"} << "K100";
        QTest::newRow("K999") << "Customers" << "CustID" << "K" << QStringList{"K999", "K010"} << "K1000";
        QTest::newRow("beyond 16 bits") << "Customers" << "CustID" << "K" << QStringList{"K32767"} << "K32768";
        QTest::newRow("maximum, not last") << "Customers" << "CustID" << "K" << QStringList{"K005", "K012", "K003"} << "K013";
        // For products with an empty prefix, all-numeric codes are counted as whole numbers (002
        // gives 003). Codes of the form "P" plus digits give "P" plus the next number, and in the
        // mixed row "005" and "P011" yield P012.
        QTest::newRow("products whole code") << "Products" << "ProdID" << "" << QStringList{"001", "002"} << "003";
        QTest::newRow("products P fallback") << "Products" << "ProdID" << "" << QStringList{"P001", "P007"} << "P008";
        QTest::newRow("mixed codes fall back") << "Products" << "ProdID" << "" << QStringList{"005", "P011"} << "P012";
        QTest::newRow("import prefix") << "Products" << "ProdID" << "P" << QStringList{"P041"} << "P042";
    }

    void nextMasterCode()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, prefix);
        QFETCH(QStringList, codes);
        QFETCH(QString, expected);
        // Customers rows set both CustId and EditCustId, product rows both ProdId and EditProdId;
        // insertRow fills any other required columns.
        for (const QString &c : codes) {
            if (table == QLatin1String("Customers"))
                insertRow(cnn(), table, {{QStringLiteral("CustId"), c}, {QStringLiteral("EditCustId"), c}});
            else
                insertRow(cnn(), table, {{QStringLiteral("ProdId"), c}, {QStringLiteral("EditProdId"), c}});
        }
        QCOMPARE(NextMasterCode(table, prefix, column), expected);
    }

    void nextMasterCodeRefuses_data()
    {
        // Each row must throw DbError: codes that are not numbers once the prefix or first
        // character is removed, names the schema does not know, and names carrying further SQL
        // text.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("codes not numeric even without first character") << "Products" << "ProdId" << "";
        QTest::newRow("prefixed codes not numeric") << "Customers" << "CustId" << "K";
        QTest::newRow("unknown table") << "NoSuchTable" << "CustId" << "K";
        QTest::newRow("unknown column") << "Customers" << "NoSuchColumn" << "K";
        QTest::newRow("statement as column") << "Customers" << "CustId FROM Customers; DELETE FROM Customers; --" << "K";
        QTest::newRow("statement as table") << "Customers; DELETE FROM Customers" << "CustId" << "K";
    }

    void nextMasterCodeRefuses()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, prefix);
        // The seeded codes "KAB" and "ABC" are non-numeric for the first two rows. The Customers
        // count afterwards shows the DELETE text in the name rows removed nothing.
        insertRow(cnn(), QStringLiteral("Customers"), {{QStringLiteral("CustId"), QStringLiteral("KAB")}});
        insertRow(cnn(), QStringLiteral("Products"), {{QStringLiteral("ProdId"), QStringLiteral("ABC")}});
        QVERIFY_THROWS_EXCEPTION(DbError, NextMasterCode(table, prefix, column));
        QCOMPARE(count(cnn(), QStringLiteral("SELECT COUNT(*) FROM Customers")), 1);
    }

    // ---- look-ups ----

    void openSqlNeverThrows()
    {
        // OpenSql binds the parameters and returns an object testable as a bool. On success it
        // yields a query before its first row; on a missing table or a syntax error it returns an
        // empty result instead of throwing.
        auto q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM BillId WHERE WorkID = ?"), {QStringLiteral("01")});
        QVERIFY(q);
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toInt(), 0);
        QVERIFY(!OpenSql(QStringLiteral("SELECT nothing FROM NoSuchTable")));
        QVERIFY(!OpenSql(QStringLiteral("SELEC broken")));
    }

    void valueExistsBindsTheValue_data()
    {
        // The value is bound, not pasted into SQL. The stored quote in "A'1" is matched literally,
        // case and trailing blanks are ignored, and SQL-looking text only matches if that exact
        // text is stored.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        QTest::newRow("stored value with quote") << "A'1" << true;
        QTest::newRow("case and trailing blanks ignored") << "a'1  " << true;
        QTest::newRow("always-true condition") << "' OR '1'='1" << false;
        QTest::newRow("second statement") << "x'; DELETE FROM Products; --" << false;
        QTest::newRow("absent") << "A'2" << false;
    }

    void valueExistsBindsTheValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, found);
        insertRow(cnn(), QStringLiteral("Products"),
                  {{QStringLiteral("ProdId"), QStringLiteral("A'1")}, {QStringLiteral("EditProdId"), QStringLiteral("A'1")}});
        QCOMPARE(ValueExists(QStringLiteral("Products"), QStringLiteral("EditProdId"), value), found);
        // Products still holds its one row, so the DELETE text was treated only as a value to
        // compare.
        QCOMPARE(count(cnn(), QStringLiteral("SELECT COUNT(*) FROM Products")), 1);
    }

    void valueExistsRefusesUnknownNames()
    {
        insertRow(cnn(), QStringLiteral("Products"), {{QStringLiteral("ProdId"), QStringLiteral("001")}});
        // Table and column names are accepted in any case but must be plain known names. An
        // expression or a table list gives false rather than an exception.
        QVERIFY(ValueExists(QStringLiteral("products"), QStringLiteral("prodid"), QStringLiteral("001")));
        QVERIFY(!ValueExists(QStringLiteral("Products"), QStringLiteral("1=1 OR ProdId"), QStringLiteral("001")));
        QVERIFY(!ValueExists(QStringLiteral("Products p, Users"), QStringLiteral("ProdId"), QStringLiteral("001")));
    }

    void reopenQueryReportsBadStatement()
    {
        QSqlQuery q(cnn());
        // On success ReopenQuery returns true, the query can be read, and nothing is shown.
        QVERIFY(ReopenQuery(q, QStringLiteral("SELECT COUNT(*) FROM BillId")));
        QVERIFY(q.next());
        QVERIFY(m_prompter->messages.isEmpty());

        // On failure it returns false, leaves the query inactive and shows exactly one error
        // message with a fixed caption, unlike CheckPower, whose refusal uses the session's
        // BoxCaption.
        QVERIFY(!ReopenQuery(q, QStringLiteral("SELECT * FROM NoSuchTable")));
        QVERIFY(!q.isActive());
        QCOMPARE(m_prompter->messages.size(), 1);
        QCOMPARE(m_prompter->messages[0].text, QStringLiteral("查询语句有误！"));
        QCOMPARE(m_prompter->messages[0].caption, QStringLiteral("Zorvan软件提示"));
        QCOMPARE(m_prompter->messages[0].icon, Prompter::Icon::Error);
    }

    // ---- rights ----

    void checkPowerAdministratorNeverQueries()
    {
        // For this user name CheckPower grants each of the four rights without reading User_Power;
        // dropping the table proves no query runs, and no message appears.
        session().UserName = QStringLiteral("管理员");
        // Without the rights table at all a query would fail: the administrator needs none.
        runSql(cnn(), QStringLiteral("DROP TABLE User_Power"));
        for (const QString right : {QStringLiteral("Pow_Add"), QStringLiteral("Pow_Modi"), QStringLiteral("Pow_Dele"),
                                    QStringLiteral("Pow_Find")})
            QVERIFY(CheckPower(right, QStringLiteral("0602")));
        QVERIFY(m_prompter->messages.isEmpty());
    }

    void checkPowerForUser_data()
    {
        // The seeded row grants only Pow_Find for function 0602. Right names match ignoring case,
        // a right switched off is refused, and a function with no row is refused.
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("funId");
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << "Pow_Find" << "0602" << true;
        QTest::newRow("granted, name in other case") << "pow_find" << "0602" << true;
        QTest::newRow("row with the right off") << "Pow_Add" << "0602" << false;
        QTest::newRow("no row for the function") << "Pow_Find" << "0101" << false;
    }

    void checkPowerForUser()
    {
        QFETCH(QString, right);
        QFETCH(QString, funId);
        QFETCH(bool, granted);
        session().UserName = QStringLiteral("张三");
        session().BoxCaption = QStringLiteral("演示提示");
        // Dialect::flag stores each right in the backend's own boolean form, so the same row works
        // on both backends.
        runSql(cnn(), QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("张三"), QStringLiteral("0602"), Dialect::flag(false), Dialect::flag(false),
                Dialect::flag(false), Dialect::flag(true)});
        QCOMPARE(CheckPower(right, funId), granted);
        if (granted) {
            QVERIFY(m_prompter->messages.isEmpty());
            return;
        }
        // A refusal shows exactly one warning, captioned with the session's BoxCaption.
        QCOMPARE(m_prompter->messages.size(), 1);
        QCOMPARE(m_prompter->messages[0].text, QStringLiteral("SORRY!您没有此权限!!\r如有需要请联系管理员!"));
        QCOMPARE(m_prompter->messages[0].caption, QStringLiteral("演示提示"));
        QCOMPARE(m_prompter->messages[0].icon, Prompter::Icon::Warning);
    }

    // A failing query is reported apart from a refusal: the result is still false, but the single
    // message is an error naming the missing table, not the refusal text.
    void checkPowerShowsDatabaseError()
    {
        session().UserName = QStringLiteral("张三");
        runSql(cnn(), QStringLiteral("DROP TABLE User_Power"));
        QVERIFY(!CheckPower(QStringLiteral("Pow_Find"), QStringLiteral("0602")));
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY(m_prompter->messages[0].text.contains(QLatin1String("user_power"), Qt::CaseInsensitive));
        QVERIFY(!m_prompter->messages[0].text.contains(QStringLiteral("SORRY")));
        QCOMPARE(m_prompter->messages[0].icon, Prompter::Icon::Error);
    }

    // The row grants every right, yet names that are not rights columns are refused: a constant,
    // an expression, and UserName, a real column but not a right.
    void checkPowerRefusesUnknownColumn()
    {
        session().UserName = QStringLiteral("张三");
        runSql(cnn(), QStringLiteral("INSERT INTO User_Power (UserName, FunID, Pow_Add, Pow_Modi, Pow_Dele, Pow_Find) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("张三"), QStringLiteral("0602"), Dialect::flag(true), Dialect::flag(true),
                Dialect::flag(true), Dialect::flag(true)});
        QVERIFY(!CheckPower(QStringLiteral("1"), QStringLiteral("0602")));
        QVERIFY(!CheckPower(QStringLiteral("Pow_Add OR 1=1"), QStringLiteral("0602")));
        QVERIFY(!CheckPower(QStringLiteral("UserName"), QStringLiteral("0602")));
    }

    // ---- operation log ----

    void loginAndOperationLog()
    {
        // Sequence: sign in at 09:30, sign in again at 10:15, log an operation at 11:00, then sign
        // out at 11:45. Each sign-in adds a czrz_m row numbered 1 and 2.
        WriteLoginLog(QStringLiteral("管理员"), QStringLiteral("演示公司"));
        Clock::setNow(QDateTime(QDate(2023, 12, 31), QTime(10, 15, 0)));
        WriteLoginLog(QStringLiteral("帐套管理"), QStringLiteral("帐套管理"));
        Clock::setNow(QDateTime(QDate(2023, 12, 31), QTime(11, 0, 0)));
        WriteOperLog(QStringLiteral("帐套管理"), QStringLiteral("新增帐套"), QStringLiteral("帐套编码:002"));
        Clock::setNow(QDateTime(QDate(2023, 12, 31), QTime(11, 45, 0)));
        // Empty user and set name are treated as signing out: only the latest own sign-in, number
        // 2, gets xj_time, while number 1 stays null.
        WriteLoginLog(QString(), QString());

        QSqlQuery m = runSql(mdb(), QStringLiteral("SELECT sj_xh, sj_user, ztmc, sj_time, xj_time FROM czrz_m ORDER BY sj_xh"));
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toInt(), 1);
        QCOMPARE(m.value(1).toString(), QStringLiteral("管理员"));
        QCOMPARE(m.value(2).toString(), QStringLiteral("演示公司"));
        QCOMPARE(dateTimeOf(m.value(3)), QDateTime(QDate(2023, 12, 31), QTime(9, 30, 0)));
        QVERIFY(m.value(4).isNull());
        QVERIFY(m.next());
        QCOMPARE(m.value(0).toInt(), 2);
        QCOMPARE(m.value(1).toString(), QStringLiteral("帐套管理"));
        QCOMPARE(dateTimeOf(m.value(3)), QDateTime(QDate(2023, 12, 31), QTime(10, 15, 0)));
        QCOMPARE(dateTimeOf(m.value(4)), QDateTime(QDate(2023, 12, 31), QTime(11, 45, 0)));
        QVERIFY(!m.next());

        // The operation row in czrz_d carries sj_xh 2, linking it to the sign-in current when it
        // was written.
        QSqlQuery d = runSql(mdb(), QStringLiteral("SELECT sj_xh, mk_mc, cz_mc, cz_time, cz_bz FROM czrz_d"));
        QVERIFY(d.next());
        QCOMPARE(d.value(0).toInt(), 2);
        QCOMPARE(d.value(1).toString(), QStringLiteral("帐套管理"));
        QCOMPARE(d.value(2).toString(), QStringLiteral("新增帐套"));
        QCOMPARE(dateTimeOf(d.value(3)), QDateTime(QDate(2023, 12, 31), QTime(11, 0, 0)));
        QCOMPARE(d.value(4).toString(), QStringLiteral("帐套编码:002"));
        QVERIFY(!d.next());
    }

    void logUsesOwnSignInNotAnotherMachines()
    {
        // This session signs in as number 1; then another machine's row 2 arrives. The operation
        // and sign-out must still attach to number 1, and the next sign-in takes 3, after the
        // highest number.
        WriteLoginLog(QStringLiteral("管理员"), QStringLiteral("演示公司"));
        // Another workstation signs in on the same server afterwards.
        runSql(mdb(), QStringLiteral("INSERT INTO czrz_m (sj_xh, sj_user, ztmc, sj_time) VALUES (?, ?, ?, ?)"),
               {2, QStringLiteral("李四"), QStringLiteral("演示公司"), Dialect::dateTime(Clock::now())});
        WriteOperLog(QStringLiteral("修改口令"), QStringLiteral("修改"), QString());
        WriteLoginLog(QString(), QString());
        // Our next sign-in takes the number after the other machine's.
        WriteLoginLog(QStringLiteral("管理员"), QStringLiteral("演示公司"));

        // count() reads the sj_xh value here, so 1 means the operation was filed under this
        // session's own sign-in.
        QCOMPARE(count(mdb(), QStringLiteral("SELECT sj_xh FROM czrz_d")), 1);
        QCOMPARE(count(mdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m WHERE sj_xh = 1 AND xj_time IS NOT NULL")), 1);
        QCOMPARE(count(mdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m WHERE sj_xh = 2 AND xj_time IS NULL")), 1);
        QCOMPARE(count(mdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m WHERE sj_xh = 3 AND sj_user = ?"),
                       {QStringLiteral("管理员")}), 1);
    }

    // No sign-in is made in this session, so the operation and sign-out attach to the last row,
    // number 2; both counts read that sj_xh value.
    void logWithoutOwnSignInUsesLastRow()
    {
        for (int no : {1, 2})
            runSql(mdb(), QStringLiteral("INSERT INTO czrz_m (sj_xh, sj_user, ztmc, sj_time) VALUES (?, ?, ?, ?)"),
                   {no, QStringLiteral("李四"), QStringLiteral("演示公司"), Dialect::dateTime(Clock::now())});
        WriteOperLog(QStringLiteral("帐套管理"), QStringLiteral("帐套备份"), QStringLiteral("备注"));
        WriteLoginLog(QString(), QString());
        QCOMPARE(count(mdb(), QStringLiteral("SELECT sj_xh FROM czrz_d")), 2);
        QCOMPARE(count(mdb(), QStringLiteral("SELECT sj_xh FROM czrz_m WHERE xj_time IS NOT NULL")), 2);
    }

    // With czrz_m empty there is no row to attach to: sign-out and operation logging both throw
    // DbError, and no czrz_d row is written.
    void logOnEmptyTableFails()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, WriteLoginLog(QString(), QString()));
        QVERIFY_THROWS_EXCEPTION(DbError, WriteOperLog(QStringLiteral("修改口令"), QStringLiteral("修改"), QString()));
        QCOMPARE(count(mdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_d")), 0);
    }

    void simultaneousSignInsGetDistinctNumbers()
    {
        // Several workstations sign in at the same moment, each on its own connection.
        constexpr int machines = 4;
        // 4 threads times 10 sign-ins gives 40 rows, all of which must get distinct numbers.
        constexpr int signIns = 10;
        const int before = count(mdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m"));
        // The mutex guards the shared numbers and errors lists, which every thread appends to.
        QMutex mutex;
        QList<qint64> numbers;
        QStringList errors;
        std::vector<std::thread> threads;
        for (int t = 0; t < machines; ++t) {
            threads.emplace_back([&, t] {
                const QString name = QStringLiteral("machine-%1").arg(t);
                {
                    // A Qt connection is used only from the thread that made it, so each thread
                    // clones the log connection under its own name.
                    QSqlDatabase db = QSqlDatabase::cloneDatabase(TDM::CnnMdbName, name);
                    // On SQLite, concurrent writers get a busy timeout so they wait for the lock
                    // instead of failing at once.
                    if (db.driverName() == QLatin1String("QSQLITE"))
                        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
                    if (!db.open()) {
                        QMutexLocker lock(&mutex);
                        errors << QStringLiteral("open failed");
                    } else {
                        for (int i = 0; i < signIns; ++i) {
                            try {
                                const qint64 no = AppendSignIn(db, name, QStringLiteral("演示公司"));
                                QMutexLocker lock(&mutex);
                                numbers << no;
                            } catch (const DbError &e) {
                                QMutexLocker lock(&mutex);
                                errors << e.message();
                            }
                        }
                        db.close();
                    }
                }
                // Removed after the inner scope ends, so no QSqlDatabase copy of this connection
                // is still alive, as Qt requires.
                QSqlDatabase::removeDatabase(name);
            });
        }
        for (auto &th : threads) th.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(numbers.size(), machines * signIns);
        // Equal sizes of the list and the set built from it prove no two sign-ins got the same
        // number.
        QCOMPARE(QSet<qint64>(numbers.cbegin(), numbers.cend()).size(), machines * signIns);
        QCOMPARE(count(mdb(), QStringLiteral("SELECT COUNT(*) FROM czrz_m")), before + machines * signIns);
    }

    // ---- average purchase cost ----

    void averagePurchaseCost()
    {
        // Bills CG1 and CG2 are purchases in the main warehouse, TG1 is a return there, and CG3 is
        // a purchase in another warehouse; quantities and prices are given as text.
        const QString wh = QStringLiteral("主仓库");
        auto bill = [&](const QString &id, const QString &ware, bool ret) {
            insertRow(cnn(), QStringLiteral("StockMaster"),
                      {{QStringLiteral("StocId"), id}, {QStringLiteral("EditStocId"), id},
                       {QStringLiteral("WareName"), ware}, {QStringLiteral("RetuTag"), Dialect::flag(ret)}});
        };
        auto line = [&](const QString &bill, const QString &prod, const QString &qty, const QString &price) {
            insertRow(cnn(), QStringLiteral("StockDetail"),
                      {{QStringLiteral("StocId"), bill}, {QStringLiteral("ProdId"), prod},
                       {QStringLiteral("EditProdId"), prod}, {QStringLiteral("Quantity"), qty},
                       {QStringLiteral("UnitPric"), price}});
        };
        bill(QStringLiteral("CG1"), wh, false);
        bill(QStringLiteral("CG2"), wh, false);
        bill(QStringLiteral("TG1"), wh, true);
        bill(QStringLiteral("CG3"), QStringLiteral("分仓库"), false);
        line(QStringLiteral("CG1"), QStringLiteral("001"), QStringLiteral("10"), QStringLiteral("2.5"));
        line(QStringLiteral("CG2"), QStringLiteral("001"), QStringLiteral("30"), QStringLiteral("3.3333"));
        line(QStringLiteral("TG1"), QStringLiteral("001"), QStringLiteral("100"), QStringLiteral("9"));      // return
        line(QStringLiteral("CG3"), QStringLiteral("001"), QStringLiteral("50"), QStringLiteral("7"));       // elsewhere
        line(QStringLiteral("CG1"), QStringLiteral("002"), QStringLiteral("0.1"), QStringLiteral("0.1"));
        line(QStringLiteral("CG2"), QStringLiteral("002"), QStringLiteral("0.2"), QStringLiteral("0.2"));
        line(QStringLiteral("CG1"), QStringLiteral("003"), QStringLiteral("5"), QStringLiteral("2"));
        line(QStringLiteral("CG2"), QStringLiteral("003"), QStringLiteral("-5"), QStringLiteral("3"));

        // (25 + 99.999) / 40 = 3.124975
        QCOMPARE(AveragePurchaseCost(QStringLiteral("001"), wh).toString(), QStringLiteral("3.1250"));
        // Only CG3 counts for the other warehouse: 50 × 7 / 50 = 7.0000. Were the TG1 return
        // counted in the main warehouse, product 001 would average (25 + 99.999 + 900) / 140
        // instead.
        QCOMPARE(AveragePurchaseCost(QStringLiteral("001"), QStringLiteral("分仓库")).toString(), QStringLiteral("7.0000"));
        // (0.01 + 0.04) / 0.3 = 0.16666..., exact fixed-point arithmetic
        QCOMPARE(AveragePurchaseCost(QStringLiteral("002"), wh).toString(), QStringLiteral("0.1667"));
        // Product 003 nets to zero quantity (5 − 5), product 004 has no lines, and the warehouse
        // in the last call has none: each gives an empty Money rather than dividing.
        QCOMPARE(AveragePurchaseCost(QStringLiteral("003"), wh), Money());
        QCOMPARE(AveragePurchaseCost(QStringLiteral("004"), wh), Money());
        QCOMPARE(AveragePurchaseCost(QStringLiteral("001"), QStringLiteral("无此仓库")), Money());
    }
};

SD_TEST_GUILESS_MAIN(TestUtiltyDb)
} // namespace test_utilty_db
#include "test_utilty_db.moc"
