/*
 * Turns keys into changes of one byte buffer and into the echo that keeps the screen in step.
 * Typed and recalled characters both go through Store, which advances length_ and raises filled_
 * when needed; erasing only lowers length_, so the bytes beyond it stay ready for recall. TakeLine
 * resets length_ alone, which leaves the finished line there for the next one.
 */
#include "console/line_editor.h"

#include <algorithm>

namespace btq {
namespace {

constexpr std::uint8_t kCtrlA = 1;
constexpr std::uint8_t kCtrlD = 4;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kCtrlS = 19;
constexpr std::uint8_t kFirstPrintable = 32;

}  // namespace

void LineEditor::Store(std::string_view character, std::string* echo) {
  std::copy(character.begin(), character.end(), buffer_.begin() + length_);
  length_ += character.size();
  filled_ = std::max(filled_, length_);
  echo->append(character);
}

bool LineEditor::RecallOne(std::string* echo) {
  if (length_ >= filled_ || length_ >= kMaxLineLength) return false;
  if (static_cast<std::uint8_t>(buffer_[length_]) < kFirstPrintable) return false;
  const std::string_view stored(buffer_.data() + length_, filled_ - length_);
  const std::size_t size = character_length_(stored);
  if (length_ + size > kMaxLineLength) return false;
  // Copied out first: Store writes over the place it comes from.
  Store(std::string(stored.substr(0, size)), echo);
  return true;
}

void LineEditor::EraseOne(std::string* echo) {
  // The line read as characters from its start: the last of them goes.
  const std::string_view line(buffer_.data(), length_);
  std::size_t last = 0;
  // Characters are measured from their first byte, so the walk starts at the front: for 'x' C3 A9,
  // at takes 0, 1 and 3, and last ends as 1.
  for (std::size_t at = 0; at < line.size(); at += character_length_(line.substr(at))) {
    last = at;
  }
  length_ = last;
  echo->append("\b \b");
}

bool LineEditor::Apply(Key key, std::string* echo) {
  if (key.code == 0) return false;
  switch (key.code) {
    case kEnterCode:
      // Being a control byte, it stops a later recall here. length_ is at most 126, so the
      // buffer's 127th byte always has room for it.
      buffer_[length_] = static_cast<char>(kEnterCode);
      filled_ = std::max(filled_, length_ + 1);
      echo->append("\r\n");
      return true;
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
  const std::string character = key.Character();
  if (length_ + character.size() > kMaxLineLength) return false;
  Store(character, echo);
  return false;
}

Text LineEditor::TakeLine() {
  Text line(buffer_.data(), length_);
  length_ = 0;
  return line;
}

}  // namespace btq
