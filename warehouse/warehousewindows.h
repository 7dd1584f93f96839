#pragma once
// Registers the warehouse windows (bills, lists, opening stock, stock on hand and warnings) with the shell.
void registerWarehouseWindows();
