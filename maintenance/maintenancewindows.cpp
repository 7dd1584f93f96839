/*
 * Registers the maintenance windows with the command table and runs the product import, from the
 * file choice to the final messages.
 */
#include "maintenancewindows.h"
#include "commandtable.h"
#include "productimport.h"
#include "prompter.h"
#include "session.h"
#include "tdm.h"
#include "tfrmdellall.h"
#include "tform3.h"
#include "tfrmshow.h"

void runProductImport(QWidget *owner)
{
    using namespace ProductImport;
    const QString path = prompter().openFileName(QString(), QString(), Text::Filter);
    if (path.isEmpty()) return;
    Result r;
    {
        // The guard is scoped so the wait panel is gone before any message box appears.
        TFrmShowGuard wait(owner, Text::Waiting);
        r = importFile(dm().Cnn(), path);
    }
    const bool ok = r.status == Result::Status::Imported;
    prompter().inform(messageOf(r), session().BoxCaption, ok ? Prompter::Icon::Information : Prompter::Icon::Error);
    // A rename is tried only after a successful import; if it fails, a warning follows, but the
    // products stay imported.
    if (ok && markImported(path).isEmpty())
        prompter().inform(Text::RenameFailed, session().BoxCaption, Prompter::Icon::Warning);
}

void registerMaintenanceWindows()
{
    registerWindowFactory(WindowIds::DeleteAll, [](const WindowRequest &r) -> QWidget * { return new TfrmdellAll(r.owner); });
    registerWindowFactory(WindowIds::DataTidy, [](const WindowRequest &r) -> QWidget * { return new TForm3(r.owner); });
    // The import runs at once and opens no window, so the factory returns nullptr.
    registerWindowFactory(WindowIds::ProductImport, [](const WindowRequest &r) -> QWidget * {
        runProductImport(r.owner);
        return nullptr;
    });
}
