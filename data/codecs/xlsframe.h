#pragma once
// The stream that stockdesk-xlsread writes and ReadSpreadsheet reads (see xlsread.cpp).
#include <cstddef>

namespace xlsframe {

inline constexpr char kMagic[] = "SDXL1\n";
inline constexpr unsigned int kEnd = 0xFFFFFFFFu; // row and column of the closing record
inline constexpr char kNumberPrefix[] = "n";      // cell text: "n" + number, or "t" + text
inline constexpr char kTextPrefix[] = "t";
inline constexpr std::size_t kMaxOutput = std::size_t(64) << 20;

} // namespace xlsframe
