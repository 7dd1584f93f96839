#pragma once
// Message boxes, input boxes, file dialogs and modal runs of the library's windows.
#include "prompter.h"

class LibraryPrompter : public Prompter {
public:
    Button message(const Message &m) override;
    bool input(const QString &caption, const QString &label, QString *value, bool password) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    int exec(QDialog *dialog) override;
};
