#pragma once
// Opening stock (StoreInit) without widgets: the rows as entered, loaded and saved whole.
#include "money.h"
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

namespace StoreInit {

// The columns of a row as the grid holds them (EditProdId, ProdId, WareName, Quantity, UnitPric, ConfDate).
QList<QVariantMap> load(const QSqlDatabase &db);
// Replaces every row of StoreInit with `rows` in one transaction; ProdId of each row is looked up from its
// code (empty when no product matches). Throws DbError and leaves the table as it was on failure.
void save(const QSqlDatabase &db, const QList<QVariantMap> &rows);

}
