#pragma once
// Registers every master-data window with the command table.
void registerMasterdataWindows();
