#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace codecs {

// Read-only view of a zip archive held in memory. Only what office files use: stored and
// deflated entries, no zip64, no encryption.
class ZipReader {
public:
    // Parses the central directory; nullopt and *error when the data is not a usable zip.
    static std::optional<ZipReader> open(const QByteArray &data, QString *error);

    // Entry names compare case-insensitively, '/' separated, without a leading '/'.
    bool contains(const QString &name) const;
    // Uncompressed bytes of an entry; nullopt and *error when missing or damaged.
    std::optional<QByteArray> read(const QString &name, QString *error) const;

private:
    struct Entry {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };
    static QString key(const QString &name);

    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

} // namespace codecs
