#pragma once
// Stock on hand: the one rule of which bills move stock, the stored balance kept equal to it by triggers, the
// procedure GetStorQty over the balance, and the calls that the program, month-end and reports make.
#include "money.h"
#include "procedures.h"
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace StockRule {

// Restrictions pushed into every branch of the movements, so that one product or one warehouse reads
// through the indexes instead of scanning.
struct Filter {
    QString prodId;      // "" = every product
    QString wareName;    // "" = every warehouse
    QDateTime before;    // invalid = no bound; else only bills posted (ConfDate) before it; opening stock always
    QDateTime since;     // invalid = no bound; else only bills posted at or after it, and no opening stock
    bool bills = false;  // add each movement's bill: YwName, BillId, BillNo, RelaId, RelaSide ('C'/'S'), Pric
    bool orUndated = false;   // with `since`: also the bills posted without a ConfDate
};

// YwName of the opening-stock rows (their BillId is NULL).
inline const QString OpeningKind = QStringLiteral("期初库存");

struct Fragment {
    QString sql;          // SELECT ... UNION ALL SELECT ...
    QVariantList params;  // bound in order
};

// The signed stock movements as one UNION ALL with the columns ProdId, WareName, Qty, MoveDate:
// opening stock always; purchases, sales, transfers (out and in), other stock-in/out, stock checks,
// requisitions and returns, products into warehouse, assembly and disassembly (kit and components), parts sales
// and exchange lines, each while posted and not voided. Use it as a sub-select: "SELECT ... FROM (" + sql + ") mv".
Fragment movements(const QSqlDatabase &db, const Filter &filter = {});

// StockBalance (ProdId, WareName, Qty) holds the rule's sum per product and warehouse, a missing product or
// warehouse stored as ''. Triggers on every table the rule reads keep it so: each inserted, updated or deleted
// row takes back what its old version counted and adds what its new version counts.
// The statements that (re)create those triggers on an open account set.
QStringList balanceTriggerScript(const QSqlDatabase &db);
// The statements that drop them (for measures and tests of what happens without them).
QStringList balanceTriggerDropScript(const QSqlDatabase &db);
// Rewrites StockBalance from the rule. The caller holds the transaction.
void rebuildBalance(const QSqlDatabase &db);

struct BalanceDifference {
    QString prodId;
    QString wareName;
    Money stored;   // 0 when the pair has no row
    Money rule;
};
// The pairs whose stored balance differs from the rule, ordered by product and warehouse.
QList<BalanceDifference> balanceDifferences(const QSqlDatabase &db);

}

// One stock figure.
struct StockFigure {
    QString prodId;
    QString wareName;    // "" when summed over every warehouse
    Quantity qty;
};

// Stock of every product (per warehouse, or over all warehouses when perWarehouse is false) counting the
// bills posted before `moment` and the opening stock; an invalid moment counts everything. Pairs whose
// movements sum to zero, and movements without a product, are left out. Ordered by product, then warehouse.
QList<StockFigure> stockAsOf(const QSqlDatabase &db, const QDateTime &moment, bool perWarehouse);

// Stock of one product in one warehouse ("*ALL" or "" for the total over every warehouse), 0 when none.
Quantity StockOnHand(const QSqlDatabase &db, const QString &prodId, const QString &wareName);
Quantity StockOnHand(const QString &prodId, const QString &wareName);

// GetStorQty's row set for a product filter, warehouse filter ("*ALL" or "" for all) and tag "A" or "U".
ProcResult StockList(const QString &prodFilter, const QString &wareFilter, const QString &tag);

// The procedure: @ProdId, @WareName, @Tag in; @@RetuQty out; row set "A" or "U".
ProcResult GetStorQty(const QSqlDatabase &db, const Procedures::Params &params);
