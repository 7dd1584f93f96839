#include "jpegcodec.h"

#include <QPainter>

#include <chrono>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg reports fatal errors through error_exit, which must not return. It longjmps back to the
// setjmp in RunEncode/RunDecode: only libjpeg's C frames lie in between, and those two functions
// keep no C++ objects alive across libjpeg calls (images and buffers belong to their callers).

namespace {

constexpr int kMaxDimension = 65500;                    // the format's own limit
constexpr qint64 kMaxDecodeMemory = qint64(256) << 20;  // picture plus the decoder's own buffers
constexpr int kMaxScans = 64;                           // progressive encoders write about ten
constexpr std::chrono::milliseconds kDecodeBudget{2000};

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool corrupt;
};

void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    // A corrupt-data warning means libjpeg filled in what it could not read (a grey or garbled
    // part of the picture): that counts as failure. Two warnings concern only metadata.
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code != JWRN_ADOBE_XFORM && code != JWRN_JFIF_MAJOR) reinterpret_cast<ErrorManager *>(cinfo->err)->corrupt = true;
}

void InstallErrorManager(ErrorManager *err)
{
    jpeg_std_error(&err->base);
    err->base.error_exit = OnError;
    err->base.emit_message = OnMessage;
    err->corrupt = false;
}

// Encoding into a growing malloc'ed buffer, freed by EncodeJpeg.
struct EncodeJob {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    jpeg_destination_mgr dest;
    JOCTET *buffer;
    size_t capacity;
    size_t size;
    const QImage *image;
    int quality;
};

EncodeJob *JobOf(j_compress_ptr cinfo)
{
    return static_cast<EncodeJob *>(cinfo->client_data);
}

void InitDestination(j_compress_ptr cinfo)
{
    EncodeJob *job = JobOf(cinfo);
    job->capacity = 64 * 1024;
    job->buffer = static_cast<JOCTET *>(std::malloc(job->capacity));
    if (!job->buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    job->dest.next_output_byte = job->buffer;
    job->dest.free_in_buffer = job->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    EncodeJob *job = JobOf(cinfo);
    // Called when the buffer is full: double it.
    auto *grown = static_cast<JOCTET *>(std::realloc(job->buffer, job->capacity * 2));
    if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    job->buffer = grown;
    job->dest.next_output_byte = grown + job->capacity;
    job->dest.free_in_buffer = job->capacity;
    job->capacity *= 2;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    EncodeJob *job = JobOf(cinfo);
    job->size = job->capacity - job->dest.free_in_buffer;
}

bool RunEncode(EncodeJob *job)
{
    j_compress_ptr cinfo = &job->cinfo;
    cinfo->err = &job->err.base;
    InstallErrorManager(&job->err);
    if (setjmp(job->err.jump)) {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    cinfo->client_data = job;
    job->dest.init_destination = InitDestination;
    job->dest.empty_output_buffer = EmptyOutputBuffer;
    job->dest.term_destination = TermDestination;
    cinfo->dest = &job->dest;

    const QImage &image = *job->image;
    const bool gray = image.format() == QImage::Format_Grayscale8;
    cinfo->image_width = JDIMENSION(image.width());
    cinfo->image_height = JDIMENSION(image.height());
    cinfo->input_components = gray ? 1 : 3;
    cinfo->in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    cinfo->optimize_coding = TRUE;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

struct DecodeJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    std::chrono::steady_clock::time_point deadline;
    const JOCTET *data;
    unsigned long size;
    QImage *out;
};

// Called often during decoding: stops files with too many scans and decodes that overrun the budget.
void OnProgress(j_common_ptr common)
{
    auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
    const auto *job = static_cast<const DecodeJob *>(cinfo->client_data);
    if ((cinfo->progressive_mode && cinfo->input_scan_number > kMaxScans) || std::chrono::steady_clock::now() > job->deadline)
        ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// Bytes the decoder will hold: the output picture, and for progressive files the coefficient
// buffer of every component (2 bytes per sample, at the component's own sampling).
qint64 DecodeMemory(const jpeg_decompress_struct &cinfo)
{
    const qint64 pixels = qint64(cinfo.image_width) * cinfo.image_height;
    qint64 bytes = pixels * 4;
    if (cinfo.progressive_mode && cinfo.max_h_samp_factor > 0 && cinfo.max_v_samp_factor > 0) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info &comp = cinfo.comp_info[c];
            bytes += pixels * 2 * comp.h_samp_factor * comp.v_samp_factor / (cinfo.max_h_samp_factor * cinfo.max_v_samp_factor);
        }
    }
    return bytes;
}

bool RunDecode(DecodeJob *job)
{
    j_decompress_ptr cinfo = &job->cinfo;
    cinfo->err = &job->err.base;
    InstallErrorManager(&job->err);
    if (setjmp(job->err.jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    cinfo->client_data = job;
    cinfo->mem->max_memory_to_use = long(kMaxDecodeMemory);
    job->progress.progress_monitor = OnProgress;
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, job->data, job->size);
    jpeg_read_header(cinfo, TRUE);
    // Checked before decompression starts: progressive files allocate the whole image then.
    if (job->err.corrupt || DecodeMemory(*cinfo) > kMaxDecodeMemory) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    const bool gray = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    cinfo->out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(cinfo);

    const int width = int(cinfo->output_width);
    const int height = int(cinfo->output_height);
    const int components = cmyk ? 4 : gray ? 1 : 3;
    if (width <= 0 || height <= 0 || cinfo->output_components != components) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    *job->out = QImage(width, height, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (job->out->isNull()) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    JSAMPARRAY cmykRow = cmyk ? (*cinfo->mem->alloc_sarray)(j_common_ptr(cinfo), JPOOL_IMAGE, JDIMENSION(width) * 4, 1) : nullptr;
    while (cinfo->output_scanline < cinfo->output_height) {
        uchar *line = job->out->scanLine(int(cinfo->output_scanline));
        JSAMPROW row = cmyk ? cmykRow[0] : line;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1 || job->err.corrupt) break;
        if (cmyk) {
            // Files with CMYK data store it inverted (the usual Adobe convention).
            for (int x = 0; x < width; ++x) {
                const int k = row[4 * x + 3];
                line[3 * x] = uchar(row[4 * x] * k / 255);
                line[3 * x + 1] = uchar(row[4 * x + 1] * k / 255);
                line[3 * x + 2] = uchar(row[4 * x + 2] * k / 255);
            }
        }
    }
    const bool complete = cinfo->output_scanline == cinfo->output_height && !job->err.corrupt;
    if (complete) jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return complete && !job->err.corrupt;
}

QImage PrepareForEncoding(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return image;
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    default:
        break;
    }
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull()) return flat;
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    return flat.convertToFormat(QImage::Format_RGB888);
}

} // namespace

QByteArray EncodeJpeg(const QImage &image, int quality)
{
    if (image.isNull() || image.width() > kMaxDimension || image.height() > kMaxDimension) return {};
    const QImage source = PrepareForEncoding(image);
    if (source.isNull()) return {};
    EncodeJob job{};
    job.image = &source;
    job.quality = qBound(1, quality, 100);
    const bool ok = RunEncode(&job);
    QByteArray bytes;
    if (ok) bytes = QByteArray(reinterpret_cast<const char *>(job.buffer), qsizetype(job.size));
    std::free(job.buffer);
    return bytes;
}

QImage DecodeJpeg(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return {};
    QImage image;
    DecodeJob job{};
    job.data = reinterpret_cast<const JOCTET *>(bytes.constData());
    job.size = static_cast<unsigned long>(bytes.size());
    job.out = &image;
    job.deadline = std::chrono::steady_clock::now() + kDecodeBudget;
    if (!RunDecode(&job)) return {};
    return image;
}
