#include "zipreader.h"

#include <zlib.h>

namespace codecs {

namespace {

constexpr quint32 kEndOfDirSig = 0x06054b50;
constexpr quint32 kDirEntrySig = 0x02014b50;
constexpr quint32 kLocalSig = 0x04034b50;
constexpr qsizetype kEndOfDirSize = 22;
constexpr qsizetype kDirEntrySize = 46;
constexpr qsizetype kLocalSize = 30;
constexpr quint32 kMaxEntrySize = 256u << 20; // refuse entries that inflate beyond this

quint16 u16(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

quint32 u32(const QByteArray &d, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

bool fail(QString *error, const QString &text)
{
    if (error) *error = text;
    return false;
}

} // namespace

QString ZipReader::key(const QString &name)
{
    QString k = name;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (k.startsWith(QLatin1Char('/'))) k.remove(0, 1);
    return k.toLower();
}

std::optional<ZipReader> ZipReader::open(const QByteArray &data, QString *error)
{
    const qsizetype size = data.size();
    if (size < kEndOfDirSize) {
        fail(error, QStringLiteral("压缩包已损坏：文件太短"));
        return std::nullopt;
    }
    // The end record sits at the end, possibly followed by a comment of up to 65535 bytes.
    qsizetype eocd = -1;
    const qsizetype lowest = qMax<qsizetype>(0, size - kEndOfDirSize - 0xFFFF);
    for (qsizetype at = size - kEndOfDirSize; at >= lowest; --at) {
        if (u32(data, at) == kEndOfDirSig) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0) {
        fail(error, QStringLiteral("压缩包已损坏：找不到目录"));
        return std::nullopt;
    }
    const quint16 count = u16(data, eocd + 10);
    const quint32 dirSize = u32(data, eocd + 12);
    const quint32 dirOffset = u32(data, eocd + 16);
    if (dirOffset == 0xFFFFFFFFu || count == 0xFFFF) {
        fail(error, QStringLiteral("不支持的压缩包格式（zip64）"));
        return std::nullopt;
    }
    if (qint64(dirOffset) + dirSize > eocd) {
        fail(error, QStringLiteral("压缩包已损坏：目录超出文件"));
        return std::nullopt;
    }

    ZipReader zip;
    zip.m_data = data;
    qsizetype at = dirOffset;
    const qsizetype dirEnd = qsizetype(dirOffset) + dirSize;
    for (int i = 0; i < count; ++i) {
        if (at + kDirEntrySize > dirEnd || u32(data, at) != kDirEntrySig) {
            fail(error, QStringLiteral("压缩包已损坏：目录项无效"));
            return std::nullopt;
        }
        Entry e;
        e.flags = u16(data, at + 8);
        e.method = u16(data, at + 10);
        e.crc = u32(data, at + 16);
        e.compressedSize = u32(data, at + 20);
        e.size = u32(data, at + 24);
        const quint16 nameLen = u16(data, at + 28);
        const quint16 extraLen = u16(data, at + 30);
        const quint16 commentLen = u16(data, at + 32);
        e.localOffset = u32(data, at + 42);
        const qsizetype next = at + kDirEntrySize + nameLen + extraLen + commentLen;
        if (next > dirEnd) {
            fail(error, QStringLiteral("压缩包已损坏：目录项无效"));
            return std::nullopt;
        }
        const QByteArray rawName = data.mid(at + kDirEntrySize, nameLen);
        const QString name = (e.flags & 0x0800) ? QString::fromUtf8(rawName) : QString::fromLatin1(rawName);
        zip.m_entries.insert(key(name), e);
        at = next;
    }
    return zip;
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
    const Entry &e = *it;
    const QString damaged = QStringLiteral("压缩包已损坏：%1").arg(name);
    if (e.flags & 0x0001) {
        fail(error, QStringLiteral("不支持加密的文件：%1").arg(name));
        return std::nullopt;
    }
    if (e.size > kMaxEntrySize) {
        fail(error, QStringLiteral("文件内容过大：%1").arg(name));
        return std::nullopt;
    }
    const qsizetype local = e.localOffset;
    if (local + kLocalSize > m_data.size() || u32(m_data, local) != kLocalSig) {
        fail(error, damaged);
        return std::nullopt;
    }
    const qsizetype start = local + kLocalSize + u16(m_data, local + 26) + u16(m_data, local + 28);
    if (start + qsizetype(e.compressedSize) > m_data.size()) {
        fail(error, damaged);
        return std::nullopt;
    }
    const auto *in = reinterpret_cast<const Bytef *>(m_data.constData() + start);

    QByteArray out;
    if (e.method == 0) {
        if (e.compressedSize != e.size) {
            fail(error, damaged);
            return std::nullopt;
        }
        out = QByteArray(reinterpret_cast<const char *>(in), e.size);
    } else if (e.method == 8) {
        out.resize(e.size);
        z_stream zs{};
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
            fail(error, damaged);
            return std::nullopt;
        }
        zs.next_in = const_cast<Bytef *>(in);
        zs.avail_in = e.compressedSize;
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = e.size;
        int rc = inflate(&zs, Z_FINISH);
        // Z_BUF_ERROR with room left means the input ran out; with no room, the size was wrong.
        const bool complete = rc == Z_STREAM_END && zs.total_out == e.size;
        inflateEnd(&zs);
        if (!complete) {
            fail(error, damaged);
            return std::nullopt;
        }
    } else {
        fail(error, QStringLiteral("不支持的压缩方式 %1：%2").arg(e.method).arg(name));
        return std::nullopt;
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size()));
    if (crc != e.crc) {
        fail(error, damaged);
        return std::nullopt;
    }
    return out;
}

} // namespace codecs
