// Account-set and master schema on both backends: tables and columns against the database catalogue,
// seeds, keys, exact values, upgrade steps.
#include "clock.h"
#include "db.h"
#include "passwords.h"
#include "procedures/reportsql.h"
#include "schema.h"
#include "testbackends.h"
#include "testmain.h"
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

namespace test_schema {

namespace {

// Where the PostgreSQL test server lives; port and user keep these defaults when the environment
// variable leaves them out.
struct PgEndpoint { QString host; int port = 5432; QString user = QStringLiteral("postgres"); QString password; };

// Reads STOCKDESK_TEST_PG as host:port:user:password, taking fields from the left. For example,
// "db:5433" gives host db, port 5433 and the default user postgres with an empty password. When
// the variable is unset it returns false and leaves *out as it was.
bool pgEndpoint(PgEndpoint *out)
{
    const QString env = qEnvironmentVariable("STOCKDESK_TEST_PG");
    if (env.isEmpty()) return false;
    const QStringList parts = env.split(u':');
    out->host = parts.value(0);
    // A missing port field falls back to 5432; a port that is not a number converts to 0.
    out->port = parts.value(1, QStringLiteral("5432")).toInt();
    if (parts.size() > 2) out->user = parts[2];
    if (parts.size() > 3) out->password = parts[3];
    return true;
}

// Registers a named QPSQL connection and tries to open it. Callers check isOpen() on the result
// and must call removeDatabase for the connection name once every handle to it is gone.
QSqlDatabase openPg(const QString &connection, const QString &database)
{
    PgEndpoint e;
    pgEndpoint(&e);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(e.host);
    db.setPort(e.port);
    db.setUserName(e.user);
    db.setPassword(e.password);
    db.setDatabaseName(database);
    db.open();
    return db;
}

// Inside fails() database errors are expected and propagate; elsewhere they fail the test without throwing
// out of it.
thread_local int g_expecting = 0;

// Runs f with g_expecting raised, so that sql() rethrows database errors instead of failing the
// test. It returns true only when f threw a DbError. The counter is a depth rather than a flag, so
// nested fails() calls each restore their own level.
bool fails(const std::function<void()> &f)
{
    ++g_expecting;
    try {
        f();
    } catch (const DbError &) {
        --g_expecting;
        return true;
    }
    --g_expecting;
    return false;
}

// Runs f; "" when it went through, else the error.
QString attempt(const std::function<void()> &f)
{
    // An empty message is replaced by "DbError", so an empty result always means f went through.
    try {
        f();
    } catch (const DbError &e) {
        return e.message().isEmpty() ? QStringLiteral("DbError") : e.message();
    }
    return {};
}

// Runs one statement. Outside fails() an error records a test failure and returns an inactive
// QSqlQuery, so the test goes on and callers such as scalar() have to cope with an inactive
// result.
QSqlQuery sql(const QSqlDatabase &db, const QString &text, const QVariantList &params = {})
{
    try {
        return runSql(db, text, params);
    } catch (const DbError &e) {
        // Inside fails() the error goes up to the caller, which counts it as the expected failure.
        if (g_expecting) throw;
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + e.message()), __FILE__, __LINE__);
        return QSqlQuery();
    }
}

// Column name (lower case) -> declared type as the catalogue reports it.
QMap<QString, QString> catalogueColumns(const QSqlDatabase &db, const QString &table)
{
    QMap<QString, QString> out;
    // SQLite reports each column's declared type text as written, which is then lower-cased.
    if (backendOf(db) == Backend::SQLite) {
        QSqlQuery q = sql(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
        while (q.next()) out.insert(q.value(0).toString().toLower(), q.value(1).toString().toLower());
    } else {
        // PostgreSQL folds unquoted names to lower case, so the catalogue is searched with the
        // lower-cased table name. Only tables in the current schema count.
        QSqlQuery q = sql(db,
            QStringLiteral("SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale "
                           "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = ?"),
            {table.toLower()});
        while (q.next()) {
            QString type = q.value(1).toString();
            // The catalogue keeps widths in separate fields, so they are put back into the form
            // the plan uses. For example, character varying with length 30 becomes varchar(30),
            // and numeric with precision 19 and scale 4 becomes numeric(19,4).
            if (type == QLatin1String("character varying")) type = QStringLiteral("varchar(%1)").arg(q.value(2).toInt());
            else if (type == QLatin1String("numeric"))
                type = QStringLiteral("numeric(%1,%2)").arg(q.value(3).toInt()).arg(q.value(4).toInt());
            // Any other type, such as "timestamp without time zone", is kept exactly as the
            // catalogue reports it.
            out.insert(q.value(0).toString().toLower(), type);
        }
    }
    return out;
}

// The column kinds of the house plan, as each catalogue names them.
QString expectedType(Backend b, const Schema::Column &c)
{
    // Only DateTime and Picture differ between the backends; every other kind maps to the same
    // type name on both.
    const bool lite = b == Backend::SQLite;
    switch (c.kind) {
    case Schema::Kind::Text: return QStringLiteral("varchar(%1)").arg(c.width);
    case Schema::Kind::Money: return QStringLiteral("numeric(19,4)");
    case Schema::Kind::Qty: return QStringLiteral("numeric(9,2)");
    case Schema::Kind::Flag: return QStringLiteral("boolean");
    case Schema::Kind::DateTime: return lite ? QStringLiteral("text") : QStringLiteral("timestamp without time zone");
    case Schema::Kind::Byte:
    // Byte and Small share smallint, just as Int and Counter share integer, so the catalogue
    // cannot tell those pairs apart.
    case Schema::Kind::Small: return QStringLiteral("smallint");
    case Schema::Kind::Int:
    case Schema::Kind::Counter: return QStringLiteral("integer");
    case Schema::Kind::Picture: return lite ? QStringLiteral("blob") : QStringLiteral("bytea");
    case Schema::Kind::Decimal: return QStringLiteral("numeric(%1,%2)").arg(c.width).arg(c.decimals);
    }
    // A kind without a case yields an empty string, which never equals a catalogue type.
    return {};
}

} // namespace

// Every test runs once for each backend row from initTestCase_data. init() gives each test its own
// connection and a fresh empty database, and cleanup() removes both again.
class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // A connection name unique to the test; the PostgreSQL admin connection uses the same name
    // with "_admin" appended.
    QString m_conn;
    // Set only on PostgreSQL: the per-test database, which cleanup() drops when the name is not
    // empty.
    QString m_pgName;
    QSqlDatabase m_db;

    Backend backend() const { return TestDb::backend(); }
    // A fresh account set built by createAccountSet in one transaction.
    void makeAccountSet(const QString &pw = QStringLiteral("s3cret"))
    {
        // The whole build runs in one transaction and is committed only when createAccountSet
        // returns normally. An error is reported as a test failure rather than thrown.
        const QString err = attempt([&] {
            Transaction t(m_db);
            Schema::createAccountSet(m_db, pw);
            t.commit();
        });
        if (!err.isEmpty()) QTest::qFail(qPrintable(err), __FILE__, __LINE__);
    }
    QVariant scalar(const QString &text, const QVariantList &p = {})
    {
        QSqlQuery q = sql(m_db, text, p);
        // Gives the first column of the first row, or an invalid QVariant when the statement
        // failed or returned no rows.
        return q.isActive() && q.next() ? q.value(0) : QVariant();
    }

private slots:
    void initTestCase_data() { TestDb::addBackendRows(); }

    void init()
    {
        // A UUID in Id128 form is 32 hex digits with no braces, so it can be used as a connection
        // name.
        m_conn = QStringLiteral("schema_") + QUuid::createUuid().toString(QUuid::Id128);
        if (backend() == Backend::SQLite) {
            m_dir = std::make_unique<QTemporaryDir>();
            QVERIFY(m_dir->isValid());
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
            m_db.setDatabaseName(m_dir->filePath(QStringLiteral("LV001.db")));
            QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
            // The SQLite functions are registered on every connection, so that later statements
            // can call mmul on SQLite.
            registerSqliteFunctions(m_db);
            return;
        }
        if (!TestDb::postgresAvailable()) QSKIP("PostgreSQL not available (STOCKDESK_TEST_PG unset)");
        // Sixteen hex digits keep the name short, and the name can go into CREATE DATABASE
        // unquoted.
        m_pgName = QStringLiteral("sdschema_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        {
            QSqlDatabase admin = openPg(m_conn + QStringLiteral("_admin"), QStringLiteral("postgres"));
            QVERIFY2(admin.isOpen(), qPrintable(admin.lastError().text()));
            QSqlQuery q(admin);
            QVERIFY2(q.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(m_pgName)),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(m_conn + QStringLiteral("_admin"));
        m_db = openPg(m_conn, m_pgName);
        QVERIFY2(m_db.isOpen(), qPrintable(m_db.lastError().text()));
    }

    void cleanup()
    {
        // Clears any fixed time that a test such as seeds() set, so that the next test sees the
        // real clock again.
        Clock::setNow({});
        // The connection is closed and the member handle dropped before removeDatabase, for the
        // same reason as the admin block in init().
        if (m_db.isValid()) m_db.close();
        m_db = QSqlDatabase();
        if (!m_conn.isEmpty()) QSqlDatabase::removeDatabase(m_conn);
        // PostgreSQL refuses to drop a database that has open connections, so the drop happens
        // only after the test's own connection is gone. Its result is not checked.
        if (!m_pgName.isEmpty()) {
            {
                QSqlDatabase admin = openPg(m_conn + QStringLiteral("_admin"), QStringLiteral("postgres"));
                QSqlQuery q(admin);
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_pgName));
            }
            QSqlDatabase::removeDatabase(m_conn + QStringLiteral("_admin"));
        }
        m_pgName.clear();
        m_conn.clear();
        // Deleting the temporary directory also deletes the SQLite file inside it.
        m_dir.reset();
    }

    // Every described table and column exists with the kind's type; identifiers work unquoted.
    void createAccountSet_buildsEveryTableAndColumn()
    {
        makeAccountSet();
        for (const Schema::Table &t : Schema::accountSetTables()) {
            const QMap<QString, QString> cols = catalogueColumns(m_db, t.name);
            QVERIFY2(!cols.isEmpty(), qPrintable(t.name + QStringLiteral(" missing")));
            // Equal counts, together with a type check for every described column, also rule out
            // columns that the description does not have.
            QCOMPARE(cols.size(), t.columns.size());
            QStringList names;
            for (const Schema::Column &c : t.columns) {
                const QString got = cols.value(c.name.toLower());
                QVERIFY2(got == expectedType(backend(), c),
                         qPrintable(t.name + u'.' + c.name + QStringLiteral(": ") + got));
                names << c.name;
            }
            // Unquoted, as the rest of the program writes them.
            QVERIFY2(!fails([&] { sql(m_db, QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), t.name)); }),
                     qPrintable(t.name));
        }
        // A freshly built set already records the current version, so upgrade() has nothing left
        // to do on it.
        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion());
        QVERIFY(Schema::tableExists(m_db, QStringLiteral("products")));
        QVERIFY(!Schema::tableExists(m_db, QStringLiteral("NoSuchTable")));
        // The names are given in cases other than the described ones, so the checks must not
        // depend on case.
        QVERIFY(Schema::columnExists(m_db, QStringLiteral("SALEMASTER"), QStringLiteral("discount")));
    }

    void varcharWidths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("width");
        QTest::newRow("product number") << "Products" << "EditProdId" << 20;
        QTest::newRow("product name") << "Products" << "ProdName" << 30;
        QTest::newRow("product unit") << "Products" << "Unit" << 8;
        QTest::newRow("customer phone1") << "Customers" << "Phone1" << 50;
        QTest::newRow("customer phone2") << "Customers" << "Phone2" << 20;
        QTest::newRow("io type id") << "StorIOType" << "IOId" << 5;
        QTest::newRow("product-in remark") << "StockInMaster" << "Remark" << 20;
        QTest::newRow("sale remark") << "SaleMaster" << "Remark" << 30;
        QTest::newRow("parts detail remark") << "Adjunct_D" << "Remark" << 20;
        QTest::newRow("pay tag") << "PayMent" << "PayTag" << 2;
        QTest::newRow("pay type") << "PayMent" << "PayType" << 8;
        // This width is the 128-character bound that the password tests hold every stored hash to.
        QTest::newRow("user password hash") << "Users" << "Pw" << 128;
        QTest::newRow("bill counter machine") << "BillId" << "WorkID" << 2;
    }
    void varcharWidths()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, width);
        makeAccountSet();
        QCOMPARE(catalogueColumns(m_db, table).value(column.toLower()), QStringLiteral("varchar(%1)").arg(width));
    }

    void noReservedIdentifiers()
    {
        // Category R is fully reserved and T reserved except as a function or type name; the check
        // on user confirms that the list was read at all.
        if (backend() != Backend::Postgres) QSKIP("PostgreSQL keyword list only");
        QSet<QString> reserved;
        QSqlQuery q = sql(m_db, QStringLiteral("SELECT word FROM pg_get_keywords() WHERE catcode IN ('R', 'T')"));
        while (q.next()) reserved.insert(q.value(0).toString());
        QVERIFY(reserved.contains(QStringLiteral("user")));
        for (const auto *list : {&Schema::accountSetTables(), &Schema::masterTables()})
            for (const Schema::Table &t : *list) {
                QVERIFY2(!reserved.contains(t.name.toLower()), qPrintable(t.name));
                for (const Schema::Column &c : t.columns)
                    QVERIFY2(!reserved.contains(c.name.toLower()), qPrintable(t.name + u'.' + c.name));
            }
    }

    void seeds()
    {
        // The fixed clock makes the CX_Set end date predictable, since it is checked against this
        // day below.
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        makeAccountSet(QStringLiteral("s3cret"));

        // One SystemFun row per function code of the rights table.
        const QStringList codes = QStringLiteral(
            "0101 0102 0103 0105 0106 0108 0109 0110 0111 0112 0201 0202 0203 0204 0301 0302 0303 0304 0305 0306 "
            "0401 0402 0403 0404 0405 0511 0512 0513 0514 0515 0516 0521 0522 0523 0524 0525 0531 0532 0533 0534 "
            "0535 0601 0602 0603 0604 0605 0606").split(u' ');
        QStringList stored;
        QSqlQuery f = sql(m_db, QStringLiteral("SELECT FunId, FunName FROM SystemFun ORDER BY FunId"));
        while (f.next()) {
            stored << f.value(0).toString();
            QVERIFY2(!f.value(1).toString().trimmed().isEmpty(), qPrintable(f.value(0).toString()));
        }
        // Codes are compared as strings in FunId order, so the stored set must match exactly, with
        // no code missing or extra.
        QCOMPARE(stored, codes);
        QCOMPARE(scalar(QStringLiteral("SELECT FunName FROM SystemFun WHERE FunId = ?"), {"0101"}).toString(),
                 QStringLiteral("客户资料"));
        QCOMPARE(scalar(QStringLiteral("SELECT FunName FROM SystemFun WHERE FunId = ?"), {"0302"}).toString(),
                 QStringLiteral("销售出库单"));

        // The administrator signs in with the given password only; the password itself is not stored.
        QSqlQuery u = sql(m_db, QStringLiteral("SELECT Name, Pw, FrmSetSys FROM Users"));
        QVERIFY(u.next());
        QCOMPARE(u.value(0).toString(), QStringLiteral("管理员"));
        const QString pw = u.value(1).toString();
        QVERIFY(!pw.contains(QStringLiteral("s3cret")));
        QVERIFY(VerifyPassword(QStringLiteral("s3cret"), pw));
        QVERIFY(!VerifyPassword(QStringLiteral("admin"), pw));
        QVERIFY(!VerifyPassword(QString(), pw));
        // Exactly one user is seeded.
        QVERIFY(!u.next());

        // One root per classification tree.
        for (const char *tree : {"ClientKind", "SuppKind", "Prokind"}) {
            QSqlQuery k = sql(m_db, QStringLiteral("SELECT selfid, Parentid, Nameinfo FROM %1").arg(QLatin1String(tree)));
            QVERIFY2(k.next(), tree);
            // Every tree has one row, with self id 101 and parent id 0.
            QCOMPARE(k.value(0).toString(), QStringLiteral("101"));
            QCOMPARE(k.value(1).toString(), QStringLiteral("0"));
            QVERIFY(!k.value(2).toString().isEmpty());
            QVERIFY2(!k.next(), tree);
        }
        QCOMPARE(scalar(QStringLiteral("SELECT Nameinfo FROM Prokind")).toString(), QStringLiteral("商品分类"));

        // Built-in settlement methods 1..6, shown by the payment-kind window; the next one gets 7.
        QSqlQuery p = sql(m_db, QStringLiteral("SELECT bm, mc, bs_xt FROM PayMentZL ORDER BY bm"));
        // The rows must run 1, 2, … with no gaps, so after six rows expected stands at 7.
        int expected = 1;
        while (p.next()) {
            QCOMPARE(p.value(0).toInt(), expected++);
            QVERIFY(!p.value(1).toString().isEmpty());
            QCOMPARE(p.value(2).toInt(), 1);
        }
        QCOMPARE(expected, 7);
        // No bm is given, so the key comes from the table; the insert must receive 7, the number
        // after the seeded rows.
        sql(m_db, QStringLiteral("INSERT INTO PayMentZL (mc, bz) VALUES (?, ?)"), {QStringLiteral("微信"), QString()});
        QCOMPARE(scalar(QStringLiteral("SELECT bm FROM PayMentZL WHERE mc = ?"), {QStringLiteral("微信")}).toInt(), 7);
        QCOMPARE(scalar(QStringLiteral("SELECT n_last FROM PayMentZL WHERE bm = 7")).toInt(), 1);

        // Promotion switched off, one row.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CX_Set")).toInt(), 1);
        QCOMPARE(flagOf(scalar(QStringLiteral("SELECT IsCX FROM CX_Set"))), false);
        // Only the date is compared, so the time part of eCX may differ from the clock's 9:30.
        QCOMPARE(dateTimeOf(scalar(QStringLiteral("SELECT eCX FROM CX_Set"))).date(), QDate(2024, 3, 5));

        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM BillId")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), 1);
    }

    // A failure while building leaves nothing behind: the caller's transaction covers every statement.
    void createAccountSet_rollsBackWhole()
    {
        // Because the table already exists with another column, createAccountSet fails part way
        // through its statements.
        sql(m_db, QStringLiteral("CREATE TABLE Prokind (other integer)"));   // collides with the description
        {
            // The transaction is never committed, and leaving the block ends it before the checks
            // below run.
            Transaction t(m_db);
            QVERIFY(fails([&] { Schema::createAccountSet(m_db, QStringLiteral("x")); }));
        }
        // Neither table survives, so the tables created before the failure were undone together
        // with it. Prokind, created outside the transaction, is not checked.
        QVERIFY(!Schema::tableExists(m_db, QStringLiteral("Products")));
        QVERIFY(!Schema::tableExists(m_db, QStringLiteral("Users")));
    }

    void duplicateKeysRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");   // key, number, then other columns
        QTest::addColumn<QVariantList>("first");
        QTest::addColumn<QVariantList>("second");
        const QStringList prod{"ProdId", "EditProdId", "ProdName", "Unit"};
        QTest::newRow("product number") << "Products" << prod << QVariantList{"001", "001", "笔", "支"}
                                        << QVariantList{"002", "001", "纸", "张"};
        QTest::newRow("product key") << "Products" << prod << QVariantList{"001", "001", "笔", "支"}
                                     << QVariantList{"001", "002", "纸", "张"};
        QTest::newRow("customer number") << "Customers" << QStringList{"CustId", "EditCustId"}
                                         << QVariantList{"K001", "K001"} << QVariantList{"K002", "K001"};
        QTest::newRow("sale number") << "SaleMaster" << QStringList{"SaleId", "EditSaleId"}
                                     << QVariantList{"XS240305001", "A1"} << QVariantList{"XS240305002", "A1"};
        QTest::newRow("sale key") << "SaleMaster" << QStringList{"SaleId", "EditSaleId"}
                                  << QVariantList{"XS240305001", "A1"} << QVariantList{"XS240305001", "A2"};
        QTest::newRow("purchase number") << "StockMaster" << QStringList{"StocId", "EditStocId"}
                                         << QVariantList{"JH1", "N1"} << QVariantList{"JH2", "N1"};
        QTest::newRow("payment number") << "PayMent" << QStringList{"PayId", "EditPayId"}
                                        << QVariantList{"YS1", "N1"} << QVariantList{"YS2", "N1"};
        QTest::newRow("disassembly number") << "DisassemblyMaster" << QStringList{"DisAId", "EditDisAId"}
                                            << QVariantList{"CX1", "N1"} << QVariantList{"CX2", "N1"};
        QTest::newRow("user name") << "Users" << QStringList{"Name", "Pw"} << QVariantList{"张三", "a"}
                                   << QVariantList{"张三", "b"};
        // BillName and WorkID are the same in both rows and only iID differs, so the pair is what
        // must be unique.
        QTest::newRow("bill counter") << "BillId" << QStringList{"BillName", "WorkID", "iID"}
                                      << QVariantList{"SaleMaster", "01", 1} << QVariantList{"SaleMaster", "01", 2};
    }
    void duplicateKeysRefused()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QVariantList, first);
        QFETCH(QVariantList, second);
        makeAccountSet();
        // For example, the bill counter row builds "INSERT INTO BillId (BillName,WorkID,iID)
        // VALUES (?,?,?)".
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u','));
        const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        sql(m_db, insert, first);
        QVERIFY(fails([&] { sql(m_db, insert, second); }));
        // The first insert must have gone in and the second must have left no row behind.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), before + 1);
    }

    void requiredAndDefaults()
    {
        makeAccountSet();
        // A product needs its name and unit.
        QVERIFY(fails([&] {
            sql(m_db, QStringLiteral("INSERT INTO Products (ProdId, EditProdId, Unit) VALUES (?, ?, ?)"),
                   {"001", "001", "个"});
        }));
        sql(m_db, QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit) VALUES (?, ?, ?, ?)"),
               {"001", "001", "笔", "支"});
        QSqlQuery q = sql(m_db, QStringLiteral("SELECT PricStoc, PricSale, UseStat, IsCj, TPrice FROM Products"));
        QVERIFY(q.next());
        // Omitted money and flag columns must come back as zero or false, never as NULL.
        QCOMPARE(moneyOf(q.value(0)), Money());
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(flagOf(q.value(2)), false);
        QVERIFY(!q.value(2).isNull());
        // A customer's discount and a sales bill's rate default to "no discount".
        sql(m_db, QStringLiteral("INSERT INTO Customers (CustId, EditCustId) VALUES (?, ?)"), {"K001", "K001"});
        // 100 stands for "no discount".
        QCOMPARE(scalar(QStringLiteral("SELECT Discount FROM Customers")).toInt(), 100);
        sql(m_db, QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId) VALUES (?, ?)"), {"XS1", "XS1"});
        QCOMPARE(scalar(QStringLiteral("SELECT DisCount FROM SaleMaster")).toInt(), 100);
        QCOMPARE(flagOf(scalar(QStringLiteral("SELECT ConfTag FROM SaleMaster"))), false);
        // A detail row needs its bill.
        QVERIFY(fails([&] {
            // SaleDetail is given no SaleId here.
            sql(m_db, QStringLiteral("INSERT INTO SaleDetail (ProdId, Quantity) VALUES (?, ?)"), {"001", "1"});
        }));
    }

    void flagsHoldOnlyTruthValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QVariant(true) << true << true;
        QTest::newRow("false") << QVariant(false) << true << false;
        QTest::newRow("word") << QVariant(QStringLiteral("maybe")) << false << false;
        // The text "maybe" and the number 2 must both be refused; only real true and false values
        // go in.
        QTest::newRow("two") << QVariant(2) << false << false;
    }
    void flagsHoldOnlyTruthValues()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(bool, expected);
        makeAccountSet();
        const bool failed = fails([&] {
            sql(m_db, QStringLiteral("UPDATE CX_Set SET IsCX = ?"), {value});
        });
        QCOMPARE(!failed, accepted);
        // The stored value is read back only for rows that were accepted.
        if (accepted) QCOMPARE(flagOf(scalar(QStringLiteral("SELECT IsCX FROM CX_Set"))), expected);
    }

    void exactValues_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("product");   // price x qty, half to even at 4 decimals
        QTest::newRow("large money") << "12345678.9999" << "1.00" << "12345678.9999";
        // 0.0001 × 0.50 = 0.00005, a tie exactly halfway, which rounds to the even neighbour
        // 0.0000.
        QTest::newRow("tiny money") << "0.0001" << "0.50" << "0.0000";
        // 0.0003 × 0.50 = 0.00015, also a tie, which rounds to the even digit 0.0002.
        QTest::newRow("half to even up") << "0.0003" << "0.50" << "0.0002";
        QTest::newRow("negative") << "-2.6750" << "3.00" << "-8.0250";
        // 1.0001 × 9999999.99 = 10000999.989999, which rounds to 10000999.9900 at four decimals.
        QTest::newRow("large qty") << "1.0001" << "9999999.99" << "10000999.9900";
        QTest::newRow("cents") << "0.1000" << "0.30" << "0.0300";
    }
    void exactValues()
    {
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, product);
        makeAccountSet();
        // Values are bound as text so that they reach the database without passing through a
        // binary floating-point value.
        sql(m_db, QStringLiteral("INSERT INTO SaleDetail (SaleId, ProdId, Quantity, UnitPric) VALUES (?, ?, ?, ?)"),
               {"XS1", "001", qty, price});
        QSqlQuery q = sql(m_db, QStringLiteral("SELECT UnitPric, Quantity, mmul(UnitPric, Quantity) FROM SaleDetail"));
        QVERIFY(q.next());
        QCOMPARE(moneyOf(q.value(0)).toString(), Money::parse(price)->toString());
        QCOMPARE(qtyOf(q.value(1)).toString(), Quantity::parse(qty)->toString());
        // On both backends mmul must give the half-to-even product at four decimals; values are
        // compared through their formatted strings.
        QCOMPARE(moneyOf(q.value(2)).toString(), Money::parse(product)->toString());
    }

    void exactSums()
    {
        makeAccountSet();
        for (int i = 0; i < 10; ++i)
            sql(m_db, QStringLiteral("INSERT INTO PayMentDetail (BillId, TotAmt) VALUES (?, ?)"),
                   {QStringLiteral("B%1").arg(i), QStringLiteral("0.1000")});
        sql(m_db, QStringLiteral("INSERT INTO PayMentDetail (BillId, TotAmt) VALUES (?, ?)"),
               {QStringLiteral("R"), QStringLiteral("-1234567890.1234")});
        // Ten rows of 0.1000 make exactly 1.0000, so the total is -1234567890.1234 + 1 =
        // -1234567889.1234. A sum in binary floating point would drift at these magnitudes.
        QCOMPARE(moneyOf(scalar(QStringLiteral("SELECT %1 FROM PayMentDetail").arg(Dialect::sum(m_db, QStringLiteral("TotAmt"))))).toString(),
                 QStringLiteral("-1234567889.1234"));
    }

    // Statements run while reading another result on the same connection leave that result whole.
    void nestedStatementsKeepTheOuterRows()
    {
        makeAccountSet();
        // runSql is called directly, outside the sql() wrapper.
        for (int i = 0; i < 7; ++i)
            runSql(m_db, QStringLiteral("INSERT INTO Units (UnitId, UnitName) VALUES (?, ?)"),
                   {QStringLiteral("Z%1").arg(i), QStringLiteral("Z%1").arg(i)});
        QSqlQuery outer = runSql(m_db, QStringLiteral("SELECT UnitName FROM Units WHERE UnitId LIKE 'Z%' ORDER BY UnitId"));
        int seen = 0;
        while (outer.next()) {
            ++seen;
            // Each of these inner queries runs on the same connection while outer is still being
            // read; the outer loop must still see all seven rows.
            QCOMPARE(scalarSql(m_db, QStringLiteral("SELECT COUNT(*) FROM Units WHERE UnitName = ?"), {outer.value(0)}).toInt(), 1);
        }
        QCOMPARE(seen, 7);
    }

    // An account set from before the schema carried a version: tables, a column and seed rows missing.
    void upgrade_bringsOldDatabaseUp()
    {
        makeAccountSet();
        sql(m_db, QStringLiteral("INSERT INTO Customers (CustId, EditCustId) VALUES (?, ?)"), {"K001", "K001"});
        sql(m_db, QStringLiteral("INSERT INTO SaleMaster (SaleId, EditSaleId, CustId) VALUES (?, ?, ?)"),
               {"XS1", "XS1", "K001"});
        sql(m_db, QStringLiteral("INSERT INTO PayMent (PayId, EditPayId) VALUES (?, ?)"), {"YS1", "YS1"});
        // These steps imitate an old book: two columns, two tables and one seed row are removed,
        // and existing rows stay in place so that the columns added back must fill them.
        sql(m_db, QStringLiteral("ALTER TABLE SaleMaster DROP COLUMN DisCount"));
        sql(m_db, QStringLiteral("ALTER TABLE PayMent DROP COLUMN BalaTag"));
        sql(m_db, QStringLiteral("DROP TABLE CX_Set"));
        sql(m_db, QStringLiteral("DROP TABLE SchemaVersion"));
        sql(m_db, QStringLiteral("DELETE FROM SystemFun WHERE FunId = ?"), {"0606"});
        // With the SchemaVersion table gone, the stored version reads as 0.
        QCOMPARE(Schema::storedVersion(m_db), 0);

        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());

        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion());
        // The restored columns fill the rows that already existed with their defaults, 100 and
        // false.
        QCOMPARE(scalar(QStringLiteral("SELECT DisCount FROM SaleMaster WHERE SaleId = ?"), {"XS1"}).toInt(), 100);
        QCOMPARE(flagOf(scalar(QStringLiteral("SELECT BalaTag FROM PayMent WHERE PayId = ?"), {"YS1"})), false);
        // The restored BalaTag refuses non-truth values, just like the column in a freshly built
        // set.
        QVERIFY(fails([&] { sql(m_db, QStringLiteral("UPDATE PayMent SET BalaTag = ?"), {QStringLiteral("maybe")}); }));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CX_Set")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SystemFun")).toInt(), int(Schema::systemFunctions().size()));
        // Rows that were there are neither doubled nor lost.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM PayMentZL")).toInt(), 6);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Prokind")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SaleMaster")).toInt(), 1);

        // Up to date: a second run changes nothing.
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        // The second run must neither add a version row nor seed CX_Set again.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM CX_Set")).toInt(), 1);
    }

    // A book from before the list and look-up indexes gets them from the upgrade step.
    void upgrade_addsListAndLookupIndexes()
    {
        makeAccountSet();
        const QStringList names{QStringLiteral("ix_salemaster_makedate_editsaleid_saleid"),
                                QStringLiteral("ixl_salemaster_editsaleid"), QStringLiteral("ixl_salemaster_saleid"),
                                QStringLiteral("ixl_products_editprodid")};
        const QString exists = backendOf(m_db) == Backend::SQLite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
            : QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?");
        for (const QString &n : names) {
            // Index names are lower case, because that is how both catalogues list unquoted names.
            QCOMPARE(scalar(exists, {n}).toInt(), 1);
            sql(m_db, QStringLiteral("DROP INDEX ") + n);
        }
        // Version 6: the last one without them.
        sql(m_db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {6});
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        for (const QString &n : names) QVERIFY2(scalar(exists, {n}).toInt() == 1, qPrintable(n));
    }

    // The sales lines' single-column indexes go, new and upgraded books alike, and PostgreSQL keeps room on
    // their pages for updated lines; the covering indexes stay.
    void salesLinesKeepRoomForUpdates()
    {
        makeAccountSet();
        const bool pg = backendOf(m_db) == Backend::Postgres;
        const QString exists = pg
            ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
        const QStringList gone{QStringLiteral("ix_saledetail_saleid"), QStringLiteral("ix_saledetail_prodid")};
        const QStringList kept{QStringLiteral("ix_saledetail_saleid_prodid_quantity"),
                               QStringLiteral("ix_saledetail_prodid_saleid_quantity"),
                               QStringLiteral("ix_stockdetail_stocid")};
        const QString options = QStringLiteral("SELECT array_to_string(reloptions, ',') FROM pg_class "
                                               "WHERE oid = 'saledetail'::regclass");
        // Both backends check the indexes; only PostgreSQL checks the fill factor, read from the
        // table's reloptions as text.
        const auto check = [&] {
            for (const QString &n : gone) QVERIFY2(scalar(exists, {n}).toInt() == 0, qPrintable(n));
            for (const QString &n : kept) QVERIFY2(scalar(exists, {n}).toInt() == 1, qPrintable(n));
            if (pg) QCOMPARE(scalar(options).toString(), QStringLiteral("fillfactor=50"));
        };
        // A newly built book must already match the target layout.
        check();

        // Books of version 7: both indexes there, pages filled whole.
        for (const QString &col : {QStringLiteral("SaleId"), QStringLiteral("ProdId")})
            sql(m_db, QStringLiteral("CREATE INDEX ix_saledetail_%1 ON SaleDetail (%2)").arg(col.toLower(), col));
        // Puts back the version 7 layout: both single-column indexes present and the fill factor
        // unset.
        if (pg) sql(m_db, QStringLiteral("ALTER TABLE SaleDetail RESET (fillfactor)"));
        sql(m_db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {7});
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        check();
    }

    // Books whose sales lines were written before their pages kept room (version 9, filled whole): the upgrade
    // writes them again so that PostgreSQL has room on each page for a second version of its lines, and every
    // line comes through as it was. On SQLite the step changes nothing.
    void upgrade_rewritesFullSalesLines()
    {
        makeAccountSet();
        const bool pg = backendOf(m_db) == Backend::Postgres;
        // The fill factor is unset before loading so that the inserted lines fill their pages
        // completely.
        if (pg) sql(m_db, QStringLiteral("ALTER TABLE SaleDetail RESET (fillfactor)"));
        {
            Transaction t(m_db);
            QSqlQuery ins = prepareSql(m_db, QStringLiteral("INSERT INTO SaleDetail (SaleId, ProdId, EditProdId, "
                                                            "Quantity, UnitPric, CostPric, Remark) VALUES (?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < 600; ++i) {
                // i % 37 padded to three digits gives products P000 to P036, and i / 8 gives 75
                // bills of eight lines. For example, i = 9 gives product P009 on bill XS00001.
                const QString prod = QStringLiteral("P%1").arg(i % 37, 3, 10, QLatin1Char('0'));
                execSql(ins, {QStringLiteral("XS%1").arg(i / 8, 5, 10, QLatin1Char('0')), prod, prod,
                              Quantity::fromUnits(i * 7 + 1).toString(), Money::fromUnits(i * 12347 + 5).toString(),
                              Money::fromUnits(i * 3 + 1).toString(), QStringLiteral("第%1行").arg(i)});
            }
            t.commit();
        }
        // As step 8 left them: the fill factor set, the pages still full.
        if (pg) sql(m_db, QStringLiteral("ALTER TABLE SaleDetail SET (fillfactor = 50)"));
        const auto lines = [&] {
            QSqlQuery q = sql(m_db, QStringLiteral("SELECT SaleId, ProdId, EditProdId, Quantity, UnitPric, CostPric, Remark "
                                                   "FROM SaleDetail ORDER BY SaleId, Remark"));
            QStringList out;
            while (q.next())
                out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   qtyOf(q.value(3)).toString(), moneyOf(q.value(4)).toString(),
                                   moneyOf(q.value(5)).toString(), q.value(6).toString()}
                           .join(u'|');
            return out;
        };
        const QStringList before = lines();
        QCOMPARE(before.size(), 600);
        const QString size = QStringLiteral("SELECT pg_relation_size('saledetail')");
        // On SQLite the size check is skipped and the value is not used.
        const qint64 fullSize = pg ? scalar(size).toLongLong() : 0;

        sql(m_db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {9});
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion());
        QCOMPARE(lines(), before);
        if (!pg) return;
        const qint64 roomySize = scalar(size).toLongLong();
        // At least 8/5 of the old size. For example, 81920 bytes must become at least 131072, well
        // short of the double that a fill factor of 50 would give, leaving margin.
        QVERIFY2(roomySize >= fullSize * 8 / 5, qPrintable(QStringLiteral("%1 -> %2").arg(fullSize).arg(roomySize)));
        QCOMPARE(scalar(QStringLiteral("SELECT array_to_string(reloptions, ',') FROM pg_class WHERE oid = 'saledetail'::regclass"))
                     .toString(),
                 QStringLiteral("fillfactor=50"));
        // No index may be left marked as clustered on the table after the rewrite.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM pg_index WHERE indrelid = 'saledetail'::regclass "
                                       "AND indisclustered")).toInt(),
                 0);
        // A new cost on every line, as a month's closing writes it, stays on the lines' pages.
        {
            Transaction t(m_db);
            // If every updated line finds room on its own page, the table size stays the same. The
            // transaction is not committed.
            sql(m_db, QStringLiteral("UPDATE SaleDetail SET CostPric = CostPric + 1"));
            QCOMPARE(scalar(size).toLongLong(), roomySize);
        }
    }

    void upgrade_emptyDatabase()
    {
        // Run on a database with no tables at all, upgrade() builds the whole account set.
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion());
        for (const Schema::Table &t : Schema::accountSetTables())
            QVERIFY2(Schema::tableExists(m_db, t.name), qPrintable(t.name));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM SystemFun")).toInt(), int(Schema::systemFunctions().size()));
        if (backend() == Backend::Postgres)
            QCOMPARE(moneyOf(scalar(QStringLiteral("SELECT mmul(2.5, 0.0001)"))).toString(), QStringLiteral("0.0002"));
    }

    // Later steps run in order, once each, each with its version in one transaction.
    void upgrade_runsMissingStepsOnce()
    {
        makeAccountSet();
        // The two steps added below take versions base + 1 and base + 2.
        const int base = Schema::currentVersion();
        int ran2 = 0;
        int ran3 = 0;
        QList<Schema::Step> list = Schema::steps();
        list << [&](const QSqlDatabase &db) {
            ++ran2;
            sql(db, QStringLiteral("CREATE TABLE step_two (x integer)"));
        };
        list << [&](const QSqlDatabase &db) {
            ++ran3;
            sql(db, QStringLiteral("CREATE TABLE step_three (x integer)"));
            sql(db, QStringLiteral("INSERT INTO no_such_table VALUES (1)"));   // fails
        };

        // The first added step commits on its own, while the failing second one is undone, and
        // upgrade() passes the error on.
        QVERIFY(fails([&] { Schema::upgrade(m_db, list); }));
        QCOMPARE(ran2, 1);
        QCOMPARE(ran3, 1);
        QCOMPARE(Schema::storedVersion(m_db), base + 1);
        QVERIFY(Schema::tableExists(m_db, QStringLiteral("step_two")));
        QVERIFY(!Schema::tableExists(m_db, QStringLiteral("step_three")));   // rolled back with its step

        // Only the failed step is replaced; the step that succeeded stays in the list, which shows
        // that it is not run again.
        list.last() = [&](const QSqlDatabase &db) {
            ++ran3;
            sql(db, QStringLiteral("CREATE TABLE step_three (x integer)"));
        };
        QCOMPARE(attempt([&] { Schema::upgrade(m_db, list); }), QString());
        QCOMPARE(ran2, 1);
        QCOMPARE(ran3, 2);
        QCOMPARE(Schema::storedVersion(m_db), base + 2);
        // A third run finds no step left, so neither counter moves.
        QCOMPARE(attempt([&] { Schema::upgrade(m_db, list); }), QString());
        QCOMPARE(ran3, 2);
    }

    // An account set from before the product was inlined: the upgrade replaces PostgreSQL's function by one the
    // planner puts in place (no call left in the plan), with the same half-even results.
    void upgrade_inlinesTheProduct()
    {
        makeAccountSet();
        if (backend() == Backend::Postgres)
            sql(m_db, QStringLiteral(
                          "CREATE OR REPLACE FUNCTION mmul(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ "
                          "SELECT CAST(CASE WHEN abs(p * 10000 - trunc(p * 10000)) = 0.5 AND mod(trunc(p * 10000), 2) = 0 "
                          "THEN trunc(p * 10000) / 10000 ELSE round(p, 4) END AS numeric(19,4)) FROM (SELECT a * b AS p) s $$"));
        // Version 5: the last one with the product as a function.
        sql(m_db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {5});
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion());
        // Ties break half-even on both sides of zero: -0.00015 and -0.00025 both give -0.0002, and
        // 0.00035 gives 0.0004.
        for (auto [price, qty, product] : {std::tuple{"0.0003", "0.50", "0.0002"}, std::tuple{"0.0001", "0.50", "0.0000"},
                                           std::tuple{"-0.0003", "0.50", "-0.0002"}, std::tuple{"-0.0005", "0.50", "-0.0002"},
                                           std::tuple{"2.6750", "-3.00", "-8.0250"}, std::tuple{"0.0007", "0.50", "0.0004"}})
            QCOMPARE(moneyOf(scalar(QStringLiteral("SELECT mmul(CAST(? AS numeric(19,4)), CAST(? AS numeric(9,2)))"),
                                    {QString::fromLatin1(price), QString::fromLatin1(qty)}))
                         .toString(),
                     Money::parse(QString::fromLatin1(product))->toString());
        if (backend() != Backend::Postgres) return;
        QSqlQuery plan = sql(m_db, QStringLiteral("EXPLAIN VERBOSE SELECT mmul(UnitPric, Quantity) FROM SaleDetail"));
        QString text;
        while (plan.next()) text += plan.value(0).toString() + u'\n';
        // EXPLAIN VERBOSE prints the plan's expressions, so a function that was inlined leaves no
        // mmul call in the text.
        QVERIFY2(!text.contains(QStringLiteral("mmul")), qPrintable(text));
    }

    // A book from before once(x): the upgrade adds it, and a product of a product read through it is inlined whole
    // (no mmul call left in the plan) with each rounding half-even.
    void upgrade_addsOnce()
    {
        makeAccountSet();
        // On SQLite once is not dropped; only the step's result is checked there.
        if (backend() == Backend::Postgres) sql(m_db, QStringLiteral("DROP FUNCTION once(numeric)"));
        // Version 8: the last one without it.
        sql(m_db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {8});
        QCOMPARE(attempt([&] { Schema::upgrade(m_db); }), QString());
        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion());
        // Pct × 0.01 turns a whole percentage into a factor; for example, 85 gives 0.85.
        const QString nested = QStringLiteral("SELECT mmul(Amt, Pct * 0.01) FROM (SELECT %1 AS Amt, CAST(? AS numeric(5,0)) AS Pct) x")
                                   .arg(ReportSql::once(m_db, QStringLiteral("mmul(CAST(? AS numeric(19,4)), CAST(? AS numeric(9,2)))")));
        // The inner product rounds 0.00035 up to 0.0004 (doubled 0.0008, where one rounding at the end gives 0.0007)
        // and 0.00025 down to 0.0002; the outer products meet ties of their own.
        for (auto [price, qty, pct, result] : {std::tuple{"0.0007", "0.50", "200", "0.0008"}, std::tuple{"0.0005", "0.50", "50", "0.0001"},
                                               std::tuple{"0.0003", "1.00", "50", "0.0002"}, std::tuple{"-0.0005", "1.00", "50", "-0.0002"},
                                               std::tuple{"12.3450", "3.00", "85", "31.4798"}})
            QCOMPARE(moneyOf(scalar(nested, {QString::fromLatin1(price), QString::fromLatin1(qty), QString::fromLatin1(pct)}))
                         .toString(),
                     Money::parse(QString::fromLatin1(result))->toString());
        if (backend() != Backend::Postgres) return;
        QSqlQuery plan = sql(m_db, QStringLiteral("EXPLAIN VERBOSE SELECT mmul(Amt, 0.85) FROM (SELECT %1 AS Amt FROM SaleDetail) x")
                                       .arg(ReportSql::once(m_db, QStringLiteral("mmul(UnitPric, Quantity)"))));
        QString text;
        while (plan.next()) text += plan.value(0).toString() + u'\n';
        // The plan must show neither function, so both the outer product and the wrapped inner one
        // were inlined.
        QVERIFY2(!text.contains(QStringLiteral("mmul")) && !text.contains(QStringLiteral("once")), qPrintable(text));
    }

    void upgrade_refusesNewerDatabase()
    {
        makeAccountSet();
        sql(m_db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {Schema::currentVersion() + 5});
        // A stored version above the current one must make upgrade() throw without running any
        // step.
        QVERIFY(fails([&] { Schema::upgrade(m_db); }));
        // The refused upgrade leaves the stored version as it was.
        QCOMPARE(Schema::storedVersion(m_db), Schema::currentVersion() + 5);
    }

    void masterTables()
    {
        QCOMPARE(attempt([&] { Schema::createMaster(m_db); }), QString());
        // A second call must go through on a database that already has every master table.
        QCOMPARE(attempt([&] { Schema::createMaster(m_db); }), QString());   // only creates what is missing
        for (const Schema::Table &t : Schema::masterTables()) {
            const QMap<QString, QString> cols = catalogueColumns(m_db, t.name);
            QCOMPARE(cols.size(), t.columns.size());
            for (const Schema::Column &c : t.columns)
                QVERIFY2(cols.contains(c.name.toLower()), qPrintable(t.name + u'.' + c.name));
        }
        // Besides existing, this one column must have exactly this width.
        QCOMPARE(catalogueColumns(m_db, QStringLiteral("czrz_d")).value(QStringLiteral("cz_bz")), QStringLiteral("varchar(150)"));

        sql(m_db, QStringLiteral("INSERT INTO Zt_Inf (Zt_code, Zt_name) VALUES (?, ?)"), {"001", "演示公司"});
        QVERIFY(fails([&] {
            sql(m_db, QStringLiteral("INSERT INTO Zt_Inf (Zt_code, Zt_name) VALUES (?, ?)"), {"001", "别的公司"});
        }));
        // A company needs a name as well as a code.
        QVERIFY(fails([&] {
            sql(m_db, QStringLiteral("INSERT INTO Zt_Inf (Zt_code) VALUES (?)"), {"002"});
        }));

        // The operation log follows its sign-in row.
        const QVariant when = Dialect::dateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
        sql(m_db, QStringLiteral("INSERT INTO czrz_m (sj_xh, sj_user, ztmc, sj_time) VALUES (?, ?, ?, ?)"),
               {1, "管理员", "演示公司", when});
        sql(m_db, QStringLiteral("INSERT INTO czrz_m (sj_xh, sj_user, ztmc, sj_time) VALUES (?, ?, ?, ?)"),
               {2, "管理员", "演示公司", when});
        for (int xh : {1, 1, 2})
            sql(m_db, QStringLiteral("INSERT INTO czrz_d (sj_xh, mk_mc, cz_mc, cz_time) VALUES (?, ?, ?, ?)"),
                   {xh, "销售", "新增", when});
        // A log line whose sign-in row does not exist is refused.
        QVERIFY(fails([&] {
            sql(m_db, QStringLiteral("INSERT INTO czrz_d (sj_xh, mk_mc, cz_mc, cz_time) VALUES (?, ?, ?, ?)"),
                   {99, "销售", "新增", when});
        }));
        // Changing the sign-in key carries its one log line to the new key.
        sql(m_db, QStringLiteral("UPDATE czrz_m SET sj_xh = 5 WHERE sj_xh = 2"));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM czrz_d WHERE sj_xh = 5")).toInt(), 1);
        sql(m_db, QStringLiteral("DELETE FROM czrz_m WHERE sj_xh = 1"));
        // Deleting sign-in 1 takes its two log lines with it, leaving only the line that belongs
        // to sign-in 5.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM czrz_d")).toInt(), 1);
    }
};

SD_TEST_GUILESS_MAIN(TestSchema)
} // namespace test_schema
#include "test_schema.moc"
