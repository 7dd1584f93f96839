#pragma once
// Floating picture window of the product list: stay-on-top, no close button, picture stretched.
#include <QByteArray>
#include <QWidget>

class QLabel;

class TFrmShowJpg : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("图片显示");

    explicit TFrmShowJpg(QWidget *parent = nullptr);
    // Shows JPEG bytes; empty or undecodable bytes leave the window blank.
    void showJpeg(const QByteArray &bytes);
    void clear();
    bool hasPicture() const;

private:
    QLabel *m_picture;
};
