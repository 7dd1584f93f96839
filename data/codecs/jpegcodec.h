#pragma once

#include <QByteArray>
#include <QImage>

// JPEG bytes of an image (quality 1-100). Transparent areas are laid on white; grayscale images
// stay grayscale. Empty on failure (null or oversized image).
QByteArray EncodeJpeg(const QImage &image, int quality = 85);

// Image from JPEG bytes: Format_Grayscale8 for grayscale files, Format_RGB888 otherwise.
// A null image when the bytes are not a complete, decodable JPEG.
QImage DecodeJpeg(const QByteArray &bytes);
