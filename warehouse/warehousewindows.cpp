#include "warehousewindows.h"
#include "stockwindows.h"
#include "tfrmstorinit.h"
#include "warehousebilleditor.h"
#include "warehouselists.h"

void registerWarehouseWindows()
{
    registerWarehouseEditWindows();
    registerWarehouseListWindows();
    registerStockWindows();
    registerStorInitWindow();
}
