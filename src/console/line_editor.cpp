#include "console/line_editor.h"

#include <algorithm>
#include <optional>

namespace btq {
namespace {

constexpr std::uint8_t kCtrlA = 1;
constexpr std::uint8_t kCtrlD = 4;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kCtrlS = 19;
constexpr std::uint8_t kFirstPrintable = 32;

// The most bytes of one character, on any screen.
constexpr std::size_t kMostCharacterBytes = 4;

}  // namespace

bool LineEditor::Keep(std::string_view shown, Character* character) const {
  if (shown.empty() || shown.size() > kMostCharacterBytes) return false;
  std::copy(shown.begin(), shown.end(), character->shown.begin());
  character->shown_size = static_cast<std::uint8_t>(shown.size());
  std::string kept(shown);
  if (page_ != nullptr) {
    std::string refused;
    const std::optional<std::string> in_page = Utf8ToDos(*page_, shown, &refused);
    if (!in_page || in_page->size() != 1) return false;
    kept = *in_page;
  }
  std::copy(kept.begin(), kept.end(), character->kept.begin());
  character->kept_size = static_cast<std::uint8_t>(kept.size());
  return true;
}

void LineEditor::Store(const Character& character, std::string* echo) {
  buffer_[length_] = character;
  ++length_;
  bytes_ += character.kept_size;
  filled_ = std::max(filled_, length_);
  echo->append(character.Shown());
}

// Bytes that came as keys of their own, or as a character taken back, but that the screen shows
// as one character with the last few of the line (a lead byte, then its continuation) become that
// one character, so that it is erased and taken back whole. It takes one place, and what the
// buffer holds after its pieces (and after the `recalled` places the bytes were taken back from)
// moves up behind it, so that no piece is ever taken back alone.
bool LineEditor::JoinsTheLastCharacters(std::string_view bytes, std::size_t recalled,
                                        std::string* echo) {
  for (std::size_t count = std::min(length_, kMostCharacterBytes - 1); count > 0; --count) {
    std::string joined;
    std::size_t kept = 0;
    for (std::size_t at = length_ - count; at < length_; ++at) {
      joined.append(buffer_[at].Shown());
      kept += buffer_[at].kept_size;
    }
    joined.append(bytes);
    if (joined.size() > kMostCharacterBytes || character_length_(joined) != joined.size()) {
      continue;
    }
    Character character;
    if (!Keep(joined, &character) || bytes_ - kept + character.kept_size > kMaxLineLength) {
      return false;
    }
    const std::size_t rest = length_ + recalled;
    length_ -= count;
    bytes_ -= kept;
    std::string shown;
    Store(character, &shown);
    echo->append(bytes);
    std::copy(buffer_.begin() + rest, buffer_.begin() + filled_, buffer_.begin() + length_);
    filled_ -= rest - length_;
    return true;
  }
  return false;
}

bool LineEditor::RecallOne(std::string* echo) {
  if (length_ >= filled_) return false;
  const Character& stored = buffer_[length_];
  if (stored.shown_size == 0 || static_cast<std::uint8_t>(stored.shown[0]) < kFirstPrintable) {
    return false;
  }
  // Copied, as a join moves the buffer's characters.
  const std::string shown(stored.Shown());
  if (page_ == nullptr && JoinsTheLastCharacters(shown, 1, echo)) return true;
  Character character;
  if (!Keep(shown, &character)) return false;
  if (bytes_ + character.kept_size > kMaxLineLength) return false;
  Store(character, echo);
  return true;
}

void LineEditor::EraseOne(std::string* echo) {
  --length_;
  bytes_ -= buffer_[length_].kept_size;
  echo->append("\b \b");
}

bool LineEditor::Apply(Key key, std::string* echo) {
  if (key.code == 0) return false;
  switch (key.code) {
    case kEnterCode: {
      Character end;
      end.shown[0] = end.kept[0] = static_cast<char>(kEnterCode);
      end.shown_size = end.kept_size = 1;
      buffer_[length_] = end;
      filled_ = std::max(filled_, length_ + 1);
      echo->append("\r\n");
      return true;
    }
    case kBackspaceCode:
    case kCtrlS:
      if (length_ > 0) EraseOne(echo);
      return false;
    case kEscCode:
    case kCtrlA:
      while (length_ > 0) EraseOne(echo);
      return false;
    case kCtrlD:
      RecallOne(echo);
      return false;
    case kCtrlF:
      while (RecallOne(echo)) {
      }
      return false;
    default:
      break;
  }
  if (key.code < kFirstPrintable) return false;
  const std::string bytes = key.Character();
  if (page_ == nullptr && JoinsTheLastCharacters(bytes, 0, echo)) return false;
  Character character;
  if (!Keep(bytes, &character) || bytes_ + character.kept_size > kMaxLineLength) return false;
  Store(character, echo);
  return false;
}

Text LineEditor::TakeLine() {
  Text line;
  for (std::size_t at = 0; at < length_; ++at) line.append(buffer_[at].Kept());
  length_ = 0;
  bytes_ = 0;
  return line;
}

}  // namespace btq
