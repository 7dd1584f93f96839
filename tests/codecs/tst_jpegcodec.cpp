/*
 * Tests EncodeJpeg and DecodeJpeg through Qt Test data tables. Images are built in memory, among
 * them a gradient, indexed, grayscale and transparent cases. They are encoded, decoded and
 * compared by mean channel error rather than exactly, since JPEG is lossy. LibjpegWrite calls
 * libjpeg directly to make progressive, grayscale and CMYK files that the encoder does not
 * produce. WithFrameSize patches the frame header to claim other dimensions. Foreign files must
 * decode close to their source, and damaged, truncated or hostile input must come back as a null
 * image.
 */
#include "tst_codecs.h"

#include "codecs/jpegcodec.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// Red rises across x, green down y, and blue cycles every 64 steps along the diagonals, so
// neighbouring pixels differ and channel errors show. In a 33-wide image, x = 32 gives red 32 *
// 255 / 33 = 247.
QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128 + (x + y) % 64));
    return image;
}

// Mean absolute difference per colour channel; -1 when the sizes differ.
double MeanError(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) return -1;
    // Both sides go to RGB32 so that an RGB888 or Grayscale8 decode compares channel by channel
    // with any source format.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // The sum is divided by three channels per pixel. A 2x1 image with one pixel off by 6 in red
    // alone gives 6 / 6 = 1.0.
    return sum / (3.0 * x.width() * x.height());
}

// JPEG written by libjpeg with settings our encoder does not use. `pixels` holds rows of
// `components` bytes per pixel.
QByteArray LibjpegWrite(const QByteArray &pixels, int width, int height, int components, J_COLOR_SPACE space, bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // With jpeg_std_error, a fatal libjpeg error ends the process instead of returning, so this
    // helper is only given well-formed pixel buffers.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest lets libjpeg allocate and grow buffer itself and sets size when compression
    // finishes. The bytes are then copied into a QByteArray and the buffer is released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // in_color_space and input_components must be set before jpeg_set_defaults, which derives its
    // choices from them. Quality and progression come afterwards so the defaults do not overwrite
    // them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are packed with no padding, so row n starts at n * width * components bytes. For
        // 48x32 RGB, row 2 starts at byte 288.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char *>(pixels.constData())) + cinfo.next_scanline * width * components;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

QByteArray RgbBytes(const QImage &image)
{
    // RGB888 scanlines are padded to four bytes, so only width * 3 bytes of each line are copied
    // to give libjpeg packed rows.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rgb.height(); ++y) bytes.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return bytes;
}

// Offset of the frame header's height field (SOF0 or SOF2), or -1.
qsizetype FrameSizeOffset(const QByteArray &jpeg)
{
    // The baseline marker is tried before the progressive one. The height follows the two marker
    // bytes, the two-byte segment length and the one-byte precision, hence at + 5.
    for (const char *marker : {"\xFF\xC0", "\xFF\xC2"}) {
        const qsizetype at = jpeg.indexOf(QByteArray(marker, 2));
        if (at >= 0) return at + 5;
    }
    return -1;
}

QByteArray WithFrameSize(QByteArray jpeg, int width, int height)
{
    const qsizetype at = FrameSizeOffset(jpeg);
    if (at < 0) return {};
    // Height comes before width, each big-endian in two bytes as the frame header stores them.
    // 65000 becomes 0xFD, 0xE8.
    jpeg[at] = char(height >> 8);
    jpeg[at + 1] = char(height);
    jpeg[at + 2] = char(width >> 8);
    jpeg[at + 3] = char(width);
    return jpeg;
}

} // namespace

void TestCodecs::jpegRoundTrip_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<QImage::Format>("format");

    // A 33x17 size is not a multiple of 8, so the encoder must handle partial blocks at the right
    // and bottom edges.
    const QImage odd = Gradient(33, 17);
    // The format column is the format the decoder must return: colour sources come back as RGB888
    // and grayscale stays Grayscale8.
    QTest::newRow("rgb, odd width") << odd << odd << QImage::Format_RGB888;
    const QImage rgb888 = Gradient(64, 48).convertToFormat(QImage::Format_RGB888);
    QTest::newRow("rgb888") << rgb888 << rgb888 << QImage::Format_RGB888;
    QImage indexed(32, 32, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(250, 250, 250), qRgb(20, 120, 40), qRgb(30, 60, 200), qRgb(220, 180, 0)});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) indexed.setPixel(x, y, uint((x / 16) + 2 * (y / 16)));
    QTest::newRow("8-bit indexed") << indexed << indexed << QImage::Format_RGB888;
    const QImage gray = Gradient(40, 30).convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("grayscale stays grayscale") << gray << gray << QImage::Format_Grayscale8;

    // Transparent parts are laid on white rather than showing whatever colour they carry.
    QImage halfClear(40, 20, QImage::Format_ARGB32);
    QImage halfWhite(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            halfClear.setPixel(x, y, x < 20 ? qRgba(200, 30, 30, 255) : qRgba(0, 0, 255, 0));
            halfWhite.setPixel(x, y, x < 20 ? qRgb(200, 30, 30) : qRgb(255, 255, 255));
        }
    }
    QTest::newRow("transparent areas become white") << halfClear << halfWhite << QImage::Format_RGB888;
    QImage translucent(24, 24, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(0, 0, 0, 128));
    // Black at alpha 128 over white gives 255 - 128 = 127 in each channel, which is the expected
    // mid gray.
    QImage midGray(24, 24, QImage::Format_RGB32);
    midGray.fill(QColor(127, 127, 127));
    QTest::newRow("translucent black over white") << translucent << midGray << QImage::Format_RGB888;
}

void TestCodecs::jpegRoundTrip()
{
    QFETCH(QImage, source);
    QFETCH(QImage, expected);
    QFETCH(QImage::Format, format);

    // Quality 92 is used for every row. The output must open with the start-of-image marker and
    // close with the end-of-image marker.
    const QByteArray jpeg = EncodeJpeg(source, 92);
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QVERIFY(jpeg.endsWith("\xFF\xD9"));
    const QImage decoded = DecodeJpeg(jpeg);
    QCOMPARE(decoded.size(), source.size());
    QCOMPARE(decoded.format(), format);
    const double error = MeanError(decoded, expected);
    // MeanError returns -1 when the sizes differ, so the lower bound also catches a size change. A
    // bound of 3 per channel allows for lossy compression.
    QVERIFY2(error >= 0 && error < 3.0, qPrintable(QString::number(error)));
}

void TestCodecs::jpegQualityTradesSizeForFidelity()
{
    QImage detailed = Gradient(96, 64);
    // A fixed seed gives the same 400 random pixels on every run, and the OR with 0xFF000000 keeps
    // them opaque.
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i)
        detailed.setPixel(random.bounded(96), random.bounded(64), random.generate() | 0xFF000000u);

    const QByteArray low = EncodeJpeg(detailed, 10);
    const QByteArray high = EncodeJpeg(detailed, 95);
    QVERIFY(!low.isEmpty() && !high.isEmpty());
    // Random pixels resist compression, so quality 10 must give both a smaller file and a larger
    // decode error than quality 95.
    QVERIFY(low.size() < high.size());
    QVERIFY(MeanError(DecodeJpeg(low), detailed) > MeanError(DecodeJpeg(high), detailed));

    // Out-of-range qualities are clamped; a null image gives nothing.
    QCOMPARE(EncodeJpeg(detailed, -5), EncodeJpeg(detailed, 1));
    QCOMPARE(EncodeJpeg(detailed, 1000), EncodeJpeg(detailed, 100));
    QVERIFY(EncodeJpeg(QImage()).isEmpty());
}

void TestCodecs::jpegDecodesOtherWriters_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<QImage::Format>("format");

    const QImage picture = Gradient(48, 32);
    // The same gradient is written progressively by libjpeg at quality 95. jpegDecodesOtherWriters
    // allows an error of 4 here, not the 3 of the round trip.
    QTest::newRow("progressive rgb") << LibjpegWrite(RgbBytes(picture), 48, 32, 3, JCS_RGB, true) << picture
                                     << QImage::Format_RGB888;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray grayBytes;
    // Each row copies exactly width bytes, so libjpeg gets packed one-byte pixels whatever the
    // scanline padding.
    for (int y = 0; y < gray.height(); ++y) grayBytes.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    QTest::newRow("progressive grayscale") << LibjpegWrite(grayBytes, 48, 32, 1, JCS_GRAYSCALE, true) << gray
                                           << QImage::Format_Grayscale8;

    // CMYK as print programs store it (inverted, Adobe marker): red and blue on top, 50% black below.
    QByteArray cmyk;
    QImage cmykExpected(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const char top[2][4] = {{'\xFF', '\x00', '\x00', '\xFF'}, {'\x00', '\x00', '\xFF', '\xFF'}};
            const char bottom[4] = {'\xFF', '\xFF', '\xFF', '\x80'};
            // Each pixel is four bytes. The top half picks one of two entries by x < 16 and the
            // bottom half uses the single bottom entry, matching cmykExpected pixel for pixel.
            cmyk.append(y < 8 ? top[x < 16 ? 0 : 1] : bottom, 4);
            cmykExpected.setPixel(x, y, y < 8 ? (x < 16 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) : qRgb(128, 128, 128));
        }
    }
    QTest::newRow("inverted cmyk") << LibjpegWrite(cmyk, 32, 16, 4, JCS_CMYK, false) << cmykExpected << QImage::Format_RGB888;

    // This row exists only when the Qt build can write JPEG; otherwise it is left out of the
    // table.
    if (QImageWriter::supportedImageFormats().contains("jpeg")) {
        QByteArray qtJpeg;
        QBuffer buffer(&qtJpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG", 95);
        QTest::newRow("Qt's image writer") << qtJpeg << picture << QImage::Format_RGB888;
    }
}

void TestCodecs::jpegDecodesOtherWriters()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QImage, expected);
    QFETCH(QImage::Format, format);

    const QImage decoded = DecodeJpeg(jpeg);
    QCOMPARE(decoded.size(), expected.size());
    QCOMPARE(decoded.format(), format);
    const double error = MeanError(decoded, expected);
    QVERIFY2(error >= 0 && error < 4.0, qPrintable(QString::number(error)));
}

void TestCodecs::jpegRejectsDamagedData_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // A valid encoding is confirmed first, so each damaged row below starts from bytes that do
    // decode.
    const QByteArray good = EncodeJpeg(Gradient(64, 48), 90);
    QVERIFY(!DecodeJpeg(good).isNull());
    // This is the start-of-scan marker. Keeping scan + 14 bytes stops the stream around the scan
    // header, before any scan data.
    const qsizetype scan = good.indexOf("\xFF\xDA");
    QVERIFY(scan > 0);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Gradient(8, 8).save(&buffer, "PNG");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("start marker only") << QByteArray("\xFF\xD8", 2);
    QTest::newRow("random bytes") << QByteArray(2048, '\x5C');
    QTest::newRow("png") << png;
    QTest::newRow("headers without scan data") << good.left(scan + 14);
    QTest::newRow("cut in the middle") << good.left(good.size() / 2);
    // The frame header claims zero width while the scan data stays as encoded.
    QTest::newRow("zero width") << WithFrameSize(good, 0, 48);
    // 65000x65000 at three bytes a pixel would need about 12.7 GB, which the decoder must refuse
    // instead of allocating.
    QTest::newRow("dimensions too large to allocate") << WithFrameSize(good, 65000, 65000);
    // Progressive decoding keeps coefficients for the whole image, so the same oversized claim
    // gets its own row on a progressive file.
    const QByteArray progressive = LibjpegWrite(RgbBytes(Gradient(64, 48)), 64, 48, 3, JCS_RGB, true);
    QTest::newRow("progressive, dimensions too large to allocate") << WithFrameSize(progressive, 65000, 65000);
}

void TestCodecs::jpegRejectsDamagedData()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(DecodeJpeg(bytes).isNull());
}

void TestCodecs::jpegRejectsEveryTruncation()
{
    const QByteArray jpeg = EncodeJpeg(Gradient(24, 16), 90);
    QVERIFY(!DecodeJpeg(jpeg).isNull());
    // Every prefix from empty up to one byte short must decode to null, so even a file that has
    // lost only its end marker is refused.
    for (qsizetype length = 0; length < jpeg.size(); ++length)
        QVERIFY2(DecodeJpeg(jpeg.left(length)).isNull(), qPrintable(QStringLiteral("length %1 of %2").arg(length).arg(jpeg.size())));
}

void TestCodecs::jpegRejectsHostileFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("scan cut short, end marker kept") << "jpeg-cut-scan-keeps-eoi-accepted.jpg";
    QTest::newRow("10000x10000 header with no data") << "jpeg-353B-header-10000x10000-accepted.jpg";
    QTest::newRow("2000 progressive scans") << "jpeg-progressive-2000-scans-20s.jpg";
    QTest::newRow("truncated progressive file of a huge picture") << "jpeg-progressive-2KB-truncated-710MB.jpg";
}

void TestCodecs::jpegRejectsHostileFiles()
{
    QFETCH(QString, file);
    // Hostile files are always read from the source tree, so STOCKDESK_FIXTURES does not move
    // them.
    QFile f(hostile(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(DecodeJpeg(f.readAll()).isNull());
}
