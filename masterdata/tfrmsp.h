#pragma once
// Capture window: camera preview and "即时拍照", which puts the frame as JPEG into the product
// dialog opened last. Without a camera it says so and changes nothing.
#include "tfrm.h"
#include <QImage>
#include <memory>

class QCamera;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QStackedWidget;
class QVideoWidget;

class TFrmSP : public TFrm {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Zorvan视窗");
    static inline const QString NoCamera = QStringLiteral("没有找到可用的视频设备,无法拍照.");

    explicit TFrmSP(QWidget *parent = nullptr);
    ~TFrmSP() override;

    // Connects the first camera and starts the preview; false when there is none.
    bool start();
    bool hasCamera() const;
    // Whether the system offers any camera.
    static bool cameraAvailable();
    // "即时拍照".
    void takePicture();
    // A captured frame: as JPEG into the product dialog opened last. False when nothing was changed.
    bool deliverFrame(const QImage &frame);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void stop();

    QStackedWidget *m_panel;
    QLabel *m_message;
    QVideoWidget *m_video;
    QPushButton *m_capture;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_imageCapture;
};
