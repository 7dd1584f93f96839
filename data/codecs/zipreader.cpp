/*
 * Opens a zip archive held in memory with libzip and reads single entries by a normalized,
 * caseless name. open keeps the bytes in a shared Archive and maps each entry name to its index.
 * read looks a name up, checks size and encryption, and unpacks it. Copies of a ZipReader share
 * one Archive, so they also share one unpacked-bytes total.
 */
#include "failure.h"
#include "zipreader.h"

#include <zip.h>

namespace codecs {

// data is declared before zip and zip is discarded in the destructor body, so the buffer libzip
// reads outlives the handle.
struct ZipReader::Archive {
    QByteArray data; // libzip reads it in place
    zip_t *zip = nullptr;
    qint64 inflated = 0;
    ~Archive()
    {
        if (zip) zip_discard(zip);
    }
};

// Example: "\\XL\\Workbook.xml" becomes "xl/workbook.xml".
QString ZipReader::key(const QString &name)
{
    QString k = name;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (k.startsWith(QLatin1Char('/'))) k.remove(0, 1);
    return k.toLower();
}

std::optional<ZipReader> ZipReader::open(const QByteArray &data, QString *error)
{
    auto archive = std::make_shared<Archive>();
    archive->data = data;
    zip_error_t zerr;
    zip_error_init(&zerr);
    // With freep 0, libzip does not free the buffer; archive->data owns it.
    zip_source_t *source = zip_source_buffer_create(archive->data.constData(), zip_uint64_t(archive->data.size()), 0, &zerr);
    if (source) {
        archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
        // When the open fails, the source still belongs to the caller and is freed here.
        if (!archive->zip) zip_source_free(source);
    }
    if (!archive->zip) {
        fail(error, QStringLiteral("压缩包已损坏：%1").arg(QString::fromUtf8(zip_error_strerror(&zerr))));
        zip_error_fini(&zerr);
        return std::nullopt;
    }
    zip_error_fini(&zerr);

    ZipReader reader;
    const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(archive->zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // Entries without a name are skipped; when two names give the same key, the later index
        // replaces the earlier one.
        if (name) reader.m_entries.insert(key(QString::fromUtf8(name)), zip_uint64_t(i));
    }
    reader.m_archive = std::move(archive);
    return reader;
}

bool ZipReader::contains(const QString &name) const
{
    return m_entries.contains(key(name));
}

std::optional<QByteArray> ZipReader::read(const QString &name, QString *error) const
{
    const auto it = m_entries.constFind(key(name));
    if (it == m_entries.constEnd()) {
        fail(error, QStringLiteral("压缩包中没有 %1").arg(name));
        return std::nullopt;
    }
    const QString damaged = QStringLiteral("压缩包已损坏：%1").arg(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_archive->zip, *it, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        fail(error, damaged);
        return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        fail(error, QStringLiteral("不支持加密的文件：%1").arg(name));
        return std::nullopt;
    }
    // Example: after 40 MiB were read, a 30 MiB entry is refused; it is under the per-entry cap
    // but would make 70 MiB in total.
    if (st.size > zip_uint64_t(kMaxEntrySize) || m_archive->inflated + qint64(st.size) > kMaxTotalSize) {
        fail(error, QStringLiteral("文件内容过大：%1").arg(name));
        return std::nullopt;
    }
    zip_file_t *file = zip_fopen_index(m_archive->zip, *it, 0);
    if (!file) {
        fail(error, damaged);
        return std::nullopt;
    }
    // The total is charged as soon as the entry opens, even when the read below then fails.
    m_archive->inflated += qint64(st.size);
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < qint64(st.size)) {
        const zip_int64_t n = zip_fread(file, out.data() + got, st.size - zip_uint64_t(got));
        // zip_fread may return fewer bytes than asked; 0 or -1 ends the loop and leaves got short.
        if (n <= 0) break;
        got += n;
    }
    // One more read must meet the end: that also makes libzip check the CRC.
    char extra = 0;
    const bool complete = got == qint64(st.size) && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    if (!complete) {
        fail(error, damaged);
        return std::nullopt;
    }
    return out;
}

} // namespace codecs
