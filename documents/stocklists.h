#pragma once
// The purchase bill lists: "采购单浏览" and "采购退货单浏览" over StockMaster.
#include "billlist.h"

namespace StockLists {
const BillListSpec &listDef();
// A list in the mode of the process-wide flag IsReturnBill (copied now).
BillList *create(QWidget *parent = nullptr);
}

// The 采购入库单 / 采购退货单 > 查询 commands.
void registerStockListWindows();
