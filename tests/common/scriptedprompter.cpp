/*
 * Stands in for the user: each prompt is recorded in a public list and answered from the matching
 * queue, or cancelled, rejected or given its default answer when that queue is empty. Tests fill
 * the queues before running the code under test and check messages, dialogs and fileDialogCaptions
 * afterwards.
 */
#include "scriptedprompter.h"
#include <QDialog>

Prompter::Button ScriptedPrompter::message(const Message &m)
{
    messages.append(m);
    if (!answers.isEmpty()) return answers.dequeue();
    // Example with an empty queue: a Yes|No question with no default returns Yes, because Yes is
    // probed before No; a message with none of the four buttons returns Ok.
    if (m.defaultButton != NoButton) return m.defaultButton;
    for (Button b : {Ok, Yes, No, Cancel})
        if (m.buttons & b) return b;
    return Ok;
}

bool ScriptedPrompter::input(const QString &caption, const QString &label, QString *value, bool)
{
    // Input boxes are recorded among the messages, so their order relative to other prompts can be
    // checked.
    messages.append({label, caption, Icon::None, Ok | Cancel, Ok});
    if (inputs.isEmpty()) return false;
    Input in = inputs.dequeue();
    if (in.ok && value) *value = in.value;
    return in.ok;
}

QString ScriptedPrompter::openFileName(const QString &caption, const QString &, const QString &)
{
    fileDialogCaptions.append(caption);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedPrompter::saveFileName(const QString &caption, const QString &, const QString &)
{
    fileDialogCaptions.append(caption);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

int ScriptedPrompter::exec(QDialog *dialog)
{
    dialogs.append(dialog ? dialog->objectName() : QString());
    if (dialogScripts.isEmpty()) {
        // The dialog is rejected as well, so its own state matches the Rejected return value.
        if (dialog) dialog->reject();
        return QDialog::Rejected;
    }
    return dialogScripts.dequeue()(dialog);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Message &m : messages) out << m.text;
    return out;
}

void ScriptedPrompter::clear()
{
    messages.clear();
    dialogs.clear();
    answers.clear();
    inputs.clear();
    fileNames.clear();
    dialogScripts.clear();
    fileDialogCaptions.clear();
}

ScriptedPrompter *ScriptedPrompter::install()
{
    auto p = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter *raw = p.get();
    installPrompter(std::move(p));
    return raw;
}
