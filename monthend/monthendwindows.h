#pragma once
// Registers the month-end windows with the command table.
void registerMonthendWindows();
