/*
 * Describes and manages the scratch account set a soak runs against: the backend, the data folder
 * or database prefix, and the account code. A Target round-trips through command-line arguments
 * with toArgs and fromArgs, so it can be handed to worker processes. config turns it into a
 * ServerConfig and reads PostgreSQL details from the environment. create sets the server, makes
 * the database and seeds master data in one transaction. open only attaches to an account set, and
 * drop removes every PostgreSQL database under the prefix.
 */
#include "soaktarget.h"
#include "db.h"
#include "tdm.h"
#include <QRandomGenerator>
#include <QSqlQuery>

namespace Soak {

// The index is zero-based and the label one-based, so warehouseName(0) ends in 1. create seeds
// warehouses and opening stock under these names, and the worker picks warehouses through the same
// function.
QString warehouseName(int i) { return QStringLiteral("仓库%1").arg(i + 1); }

QStringList Target::toArgs() const
{
    return {QStringLiteral("--backend"), backend == Backend::Postgres ? QStringLiteral("pg") : QStringLiteral("sqlite"),
            QStringLiteral("--data"), dataDir, QStringLiteral("--prefix"), prefix, QStringLiteral("--code"), code};
}

Target Target::fromArgs(const QStringList &args)
{
    // A flag that is absent, or last with no value after it, gives an empty string, because
    // QStringList::value returns a default past the end.
    const auto value = [&](const char *name) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 ? args.value(i + 1) : QString();
    };
    Target t;
    // Anything other than pg, including no flag at all, selects SQLite. code keeps its default of
    // 001 when --code is absent or empty.
    t.backend = value("--backend") == QLatin1String("pg") ? Backend::Postgres : Backend::SQLite;
    t.dataDir = value("--data");
    t.prefix = value("--prefix");
    if (!value("--code").isEmpty()) t.code = value("--code");
    return t;
}

ServerConfig Target::config() const
{
    ServerConfig c;
    c.kind = backend;
    c.dataDir = dataDir;
    if (backend == Backend::Postgres) {
        // host:port[:user[:password]]; the password never travels on a command line.
        const QStringList parts = qEnvironmentVariable("STOCKDESK_TEST_PG").split(u':');
        c.host = parts.value(0);
        // Port falls back to 5432 and user to postgres when fewer fields are given. A non-numeric
        // port becomes 0 through toInt.
        c.port = parts.value(1, QStringLiteral("5432")).toInt();
        c.user = parts.value(2, QStringLiteral("postgres"));
        c.password = parts.value(3);
        c.dbPrefix = prefix;
    }
    return c;
}

bool Target::open(QString *error) const
{
    // Unlike create, this neither creates the database nor seeds data. It only sets the server and
    // opens the account set named by code.
    dm().setServer(DbServer::create(config()));
    return dm().openAccountSet(code, error);
}

bool Target::create(QString *error) const
{
    dm().setServer(DbServer::create(config()));
    // Each step returns false at once when it fails, leaving error as that step set it.
    if (!dm().server()->openMaster(TDM::CnnMdbName, error)) return false;
    // Nobody signs in to the scratch books: the administrator gets a password no one knows.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    if (!dm().server()->createDatabase(code, password, error)) return false;
    if (!dm().openAccountSet(code, error)) return false;
    try {
        const QSqlDatabase db = dm().Cnn();
        // Every seed row goes into one transaction. A DbError from any insert skips commit, and
        // the catch turns it into a false return with the message in error.
        Transaction tx(db);
        for (quint32 i = 1; i <= kProducts; ++i) {
            // Ids are zero-padded to three digits, P001 … P008 for kProducts = 8, matching the
            // worker's product(). For i = 1 the stock price is 123457 + 1111 = 124568 units.
            const QString id = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
            runSql(db,
                   QStringLiteral("INSERT INTO Products (ProdId, EditProdId, ProdName, Unit, PricStoc, PricSale) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {id, id, QStringLiteral("货品%1").arg(i), QStringLiteral("个"),
                    Money::fromUnits(123457 + i * 1111).toString(), Money::fromUnits(234568 + i * 1313).toString()});
        }
        for (quint32 i = 1; i <= kParties; ++i) {
            // Customers and suppliers share the padded number, so C001 and S001 both exist for
            // each n. fillHeader builds party ids in the same format.
            const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            runSql(db, QStringLiteral("INSERT INTO Customers (CustId, EditCustId, CustName) VALUES (?, ?, ?)"),
                   {QStringLiteral("C") + n, QStringLiteral("C") + n, QStringLiteral("客户") + n});
            runSql(db, QStringLiteral("INSERT INTO Suppliers (SuppId, EditSuppId, SuppName) VALUES (?, ?, ?)"),
                   {QStringLiteral("S") + n, QStringLiteral("S") + n, QStringLiteral("供应商") + n});
        }
        for (quint32 w = 0; w < kWarehouses; ++w) {
            const QString n = QStringLiteral("W%1").arg(w + 1);
            runSql(db, QStringLiteral("INSERT INTO WareHouse (WareId, EditWareId, WareName) VALUES (?, ?, ?)"),
                   {n, n, warehouseName(int(w))});
            // Only odd-numbered products get opening stock: P001, P003, P005 and P007 in every
            // warehouse. Even-numbered ones have none. For i = 3 the quantity is 10025 + 303 =
            // 10328 units.
            for (quint32 i = 1; i <= kProducts; i += 2) {
                const QString id = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
                runSql(db,
                       QStringLiteral("INSERT INTO StoreInit (ProdId, EditProdId, WareName, Quantity, UnitPric) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {id, id, warehouseName(int(w)), Quantity::fromUnits(10025 + i * 101).toString(),
                        Money::fromUnits(113579).toString()});
            }
        }
        tx.commit();
    } catch (const DbError &e) {
        if (error) *error = e.message();
        return false;
    }
    return true;
}

void Target::drop() const
{
    // Embedded targets and an empty prefix are left alone. With an empty prefix, LIKE '%' would
    // match every database.
    if (backend != Backend::Postgres || prefix.isEmpty()) return;
    dm().closeAll();
    ServerConfig c = config();
    // The inner block ends db's lifetime before conn's, so the database handle is released first.
    ScopedConnection conn(QStringLiteral("soakdrop"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn.name());
        db.setHostName(c.host);
        db.setPort(c.port);
        db.setUserName(c.user);
        db.setPassword(c.password);
        // Connects to the postgres maintenance database, because PostgreSQL cannot drop the
        // database a connection is attached to.
        db.setDatabaseName(QStringLiteral("postgres"));
        // If the connection fails, nothing is dropped and nothing is reported.
        if (!db.open()) return;
        QStringList names;
        try {
            // LIKE also treats _ and % inside the prefix as wildcards. The startsWith test below
            // therefore keeps only names that literally begin with the prefix.
            QSqlQuery q = runSql(db, QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                 {prefix + u'%'});
            while (q.next()) names << q.value(0).toString();
            for (const QString &n : names) {
                // Names come from the catalogue and start with our own generated prefix.
                if (!n.startsWith(prefix)) continue;
                // Other sessions on the database are terminated first, excluding this one, because
                // PostgreSQL refuses to drop a database that still has connections.
                runSql(db, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                          "WHERE datname = ? AND pid <> pg_backend_pid()"),
                       {n});
                // The name is quoted as an identifier because DROP DATABASE takes no bind
                // parameter.
                runSql(db, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Dialect::quoteIdent(n)));
            }
        } catch (const DbError &e) {
            // An error is logged and ends the loop, so databases not yet reached are kept.
            qWarning("soak: %s", qPrintable(e.message()));
        }
    }
}

} // namespace Soak
