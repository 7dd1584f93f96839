// Stock on hand of every product in every warehouse, and GetStorQty's "A" row set for every warehouse and for
// one, over generated bills, against the plain aggregate scan of the same lines; then the save and the posting
// of a 5,000-line stock check. Usage: stockbench [LINES] (default 1000000) on SQLite in a temporary folder; with
// STOCKDESK_BENCH_PG=host:port:user also on a scratch PostgreSQL database "stockbench".
// STOCKBENCH_ONLY_PG=1 skips SQLite.
#include "benchstats.h"
#include "db.h"
#include "procedures/stock.h"
#include "schema.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Table and column names of one kind of bill. lineKey is the detail table's column holding the
// bill id; it matches key except in the Disassembly entry, where only the letter case differs.
struct Kind {
    const char *master;
    const char *detail;
    const char *key;
    const char *lineKey;
    const char *wares;   // master warehouse columns
};
// Eleven kinds, dealt to bills in turn: with the default million lines, the 100,000 bills give the
// first ten kinds 9,091 each and the last 9,090.
const Kind kKinds[] = {
    {"SaleMaster", "SaleDetail", "SaleId", "SaleId", "WareName"},
    {"StockMaster", "StockDetail", "StocId", "StocId", "WareName"},
    {"StoreChangeMaster", "StoreChangeDetail", "ChanId", "ChanId", "OutWareName,InWareName"},
    {"OrtherStockInMaster", "OrtherStockInDetail", "OrthId", "OrthId", "WareName"},
    {"StoreCheckMaster", "StoreCheckDetail", "ChecId", "ChecId", "WareName"},
    {"TakeOutMaster", "TakeOutDetail", "TakeId", "TakeId", "WareName"},
    {"StockInMaster", "StockInDetail", "StockInId", "StockInId", "WareName"},
    {"AssemblageMaster", "AssemblageDetail", "AsseId", "AsseId", "OutWareName,InWareName"},
    {"DisassemblyMaster", "DisassemblyDetail", "DisAId", "DisaId", "OutWareName,InWareName"},
    {"Adjunct_M", "Adjunct_D", "SaleId", "SaleId", "WareName"},
    {"QualCh_M", "QualCh_D", "SaleId", "SaleId", "WareName"},
};

// Writes 10,000 products and lines/10 bills of ten lines each in one transaction, from a fixed
// seed, so both engines get identical rows. The division drops a remainder: 25 lines make 2 bills,
// as do 20 lines.
void generate(const QSqlDatabase &db, int lines)
{
    QRandomGenerator rng(42);
    Transaction tx(db);
    // Ids are zero-padded to five digits, P00007 for 7, the same form as the line and check-bill
    // ids drawn from 0 to 9999.
    for (int p = 0; p < 10000; ++p)
        runSql(db, QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc, PricSale) "
                                  "VALUES (?, ?, ?, '个', 1, 2)"),
               {QStringLiteral("P%1").arg(p, 5, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(p, 5, 10, QLatin1Char('0')),
                QStringLiteral("货品%1").arg(p)});
    // Rows gathered per table and written many to a statement: the server, not the round trips, sets the pace.
    struct Batch {
        QString head;   // INSERT INTO table (columns) VALUES
        QString tuple;  // (?, ?, ...)
        // One placeholder group per gathered row, joined with commas after head when flushed.
        QStringList tuples;
        // Bound values of all gathered rows in row order, one per column for each row.
        QVariantList values;
    };
    // Keyed by table; head and tuple come from a table's first row, so every row of that table
    // must give the same columns in the same order, which each kind does.
    QHash<QString, Batch> batches;
    // Sends the gathered rows as one multi-row INSERT and empties the batch; an empty batch sends
    // nothing.
    const auto flush = [&db](Batch &batch) {
        if (batch.tuples.isEmpty()) return;
        runSql(db, batch.head + batch.tuples.join(u','), batch.values);
        batch.tuples.clear();
        batch.values.clear();
    };
    const auto add = [&](const QString &table, const QStringList &cols, const QVariantList &vals) {
        Batch &batch = batches[table];
        if (batch.head.isEmpty()) {
            batch.head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, cols.join(u','));
            batch.tuple = u'(' + QStringList(cols.size(), QStringLiteral("?")).join(u',') + u')';
        }
        batch.tuples << batch.tuple;
        batch.values += vals;
        // At 1,000 rows the batch is written: a SaleDetail batch then binds 4,000 values, an
        // AssemblageMaster batch 8,000.
        if (batch.tuples.size() >= 1000) flush(batch);
    };
    const int perBill = 10;
    for (int b = 0; b < lines / perBill; ++b) {
        // Bill b takes kind b mod 11: bill 0 a sale, bill 1 a purchase, bill 11 a sale again.
        const Kind &k = kKinds[b % std::size(kKinds)];
        const QString id = QStringLiteral("B%1").arg(b);
        const QStringList wares = QString::fromLatin1(k.wares).split(u',');
        QStringList cols = {QString::fromLatin1(k.key), QStringLiteral("Edit") + QString::fromLatin1(k.key),
                            QStringLiteral("ConfTag"), QStringLiteral("CancTag")};
        // About nine bills in ten get ConfTag set and one in twenty CancTag, drawn independently,
        // so some get both.
        QVariantList vals = {id, id, Dialect::flag(rng.bounded(10) != 0), Dialect::flag(rng.bounded(20) == 0)};
        // One warehouse column, or out and in for the two-warehouse kinds; each value is one of
        // 仓库0 to 仓库4.
        for (const QString &w : wares) {
            cols << w;
            vals << QStringLiteral("仓库%1").arg(rng.bounded(5));
        }
        // AssemblageMaster and DisassemblyMaster rows also carry a product and a quantity of 3;
        // StoreChangeMaster, the third two-warehouse kind, carries neither.
        if (wares.size() == 2 && QString::fromLatin1(k.master) != QLatin1String("StoreChangeMaster")) {
            cols << QStringLiteral("ProdId") << QStringLiteral("Quantity");
            vals << QStringLiteral("P%1").arg(rng.bounded(10000), 5, 10, QLatin1Char('0')) << 3;
        }
        add(QString::fromLatin1(k.master), cols, vals);
        const bool exchange = QString::fromLatin1(k.detail) == QLatin1String("QualCh_D");
        QStringList lineCols = {QString::fromLatin1(k.lineKey), QStringLiteral("ProdId"), QStringLiteral("EditProdId"),
                                QStringLiteral("Quantity")};
        if (exchange) lineCols << QStringLiteral("ChTag");
        for (int l = 0; l < perBill; ++l) {
            const QString p = QStringLiteral("P%1").arg(rng.bounded(10000), 5, 10, QLatin1Char('0'));
            // Quantity text with whole part 1 to 99 and fraction 10 to 98, such as 42.57; bounded
            // excludes its upper limit.
            QVariantList line = {id, p, p, QStringLiteral("%1.%2").arg(rng.bounded(1, 100)).arg(rng.bounded(10, 99))};
            // Only QualCh_D lines get ChTag, 2001 or 2002 at even odds.
            if (exchange) line << (rng.bounded(2) ? QStringLiteral("2001") : QStringLiteral("2002"));
            add(QString::fromLatin1(k.detail), lineCols, line);
        }
    }
    // Writes each table's remainder of under 1,000 rows before the commit.
    for (Batch &batch : batches) flush(batch);
    tx.commit();
}

struct Timing {
    double wall = 0;
    double cpu = 0;   // this process only: for PostgreSQL the server's work is not in it
};

// Runs f once and returns the elapsed wall seconds and this process's processor seconds from
// cpuSeconds.
Timing timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    f();
    return {t.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
}

// Each measure five times in turn; the medians and their ratio, in wall and processor time.
void measure(const QSqlDatabase &db, const char *engine)
{
    QStringList parts;
    for (const Kind &k : kKinds) parts << QStringLiteral("SELECT ProdId, Quantity FROM %1").arg(QString::fromLatin1(k.detail));
    // The reference: Quantity summed per ProdId over the lines of all eleven detail tables, with
    // no join to the masters, so posting, cancelling, warehouse and direction are all ignored.
    const QString plain = QStringLiteral("SELECT ProdId, %1 FROM (%2) x GROUP BY ProdId")
                              .arg(Dialect::sum(db, QStringLiteral("Quantity")), parts.join(QStringLiteral(" UNION ALL ")));
    QList<double> scans, stocks, scanCpus, stockCpus, ones, oneCpus, listAll, listWare;
    // Row count of GetStorQty's A set for all products in one warehouse, or in every warehouse
    // with *ALL.
    const auto getStorQty = [&db](const QString &ware) {
        return GetStorQty(db, {{QStringLiteral("@ProdId"), QStringLiteral("*ALL")}, {QStringLiteral("@WareName"), ware},
                               {QStringLiteral("@Tag"), QStringLiteral("A")}})
            .rows.size();
    };
    for (int run = 0; run < 5; ++run) {
        int rows = 0;
        // Stepping through every row puts the fetch, not only the query, into the time.
        const Timing scan = timed([&] {
            QSqlQuery q = runSql(db, plain);
            while (q.next()) ++rows;
        });
        qsizetype figures = 0;
        const Timing stock = timed([&] { figures = stockAsOf(db, {}, true).size(); });
        const Timing one = timed([&] {
            // Products 0, 97, …, 9603 in 仓库1, all among the 10,000 generated.
            for (int i = 0; i < 100; ++i)
                StockOnHand(db, QStringLiteral("P%1").arg(i * 97, 5, 10, QLatin1Char('0')), QStringLiteral("仓库1"));
        });
        qsizetype listed = 0;
        const Timing all = timed([&] { listed = getStorQty(QStringLiteral("*ALL")); });
        const Timing ware = timed([&] { getStorQty(QStringLiteral("仓库1")); });
        listAll << all.wall;
        listWare << ware.wall;
        std::printf("%s run %d: GetStorQty A *ALL/*ALL %.3f s (%lld rows, ratio %.2f), *ALL/仓库1 %.3f s (ratio %.2f)\n",
                    engine, run + 1, all.wall, (long long)listed, all.wall / scan.wall, ware.wall, ware.wall / scan.wall);
        scans << scan.wall;
        stocks << stock.wall;
        scanCpus << scan.cpu;
        stockCpus << stock.cpu;
        // A hundred calls took one.wall seconds, so multiplying by 10 gives milliseconds per call:
        // 0.05 s makes 0.5 ms.
        ones << one.wall * 10.0;
        oneCpus << one.cpu * 10.0;
        // Ratios divide by the plain scan of the same round: stock 1.2 s over a 0.4 s scan prints
        // 3.00.
        std::printf("%s run %d: plain scan %.3f s (cpu %.3f s, %d products), stock per product and warehouse %.3f s "
                    "(cpu %.3f s, %lld figures), ratio %.2f (cpu %.2f); StockOnHand %.3f ms each (cpu %.3f ms); "
                    "load %s\n",
                    engine, run + 1, scan.wall, scan.cpu, rows, stock.wall, stock.cpu, (long long)figures,
                    stock.wall / scan.wall, stock.cpu / scan.cpu, one.wall * 10.0, one.cpu * 10.0,
                    qPrintable(loadAverage()));
    }
    // Five values per list, so median takes the third after sorting.
    std::printf("%s medians: plain scan %.3f s (cpu %.3f s), stock %.3f s (cpu %.3f s), ratio %.2f (cpu %.2f); "
                "StockOnHand %.3f ms (cpu %.3f ms)\n",
                engine, median(scans), median(scanCpus), median(stocks), median(stockCpus),
                median(stocks) / median(scans), median(stockCpus) / median(scanCpus), median(ones), median(oneCpus));
    std::printf("%s medians: GetStorQty A *ALL/*ALL %.3f s, ratio %.2f; *ALL/仓库1 %.3f s, ratio %.2f\n", engine,
                median(listAll), median(listAll) / median(scans), median(listWare), median(listWare) / median(scans));
    // Flushed so the results show before the check-bill runs when stdout is a pipe or a file.
    std::fflush(stdout);
}

// A 5,000-line stock check saved unposted, then posted, in one transaction each; removed again afterwards.
void measureCheckBill(const QSqlDatabase &db, const char *engine)
{
    QList<double> saves, posts;
    for (int run = 0; run < 3; ++run) {
        // A fresh id per run, CHK0 to CHK2, whose rows are deleted before the next run.
        const QString id = QStringLiteral("CHK%1").arg(run);
        const Timing save = timed([&] {
            Transaction tx(db);
            runSql(db, QStringLiteral("INSERT INTO StoreCheckMaster (ChecId, EditChecId, WareName, ConfTag, CancTag) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                   {id, id, QStringLiteral("仓库2"), Dialect::flag(false), Dialect::flag(false)});
            QSqlQuery ins(db);
            ins.prepare(QStringLiteral("INSERT INTO StoreCheckDetail (ChecId, ProdId, EditProdId, Quantity) VALUES (?, ?, ?, ?)"));
            for (int l = 0; l < 5000; ++l) {
                // Even products P00000 to P09998: 5,000 distinct ones, all generated.
                const QString p = QStringLiteral("P%1").arg(l * 2, 5, 10, QLatin1Char('0'));
                ins.addBindValue(id);
                ins.addBindValue(p);
                ins.addBindValue(p);
                // l % 7 - 3 runs from -3 to 3, giving -3.25, -2.25, -1.25, 0.25, 1.25, 2.25 and
                // 3.25 in turn.
                ins.addBindValue(QStringLiteral("%1.25").arg(l % 7 - 3));
                // A failed insert ends the measure with DbError before the commit.
                if (!ins.exec()) throw DbError(ins.lastError().text());
            }
            tx.commit();
        });
        const Timing post = timed([&] {
            Transaction tx(db);
            // Posting is only the ConfTag update; whatever the database does on that update falls
            // inside this time.
            runSql(db, QStringLiteral("UPDATE StoreCheckMaster SET ConfTag = ? WHERE ChecId = ?"), {Dialect::flag(true), id});
            tx.commit();
        });
        saves << save.wall;
        posts << post.wall;
        // Removal is untimed, so every run starts from the same books; the lines go first, then
        // their master.
        Transaction tx(db);
        runSql(db, QStringLiteral("DELETE FROM StoreCheckDetail WHERE ChecId = ?"), {id});
        runSql(db, QStringLiteral("DELETE FROM StoreCheckMaster WHERE ChecId = ?"), {id});
        tx.commit();
    }
    // Medians of three runs, the second value after sorting, shown in milliseconds.
    std::printf("%s 5,000-line stock check medians: save %.1f ms, post %.1f ms, together %.1f ms; load %s\n", engine,
                median(saves) * 1000, median(posts) * 1000, (median(saves) + median(posts)) * 1000,
                qPrintable(loadAverage()));
    std::fflush(stdout);
}

// STOCKBENCH_NO_BALANCE=1 drops the stored balance's triggers, to see what they cost a bill's save and posting
// (the stock figures are then not measured).
bool dropBalanceTriggers(const QSqlDatabase &db)
{
    // Returns true after dropping, and the caller then skips measure; the check bill is still
    // timed.
    if (!qEnvironmentVariableIsSet("STOCKBENCH_NO_BALANCE")) return false;
    const QStringList drops = StockRule::balanceTriggerDropScript(db);
    runScript(db, drops);
    std::printf("balance triggers dropped\n");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument reads as 0, giving products but no bills.
    const int lines = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    try {
        // Removed with its files when the try block ends, and the SQLite book with it unless
        // STOCKBENCH_DB put the book elsewhere.
        QTemporaryDir dir;
        if (!qEnvironmentVariableIsSet("STOCKBENCH_ONLY_PG")) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
            // STOCKBENCH_DB keeps the generated book at that path for a closer look.
            db.setDatabaseName(qEnvironmentVariableIsSet("STOCKBENCH_DB") ? qEnvironmentVariable("STOCKBENCH_DB")
                                                                           : dir.filePath(QStringLiteral("bench.db")));
            if (!db.open()) throw DbError(db.lastError().text());
            // Registered on the open connection before the schema is created and before any query
            // runs.
            registerSqliteFunctions(db);
            {
                Transaction tx(db);
                Schema::createAccountSet(db, QStringLiteral("bench-pw"));
                tx.commit();
            }
            std::printf("SQLite: generating %d lines...\n", lines);
            std::fflush(stdout);
            generate(db, lines);
            // Fresh planner statistics over the generated rows before anything is timed.
            runSql(db, QStringLiteral("ANALYZE"));
            if (!dropBalanceTriggers(db)) measure(db, "SQLite");
            measureCheckBill(db, "SQLite");
            db.close();
        }
        // The db object's scope has ended, so the connection can be removed.
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
        const QStringList pg = qEnvironmentVariable("STOCKDESK_BENCH_PG").split(u':');
        // Needs host, port and user; an unset variable splits to one empty part, which skips
        // PostgreSQL.
        if (pg.size() >= 3) {
            // Connects to the postgres database, since stockbench cannot be dropped while
            // connected to it.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("benchadmin"));
            admin.setHostName(pg[0]);
            admin.setPort(pg[1].toInt());
            admin.setUserName(pg[2]);
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (!admin.open()) throw DbError(admin.lastError().text());
            // A stockbench left over from an interrupted run is replaced.
            runSql(admin, QStringLiteral("DROP DATABASE IF EXISTS stockbench"));
            runSql(admin, QStringLiteral("CREATE DATABASE stockbench"));
            {
                // The inner scope ends db before removeDatabase, which Qt expects with no handle
                // to the connection still alive.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("benchpg"));
                db.setHostName(pg[0]);
                db.setPort(pg[1].toInt());
                db.setUserName(pg[2]);
                db.setDatabaseName(QStringLiteral("stockbench"));
                if (!db.open()) throw DbError(db.lastError().text());
                {
                    Transaction tx(db);
                    Schema::createAccountSet(db, QStringLiteral("bench-pw"));
                    tx.commit();
                }
                std::printf("PostgreSQL: generating %d lines...\n", lines);
                generate(db, lines);
                runSql(db, QStringLiteral("ANALYZE"));
                if (!dropBalanceTriggers(db)) measure(db, "PostgreSQL");
                measureCheckBill(db, "PostgreSQL");
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("benchpg"));
            // Dropped only after the benchpg connection is closed and removed.
            runSql(admin, QStringLiteral("DROP DATABASE IF EXISTS stockbench"));
        }
    } catch (const DbError &e) {
        // An error on either engine ends the program with 1; one during SQLite skips PostgreSQL.
        std::fprintf(stderr, "stockbench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
