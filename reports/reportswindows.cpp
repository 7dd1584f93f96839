#include "reportswindows.h"
#include "grossprofitwindows.h"
#include "movementwindows.h"
#include "salesreportwindows.h"

// Each report registers its factory here as it lands.
void registerReportWindows()
{
    SalesReportWindows::registerWindows();
    GrossProfitWindows::registerWindows();
    MovementWindows::registerWindows();
}
