// The .xlsx reader (zip layer, XML parts, cell grid) on arbitrary bytes.
#include "codecs/xlsxreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto rows = codecs::ReadXlsx(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!rows && error.isEmpty()) __builtin_trap(); // a failure always carries a message
    return 0;
}
