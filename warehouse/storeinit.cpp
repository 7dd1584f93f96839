/*
 * Reads and rewrites the opening-stock table StoreInit as plain row maps, with no widgets
 * involved. load returns every row ordered by product code, then by warehouse. save deletes all
 * rows and inserts the given ones inside one transaction, resolving each row's ProdId from its
 * code first.
 */
#include "storeinit.h"
#include "billdescriptor.h"
#include "db.h"
#include "linemodel.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace StoreInit {

namespace {
const QString kTable = QStringLiteral("StoreInit");
// The SELECT and the INSERT both use this list, so they share the same columns in the same order;
// the INSERT gets one "?" per entry.
const QStringList kColumns = {QStringLiteral("ProdId"), QStringLiteral("EditProdId"), QStringLiteral("WareName"),
                              QStringLiteral("Quantity"), QStringLiteral("UnitPric"), QStringLiteral("ConfDate")};
}

QList<QVariantMap> load(const QSqlDatabase &db)
{
    QSqlQuery q = runSql(db, QStringLiteral("SELECT %1 FROM StoreInit ORDER BY EditProdId, WareName")
                                 .arg(kColumns.join(QStringLiteral(", "))));
    QList<QVariantMap> out;
    while (q.next()) out << BillDocument::readRow(kTable, q.record());
    return out;
}

void save(const QSqlDatabase &db, const QList<QVariantMap> &rows)
{
    Transaction tx(db);
    runSql(db, QStringLiteral("DELETE FROM StoreInit"));
    QStringList marks(kColumns.size(), QStringLiteral("?"));
    const QString insert = QStringLiteral("INSERT INTO StoreInit (%1) VALUES (%2)")
                               .arg(kColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (QVariantMap row : rows) {
        const QString code = row.value(QStringLiteral("EditProdId")).toString().trimmed();
        // An empty code skips the lookup and stores an empty ProdId.
        const auto product = code.isEmpty() ? std::nullopt : BillLines::productByCode(db, code);
        row.insert(QStringLiteral("ProdId"), product ? product->prodId : QString());
        row.insert(QStringLiteral("EditProdId"), code);
        QVariantList params;
        for (const QString &c : kColumns) params << bindColumnValue(kTable, c, row.value(c));
        runSql(db, insert, params);
    }
    // Commit is reached only after every insert has run; an exception from runSql leaves tx
    // uncommitted.
    tx.commit();
}

}
