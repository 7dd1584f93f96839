/*
 * Implements the prompter with Qt dialogs. The create functions build each box with its title,
 * text, buttons and default and escape choices without running it; message, input and the file
 * methods parent it to the active window, run it modally and turn the result back into prompter
 * terms. ButtonTable links each prompter button to its standard button and label, and its row
 * order sets the button order and the fallback default.
 */
#include "qtprompter.h"
#include "programlook.h"
#include "session.h"
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

struct ButtonInfo {
    Prompter::Button button;
    QMessageBox::StandardButton standard;
    const char16_t *text;
};

// Row order matters: buttons are added, and the fallback default is chosen, in this order.
const ButtonInfo ButtonTable[] = {
    {Prompter::Ok, QMessageBox::Ok, u"确定"},
    {Prompter::Cancel, QMessageBox::Cancel, u"取消"},
    {Prompter::Yes, QMessageBox::Yes, u"是(&Y)"},
    {Prompter::No, QMessageBox::No, u"否(&N)"},
    {Prompter::Abort, QMessageBox::Abort, u"中止(&A)"},
    {Prompter::Retry, QMessageBox::Retry, u"重试(&R)"},
    {Prompter::Ignore, QMessageBox::Ignore, u"忽略(&I)"},
};

} // namespace

QMessageBox::Icon QtPrompter::iconOf(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    // Reached only with a value outside the listed cases.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton QtPrompter::standardButtonOf(Button b)
{
    for (const ButtonInfo &i : ButtonTable)
        if (i.button == b) return i.standard;
    return QMessageBox::NoButton;
}

Prompter::Button QtPrompter::buttonOf(QMessageBox::StandardButton b)
{
    for (const ButtonInfo &i : ButtonTable)
        if (i.standard == b) return i.button;
    return NoButton;
}

std::unique_ptr<QMessageBox> QtPrompter::createMessageBox(const Message &m, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName(QStringLiteral("MessageBox"));
    ProgramLook::plainDialog(box.get());
    box->setWindowTitle(m.caption.isEmpty() ? session().BoxCaption : m.caption);
    // Messages written for the system box break lines with a lone "\r".
    QString text = m.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box->setText(text);
    box->setIcon(iconOf(m.icon));
    box->setTextFormat(Qt::PlainText);
    // No buttons requested gives a single Ok.
    const Buttons buttons = m.buttons == NoButton ? Buttons(Ok) : m.buttons;
    for (const ButtonInfo &i : ButtonTable) {
        if (!(buttons & i.button)) continue;
        QPushButton *b = box->addButton(i.standard);
        b->setText(QString::fromUtf16(i.text));
    }
    Button def = m.defaultButton;
    // A default that is unset or not among the shown buttons is replaced by the first shown button
    // in table order.
    if (def == NoButton || !(buttons & def)) {
        // Like the system box: the first button is the default.
        for (const ButtonInfo &i : ButtonTable)
            if (buttons & i.button) { def = i.button; break; }
    }
    box->setDefaultButton(standardButtonOf(def));
    // Escape and the close box answer Cancel, else No, else the only button there is.
    for (Button e : {Cancel, No, Ok}) {
        if (buttons & e) { box->setEscapeButton(standardButtonOf(e)); break; }
    }
    // A short message must not make the box too narrow for its title (window managers cut it to "Zorv...").
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        // The spacer sits in a new last row spanning every column, so its width is the box's
        // minimum: title text width plus TitleFrameAllowance.
        const int titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle()) + TitleFrameAllowance;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

Prompter::Button QtPrompter::answerOf(const QMessageBox &box, QAbstractButton *clicked)
{
    if (clicked) {
        const Button b = buttonOf(box.standardButton(clicked));
        if (b != NoButton) return b;
    }
    // A closed box, or a clicked button not in the table, answers as the escape button would; with
    // no escape button the answer is Cancel.
    if (QAbstractButton *esc = box.escapeButton()) return buttonOf(box.standardButton(esc));
    return Cancel;
}

QWidget *QtPrompter::parentWindow()
{
    // A modal dialog comes first, so a box opened from within it stacks on it rather than on the
    // main window.
    if (QWidget *w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

Prompter::Button QtPrompter::message(const Message &m)
{
    auto box = createMessageBox(m, parentWindow());
    box->exec();
    return answerOf(*box, box->clickedButton());
}

std::unique_ptr<QInputDialog> QtPrompter::createInputDialog(const QString &caption, const QString &label,
                                                            const QString &value, bool password,
                                                            QWidget *parent)
{
    auto d = std::make_unique<QInputDialog>(parent);
    d->setObjectName(QStringLiteral("InputBox"));
    ProgramLook::plainDialog(d.get());
    d->setInputMode(QInputDialog::TextInput);
    d->setWindowTitle(caption);
    d->setLabelText(label);
    d->setTextValue(value);
    d->setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    d->setOkButtonText(QStringLiteral("确定"));
    d->setCancelButtonText(QStringLiteral("取消"));
    return d;
}

bool QtPrompter::input(const QString &caption, const QString &label, QString *value, bool password)
{
    // A null value starts the field empty and keeps only the accept or cancel result.
    auto d = createInputDialog(caption, label, value ? *value : QString(), password, parentWindow());
    if (d->exec() != QDialog::Accepted) return false;
    if (value) *value = d->textValue();
    return true;
}

std::unique_ptr<QFileDialog> QtPrompter::createFileDialog(const QString &caption, const QString &dir,
                                                          const QString &filter, bool save, QWidget *parent)
{
    auto d = std::make_unique<QFileDialog>(parent, caption, dir, filter);
    d->setObjectName(save ? QStringLiteral("SaveFileDialog") : QStringLiteral("OpenFileDialog"));
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return d;
}

QString QtPrompter::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    auto d = createFileDialog(caption, dir, filter, false, parentWindow());
    if (d->exec() != QDialog::Accepted) return {};
    // An empty string when cancelled or when nothing was selected.
    return d->selectedFiles().value(0);
}

QString QtPrompter::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    auto d = createFileDialog(caption, dir, filter, true, parentWindow());
    if (d->exec() != QDialog::Accepted) return {};
    return d->selectedFiles().value(0);
}

int QtPrompter::exec(QDialog *dialog)
{
    if (!dialog) return QDialog::Rejected;
    if (!dialog->isVisible()) ProgramLook::plainDialog(dialog);
    // Delete-on-close is switched off during exec so the dialog survives to return its result; the
    // QPointer notices if it is deleted some other way, and deleteLater frees it once the event
    // loop regains control.
    const bool freeOnClose = dialog->testAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    if (guard && freeOnClose) guard->deleteLater();
    return result;
}
