// The data collector's file parser (both formats) on arbitrary bytes.
#include "lineimport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto format : {LineImport::CollectorFormat::A, LineImport::CollectorFormat::B}) {
        for (const LineImport::CollectorRecord &r : LineImport::parseCollector(content, format))
            if (r.source < 1) __builtin_trap();
    }
    return 0;
}
