// Closing a month on the embedded store (or on PostgreSQL with BENCH_PG=1 and STOCKDESK_TEST_PG=host:port[:user]):
// N products, M bill lines (half purchases, half sales, 80 % of them in
// the month), compared with the plain aggregate scan of the month's lines plus the stock scan.
// usage: bench_monthend [products=10000] [lines=1000000]
// BENCH_BOOKS=FILE keeps the filled books in FILE (made on the first run) and starts later runs from a copy.
#include "clock.h"
#include "../benchstats.h"
#include "db.h"
#include "dbserver.h"
#include "monthend.h"
#include "procedures/stock.h"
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
    runSql(db, QStringLiteral("ANALYZE"));
}
}

int main(int argc, char **argv)
{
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
    QString error;
    if (postgres) {
        if (!server->openMaster(QStringLiteral("master"), &error)) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(error));
            return 1;
        }
        if (server->databaseExists(QStringLiteral("001"))) server->dropDatabase(QStringLiteral("001"), &error);
    }
    const QString saved = postgres ? QString() : qEnvironmentVariable("BENCH_BOOKS");
    const bool reuse = !saved.isEmpty() && QFile::exists(saved);
    bool made = server->createDatabase(QStringLiteral("001"), QStringLiteral("bench"), &error);
    if (made && reuse) {
        const QString file = dir.filePath(QStringLiteral("LV001.db"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(file + suffix);
        made = QFile::copy(saved, file);
        if (!made) error = QStringLiteral("cannot copy ") + saved;
    }
    if (!made || !server->openAccountSet(QStringLiteral("bench"), QStringLiteral("001"), &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    }
    try {
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
        QElapsedTimer t;
        t.start();
        if (reuse) {
            std::printf("books copied from %s\n", qUtf8Printable(saved));
        } else {
            fill(db, products, lines);
            std::printf("filled %d products, %d lines in %.1f s\n", products, lines, seconds(t));
            if (!saved.isEmpty()) runSql(db, QStringLiteral("VACUUM INTO ?"), {saved});
        }

        const QDate d1(2026, 3, 1), d2(2026, 4, 1);
        Clock::setNow(QDateTime(QDate(2026, 4, 5), QTime(9, 0)));
        if (qEnvironmentVariableIsSet("BENCH_TRACE")) traceSlowStatements(db);
        // Three rounds of scans and closing run; between rounds the month is reopened, which puts back the
        // figures the run started from, so every round closes the same month from the same figures.
        QList<double> scans, scanCpus, runs, runCpus;
        bool closed = true;
        for (int round = 1; round <= 3; ++round) {
            t.restart();
            double cpu = cpuSeconds();
            QSqlQuery scan = runSql(db,
                                    QStringLiteral("SELECT d.ProdId, %1, %2 "
                                                   "FROM StockDetail d JOIN StockMaster m ON m.StocId = d.StocId "
                                                   "WHERE m.ConfDate >= ? AND m.ConfDate < ? GROUP BY d.ProdId")
                                        .arg(Dialect::sum(db, QStringLiteral("d.Quantity")),
                                             Dialect::sum(db, QStringLiteral("mmul(d.UnitPric, d.Quantity)"))),
                                    {Dialect::date(d1), Dialect::date(d2)});
            int rows = 0;
            while (scan.next()) ++rows;
            scan.finish();
            const double monthScan = seconds(t), monthScanCpu = cpuSeconds() - cpu;
            t.restart();
            cpu = cpuSeconds();
            const int stockRows = int(stockAsOf(db, d2.startOfDay(), false).size());
            const double stockScan = seconds(t), stockScanCpu = cpuSeconds() - cpu;
            std::printf("round %d: month purchase scan %.2f s (cpu %.2f s, %d rows), stock scan %.2f s (cpu %.2f s, "
                        "%d rows)\n",
                        round, monthScan, monthScanCpu, rows, stockScan, stockScanCpu, stockRows);

            t.restart();
            cpu = cpuSeconds();
            const MonthEnd::RunResult r = MonthEnd::closeMonth(db, d1);
            const double run = seconds(t), runCpu = cpuSeconds() - cpu;
            std::printf("round %d: closing run %.2f s (cpu %.2f s): %s (%d products); %.2f× the scans (cpu %.2f×); "
                        "load %s\n",
                        round, run, runCpu, qUtf8Printable(r.message), r.products, run / (monthScan + stockScan),
                        runCpu / (monthScanCpu + stockScanCpu), qUtf8Printable(loadAverage()));
            closed = closed && r.status == MonthEnd::RunResult::Status::Closed;
            scans << monthScan + stockScan;
            scanCpus << monthScanCpu + stockScanCpu;
            runs << run;
            runCpus << runCpu;
            if (round < 3) MonthEnd::reopen(db, QStringLiteral("2026"), QStringLiteral("03"));
        }
        std::printf("medians: scans %.2f s (cpu %.2f s), closing run %.2f s (cpu %.2f s), %.2f× (cpu %.2f×); "
                    "peak RSS %ld MB\n",
                    median(scans), median(scanCpus), median(runs), median(runCpus), median(runs) / median(scans),
                    median(runCpus) / median(scanCpus), peakKb() / 1024);
        return closed ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }
}
