/*
 * Runs the .xls reader as a separate child process and turns its framed output into rows of text
 * cells. ReadXlsInHelper finds the program with XlsHelperPath and starts it on the file's absolute
 * path under resource limits. It waits with a wall-clock limit, and only after a zero exit does it
 * pass the captured stdout to ReadXlsFrames. ParseFrames checks the magic and each 12-byte record,
 * formats number records with FormatNumber and places every cell in a CellGrid, whose finish
 * builds the rectangle. A missing program, failed start, timeout, crash, non-zero exit or
 * malformed stream yields nullopt with a message in *error.
 */
#include "failure.h"
#include "xlshelper.h"

#include "xlsframe.h"
#include "xlsxreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <cstring>

namespace codecs {

namespace {

constexpr char kHelperName[] = "stockdesk-xlsread";

// Reads a little-endian value the same way on any host: bytes 01 02 00 00 give 513. Bytes are
// taken as uchar so values of 0x80 and above do not sign-extend. The caller must ensure four bytes
// remain.
quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

// Turns the helper's stream into cells; false when it is incomplete or malformed.
bool ParseFrames(const QByteArray &out, CellGrid *grid, QString *error)
{
    const QString damaged = QStringLiteral("无法读取 .xls 文件：读取结果不完整");
    const qsizetype magic = qsizetype(std::strlen(xlsframe::kMagic));
    if (!out.startsWith(QByteArray(xlsframe::kMagic, magic))) return fail(error, damaged);
    qsizetype at = magic;
    // Each record is a 12-byte header (row, column, length) and then length bytes. When fewer than
    // 12 bytes are left, no closing record arrived and the loop falls through to the failure
    // below.
    while (at + 12 <= out.size()) {
        const quint32 row = u32(out.constData() + at);
        const quint32 column = u32(out.constData() + at + 4);
        const quint32 length = u32(out.constData() + at + 8);
        at += 12;
        if (row == xlsframe::kEnd && column == xlsframe::kEnd && length == 0) {
            // Bytes after the closing record also count as damage.
            if (at != out.size()) return fail(error, damaged);
            return true;
        }
        // A cell needs at least its one-byte prefix and must fit in what remains: at byte 20 of
        // 30, a length of 11 is refused. Its position must also fit in int for CellGrid::set.
        if (length < 1 || length > quint32(out.size() - at) || row > quint32(INT_MAX) || column > quint32(INT_MAX))
            return fail(error, damaged);
        const QByteArray cell = out.mid(at, length);
        at += length;
        QString text;
        if (cell.startsWith(xlsframe::kNumberPrefix)) {
            bool ok = false;
            const double number = cell.mid(1).toDouble(&ok);
            if (!ok) return fail(error, damaged);
            // Numbers are reformatted here so .xls cells read like .xlsx ones.
            text = FormatNumber(number);
        } else if (cell.startsWith(xlsframe::kTextPrefix)) {
            text = QString::fromUtf8(cell.mid(1));
        } else {
            return fail(error, damaged);
        }
        // The grid refuses positions out of range or too many cells, and its own message is passed
        // on.
        if (!grid->set(int(row), int(column), text)) return fail(error, grid->error());
    }
    return fail(error, damaged);
}

} // namespace

std::optional<QList<QStringList>> ReadXlsFrames(const QByteArray &stream, QString *error)
{
    CellGrid grid;
    if (!ParseFrames(stream, &grid, error)) return std::nullopt;
    return grid.finish(error);
}

QString XlsHelperPath()
{
    // A variable that is set but not executable gives empty rather than falling back to the other
    // places.
    const QString configured = qEnvironmentVariable("STOCKDESK_XLSREAD");
    if (!configured.isEmpty()) return QFileInfo(configured).isExecutable() ? configured : QString();
    // applicationDirPath needs an application object, so without one this place is skipped.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kHelperName));
        if (QFileInfo(beside).isExecutable()) return beside;
    }
#ifdef STOCKDESK_XLSREAD_BUILD_PATH
    if (QFileInfo(QStringLiteral(STOCKDESK_XLSREAD_BUILD_PATH)).isExecutable()) return QStringLiteral(STOCKDESK_XLSREAD_BUILD_PATH);
#endif
    return {};
}

std::optional<QList<QStringList>> ReadXlsInHelper(const QString &path, QString *error, int timeLimitMs)
{
    const QString helper = XlsHelperPath();
    if (helper.isEmpty()) {
        fail(error, QStringLiteral("无法读取 .xls 文件：找不到读取程序 %1").arg(QLatin1String(kHelperName)));
        return std::nullopt;
    }
    QProcess process;
    process.setProgram(helper);
    process.setArguments({QFileInfo(path).absoluteFilePath()});
    // Stdin is the null device so the helper cannot block reading input.
    process.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([] {
        // Limits come from the constants, not from timeLimitMs. The CPU limit is in whole seconds,
        // so 2000 ms becomes 2 s, and core dumps are turned off.
        const rlimit memory{rlim_t(kXlsMemoryLimit), rlim_t(kXlsMemoryLimit)};
        setrlimit(RLIMIT_AS, &memory);
        const rlim_t seconds = rlim_t(kXlsTimeLimitMs / 1000);
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
    });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        fail(error, QStringLiteral("无法读取 .xls 文件：读取程序无法启动（%1）").arg(process.errorString()));
        return std::nullopt;
    }
    if (!process.waitForFinished(timeLimitMs)) {
        process.kill();
        // The second wait reaps the killed process before returning.
        process.waitForFinished();
        fail(error, QStringLiteral("无法读取 .xls 文件：读取超时，文件可能已损坏"));
        return std::nullopt;
    }
    // A crash, a kill by the CPU limit and the helper's exit status 1 all end here; its stderr is
    // not read.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fail(error, QStringLiteral("无法读取 .xls 文件：文件已损坏或格式不受支持"));
        return std::nullopt;
    }
    // Output is read only after exit, and the helper itself fails once its stream passes
    // kMaxOutput.
    return ReadXlsFrames(process.readAllStandardOutput(), error);
}

} // namespace codecs
