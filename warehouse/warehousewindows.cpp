/*
 * Registers the warehouse window groups in one call: print handlers first, then bill editors,
 * lists, stock windows and the opening stock window.
 */
#include "warehousewindows.h"
#include "stockwindows.h"
#include "tfrmstorinit.h"
#include "warehousebilleditor.h"
#include "warehouselists.h"
#include "warehouseprint.h"

void registerWarehouseWindows()
{
    registerWarehousePrintHandlers();
    registerWarehouseEditWindows();
    registerWarehouseListWindows();
    registerStockWindows();
    registerStorInitWindow();
}
