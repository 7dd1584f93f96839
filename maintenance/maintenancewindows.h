#pragma once
// Registers the data maintenance windows and the product import command with the command table.
class QWidget;

void registerMaintenanceWindows();
// 基本资料 › 货品资料 › Excel导入: file dialog, wait panel, import, messages, "已导-" rename.
void runProductImport(QWidget *owner);
