#include "console/keys.h"

namespace btq {
namespace {

constexpr std::uint8_t kDel = 127;
constexpr std::uint8_t kLf = 10;

Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

struct SequenceKey {
  int name;  // the final byte, or the number of an "ESC [ n ~" sequence
  std::uint8_t scan_code;
};

// Keys named by the final byte of a CSI or SS3 sequence ("ESC [ A", "ESC O P").
constexpr SequenceKey kByFinalByte[] = {
    {'A', scan::kUp},     {'B', scan::kDown},   {'C', scan::kRight},    {'D', scan::kLeft},
    {'H', scan::kHome},   {'F', scan::kEnd},    {'P', scan::kF1},       {'Q', scan::kF1 + 1},
    {'R', scan::kF1 + 2}, {'S', scan::kF1 + 3}, {'Z', scan::kShiftTab},
};

// Keys named by the number of an "ESC [ n ~" sequence (VT220 and xterm forms).
constexpr SequenceKey kByNumber[] = {
    {1, scan::kHome},    {2, scan::kInsert},   {3, scan::kDelete},  {4, scan::kEnd},
    {5, scan::kPageUp},  {6, scan::kPageDown}, {7, scan::kHome},    {8, scan::kEnd},
    {11, scan::kF1},     {12, scan::kF1 + 1},  {13, scan::kF1 + 2}, {14, scan::kF1 + 3},
    {15, scan::kF1 + 4}, {17, scan::kF1 + 5},  {18, scan::kF1 + 6}, {19, scan::kF1 + 7},
    {20, scan::kF1 + 8}, {21, scan::kF1 + 9},  {23, scan::kF11},    {24, scan::kF12},
};

template <std::size_t N>
std::optional<std::uint8_t> Find(const SequenceKey (&table)[N], int name) {
  for (const SequenceKey& key : table) {
    if (key.name == name) return key.scan_code;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> KeyReader::ReadSequenceByte() {
  std::uint8_t byte = 0;
  if (terminal_.ReadByte(&byte, kSequenceWaitMs) != Terminal::Input::kByte) return std::nullopt;
  return byte;
}

bool KeyReader::ReadSequence(std::uint8_t introducer, Key* key) {
  std::optional<std::uint8_t> byte = ReadSequenceByte();
  if (!byte) return false;
  if (introducer == '[' && *byte == '[') {
    // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
    std::optional<std::uint8_t> letter = ReadSequenceByte();
    if (!letter || *letter < 'A' || *letter > 'E') return false;
    *key = Extended(scan::kF1 + (*letter - 'A'));
    return true;
  }
  // Parameters (digits and ';'), then intermediates, then the final byte. Only the first
  // parameter matters: the others carry modifiers, and a modified key counts as the plain one.
  int first_number = 0;
  bool in_first = true;
  while (*byte >= 0x20 && *byte <= 0x3F) {
    if (*byte >= '0' && *byte <= '9' && in_first) {
      first_number = first_number < 1000 ? first_number * 10 + (*byte - '0') : first_number;
    } else {
      in_first = false;
    }
    byte = ReadSequenceByte();
    if (!byte) return false;
  }
  if (*byte < 0x40 || *byte > 0x7E) return false;
  std::optional<std::uint8_t> scan_code =
      *byte == '~' && introducer == '[' ? Find(kByNumber, first_number) : Find(kByFinalByte, *byte);
  if (!scan_code) return false;
  *key = Extended(*scan_code);
  return true;
}

std::optional<Key> KeyReader::Next() {
  for (;;) {
    std::uint8_t byte = 0;
    if (pushed_back_) {
      byte = *pushed_back_;
      pushed_back_.reset();
    } else if (terminal_.ReadByte(&byte, -1) != Terminal::Input::kByte) {
      return std::nullopt;
    }

    const bool follows_cr = after_cr_;
    after_cr_ = byte == kEnterCode;
    if (!terminal_.InputIsTerminal() && byte == kLf) {
      // From a pipe, LF ends a line too, and CR LF is one line end.
      if (follows_cr) continue;
      return Key{kEnterCode, 0};
    }
    if (byte == kDel) return Key{kBackspaceCode, 0};
    if (byte == 0) return Extended(scan::kCtrlAt);
    if (byte != kEscCode) return Key{byte, 0};

    std::uint8_t next = 0;
    if (terminal_.ReadByte(&next, kSequenceWaitMs) != Terminal::Input::kByte) {
      return Key{kEscCode, 0};
    }
    if (next != '[' && next != 'O') {
      pushed_back_ = next;
      return Key{kEscCode, 0};
    }
    Key key;
    if (ReadSequence(next, &key)) return key;
  }
}

}  // namespace btq
