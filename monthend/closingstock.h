#pragma once
// Closing stock of every product over all warehouses as of a moment (movements posted before it).
#include "money.h"
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace MonthEnd {
// ProdId → quantity; products without movements are missing (count as 0).
QHash<QString, Quantity> closingQuantities(const QSqlDatabase &db, const QDateTime &before);
}
