#pragma once
// The lists of the parts sales bills ("配件销售单浏览", Adjunct_M) and sales exchange bills
// ("销售换货单浏览", QualCh_M): the sales list over their own tables.
#include "billlist.h"

namespace PartsLists {
const BillListSpec &partsSales();
const BillListSpec &exchanges();
}

// Registers the factories of the 配件销售 / 销售换货 > 查询 commands.
void registerPartsListWindows();
