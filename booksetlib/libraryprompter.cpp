/*
 * Shows the prompter's messages, text input, file pickers and modal dialogs with Qt's standard
 * dialogs, each parented to the currently active window. message turns the prompter's icon and
 * button flags into QMessageBox values through boxIcon and the kButtons table, runs the box, and
 * maps the pressed button back through the same table. input, the two file pickers and exec hand
 * straight on to QInputDialog, QFileDialog and QDialog::exec.
 */
#include "libraryprompter.h"
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// Icon::None, and any value not listed in the switch, gives a box without an icon.
QMessageBox::Icon boxIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information: return QMessageBox::Information;
    case Prompter::Icon::Warning: return QMessageBox::Warning;
    case Prompter::Icon::Error: return QMessageBox::Critical;
    case Prompter::Icon::Question: return QMessageBox::Question;
    case Prompter::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// One table serves both directions: it builds the box's buttons from the flags and turns the
// pressed StandardButton back into the prompter's value. A button missing here can be neither
// shown nor returned.
const struct { Prompter::Button ours; QMessageBox::StandardButton box; } kButtons[] = {
    {Prompter::Ok, QMessageBox::Ok},       {Prompter::Cancel, QMessageBox::Cancel}, {Prompter::Yes, QMessageBox::Yes},
    {Prompter::No, QMessageBox::No},       {Prompter::Retry, QMessageBox::Retry},   {Prompter::Abort, QMessageBox::Abort},
    {Prompter::Ignore, QMessageBox::Ignore},
};
}

Prompter::Button LibraryPrompter::message(const Message &m)
{
    // Carriage returns become newlines, so texts with \r line breaks still break into lines in the
    // box.
    QMessageBox box(boxIcon(m.icon), m.caption, QString(m.text).replace(u'\r', u'\n'), QMessageBox::NoButton,
                    QApplication::activeWindow());
    QMessageBox::StandardButtons buttons;
    for (const auto &b : kButtons)
        if (m.buttons & b.ours) buttons |= b.box;
    // When no flag matches a table entry, the box shows Ok alone.
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    // defaultButton is compared for equality, so it sets a default only when it holds exactly one
    // flag.
    for (const auto &b : kButtons)
        if (m.defaultButton == b.ours) box.setDefaultButton(b.box);
    const int pressed = box.exec();
    for (const auto &b : kButtons)
        if (pressed == b.box) return b.ours;
    // Reached when exec returns a value not in the table, e.g. the box closed without a listed
    // button: Cancel if offered, else No, else Ok. For buttons Yes|No this returns No.
    return (m.buttons & Cancel) ? Cancel : (m.buttons & No) ? No : Ok;
}

bool LibraryPrompter::input(const QString &caption, const QString &label, QString *value, bool password)
{
    bool ok = false;
    // value gives the starting text and receives the result only on confirmation; with a null
    // value the field starts empty and only the ok flag is reported.
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, label,
                                               password ? QLineEdit::Password : QLineEdit::Normal,
                                               value ? *value : QString(), &ok);
    if (ok && value) *value = text;
    return ok;
}

QString LibraryPrompter::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString LibraryPrompter::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
}

// A null dialog counts as rejected and nothing is shown.
int LibraryPrompter::exec(QDialog *dialog) { return dialog ? dialog->exec() : QDialog::Rejected; }
