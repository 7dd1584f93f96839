/*
 * Builds a frameless, always-on-top tool window that shows one bold, centred line on a pale raised
 * panel. It is centred over the owner's whole window or, with no owner, over the primary screen's
 * available area. Every setText also stores the text in a function-local static, so lastText
 * reports the latest text of any panel in the process, even after that panel is deleted. WaitGuard
 * creates and shows a panel, paints it at once, and deletes it on hide() or on destruction,
 * whichever comes first.
 */
#include "waitpanel.h"
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace {
QString &lastWaitText()
{
    static QString s;
    return s;
}
}

WaitPanel::WaitPanel(const QString &text, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WaitPanel"));
    setFixedSize(332, 65);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240));
    pal.setColor(QPalette::WindowText, Qt::blue);
    frame->setPalette(pal);
    m_label = new QLabel(frame);
    m_label->setAlignment(Qt::AlignCenter);
    QFont f = m_label->font();
    f.setBold(true);
    f.setPointSize(14);
    m_label->setFont(f);
    auto *inner = new QHBoxLayout(frame);
    inner->addWidget(m_label);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    setText(text);

    // With no owner and no primary screen the rectangle is invalid, and the panel stays wherever
    // the window system places it.
    const QRect area = owner ? owner->window()->frameGeometry()
                             : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect());
    if (area.isValid()) move(area.center() - rect().center());
}

QString WaitPanel::text() const { return m_label->text(); }

void WaitPanel::setText(const QString &text)
{
    m_label->setText(text);
    lastWaitText() = text;
}

QString WaitPanel::lastText() { return lastWaitText(); }

WaitGuard::WaitGuard(const QString &text, QWidget *owner) : m_panel(new WaitPanel(text, owner))
{
    m_panel->show();
    // repaint() draws at once instead of waiting for the event loop, which the slow command run
    // next may keep busy.
    m_panel->repaint();
}

WaitGuard::~WaitGuard() { hide(); }

void WaitGuard::hide()
{
    // Makes a second hide(), or the destructor after hide(), do nothing.
    if (!m_panel) return;
    m_panel->hide();
    delete m_panel;
    m_panel = nullptr;
}
