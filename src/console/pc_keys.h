#pragma once

#include "console/key.h"

namespace btq {

// Modifier keys held with a key, as bits; xterm's modifier parameter is one more than these.
namespace modifier {
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;
inline constexpr unsigned kMeta = 8;  // counts as Alt
}  // namespace modifier

// The key a PC keyboard reports for `plain` pressed with `modifiers` held: Alt with a character
// gives that character's Alt scan code (as on a US keyboard, shifted or not), Shift, Ctrl or Alt
// with a cursor, editing or function key gives the PC's code for that combination, Alt taking
// precedence over Ctrl and Ctrl over Shift. Shift and Ctrl do not change a character: it already
// is what they made of it. A combination the PC has no code for gives scan::kUnknown.
Key WithModifiers(Key plain, unsigned modifiers);

}  // namespace btq
