#pragma once
// Printed warehouse bills: each kind's form on the bill print engine, with its title and header texts.
#include "billprint.h"
#include "warehousebills.h"

namespace WarehousePrint {

// The print job of a warehouse bill; nullopt (message shown) when the form cannot be expanded.
std::optional<BillPrint::PrintJob> job(const BillDocument &doc, WarehouseBills::Kind kind);

} // namespace WarehousePrint

// "打印(&P)" of every warehouse bill editor.
void registerWarehousePrintHandlers();
