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

bool LineEditor::RecallOne(std::string* echo) {
  if (length_ >= filled_ || length_ >= kMaxLineLength) return false;
  const char stored = buffer_[length_];
  if (static_cast<std::uint8_t>(stored) < kFirstPrintable) return false;
  echo->push_back(stored);
  ++length_;
  return true;
}

void LineEditor::EraseOne(std::string* echo) {
  --length_;
  echo->append("\b \b");
}

bool LineEditor::Apply(Key key, std::string* echo) {
  if (key.code == 0) return false;
  switch (key.code) {
    case kEnterCode:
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
  if (key.code < kFirstPrintable || length_ >= kMaxLineLength) return false;
  buffer_[length_++] = static_cast<char>(key.code);
  filled_ = std::max(filled_, length_);
  echo->push_back(static_cast<char>(key.code));
  return false;
}

Text LineEditor::TakeLine() {
  Text line(buffer_.data(), length_);
  length_ = 0;
  return line;
}

}  // namespace btq
