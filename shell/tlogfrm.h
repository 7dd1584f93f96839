#pragma once
// Splash window shown while the program starts.
#include <QTimer>
#include <QWidget>

class TLogFrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowMs = 15000;
    explicit TLogFrm(QWidget *parent = nullptr);
    // Shows the window and paints it at once.
    void showNow();
    bool timerActive() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer m_timer;
};
