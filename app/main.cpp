/*
 * Starts the desktop program: calls Clock::useZoneFileOnce first, builds the application, installs
 * a Qt prompter and registers the shell's windows, then those of each business folder that is
 * built in. Startup::run is called only after every registration and yields the main window. When
 * it yields none the program ends with 0; otherwise the window is shown maximized and the event
 * loop's result becomes the exit code.
 */
#include "clock.h"
#include "qtprompter.h"
#include "safeapplication.h"
#include "startup.h"
#include "tmainfrm.h"
#include <QApplication>
#include <memory>

// Business folders register their windows with the command table; each one present is linked in.
#if defined(HAVE_SD_MASTERDATA) && __has_include("masterdatawindows.h")
#include "masterdatawindows.h"
// Each REGISTER_ macro is one registration call with its semicolon when its HAVE_SD_ flag is
// defined and its header is found, and empty otherwise, so its use in main needs no semicolon.
#define REGISTER_MASTERDATA registerMasterdataWindows();
#else
#define REGISTER_MASTERDATA
#endif
#if defined(HAVE_SD_DOCUMENTS) && __has_include("documentwindows.h")
#include "documentwindows.h"
#define REGISTER_DOCUMENTS registerDocumentWindows();
#else
#define REGISTER_DOCUMENTS
#endif
#if defined(HAVE_SD_WAREHOUSE) && __has_include("warehousewindows.h")
#include "warehousewindows.h"
#define REGISTER_WAREHOUSE registerWarehouseWindows();
#else
#define REGISTER_WAREHOUSE
#endif
#if defined(HAVE_SD_REPORTS) && __has_include("reportwindows.h")
#include "reportwindows.h"
#define REGISTER_REPORTS registerReportWindows();
#else
#define REGISTER_REPORTS
#endif
#if defined(HAVE_SD_MONTHEND) && __has_include("monthendwindows.h")
#include "monthendwindows.h"
#define REGISTER_MONTHEND registerMonthendWindows();
#else
#define REGISTER_MONTHEND
#endif
#if defined(HAVE_SD_LABELS) && __has_include("labelwindows.h")
#include "labelwindows.h"
#define REGISTER_LABELS registerLabelWindows();
#else
#define REGISTER_LABELS
#endif
#if defined(HAVE_SD_MAINTENANCE) && __has_include("maintenancewindows.h")
#include "maintenancewindows.h"
#define REGISTER_MAINTENANCE registerMaintenanceWindows();
#else
#define REGISTER_MAINTENANCE
#endif

int main(int argc, char **argv)
{
    Clock::useZoneFileOnce();
    SafeApplication app(argc, argv);
    installPrompter(std::make_unique<QtPrompter>());
    Startup::registerShellWindows();
    REGISTER_MASTERDATA
    REGISTER_DOCUMENTS
    REGISTER_WAREHOUSE
    REGISTER_REPORTS
    REGISTER_MONTHEND
    REGISTER_LABELS
    REGISTER_MAINTENANCE
    std::unique_ptr<TMainFrm> mainWindow = Startup::run();
    if (!mainWindow) return 0;
    mainWindow->showMaximized();
    return app.exec();
}
