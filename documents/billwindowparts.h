#pragma once
// Pieces the product-line bill windows share.
#include "money.h"

class BillEditor;
class QToolBar;
class QVBoxLayout;
class ScannerPanel;

// "采集器导入" and the "使用扫描器输入" toggle on the tool strip, with the scanner panel under the grid.
ScannerPanel *addEntryTools(BillEditor *editor, QToolBar *strip, QVBoxLayout *bottom);

// An invoice type's tax rate goes to the current line only (the last one when none is current).
void setCurrentLineTax(BillEditor &editor, Quantity tax);
