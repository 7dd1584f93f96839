#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace codecs {

// Read-only view of a zip archive held in memory (libzip underneath). Every entry read is capped,
// and so is the sum of all entries read from one archive, so a small file cannot unpack into
// gigabytes.
class ZipReader {
public:
    static constexpr qint64 kMaxEntrySize = qint64(32) << 20;
    static constexpr qint64 kMaxTotalSize = qint64(64) << 20;

    // Reads the central directory; nullopt and *error when the data is not a usable zip.
    static std::optional<ZipReader> open(const QByteArray &data, QString *error);

    // Entry names compare case-insensitively, '/' separated, without a leading '/'.
    bool contains(const QString &name) const;
    // Uncompressed bytes of an entry; nullopt and *error when missing, damaged or over a cap.
    std::optional<QByteArray> read(const QString &name, QString *error) const;

private:
    struct Archive;
    static QString key(const QString &name);

    std::shared_ptr<Archive> m_archive;
    QHash<QString, quint64> m_entries; // key -> entry index
};

} // namespace codecs
