/*
 * Reduces text to at most one character per code point. Printable ASCII passes through unchanged,
 * full-width forms fold to ASCII (0xFF21 becomes 0x41) and the ideographic space becomes a space.
 * Other ASCII is dropped, and any other code point takes its initial from the generated segment
 * table.
 */
#include "pinyin.h"

#include "pinyin_table.h"

#include <algorithm>

namespace {

// Initial letter for a code point from the generated table, 0 if none.
char tableLetter(char32_t cp) {
  using namespace sd::pinyin_detail;
  const Segment *end = kSegments + kSegmentCount;
  const Segment *next = std::upper_bound(kSegments, end, cp,
                                         [](char32_t c, const Segment &s) { return c < s.first; });
  if (next == kSegments) return 0;
  const Segment &seg = *(next - 1);
  // A segment's length is the gap to the next segment's offset, and the end marker after the last
  // segment keeps this valid when upper_bound returns end. Example: first 0x4E00, offset 10 and
  // next offset 15 cover 0x4E00 to 0x4E04, so 0x4E05 gives 0.
  if (cp - seg.first >= next->offset - seg.offset) return 0;
  const char letter = kLetters[seg.offset + (cp - seg.first)];
  return letter == kNoReading ? 0 : letter;
}

// What one code point contributes to the initials, 0 for nothing.
char16_t initialOf(char32_t cp) {
  if (cp >= 0x20 && cp <= 0x7E) return char16_t(cp);
  if (cp >= 0xFF01 && cp <= 0xFF5E) return char16_t(cp - 0xFF01 + 0x21);
  if (cp == 0x3000) return u' ';
  if (cp < 0x80) return 0;
  return char16_t(tableLetter(cp));
}

}  // namespace

QString PinyinInitials(const QString &text) {
  QString result;
  result.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t cp = text.at(i).unicode();
    if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    if (const char16_t c = initialOf(cp)) result.append(QChar(c));
  }
  return result;
}
