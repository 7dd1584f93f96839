/*
 * Provides the two fixed profiles as function-local statics built on first use, a replaceable
 * end-of-program hook, and log wrappers that do nothing when the profile's writeLog is false and
 * that catch std::exception from the log writers.
 */
#include "booksetprofile.h"
#include "appsettings.h"
#include "booksettexts.h"
#include "db.h"
#include "utilty.h"
#include <QCoreApplication>
#include <QDebug>

const BooksetProfile &BooksetProfile::forProgram()
{
    // Program profile: writes the logs and is not the library.
    static const BooksetProfile p{SettingNames::ProgramKey, QStringLiteral("Zorvan软件"),
                                  QStringLiteral("Zorvan软件提示"), QStringLiteral("Zorvan软件提示!"), true, false};
    return p;
}

const BooksetProfile &BooksetProfile::forLibrary()
{
    // Library profile: its own settings key and no logging, so both log wrappers return at once
    // for it.
    static const BooksetProfile p{QStringLiteral("\\SoftWare\\Dravik软件"), QStringLiteral("Dravik软件"),
                                  QStringLiteral("Dravik软件提示"), QStringLiteral("Dravik软件提示!"), false, true};
    return p;
}

namespace {
std::function<void()> &endHandler()
{
    static std::function<void()> h;
    return h;
}
}

void setEndProgramHandler(std::function<void()> handler) { endHandler() = std::move(handler); }

void requestEndProgram()
{
    // With no handler installed, or an empty one set, the application's event loop is told to
    // quit.
    if (endHandler()) endHandler()();
    else QCoreApplication::quit();
}

void BooksetOperLog(const BooksetProfile &profile, const QString &operation, const QString &remark,
                    const QString &module)
{
    if (!profile.writeLog) return;
    try {
        // An empty module name falls back to the account-set management module text.
        WriteOperLog(module.isEmpty() ? BooksetText::LogModule : module, operation, remark);
    } catch (const std::exception &e) {
        qWarning() << "operation log not written:" << e.what();
    }
}

void BooksetLoginLog(const BooksetProfile &profile, const QString &user, const QString &accountSetName)
{
    if (!profile.writeLog) return;
    try {
        WriteLoginLog(user, accountSetName);
    } catch (const std::exception &e) {
        qWarning() << "login log not written:" << e.what();
    }
}
