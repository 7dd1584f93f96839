#pragma once
// The start-up sequence: splash, main window, data module, navigator, login.
#include <QString>
#include <functional>
#include <memory>

class TMainFrm;

namespace Startup {

struct Options {
    bool splash = true;
    // Server settings in first-run mode after a failed connection; true when the program may go on.
    // Unset: the settings dialog of the account-set folder.
    std::function<bool()> serverSettings;
};

// Runs the sequence up to and including the login dialog. Returns the main window when a user signed in
// (the caller shows it maximised and runs the event loop); nullptr when the program is to end.
std::unique_ptr<TMainFrm> run(const Options &options = {});

// Registers the windows the shell opens itself: account-set manager, change account set, about box,
// users and rights, system parameters.
void registerShellWindows();

// The business navigator placeholder or the registered navigator, as the first child of the main window.
void createNavigator(TMainFrm *mainWindow);

}
