#pragma once
// The sales bill lists: "销售单浏览", "销售退货单浏览" and "现款销售单浏览" over SaleMaster.
#include "billlist.h"

namespace SaleLists {
const BillListSpec &listDef();
// A list in the mode of the process-wide flags IsReturnBill and IsCashSale (copied now).
BillList *create(QWidget *parent = nullptr);
}

// Registers the factory of the 销售出库单 / 现款销售单 / 销售退货单 > 查询 commands.
void registerSaleListWindows();
