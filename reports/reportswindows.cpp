#include "reportswindows.h"
#include "salesreportwindows.h"

// Each report registers its factory here as it lands.
void registerReportWindows()
{
    SalesReportWindows::registerWindows();
}
