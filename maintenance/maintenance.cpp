/*
 * Empties whole groups of account-set tables and brings the database up to the schema held in
 * code. listedTables gives a fixed, ordered list of names, tablesToDelete keeps those the schema
 * describes and the database holds, and deleteAll empties them in one transaction. tidy first
 * records the stored version and runs the upgrade steps. It then uses one transaction to create
 * missing tables, add missing columns, fill empty sales discounts, reinstall the stock triggers
 * and rebuild the stock balance.
 */
#include "maintenance.h"
#include "db.h"
#include "procedures/stock.h"
#include "schema.h"

namespace Maintenance {

const QStringList &listedTables(DataSet set)
{
    static const QStringList business = {
        QStringLiteral("StoreInit"),         QStringLiteral("StockOrderDetail"),    QStringLiteral("StockOrderMaster"),
        QStringLiteral("StockDetail"),       QStringLiteral("StockMaster"),         QStringLiteral("StockInDetail"),
        QStringLiteral("StockInMaster"),     QStringLiteral("StoreChangeDetail"),   QStringLiteral("StoreChangeMaster"),
        QStringLiteral("StoreCheckDetail"),  QStringLiteral("StoreCheckMaster"),    QStringLiteral("SaleOrderDetail"),
        QStringLiteral("SaleOrderMaster"),   QStringLiteral("SaleDetail"),          QStringLiteral("SaleMaster"),
        QStringLiteral("QualCh_D"),          QStringLiteral("QualCh_M"),            QStringLiteral("Adjunct_D"),
        QStringLiteral("Adjunct_M"),         QStringLiteral("AssemblageDetail"),    QStringLiteral("AssemblageMaster"),
        QStringLiteral("DisassemblyDetail"), QStringLiteral("DisassemblyMaster"),   QStringLiteral("OrtherStockInDetail"),
        QStringLiteral("OrtherStockInMaster"), QStringLiteral("TakeOutDetail"),     QStringLiteral("TakeOutMaster"),
        QStringLiteral("PayMentDetail"),     QStringLiteral("PayMent"),             QStringLiteral("PayBalance"),
        QStringLiteral("StockMonthPrice")};
    static const QStringList master = {
        QStringLiteral("Cotegories"), QStringLiteral("Customers"), QStringLiteral("Employees"),
        QStringLiteral("Products"),   QStringLiteral("Prokind"),   QStringLiteral("Regions"),
        QStringLiteral("SaleMans"),   QStringLiteral("Suppliers"), QStringLiteral("ProductsDetail")};
    // Any set other than Business yields the master list; the lists are built once and returned by
    // reference.
    return set == DataSet::Business ? business : master;
}

QStringList tablesToDelete(const QSqlDatabase &db, DataSet set)
{
    QStringList out;
    for (const QString &name : listedTables(set)) {
        const Schema::Table *t = Schema::findTable(name);
        // The schema's spelling of the name is kept, not the list's; names the schema does not
        // know or the database lacks are dropped without a message, and the list order is kept.
        if (t && Schema::tableExists(db, t->name)) out << t->name;
    }
    return out;
}

void deleteAll(const QSqlDatabase &db, DataSet set)
{
    const QStringList tables = tablesToDelete(db, set);
    // If any DELETE throws, commit is never reached, so the header's promise that nothing is
    // deleted rests on the transaction rolling back when it leaves scope.
    Transaction tx(db);
    for (const QString &t : tables) runSql(db, QStringLiteral("DELETE FROM ") + t);
    tx.commit();
}

int copyCustomerDiscounts(const QSqlDatabase &db)
{
    // Only bills with a NULL discount are touched, and only when their customer has a non-NULL
    // discount, so the row count counts real fills; a bill for a missing customer, or a customer
    // without a rate, stays NULL.
    QSqlQuery q = runSql(db, QStringLiteral(
        "UPDATE SaleMaster SET DisCount = (SELECT c.Discount FROM Customers c WHERE c.CustId = SaleMaster.CustId) "
        "WHERE DisCount IS NULL AND EXISTS (SELECT 1 FROM Customers c WHERE c.CustId = SaleMaster.CustId "
        "AND c.Discount IS NOT NULL)"));
    return q.numRowsAffected();
}

TidyResult tidy(const QSqlDatabase &db)
{
    TidyResult r;
    // Read before the upgrade so the result can show both versions.
    r.versionBefore = Schema::storedVersion(db);
    // The upgrade runs outside the transaction below, so a later failure there does not undo it.
    Schema::upgrade(db);
    {
        Transaction tx(db);
        for (const Schema::Table &t : Schema::accountSetTables()) {
            if (!Schema::tableExists(db, t.name)) {
                // A freshly created table is counted once as "Table" and its columns are not
                // checked this time round.
                runScript(db, Schema::createStatements(backendOf(db), t));
                r.repaired << t.name;
                continue;
            }
            const QStringList have = Schema::databaseColumns(db, t.name);
            for (const Schema::Column &c : t.columns) {
                // A counter cannot be added to a table that has rows; such a table is left as it is.
                if (have.contains(c.name.toLower()) || c.kind == Schema::Kind::Counter) continue;
                Schema::ensureColumn(db, t.name, c.name);
                r.repaired << t.name + u'.' + c.name;
            }
        }
        // Runs inside the same transaction, so a failing trigger script or rebuild also undoes the
        // filled discounts and the added tables.
        r.discountsFilled = copyCustomerDiscounts(db);
        // The stored stock figures are written again from the bills, whatever wrote behind the triggers.
        runScript(db, StockRule::balanceTriggerScript(db));
        // The rebuild follows the trigger script so that the triggers are in place for whatever is
        // written next.
        StockRule::rebuildBalance(db);
        tx.commit();
    }
    r.versionAfter = Schema::storedVersion(db);
    return r;
}

}
