#pragma once
// Every message box, question, input box, file dialog and modal run goes through one Prompter.
#include <QString>
#include <QStringList>
#include <memory>

class QDialog;

class Prompter {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum Button { NoButton = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8, Retry = 16, Abort = 32, Ignore = 64 };
    using Buttons = int;

    struct Message {
        QString text;
        QString caption;
        Icon icon = Icon::Information;
        Buttons buttons = Ok;
        Button defaultButton = NoButton;
    };

    virtual ~Prompter() = default;
    // Shows a message box and returns the button pressed.
    virtual Button message(const Message &m) = 0;
    // Input box; nullopt-like: returns false when cancelled.
    virtual bool input(const QString &caption, const QString &label, QString *value, bool password = false) = 0;
    // File dialogs; return "" when cancelled.
    virtual QString openFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    // Runs a dialog modally; returns its result code (QDialog::Accepted / Rejected).
    virtual int exec(QDialog *dialog) = 0;

    // Short forms.
    void inform(const QString &text, const QString &caption, Icon icon = Icon::Information)
    { message({text, caption, icon, Ok, NoButton}); }
    Button ask(const QString &text, const QString &caption, Buttons buttons, Button def, Icon icon = Icon::Question)
    { return message({text, caption, icon, buttons, def}); }
};

// The installed prompter (a console one until another is installed).
Prompter &prompter();
// Installs p and returns the previous one.
std::unique_ptr<Prompter> installPrompter(std::unique_ptr<Prompter> p);

// Writes messages to stderr, answers questions with their default button, cancels inputs and dialogs.
class ConsolePrompter : public Prompter {
public:
    Button message(const Message &m) override;
    bool input(const QString &, const QString &, QString *, bool) override { return false; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    int exec(QDialog *) override { return 0; }
};
