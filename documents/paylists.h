#pragma once
// The receipt and payment lists: "收款单浏览" and "付款单浏览" over PayMent.
#include "billlist.h"

namespace PayLists {
const BillListSpec &listDef(bool receipt);
BillList *create(bool receipt, QWidget *parent = nullptr);
}

// The 销售收款单 / 采购付款单 > 查询 commands (receipts when IsReturnBill or IsReceipt is set by the command).
void registerPayListWindows();
