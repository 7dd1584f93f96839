/*
 * Camera window whose stacked panel switches between a message label and the video preview. start
 * builds the capture session, camera and image capture once and wires them together. takePicture
 * asks for a frame; the imageCaptured signal brings it to deliverFrame, which encodes it as JPEG
 * for TFrmProdEdit::lastOpened. stop detaches and frees all three objects; it runs on an accepted
 * close and in the destructor, so start can build them again later.
 */
#include "tfrmsp.h"
#include "codecs/jpegcodec.h"
#include "products.h"
#include "prompter.h"
#include "tfrmprodedit.h"
#include <QCamera>
#include <QCameraDevice>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVideoWidget>

TFrmSP::TFrmSP(QWidget *parent) : TFrm(parent)
{
    setObjectName(QStringLiteral("TFrmSP"));
    setWindowTitle(Caption);

    m_panel = new QStackedWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlVideo"));
    // The message page shows NoCamera until start finds a device.
    m_message = new QLabel(NoCamera, m_panel);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_video = new QVideoWidget(m_panel);
    m_video->setObjectName(QStringLiteral("videoPreview"));
    m_panel->addWidget(m_message);
    m_panel->addWidget(m_video);
    m_panel->setMinimumSize(320, 240);

    m_capture = new QPushButton(QStringLiteral("即时拍照"), this);
    m_capture->setObjectName(QStringLiteral("btnCapture"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(m_capture, &QPushButton::clicked, this, &TFrmSP::takePicture);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_capture);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel, 1);
    layout->addLayout(buttons);
}

TFrmSP::~TFrmSP()
{
    stop();
}

bool TFrmSP::start()
{
    // A second call keeps the running camera.
    if (m_camera) return true;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Without a default input nothing is allocated and the message page stays up.
    if (device.isNull()) {
        m_panel->setCurrentWidget(m_message);
        return false;
    }
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>(device);
    m_imageCapture = std::make_unique<QImageCapture>();
    m_session->setCamera(m_camera.get());
    m_session->setImageCapture(m_imageCapture.get());
    m_session->setVideoOutput(m_video);
    connect(m_imageCapture.get(), &QImageCapture::imageCaptured, this,
            [this](int, const QImage &frame) { deliverFrame(frame); });
    // Any camera error swaps back to the message page, showing the error text or NoCamera when it
    // is empty.
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        qWarning("camera: %s", qPrintable(text));
        m_message->setText(text.isEmpty() ? NoCamera : text);
        m_panel->setCurrentWidget(m_message);
    });
    m_panel->setCurrentWidget(m_video);
    m_camera->start();
    return true;
}

bool TFrmSP::cameraAvailable()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

bool TFrmSP::hasCamera() const
{
    return m_camera && m_camera->isActive();
}

void TFrmSP::takePicture()
{
    // Refuses when the camera was never started, has stopped after an error, or the capture is not
    // ready for another frame.
    if (!m_imageCapture || !m_camera || !m_camera->isActive() || !m_imageCapture->isReadyForCapture()) {
        prompter().inform(NoCamera, ProductRules::Text::Caption, Prompter::Icon::Warning);
        return;
    }
    m_imageCapture->capture();
}

bool TFrmSP::deliverFrame(const QImage &frame)
{
    // The dialog is looked up when the frame arrives, not when the button was pressed; with none
    // open the frame is dropped.
    TFrmProdEdit *target = TFrmProdEdit::lastOpened();
    if (!target || frame.isNull()) return false;
    const QByteArray jpeg = EncodeJpeg(frame);
    if (jpeg.isEmpty()) return false;
    target->setPicture(jpeg);
    return true;
}

void TFrmSP::stop()
{
    if (m_camera) m_camera->stop();
    if (m_session) {
        // Everything is detached from the session before being freed, and the session goes last.
        m_session->setVideoOutput(nullptr);
        m_session->setImageCapture(nullptr);
        m_session->setCamera(nullptr);
    }
    m_imageCapture.reset();
    m_camera.reset();
    m_session.reset();
}

void TFrmSP::closeEvent(QCloseEvent *event)
{
    // The base class may refuse the close; only an accepted close stops the camera and emits
    // closed.
    TFrm::closeEvent(event);
    if (event->isAccepted()) {
        stop();
        emit closed();
    }
}
