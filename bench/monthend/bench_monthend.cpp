// Closing a month on the embedded store (or on PostgreSQL with BENCH_PG=1 and STOCKDESK_TEST_PG=host:port[:user]):
// N products, M bill lines (half purchases, half sales, 80 % of them in
// the month), compared with the plain aggregate scan of the month's lines plus the stock scan.
// usage: bench_monthend [products=10000] [lines=1000000]
// BENCH_BOOKS keeps the filled books (made on the first run) and starts later runs from a copy: a file on
// SQLite, the name of a template database on PostgreSQL.
// BENCH_OLD_PAGES (PostgreSQL) makes the books as they were before the sales lines kept room on their pages
// (full pages): "1" leaves them at schema version 9, so that opening each round's copy runs the upgrade that
// writes the lines again (its time is printed); "full" marks them up to date with the pages still full, as books
// upgraded before that step were.
#include "clock.h"
#include "../benchstats.h"
#include "db.h"
#include "dbserver.h"
#include "monthend.h"
#include "procedures/stock.h"
#include "schema.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int kLinesPerBill = 10;

double seconds(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Prints every statement of the connection that takes longer than 0.1 s (BENCH_TRACE set).
int profile(unsigned, void *, void *stmt, void *ns)
{
    const double s = double(*static_cast<sqlite3_int64 *>(ns)) / 1e9;
    if (s > 0.1) std::printf("  %.2f s  %.160s\n", s, sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)));
    return 0;
}

void traceSlowStatements(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3_trace_v2(*static_cast<sqlite3 *const *>(h.data()), SQLITE_TRACE_PROFILE, profile, nullptr);
}

void fill(const QSqlDatabase &db, int products, int lines)
{
    QRandomGenerator rnd(20260301);
    Transaction tx(db);
    QSqlQuery p(db);
    p.prepare(QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc, PricSale) "
                             "VALUES (?, ?, ?, '个', ?, 99)"));
    QSqlQuery smp(db);
    smp.prepare(QStringLiteral("INSERT INTO StockMonthPrice (barcode, Qty, Price) VALUES (?, ?, ?)"));
    for (int i = 0; i < products; ++i) {
        const QString id = QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
        p.addBindValue(id);
        p.addBindValue(id);
        p.addBindValue(QStringLiteral("货品") + id);
        p.addBindValue(Money::fromUnits(rnd.bounded(1, 9999999)).toString());
        if (!p.exec()) throw DbError(QStringLiteral("product"));
        smp.addBindValue(id);
        smp.addBindValue(Quantity::fromUnits(rnd.bounded(0, 99999)).toString());
        smp.addBindValue(Money::fromUnits(rnd.bounded(1, 9999999)).toString());
        if (!smp.exec()) throw DbError(QStringLiteral("figures"));
    }
    const QDateTime from(QDate(2026, 2, 25), QTime(0, 0));
    for (int purchase = 0; purchase < 2; ++purchase) {
        const QString master = purchase ? QStringLiteral("StockMaster") : QStringLiteral("SaleMaster");
        const QString detail = purchase ? QStringLiteral("StockDetail") : QStringLiteral("SaleDetail");
        const QString key = purchase ? QStringLiteral("StocId") : QStringLiteral("SaleId");
        QSqlQuery m(db), d(db);
        m.prepare(QStringLiteral("INSERT INTO %1 (%2, Edit%2, WareName, RetuTag, ConfTag, CancTag, ConfDate) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)").arg(master, key));
        d.prepare(QStringLiteral("INSERT INTO %1 (%2, ProdId, EditProdId, Quantity, UnitPric) VALUES (?, ?, ?, ?, ?)")
                      .arg(detail, key));
        const int bills = lines / 2 / kLinesPerBill;
        for (int b = 0; b < bills; ++b) {
            const QString billId = QStringLiteral("%1%2").arg(purchase ? "CG" : "XS").arg(b, 8, 10, QLatin1Char('0'));
            // 80 % in March, the rest late February or early April.
            const qint64 secs = rnd.bounded(10) < 8 ? 4 * 86400 + rnd.bounded(31 * 86400)
                                                    : (rnd.bounded(2) ? rnd.bounded(4 * 86400) : 35 * 86400 + rnd.bounded(5 * 86400));
            m.addBindValue(billId);
            m.addBindValue(billId);
            m.addBindValue(rnd.bounded(5) ? QStringLiteral("主仓库") : QStringLiteral("二号库"));
            m.addBindValue(Dialect::flag(rnd.bounded(20) == 0));
            m.addBindValue(Dialect::flag(rnd.bounded(20) != 0));
            m.addBindValue(Dialect::flag(false));
            m.addBindValue(Dialect::dateTime(from.addSecs(secs)));
            if (!m.exec()) throw DbError(QStringLiteral("master"));
            for (int l = 0; l < kLinesPerBill; ++l) {
                const QString prod = QStringLiteral("P%1").arg(rnd.bounded(products), 6, 10, QLatin1Char('0'));
                d.addBindValue(billId);
                d.addBindValue(prod);
                d.addBindValue(prod);
                d.addBindValue(Quantity::fromUnits(rnd.bounded(1, 99999)).toString());
                d.addBindValue(Money::fromUnits(rnd.bounded(1, 9999999)).toString());
                if (!d.exec()) throw DbError(QStringLiteral("line"));
            }
        }
    }
    tx.commit();
    runSql(db, QStringLiteral("INSERT INTO StartDate (mDate) VALUES ('2026-02-01 00:00:00')"));
    runSql(db, QStringLiteral("INSERT INTO MonthTotal (mDate) VALUES ('2026-02-01 00:00:00')"));
    // PostgreSQL's autovacuum would have visited a table of that many new rows by the month's end.
    runSql(db, backendOf(db) == Backend::Postgres ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

// The sales lines on full pages, as books written before they kept room for updates (their fill factor was set
// later, by the upgrade, and the pages stayed full); at schema version 9 unless markCurrent.
void makeOldPages(const QSqlDatabase &db, bool markCurrent)
{
    runSql(db, QStringLiteral("ALTER TABLE SaleDetail RESET (fillfactor)"));
    runSql(db, QStringLiteral("CLUSTER SaleDetail USING ix_saledetail_saleid_prodid_quantity"));
    runSql(db, QStringLiteral("ALTER TABLE SaleDetail SET WITHOUT CLUSTER"));
    runSql(db, QStringLiteral("ALTER TABLE SaleDetail SET (fillfactor = 50)"));
    runSql(db, QStringLiteral("UPDATE SchemaVersion SET Version = ?"), {markCurrent ? Schema::currentVersion() : 9});
    runSql(db, QStringLiteral("VACUUM ANALYZE SaleDetail"));
}

// Pages and bytes of the sales lines' table (PostgreSQL).
QString salesLinePages(const QSqlDatabase &db)
{
    const qint64 bytes = scalarSql(db, QStringLiteral("SELECT pg_relation_size('saledetail')")).toLongLong();
    return QStringLiteral("%1 pages, %2 MB").arg(bytes / 8192).arg(double(bytes) / 1048576.0, 0, 'f', 1);
}

// Processor time of the PostgreSQL backend process pid, when it runs on this machine (0 otherwise): the
// server does most of the work there, so the client's time alone says little.
double serverCpuSeconds(qint64 pid)
{
    if (pid <= 0) return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th of the line.
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The plain aggregate scan of one kind's lines on bills dated in [d1, d2): quantity and amount per product.
int aggregateMonthLines(const QSqlDatabase &db, bool purchase, const QDate &d1, const QDate &d2)
{
    QSqlQuery scan = runSql(db,
                            QStringLiteral("SELECT d.ProdId, %1, %2 FROM %3 d JOIN %4 m ON m.%5 = d.%5 "
                                           "WHERE m.ConfDate >= ? AND m.ConfDate < ? GROUP BY d.ProdId")
                                .arg(Dialect::sum(db, QStringLiteral("d.Quantity")),
                                     Dialect::sum(db, QStringLiteral("mmul(d.UnitPric, d.Quantity)")),
                                     purchase ? QStringLiteral("StockDetail") : QStringLiteral("SaleDetail"),
                                     purchase ? QStringLiteral("StockMaster") : QStringLiteral("SaleMaster"),
                                     purchase ? QStringLiteral("StocId") : QStringLiteral("SaleId")),
                            {Dialect::date(d1), Dialect::date(d2)});
    int rows = 0;
    while (scan.next()) ++rows;
    return rows;
}

// What a closing run wrote, in a few sums, to compare runs and versions of the run.
QString resultDigest(const QSqlDatabase &db, const QDate &d1, const QDate &d2)
{
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT (SELECT SUM(CostPric) FROM SaleDetail WHERE SaleId IN (SELECT SaleId "
                                        "FROM SaleMaster WHERE ConfDate >= ? AND ConfDate < ?)), "
                                        "(SELECT COUNT(*) FROM StockMonthPrice), (SELECT SUM(Qty) FROM StockMonthPrice), "
                                        "(SELECT SUM(Price) FROM StockMonthPrice), (SELECT SUM(PricStoc) FROM Products)"),
                         {Dialect::date(d1), Dialect::date(d2)});
    q.next();
    return QStringLiteral("sales cost %1, month figures %2 rows qty %3 price %4, purchase prices %5")
        .arg(moneyOf(q.value(0)).toString(), q.value(1).toString(), qtyOf(q.value(2)).toString(),
             moneyOf(q.value(3)).toString(), moneyOf(q.value(4)).toString());
}

// Letters and digits of text: a name that fits an account-set code.
QString codeOf(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
    return out.left(16);
}
}

int main(int argc, char **argv)
{
    Clock::useZoneFileOnce();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    const int products = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int lines = argc > 2 ? QByteArray(argv[2]).toInt() : 1000000;
    QTemporaryDir dir;
    ServerConfig config;
    config.kind = Backend::SQLite;
    config.dataDir = dir.path();
    const bool postgres = qEnvironmentVariableIntValue("BENCH_PG") == 1;
    if (postgres) {
        const QStringList pg = qEnvironmentVariable("STOCKDESK_TEST_PG").split(u':');
        config.kind = Backend::Postgres;
        config.host = pg.value(0);
        config.port = pg.value(1, QStringLiteral("5432")).toInt();
        config.user = pg.value(2, QStringLiteral("postgres"));
        config.dbPrefix = QStringLiteral("sdmonthend_");
    }
    const std::unique_ptr<DbServer> server = DbServer::create(config);
    const QString code = QStringLiteral("001");
    const QString connection = QStringLiteral("bench");
    const QString saved = qEnvironmentVariable("BENCH_BOOKS");
    // The filled books are kept and every round starts from a copy: a file on SQLite (BENCH_BOOKS, or one in the
    // temporary folder), on PostgreSQL an account set of their own copied as a template (dropped at the end
    // unless BENCH_BOOKS names it).
    const QString keptFile = saved.isEmpty() ? dir.filePath(QStringLiteral("books.db")) : saved;
    const QString keptCode = QStringLiteral("books") + codeOf(saved);
    QString error;
    const auto failed = [&] {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    };
    if (postgres && !server->openMaster(QStringLiteral("master"), &error)) return failed();
    const auto onMaster = [&](const QString &sql, const QString &to, const QString &from = {}) {
        runSql(QSqlDatabase::database(QStringLiteral("master")),
               sql.arg(Dialect::quoteIdent(server->databaseName(to)), Dialect::quoteIdent(server->databaseName(from))));
    };
    const bool reuse = postgres ? server->databaseExists(keptCode) : QFile::exists(keptFile);
    const QString oldPages = postgres ? qEnvironmentVariable("BENCH_OLD_PAGES") : QString();
    double openSeconds = 0;   // opening the last round's copy, with its upgrade
    // Fresh books for a round, copied from the kept ones, with nobody connected to the copy.
    const auto freshBooks = [&] {
        QSqlDatabase::database(connection, false).close();
        if (postgres) {
            if (server->databaseExists(code) && !server->dropDatabase(code, &error)) return false;
            onMaster(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2"), code, keptCode);
        } else {
            const QString file = dir.filePath(QStringLiteral("LV001.db"));
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + suffix);
            if (!QFile::copy(keptFile, file)) {
                error = QStringLiteral("cannot copy ") + keptFile;
                return false;
            }
        }
        QElapsedTimer opening;
        opening.start();
        const bool opened = server->openAccountSet(connection, code, &error);
        openSeconds = seconds(opening);
        return opened;
    };
    try {
        QElapsedTimer t;
        t.start();
        if (reuse) {
            std::printf("books copied from %s\n", qUtf8Printable(postgres ? server->databaseName(keptCode) : keptFile));
        } else {
            if (postgres && server->databaseExists(code) && !server->dropDatabase(code, &error)) return failed();
            if (!server->createDatabase(code, QStringLiteral("bench"), &error)
                || !server->openAccountSet(connection, code, &error))
                return failed();
            fill(QSqlDatabase::database(connection), products, lines);
            std::printf("filled %d products, %d lines in %.1f s\n", products, lines, seconds(t));
            if (!oldPages.isEmpty()) {
                makeOldPages(QSqlDatabase::database(connection), oldPages == QLatin1String("full"));
                std::printf("sales lines on full pages (%s), schema version %d\n",
                            qUtf8Printable(salesLinePages(QSqlDatabase::database(connection))),
                            Schema::storedVersion(QSqlDatabase::database(connection)));
            }
            if (postgres) {
                // A database is copied only while nobody is connected to it.
                QSqlDatabase::database(connection).close();
                onMaster(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2"), keptCode, code);
            } else {
                runSql(QSqlDatabase::database(connection), QStringLiteral("VACUUM INTO ?"), {keptFile});
            }
        }

        const QDate d1(2026, 3, 1), d2(2026, 4, 1);
        Clock::setNow(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
        // Three rounds, each closing the month on a fresh copy of the books after one untimed pass of the scans,
        // so that the scans and the run find the same pages in memory.
        QList<double> scans, scanCpus, runs, runCpus, purchaseStockScans;
        bool closed = true;
        QString firstDigest;
        for (int round = 1; round <= 3; ++round) {
            if (!freshBooks()) return failed();
            const QSqlDatabase db = QSqlDatabase::database(connection);
            const qint64 backendPid = postgres ? scalarSql(db, QStringLiteral("SELECT pg_backend_pid()")).toLongLong() : 0;
            const auto cpuNow = [&] { return cpuSeconds() + serverCpuSeconds(backendPid); };
            if (postgres)
                std::printf("round %d: opened in %.2f s; sales lines %s\n", round, openSeconds,
                            qUtf8Printable(salesLinePages(db)));
            aggregateMonthLines(db, true, d1, d2);
            aggregateMonthLines(db, false, d1, d2);
            stockAsOf(db, d2.startOfDay(), false);
            if (qEnvironmentVariableIsSet("BENCH_TRACE")) traceSlowStatements(db);

            t.restart();
            double cpu = cpuNow();
            const int buyRows = aggregateMonthLines(db, true, d1, d2);
            const double buyScan = seconds(t), buyScanCpu = cpuNow() - cpu;
            t.restart();
            cpu = cpuNow();
            const int saleRows = aggregateMonthLines(db, false, d1, d2);
            const double saleScan = seconds(t), saleScanCpu = cpuNow() - cpu;
            t.restart();
            cpu = cpuNow();
            const int stockRows = int(stockAsOf(db, d2.startOfDay(), false).size());
            const double stockScan = seconds(t), stockScanCpu = cpuNow() - cpu;
            const double scan = buyScan + saleScan + stockScan, scanCpu = buyScanCpu + saleScanCpu + stockScanCpu;
            std::printf("round %d: month's lines scan: purchases %.2f s (cpu %.2f s, %d rows), sales %.2f s (cpu %.2f s, "
                        "%d rows); stock scan %.2f s (cpu %.2f s, %d rows)\n",
                        round, buyScan, buyScanCpu, buyRows, saleScan, saleScanCpu, saleRows, stockScan, stockScanCpu,
                        stockRows);

            t.restart();
            cpu = cpuNow();
            const MonthEnd::RunResult r = MonthEnd::closeMonth(db, d1);
            const double run = seconds(t), runCpu = cpuNow() - cpu;
            std::printf("round %d: closing run %.2f s (cpu %.2f s): %s (%d products); %.2f× the scans (cpu %.2f×); "
                        "load %s\n",
                        round, run, runCpu, qUtf8Printable(r.message), r.products, run / scan, runCpu / scanCpu,
                        qUtf8Printable(loadAverage()));
            const QString digest = resultDigest(db, d1, d2);
            if (round == 1) {
                firstDigest = digest;
                std::printf("results: %s\n", qUtf8Printable(digest));
            } else if (digest != firstDigest) {
                std::printf("round %d wrote other results: %s\n", round, qUtf8Printable(digest));
                closed = false;
            }
            closed = closed && r.status == MonthEnd::RunResult::Status::Closed;
            scans << scan;
            purchaseStockScans << buyScan + stockScan;
            scanCpus << scanCpu;
            runs << run;
            runCpus << runCpu;
        }
        std::printf("medians: scans %.2f s (cpu %.2f s), closing run %.2f s (cpu %.2f s), %.2f× (cpu %.2f×); "
                    "%.2f× the purchase and stock scans alone (%.2f s); peak RSS %ld MB\n",
                    median(scans), median(scanCpus), median(runs), median(runCpus), median(runs) / median(scans),
                    median(runCpus) / median(scanCpus), median(runs) / median(purchaseStockScans),
                    median(purchaseStockScans), peakKb() / 1024);
        if (postgres) {
            if (!server->dropDatabase(code, &error)) return failed();
            if (saved.isEmpty() && !server->dropDatabase(keptCode, &error)) return failed();
        }
        return closed ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }
}
