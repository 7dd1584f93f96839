/*
 * Shows a small frameless, always-on-top busy panel with a centred message and an indeterminate
 * bar. It paints at once, so it appears before slow work starts on the same thread. TFrmShowGuard
 * creates and shows a panel, then hides and deletes it when closed or destroyed. The last text
 * shown by any panel is kept in one static string for lastShownText.
 */
#include "tfrmshow.h"
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Shared by every panel; showNow writes it, and so does setText while a panel is visible.
QString &lastText()
{
    static QString text;
    return text;
}
}

TFrmShow::TFrmShow(QWidget *owner, const QString &text)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFrmShow"));
    setFixedSize(332, 65);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240));  // cream
    panel->setPalette(pal);

    m_label = new QLabel(text, panel);
    m_label->setObjectName(QStringLiteral("LabelText"));
    m_label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("楷体_GB2312"), 14, QFont::Bold);
    font.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"),
                      QStringLiteral("Noto Serif CJK SC")});
    m_label->setFont(font);
    QPalette lp = m_label->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    m_label->setPalette(lp);

    m_busy = new QProgressBar(panel);
    m_busy->setObjectName(QStringLiteral("Busy"));
    // A 0..0 range makes QProgressBar show a busy indicator.
    m_busy->setRange(0, 0);  // moving bar
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(8);

    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(8, 4, 8, 6);
    inner->setSpacing(2);
    inner->addWidget(m_label, 1);
    inner->addWidget(m_busy);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
}

void TFrmShow::setText(const QString &text)
{
    m_label->setText(text);
    // A hidden panel keeps the new text without updating lastText; showNow records it when the
    // panel appears.
    if (isVisible()) {
        lastText() = text;
        m_label->repaint();
    }
}

QString TFrmShow::text() const
{
    return m_label->text();
}

QString TFrmShow::lastShownText()
{
    return lastText();
}

void TFrmShow::showNow()
{
    lastText() = text();
    QRect area;
    if (QWidget *owner = parentWidget()) {
        QWidget *win = owner->window();
        area = QRect(win->mapToGlobal(QPoint(0, 0)), win->size());
    } else if (QScreen *s = QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    // The panel centres on the owner's window, or on the primary screen's free area. Example: a
    // window at (100,100) sized 800x600 has centre (499,399), so the top-left becomes (333,367).
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    repaint();
    // Let the panel paint before the slow work starts; user input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TFrmShowGuard::TFrmShowGuard(QWidget *owner, const QString &text) : m_panel(new TFrmShow(owner, text))
{
    m_panel->showNow();
}

TFrmShowGuard::~TFrmShowGuard()
{
    close();
}

void TFrmShowGuard::close()
{
    // A second call, including the one from the destructor, does nothing because m_panel is
    // already null.
    if (!m_panel) return;
    m_panel->hide();
    delete m_panel;
    m_panel = nullptr;
}
