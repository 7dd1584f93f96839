#pragma once

#include <cstddef>
#include <cstdint>

namespace sd::pinyin_detail {

// A run of consecutive code points whose initials start at kLetters[offset].
// The run ends where the next segment's letters begin.
struct Segment {
  std::uint32_t first;
  std::uint32_t offset;
};

// Sorted by first code point; kSegments[kSegmentCount] is an end marker
// whose offset is the total number of letters.
extern const Segment kSegments[];
extern const std::size_t kSegmentCount;

// One lower-case initial per code point, or kNoReading.
extern const char kLetters[];
constexpr char kNoReading = '.';

}  // namespace sd::pinyin_detail
