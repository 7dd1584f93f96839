/*
 * Shows one JPEG stretched over a small floating tool window. showJpeg always clears first, so
 * empty or undecodable bytes leave it blank rather than keeping the previous picture; hasPicture
 * tells whether a pixmap is shown.
 */
#include "tfrmshowjpg.h"
#include "codecs/jpegcodec.h"
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TFrmShowJpg::TFrmShowJpg(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TFrmShowJpg"));
    setWindowTitle(Caption);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("imgPicture"));
    m_picture->setScaledContents(true);
    // A scaled label would otherwise ask for its pixmap's size; 1×1 lets the window shrink below
    // it.
    m_picture->setMinimumSize(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    resize(240, 240);
}

void TFrmShowJpg::showJpeg(const QByteArray &bytes)
{
    clear();
    if (bytes.isEmpty()) return;
    const QImage img = DecodeJpeg(bytes);
    if (!img.isNull()) m_picture->setPixmap(QPixmap::fromImage(img));
}

void TFrmShowJpg::clear()
{
    m_picture->clear();
}

bool TFrmShowJpg::hasPicture() const
{
    return !m_picture->pixmap().isNull();
}
