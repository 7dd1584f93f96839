#pragma once
// Registers the label window with the command table.
void registerLabelWindows();
