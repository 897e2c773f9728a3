#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace btq {

// Well-formed UTF-8: a lead byte C2 to F4 and one to three continuation bytes, without overlong
// forms, surrogates or code points beyond U+10FFFF. Any other byte is a character of its own.

// The number of bytes of the sequence that `lead` begins, 2 to 4; 1 when it begins none.
int Utf8SequenceLength(std::uint8_t lead);

// Whether `byte` may stand at `position` (1 to 3) of a sequence begun with `lead`.
bool Utf8Continues(std::uint8_t lead, int position, std::uint8_t byte);

// The length of the character at the start of `bytes` (which is not empty): that of the
// well-formed sequence there, or 1.
std::size_t Utf8CharacterLength(std::string_view bytes);

}  // namespace btq
