#pragma once
// Wait panel: a borderless, stay-on-top panel centred over its owner with a settable text.
#include <QWidget>

class QLabel;
class QProgressBar;

class TFrmShow : public QWidget {
    Q_OBJECT
public:
    static inline const QString DefaultText = QStringLiteral("正从数据库获取数据...");

    explicit TFrmShow(QWidget *owner = nullptr, const QString &text = DefaultText);
    void setText(const QString &text);
    QString text() const;
    // Shows the panel centred over its owner (or the screen) and paints it at once.
    void showNow();
    // The text of the panel shown last in this process (tests read it back after the panel is gone).
    static QString lastShownText();

private:
    QLabel *m_label;
    QProgressBar *m_busy;
};

// Shows a wait panel for the lifetime of the guard.
class TFrmShowGuard {
public:
    explicit TFrmShowGuard(QWidget *owner = nullptr, const QString &text = TFrmShow::DefaultText);
    ~TFrmShowGuard();
    TFrmShowGuard(const TFrmShowGuard &) = delete;
    TFrmShowGuard &operator=(const TFrmShowGuard &) = delete;
    TFrmShow *panel() const { return m_panel; }
    // Hides and frees the panel before the guard ends.
    void close();

private:
    TFrmShow *m_panel;
};
