#pragma once
// A prompter for tests: records every message and answers from queues.
#include "prompter.h"
#include <QList>
#include <QQueue>
#include <functional>

class ScriptedPrompter : public Prompter {
public:
    struct Input { bool ok; QString value; };
    using DialogScript = std::function<int(QDialog *)>;

    QList<Message> messages;          // every message shown, in order
    QList<QString> dialogs;           // objectName of every dialog run modally
    QQueue<Button> answers;           // for questions; empty queue answers with the default button (or Ok)
    QQueue<Input> inputs;             // for input boxes; empty queue cancels
    QQueue<QString> fileNames;        // for file dialogs; empty queue cancels
    QQueue<DialogScript> dialogScripts; // for exec(); empty queue rejects
    QList<QString> fileDialogCaptions;

    Button message(const Message &m) override;
    bool input(const QString &caption, const QString &label, QString *value, bool password) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    int exec(QDialog *dialog) override;

    QStringList texts() const;
    QString lastText() const { return messages.isEmpty() ? QString() : messages.last().text; }
    void clear();

    // Installs a fresh scripted prompter and returns it (owned by the prompter slot).
    static ScriptedPrompter *install();
};
