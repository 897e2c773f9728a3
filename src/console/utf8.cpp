/*
 * Measures the character at the start of a byte string: the lead byte gives the length to expect,
 * and each following byte is checked against it. A sequence that is cut short or broken counts as
 * one byte.
 */
#include "console/utf8.h"

namespace btq {

int Utf8SequenceLength(std::uint8_t lead) {
  // C0 and C1 would begin only overlong forms, and F5 to FF only code points past U+10FFFF, so
  // they give 1.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

bool Utf8Continues(std::uint8_t lead, int position, std::uint8_t byte) {
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (position == 1) {
    // The second byte rules out overlong forms, surrogates and what lies beyond U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return byte >= low && byte <= high;
}

std::size_t Utf8CharacterLength(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  const int length = Utf8SequenceLength(lead);
  if (bytes.size() < static_cast<std::size_t>(length)) return 1;
  for (int position = 1; position < length; ++position) {
    if (!Utf8Continues(lead, position, static_cast<std::uint8_t>(bytes[position]))) return 1;
  }
  return static_cast<std::size_t>(length);
}

}  // namespace btq
