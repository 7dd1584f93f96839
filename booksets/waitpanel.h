#pragma once
// A small borderless "please wait" panel shown over its owner while a slow command runs.
#include <QString>
#include <QWidget>

class QLabel;

class WaitPanel : public QWidget {
    Q_OBJECT
public:
    explicit WaitPanel(const QString &text, QWidget *owner = nullptr);
    QString text() const;
    void setText(const QString &text);

    // The text of the panel shown last in this process (commands and tests read it back).
    static QString lastText();

private:
    QLabel *m_label;
};

// Shows a panel for the lifetime of the guard; hide() ends it early.
class WaitGuard {
public:
    explicit WaitGuard(const QString &text, QWidget *owner = nullptr);
    ~WaitGuard();
    WaitGuard(const WaitGuard &) = delete;
    WaitGuard &operator=(const WaitGuard &) = delete;
    void hide();

private:
    WaitPanel *m_panel;
};
