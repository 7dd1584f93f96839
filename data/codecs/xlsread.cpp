// stockdesk-xlsread FILE: reads the first sheet of an .xls workbook and writes its non-empty cells
// to stdout. The program that starts it sets time and memory limits, so a file that crashes or
// hangs the reader costs only this process.
//
// Output: the magic "SDXL1\n", then one record per cell: row, column and byte length as
// little-endian 32-bit numbers followed by the UTF-8 text; a record with row and column
// 0xFFFFFFFF and length 0 ends a complete sheet. On failure: exit status 1, one line on stderr.
#include "xlsframe.h"

#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void putU32(std::string &out, unsigned int v)
{
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Integral values without decimals, others with up to 15 significant digits; the parent formats
// numbers again from this exact text.
std::string numberText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return std::string(xlsframe::kNumberPrefix) + buffer;
}

int failed(const char *what, int code)
{
    std::fprintf(stderr, "stockdesk-xlsread: %s (%d)\n", what, code);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) return failed("usage: stockdesk-xlsread FILE", 0);
    const void *handle = nullptr;
    int rc = freexl_open(argv[1], &handle);
    if (rc != FREEXL_OK) return failed("cannot open workbook", rc);
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK) return failed("no worksheet", rc);
    if ((rc = freexl_worksheet_dimensions(handle, &rowCount, &columnCount)) != FREEXL_OK)
        return failed("no dimensions", rc);

    std::string out(xlsframe::kMagic);
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            if ((rc = freexl_get_cell_value(handle, r, c, &cell)) != FREEXL_OK) return failed("bad cell", rc);
            std::string text;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                text = numberText(double(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (cell.value.text_value) text = std::string(xlsframe::kTextPrefix) + cell.value.text_value;
                break;
            default:
                break;
            }
            if (text.empty()) continue;
            putU32(out, r);
            putU32(out, c);
            putU32(out, unsigned(text.size()));
            out += text;
            if (out.size() > xlsframe::kMaxOutput) return failed("sheet too large", 0);
        }
    }
    freexl_close(handle);
    putU32(out, xlsframe::kEnd);
    putU32(out, xlsframe::kEnd);
    putU32(out, 0);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return failed("cannot write", 0);
    return 0;
}
