/*
 * Closing quantity of each product in one SQL statement: the opening rows of StoreInit plus the
 * signed line quantities of six kinds of bill, each counted only when posted before the given
 * moment. All parts are joined with UNION ALL and summed per ProdId, so a product with no rows in
 * any part is absent from the result.
 */
#include "closingstock.h"
#include "db.h"

namespace MonthEnd {

// TEMPORARY until the stock service lands in data/procedures: the movements of the stock rule written here.
QHash<QString, Quantity> closingQuantities(const QSqlDatabase &db, const QDateTime &before)
{
    const QString t = Dialect::flagLiteral(db, true);
    const QString f = Dialect::flagLiteral(db, false);
    // A flag column that is false or NULL gives +1, true gives -1; a purchase with RetuTag true is
    // a return, so its quantity is subtracted.
    const auto signedBy = [&](const QString &column) {
        return QStringLiteral("CASE WHEN COALESCE(m.%1, %2) = %2 THEN 1 ELSE -1 END").arg(column, f);
    };
    // Posted means confirmed, not cancelled, and confirmed strictly before the moment; this holds
    // the one placeholder of each bill part.
    const QString posted =
        QStringLiteral("m.ConfTag = %1 AND COALESCE(m.CancTag, %2) = %2 AND m.ConfDate < ?").arg(t, f);
    const auto lines = [&](const QString &master, const QString &detail, const QString &key, const QString &sign) {
        return QStringLiteral("SELECT d.ProdId, d.Quantity * (%1) AS Qty FROM %2 d JOIN %3 m ON m.%4 = d.%4 WHERE %5")
            .arg(sign, detail, master, key, posted);
    };
    // StoreInit takes no date filter; sales and take-outs are negated once more, so a sale
    // subtracts and a sales return adds, and stock-check lines always add.
    const QStringList parts = {
        QStringLiteral("SELECT ProdId, Quantity AS Qty FROM StoreInit"),
        lines(QStringLiteral("StockMaster"), QStringLiteral("StockDetail"), QStringLiteral("StocId"), signedBy(QStringLiteral("RetuTag"))),
        lines(QStringLiteral("SaleMaster"), QStringLiteral("SaleDetail"), QStringLiteral("SaleId"), QStringLiteral("-(%1)").arg(signedBy(QStringLiteral("RetuTag")))),
        lines(QStringLiteral("OrtherStockInMaster"), QStringLiteral("OrtherStockInDetail"), QStringLiteral("OrthId"), signedBy(QStringLiteral("IOTag"))),
        lines(QStringLiteral("StoreCheckMaster"), QStringLiteral("StoreCheckDetail"), QStringLiteral("ChecId"), QStringLiteral("1")),
        lines(QStringLiteral("TakeOutMaster"), QStringLiteral("TakeOutDetail"), QStringLiteral("TakeId"), QStringLiteral("-(%1)").arg(signedBy(QStringLiteral("RetuTag")))),
        lines(QStringLiteral("StockInMaster"), QStringLiteral("StockInDetail"), QStringLiteral("StockInId"), signedBy(QStringLiteral("RetuTag"))),
    };
    QVariantList params;
    // Starts at 1 because the StoreInit part has no placeholder: six values for the six bill
    // parts.
    for (int i = 1; i < parts.size(); ++i) params << Dialect::dateTime(before);
    QSqlQuery q = runSql(db,
                         QStringLiteral("SELECT ProdId, %1 FROM (%2) mv GROUP BY ProdId")
                             .arg(Dialect::sum(db, QStringLiteral("Qty")), parts.join(QStringLiteral(" UNION ALL "))),
                         params);
    // ProdId is read as a string key; the sum goes through qtyOf.
    QHash<QString, Quantity> out;
    while (q.next()) out.insert(q.value(0).toString(), qtyOf(q.value(1)));
    return out;
}

}
