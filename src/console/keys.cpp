#include "console/keys.h"

namespace btq {
namespace {

constexpr std::uint8_t kDel = 127;
constexpr std::uint8_t kLf = 10;

Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

// The final byte of a CSI or SS3 sequence that names a key by itself ("ESC [ A", "ESC O P").
std::optional<std::uint8_t> ScanForFinal(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF1 + 1;
    case 'R': return scan::kF1 + 2;
    case 'S': return scan::kF1 + 3;
    case 'Z': return scan::kShiftTab;
    default: return std::nullopt;
  }
}

// The number of an "ESC [ n ~" sequence.
std::optional<std::uint8_t> ScanForTilde(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11: case 12: case 13: case 14: case 15: return scan::kF1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return scan::kF1 + 5 + (number - 17);
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return std::nullopt;
  }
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
      *byte == '~' && introducer == '[' ? ScanForTilde(first_number) : ScanForFinal(*byte);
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
