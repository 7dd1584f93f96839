#include "reportswindows.h"
#include "grossprofitwindows.h"
#include "movementwindows.h"
#include "ledgerwindows.h"
#include "pricewindows.h"
#include "salesreportwindows.h"

// Each report registers its factory here as it lands.
void registerReportWindows()
{
    SalesReportWindows::registerWindows();
    GrossProfitWindows::registerWindows();
    MovementWindows::registerWindows();
    LedgerWindows::registerWindows();
    PriceWindows::registerWindows();
}
