// The reader of stockdesk-xlsread's output stream on arbitrary bytes.
#include "codecs/xlshelper.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto rows = codecs::ReadXlsFrames(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!rows && error.isEmpty()) __builtin_trap();
    return 0;
}
