#pragma once
// What every window of the program shares on screen: its icon, the Chinese formatting locale,
// "*" in password fields and dialogs without minimise/maximise buttons.
#include <QIcon>

class QWidget;

namespace ProgramLook {

// Installs the icon, the locale and the style on the running application. Window titles stay
// exactly as given: no application display name is set (the platform would append it).
void apply();

// The program's own icon, drawn in code.
QIcon icon();

// Gives a dialog a title bar with the close box only.
void plainDialog(QWidget *dialog);

}
