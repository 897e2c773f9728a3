#include "console/keys.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/pc_keys.h"
#include "console/utf8.h"

namespace btq {
namespace {

constexpr std::uint8_t kDel = 127;
constexpr std::uint8_t kLf = 10;

constexpr Key Char(std::uint8_t code) { return Key{code, 0}; }

// Control bytes, DEL and eight-bit bytes have no place inside an escape sequence: they end it
// unfinished and are read as keys of their own.
bool EndsASequence(std::uint8_t byte) { return byte < 0x20 || byte >= 0x7F; }

struct SequenceKey {
  int name;  // the final byte, or the number of an "ESC [ n ~" sequence
  Key key;
  unsigned modifiers = 0;
};

// Keys named by the final byte of a CSI or an SS3 sequence ("ESC [ A", "ESC O P").
constexpr SequenceKey kByFinalByte[] = {
    {'A', Extended(scan::kUp)},     {'B', Extended(scan::kDown)},   {'C', Extended(scan::kRight)},
    {'D', Extended(scan::kLeft)},   {'H', Extended(scan::kHome)},   {'F', Extended(scan::kEnd)},
    {'E', Extended(scan::kCentre)}, {'P', Extended(scan::kF1)},     {'Q', Extended(scan::kF1 + 1)},
    {'R', Extended(scan::kF1 + 2)}, {'S', Extended(scan::kF1 + 3)},
};

// Keys named by the final byte of a CSI sequence only: the Linux console's keypad 5, Shift-Tab,
// and rxvt's shifted cursor keys.
constexpr SequenceKey kCsiOnlyByFinalByte[] = {
    {'G', Extended(scan::kCentre)},
    {'Z', Char(kTabCode), modifier::kShift},
    {'a', Extended(scan::kUp), modifier::kShift},
    {'b', Extended(scan::kDown), modifier::kShift},
    {'c', Extended(scan::kRight), modifier::kShift},
    {'d', Extended(scan::kLeft), modifier::kShift},
};

// Keys named by the final byte of an SS3 sequence only: rxvt's cursor keys with Ctrl, and the
// keypad in application mode.
constexpr SequenceKey kSs3OnlyByFinalByte[] = {
    {'a', Extended(scan::kUp), modifier::kCtrl},
    {'b', Extended(scan::kDown), modifier::kCtrl},
    {'c', Extended(scan::kRight), modifier::kCtrl},
    {'d', Extended(scan::kLeft), modifier::kCtrl},
    {'M', Char(kEnterCode)},
    {'I', Char(kTabCode)},
    {'X', Char('=')},
    {'j', Char('*')},
    {'k', Char('+')},
    {'l', Char(',')},
    {'m', Char('-')},
    {'n', Char('.')},
    {'o', Char('/')},
    {'p', Char('0')},
    {'q', Char('1')},
    {'r', Char('2')},
    {'s', Char('3')},
    {'t', Char('4')},
    {'u', Char('5')},
    {'v', Char('6')},
    {'w', Char('7')},
    {'x', Char('8')},
    {'y', Char('9')},
};

// Keys named by the number of an "ESC [ n ~" sequence: VT220, xterm, the Linux console and
// rxvt. 25 to 34 are VT220's F13 to F20, which the Linux console and rxvt send for Shift-F3 to
// Shift-F10 (23 and 24 are F11 and F12, as xterm has them).
constexpr SequenceKey kByNumber[] = {
    {1, Extended(scan::kHome)},
    {2, Extended(scan::kInsert)},
    {3, Extended(scan::kDelete)},
    {4, Extended(scan::kEnd)},
    {5, Extended(scan::kPageUp)},
    {6, Extended(scan::kPageDown)},
    {7, Extended(scan::kHome)},
    {8, Extended(scan::kEnd)},
    {11, Extended(scan::kF1)},
    {12, Extended(scan::kF1 + 1)},
    {13, Extended(scan::kF1 + 2)},
    {14, Extended(scan::kF1 + 3)},
    {15, Extended(scan::kF1 + 4)},
    {17, Extended(scan::kF1 + 5)},
    {18, Extended(scan::kF1 + 6)},
    {19, Extended(scan::kF1 + 7)},
    {20, Extended(scan::kF1 + 8)},
    {21, Extended(scan::kF1 + 9)},
    {23, Extended(scan::kF11)},
    {24, Extended(scan::kF12)},
    {25, Extended(scan::kF1 + 2), modifier::kShift},
    {26, Extended(scan::kF1 + 3), modifier::kShift},
    {28, Extended(scan::kF1 + 4), modifier::kShift},
    {29, Extended(scan::kF1 + 5), modifier::kShift},
    {31, Extended(scan::kF1 + 6), modifier::kShift},
    {32, Extended(scan::kF1 + 7), modifier::kShift},
    {33, Extended(scan::kF1 + 8), modifier::kShift},
    {34, Extended(scan::kF1 + 9), modifier::kShift},
};

template <std::size_t N>
const SequenceKey* Find(const SequenceKey (&table)[N], int name) {
  for (const SequenceKey& key : table) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// The numeric parameters of a sequence ("1;5"), and whether it held anything else.
struct Parameters {
  static constexpr int kMostKept = 4;
  int values[kMostKept] = {};
  int count = 0;
  bool other = false;  // private markers, sub-parameters, intermediates, too many parameters

  void Add(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
      if (count == 0) count = 1;
      int& value = values[count - 1];
      value = std::min(value * 10 + (byte - '0'), 9999);
    } else if (byte == ';') {
      if (count == 0) count = 1;
      if (count == kMostKept) {
        other = true;
      } else {
        ++count;
      }
    } else {
      other = true;
    }
  }
  int First() const { return values[0]; }
  int Last() const { return count == 0 ? 0 : values[count - 1]; }
};

// xterm's modifier parameter: 1 plus the bits of the modifiers held.
unsigned ModifiersOf(int parameter) {
  return parameter <= 1 ? 0 : static_cast<unsigned>(parameter - 1) & 15;
}

}  // namespace

std::optional<std::uint8_t> KeyReader::Fetch(int timeout_ms) {
  if (!held_.empty()) {
    const auto byte = static_cast<std::uint8_t>(held_.front());
    held_.erase(0, 1);
    return byte;
  }
  for (;;) {
    std::uint8_t byte = 0;
    const ByteSource::Input input = bytes_.ReadByte(&byte, timeout_ms);
    if (input == ByteSource::Input::kBreak) broken_off_ = true;
    if (input != ByteSource::Input::kByte) return std::nullopt;
    if (!bytes_.InputIsTerminal()) {
      // From a pipe, LF ends a line too, and CR LF is one line end.
      const bool follows_cr = after_cr_;
      after_cr_ = byte == kEnterCode;
      if (byte == kLf) {
        if (follows_cr) continue;
        byte = kEnterCode;
      }
    }
    return byte;
  }
}

std::optional<std::uint8_t> KeyReader::FetchInSequence() {
  std::optional<std::uint8_t> byte = Fetch(kSequenceWaitMs);
  if (byte && EndsASequence(*byte)) {
    Unread(std::string(1, static_cast<char>(*byte)));
    return std::nullopt;
  }
  return byte;
}

void KeyReader::Unread(std::string_view bytes) {
  // Joined anew rather than inserted in place, which GCC 12 warns about wrongly at -O3.
  std::string held(bytes);
  held += held_;
  held_ = std::move(held);
}

Key KeyReader::DecodeCharacter(std::uint8_t first) {
  if (first == kDel) return Char(kBackspaceCode);
  if (first == 0) return Extended(scan::kCtrlAt);
  const int length = utf8_ ? Utf8SequenceLength(first) : 1;
  Key key = Char(first);
  std::string more;
  for (int position = 1; position < length; ++position) {
    std::optional<std::uint8_t> byte = Fetch(kSequenceWaitMs);
    if (byte) more.push_back(static_cast<char>(*byte));
    if (!byte || !Utf8Continues(first, position, *byte)) {
      // Not a well-formed character: the first byte is one of its own, the rest read anew.
      Unread(more);
      return key;
    }
  }
  for (std::size_t i = 0; i < more.size(); ++i) {
    key.more_bytes[i] = static_cast<std::uint8_t>(more[i]);
  }
  key.more_count = static_cast<std::uint8_t>(more.size());
  return key;
}

std::optional<KeyReader::Decoded> KeyReader::DecodeSequence(std::uint8_t introducer) {
  const Decoded unknown{Extended(scan::kUnknown)};
  std::optional<std::uint8_t> byte = FetchInSequence();
  // "ESC [" or "ESC O" alone is what Alt-[ or Alt-O sends.
  if (!byte) return Decoded{Char(introducer), modifier::kAlt};
  if (introducer == '[' && *byte == '[') {
    // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
    std::optional<std::uint8_t> letter = FetchInSequence();
    if (!letter || *letter < 0x40) return std::nullopt;
    if (*letter >= 'A' && *letter <= 'E') {
      return Decoded{Extended(static_cast<std::uint8_t>(scan::kF1 + (*letter - 'A')))};
    }
    return unknown;
  }
  // Parameters and intermediates, then the final byte; rxvt ends its Shift forms with '$'.
  Parameters parameters;
  while (*byte < 0x40 && !(introducer == '[' && *byte == '$')) {
    parameters.Add(*byte);
    byte = FetchInSequence();
    if (!byte) return std::nullopt;
  }
  if (parameters.other) return unknown;
  const std::uint8_t final_byte = *byte;

  if (introducer == '[' &&
      (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@')) {
    const SequenceKey* key = Find(kByNumber, parameters.First());
    if (key == nullptr) return unknown;
    unsigned modifiers = key->modifiers;
    if (final_byte == '~' && parameters.count >= 2) modifiers |= ModifiersOf(parameters.values[1]);
    if (final_byte == '$' || final_byte == '@') modifiers |= modifier::kShift;  // rxvt
    if (final_byte == '^' || final_byte == '@') modifiers |= modifier::kCtrl;
    return Decoded{key->key, modifiers};
  }
  const SequenceKey* key = introducer == '[' ? Find(kCsiOnlyByFinalByte, final_byte)
                                             : Find(kSs3OnlyByFinalByte, final_byte);
  if (key == nullptr) key = Find(kByFinalByte, final_byte);
  if (key == nullptr) return unknown;
  // The modifiers come last: "ESC [ 1 ; 5 A", and in older forms "ESC [ 5 A" and "ESC O 5 P".
  return Decoded{key->key, key->modifiers | ModifiersOf(parameters.Last())};
}

std::optional<KeyReader::Decoded> KeyReader::DecodeAfterEsc() {
  std::optional<std::uint8_t> next = Fetch(kSequenceWaitMs);
  if (!next) return Decoded{Char(kEscCode)};  // a lone Esc
  if (*next == '[' || *next == 'O') return DecodeSequence(*next);
  if (*next != kEscCode) return Decoded{DecodeCharacter(*next), modifier::kAlt};
  // Esc Esc: Alt with a key that is a sequence itself, or Alt-Esc.
  std::optional<std::uint8_t> after = Fetch(kSequenceWaitMs);
  if (after && (*after == '[' || *after == 'O')) {
    std::optional<Decoded> decoded = DecodeSequence(*after);
    if (decoded) decoded->modifiers |= modifier::kAlt;
    return decoded;
  }
  if (after) Unread(std::string(1, static_cast<char>(*after)));
  return Decoded{Char(kEscCode), modifier::kAlt};
}

std::optional<Key> KeyReader::Next() {
  broken_off_ = false;
  for (;;) {
    std::optional<std::uint8_t> first = Fetch(-1);
    if (!first) return std::nullopt;
    std::optional<Decoded> decoded =
        *first == kEscCode ? DecodeAfterEsc() : Decoded{DecodeCharacter(*first)};
    if (broken_off_) return std::nullopt;
    if (decoded) return WithModifiers(decoded->key, decoded->modifiers);
  }
}

}  // namespace btq
