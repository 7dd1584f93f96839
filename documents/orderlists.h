#pragma once
// The order lists: "销售订单浏览" over SaleOrderMaster and "采购订单浏览" over StockOrderMaster.
#include "billlist.h"
#include "orderbill.h"

namespace OrderLists {
const BillListSpec &listDef(OrderBill::Side side);
BillList *create(OrderBill::Side side, QWidget *parent = nullptr);
}

// The 销售订单 / 采购订单 > 查询 commands.
void registerOrderListWindows();
