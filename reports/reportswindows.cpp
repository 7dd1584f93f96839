#include "reportswindows.h"

// Each report registers its factory here as it lands.
void registerReportWindows()
{
}
