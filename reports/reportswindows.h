#pragma once
// Registers the window factories of the reports folder with the command table.
void registerReportWindows();
