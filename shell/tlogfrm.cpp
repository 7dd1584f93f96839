/*
 * Shows a splash window drawn entirely in code and closes it after ShowMs milliseconds or on a
 * left click, whichever comes first. The constructor centres the window on the primary screen and
 * connects a single-shot timer to close. showNow starts that timer and forces an immediate paint.
 * paintEvent redraws the whole picture from constants on every paint.
 */
#include "tlogfrm.h"
#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

TLogFrm::TLogFrm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TLogFrm"));
    setWindowTitle(QStringLiteral("Logo"));
    // With delete-on-close off, a close from the timer or a click only hides the window, so the
    // owner keeps the object and timerActive stays callable.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(537, 405);
    // The window is centred once, using its fixed size; when there is no primary screen it keeps
    // its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    m_timer.setSingleShot(true);
    m_timer.setInterval(ShowMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
}

void TLogFrm::showNow()
{
    show();
    raise();
    // The timer starts on show, not in the constructor, so the count runs from when the window is
    // visible; calling showNow again restarts it.
    m_timer.start();
    // repaint paints at once and processEvents flushes pending expose and paint events, so the
    // splash appears even if the caller then blocks the loop with start-up work; user input is
    // left queued.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TLogFrm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();

    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0.0, QColor(24, 70, 140));
    sky.setColorAt(1.0, QColor(120, 180, 230));
    p.fillRect(r, sky);

    // Shelves of boxes.
    const QColor boxColours[] = {QColor(230, 160, 60), QColor(210, 120, 50), QColor(240, 200, 90)};
    for (int shelf = 0; shelf < 3; ++shelf) {
        // Shelf rows are 62 px apart from y 150: shelf 2 starts at 274, its boxes span 282 to 322
        // and its board 322 to 328.
        const qreal y = 150 + shelf * 62;
        p.fillRect(QRectF(300, y + 48, 200, 6), QColor(90, 60, 40));
        for (int i = 0; i < 4; ++i) {
            const QRectF box(308 + i * 48, y + 8, 40, 40);
            p.setPen(QPen(QColor(120, 70, 30), 1.5));
            // Adding the shelf index shifts the colour cycle by one per row, so a box differs from
            // its neighbours and from the box above.
            p.setBrush(boxColours[(shelf + i) % 3]);
            p.drawRect(box);
            // The vertical line runs 20 px up and down from the centre, the full 40 px height of
            // the box.
            p.drawLine(box.center() - QPointF(0, 20), box.center() + QPointF(0, 20));
        }
    }

    // Rising chart.
    QPainterPath line;
    line.moveTo(40, 300);
    line.lineTo(100, 260);
    line.lineTo(150, 275);
    line.lineTo(210, 200);
    line.lineTo(260, 150);
    p.setPen(QPen(QColor(255, 255, 255), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);

    p.setPen(Qt::white);
    QFont title(font());
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(30, 30, 480, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zorvan进销存"));
    QFont sub(font());
    sub.setPointSize(12);
    p.setFont(sub);
    p.drawText(QRectF(32, 88, 480, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("采购 · 销售 · 库存 · 报表"));

    // One-line label near the bottom edge.
    p.fillRect(QRectF(0, r.height() - 40, r.width(), 40), QColor(0, 0, 0, 90));
    QFont label(font());
    label.setPointSize(10);
    p.setFont(label);
    // The text is centred in the same 40 px strip that the translucent fill darkens.
    p.drawText(QRectF(0, r.height() - 40, r.width(), 40), Qt::AlignCenter,
               QStringLiteral("正在启动，请稍候..."));
}

void TLogFrm::mousePressEvent(QMouseEvent *event)
{
    // Only the left button closes, through the same close the timer uses.
    if (event->button() == Qt::LeftButton) close();
}
