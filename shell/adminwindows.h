#pragma once
// Registers the users-and-rights, password, operator, system-parameter and operation-log windows
// with the window-factory registry of the command table.
#include <QString>

namespace WindowIds {
inline const QString OperLog = QStringLiteral("TFrmOperLog");   // operation log viewer (MDI child)
}

void registerAdminWindows();
