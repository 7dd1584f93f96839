// Exported entry of the account-set library.
#include "booksetlibrary.h"
#include "libraryprompter.h"
#include "tdm.h"
#include <QApplication>
#include <memory>

extern "C" __attribute__((visibility("default"))) int ztgl()
{
    // A host without an application object gets one for the length of the call.
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "booksetlib";
        static char *argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // A console host's application object cannot show windows.
        qWarning("ztgl: the host's application object has no widgets");
        return 1;
    }
    TDM::CnnName = QStringLiteral("booksetlib.Cnn");
    TDM::CnnMdbName = QStringLiteral("booksetlib.CnnMdb");
    std::unique_ptr<Prompter> previous = installPrompter(std::make_unique<LibraryPrompter>());
    RunAccountSetLibrary();
    installPrompter(std::move(previous));
    return 1;
}
