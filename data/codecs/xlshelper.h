#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace codecs {

// The .xls reader is a separate program, stockdesk-xlsread: a damaged file that crashes or hangs
// it costs that process only. It runs with these limits and is killed when it overruns them.
inline constexpr int kXlsTimeLimitMs = 2000;
inline constexpr qint64 kXlsMemoryLimit = qint64(64) << 20;

// Where the helper is: $STOCKDESK_XLSREAD, else beside the running program, else where the build
// put it. Empty when none exists.
QString XlsHelperPath();

// Cells from the helper's output stream (format in xlsread.cpp); nullopt and *error when the
// stream is incomplete or malformed.
std::optional<QList<QStringList>> ReadXlsFrames(const QByteArray &stream, QString *error);

// The first worksheet of an .xls file as text cells, read by the helper; a helper still running
// after timeLimitMs is killed.
std::optional<QList<QStringList>> ReadXlsInHelper(const QString &path, QString *error, int timeLimitMs = kXlsTimeLimitMs);

} // namespace codecs
