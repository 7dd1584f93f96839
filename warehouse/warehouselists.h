#pragma once
// The browse lists of the warehouse bills, each a BillListSpec value.
#include "billlist.h"
#include "warehousebills.h"

namespace WarehouseLists {
const BillListSpec &listDef(WarehouseBills::Kind kind);
// A list in the variant of the hand-over flag IsReturnBill.
BillList *create(WarehouseBills::Kind kind, QWidget *parent = nullptr);
}

void registerWarehouseListWindows();
