#pragma once
// What differs between the program's own account-set windows and the library's copy of them:
// settings key, captions and whether the operation log is written.
#include <QString>
#include <functional>

struct BooksetProfile {
    QString keyPath;        // settings key read and written
    QString windowCaption;  // caption of the account-set manager
    QString boxCaption;     // caption of message boxes
    QString noticeCaption;  // caption of the connection failure and the restart notice
    bool writeLog = true;   // operation and login log
    bool library = false;

    static const BooksetProfile &forProgram();
    static const BooksetProfile &forLibrary();
};

// After server settings were saved in normal mode the program must end. The shell installs what
// that means for it; the default asks the application to quit its event loops.
void setEndProgramHandler(std::function<void()> handler);
void requestEndProgram();

// Log helpers for the program profile; a failing log write never breaks the command that caused it.
void BooksetOperLog(const BooksetProfile &profile, const QString &operation, const QString &remark,
                    const QString &module = QString());
void BooksetLoginLog(const BooksetProfile &profile, const QString &user = QString(),
                     const QString &accountSetName = QString());
