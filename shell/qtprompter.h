#pragma once
// The program's prompter: Qt message boxes, input boxes and file dialogs, run modally.
#include "prompter.h"
#include <QMessageBox>
#include <memory>

class QFileDialog;
class QInputDialog;
class QWidget;

class QtPrompter : public Prompter {
public:
    Button message(const Message &m) override;
    bool input(const QString &caption, const QString &label, QString *value, bool password = false) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    // Runs dialog modally. A dialog that frees itself on close is freed once control returns to the
    // event loop, so the caller can still read it after exec.
    int exec(QDialog *dialog) override;

    // The dialogs as they would be shown (tests inspect them without running them).
    static std::unique_ptr<QMessageBox> createMessageBox(const Message &m, QWidget *parent = nullptr);
    // Room beside a box's title for the window manager's icon and buttons.
    static constexpr int TitleFrameAllowance = 120;
    static std::unique_ptr<QInputDialog> createInputDialog(const QString &caption, const QString &label,
                                                           const QString &value, bool password,
                                                           QWidget *parent = nullptr);
    static std::unique_ptr<QFileDialog> createFileDialog(const QString &caption, const QString &dir,
                                                         const QString &filter, bool save,
                                                         QWidget *parent = nullptr);
    // The answer for the button clicked (nullptr: the box was closed without a button).
    static Button answerOf(const QMessageBox &box, QAbstractButton *clicked);
    static QMessageBox::Icon iconOf(Icon icon);
    static QMessageBox::StandardButton standardButtonOf(Button b);
    static Button buttonOf(QMessageBox::StandardButton b);

private:
    static QWidget *parentWindow();
};
