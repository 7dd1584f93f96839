#pragma once
// The account-set manager as offered by the shared library: its own settings key, captions and
// connections, no operation log.

// Connects from the library's settings key (reporting a failure and going on unconnected), shows the
// manager modally through the prompter, closes the connections again and returns 1.
int RunAccountSetLibrary();

// Fills the server and the process-wide values from the library's key and opens the master connection;
// false when it cannot be made.
bool ConnectLibraryServer();
