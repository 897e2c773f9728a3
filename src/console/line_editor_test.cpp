#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace btq {
namespace {

using namespace std::string_literals;

// Keys are written as the PC keyboard gives them: a byte for a key with a character code, and
// NUL followed by the scan code for a key without one.
const std::string kUp = "\0H"s;
const std::string kF1 = "\0;"s;
const std::string kDel = "\0S"s;
const std::string kCtrlAt = "\0\x03"s;
const std::string kBackspace = "\b";
const std::string kCtrlA = "\x01";
const std::string kCtrlD = "\x04";
const std::string kCtrlF = "\x06";
const std::string kCtrlS = "\x13";
const std::string kEsc = "\x1b";
const std::string kErase = "\b \b";  // what the screen shows for one erased character

struct Typed {
  Text line;
  std::string echo;
  bool ended = false;
};

// Applies the keys to the editor; the line and echo are those of the last line typed.
Typed Type(LineEditor& editor, const std::string& keys) {
  Typed typed;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Key key{static_cast<std::uint8_t>(keys[i]), 0};
    if (key.code == 0 && i + 1 < keys.size()) key.scan = static_cast<std::uint8_t>(keys[++i]);
    typed.ended = editor.Apply(key, &typed.echo);
    if (typed.ended && i + 1 < keys.size()) {
      editor.TakeLine();
      typed.echo.clear();
    }
  }
  if (typed.ended) typed.line = editor.TakeLine();
  return typed;
}

std::string Times(std::size_t count, char c) { return std::string(count, c); }

struct Row {
  const char* name;
  std::string keys;  // earlier lines, each ending with Enter, then the line looked at
  Text line;
  std::string echo;
};

const Row kRows[] = {
    {"plain", "abc\r", "abc", "abc\r\n"},
    {"empty", "\r", "", "\r\n"},
    {"eight-bit characters", "\xe4\x80\xff\r", "\xe4\x80\xff", "\xe4\x80\xff\r\n"},
    {"Backspace", "abd" + kBackspace + "c\r", "abc", "abd" + kErase + "c\r\n"},
    {"Ctrl-S", "abd" + kCtrlS + "c\r", "abc", "abd" + kErase + "c\r\n"},
    {"Backspace on nothing", kBackspace + kCtrlS + "x\r", "x", "x\r\n"},
    {"Esc", "abc" + kEsc + "xy\r", "xy", "abc" + kErase + kErase + kErase + "xy\r\n"},
    {"Ctrl-A", "abc" + kCtrlA + "xy\r", "xy", "abc" + kErase + kErase + kErase + "xy\r\n"},
    {"Esc on nothing", kEsc + "x\r", "x", "x\r\n"},
    {"Esc then Ctrl-F", "abc" + kEsc + kCtrlF + "\r", "abc",
     "abc" + kErase + kErase + kErase + "abc\r\n"},
    {"Esc then Ctrl-D twice", "abc" + kEsc + kCtrlD + kCtrlD + "\r", "ab",
     "abc" + kErase + kErase + kErase + "ab\r\n"},
    {"Backspace then Ctrl-D", "abc" + kBackspace + kCtrlD + "\r", "abc", "abc" + kErase + "c\r\n"},
    {"recall on a fresh buffer", kCtrlF + kCtrlD + "x\r", "x", "x\r\n"},
    {"recall stops at the farthest filled position",
     "ab" + kBackspace + kBackspace + kCtrlF + kCtrlD + kCtrlF + "\r", "ab",
     "ab" + kErase + kErase + "ab\r\n"},
    {"recall of the previous line", "hello\r" + kCtrlF + "\r", "hello", "hello\r\n"},
    {"recall stops at the previous line's end", "hello\r" + kCtrlF + kCtrlD + kCtrlF + "\r",
     "hello", "hello\r\n"},
    {"recall over a typed start", "hello\rJ" + kCtrlF + "\r", "Jello", "Jello\r\n"},
    {"recall of eight-bit characters", "\xe4\xfc\r" + kCtrlF + "\r", "\xe4\xfc", "\xe4\xfc\r\n"},
    {"Ctrl-D over the previous line", "hello\r" + kCtrlD + kCtrlD + "\r", "he", "he\r\n"},
    {"recall after a shorter line stops at its end", "abcdef\rxy\r" + kCtrlF + kCtrlD + "\r", "xy",
     "xy\r\n"},
    {"typing over a shorter line's end", "abcdef\rxy\rxyz" + kCtrlF + "\r", "xyzdef", "xyzdef\r\n"},
    {"recall two lines back", "abcdef\rxyz\r" + kEsc + "\rab" + kCtrlF + "\r", "abz", "abz\r\n"},
    {"126 characters", Times(126, 'a') + "\r", Times(126, 'a'), Times(126, 'a') + "\r\n"},
    {"127th character ignored", Times(126, 'a') + "b\r", Times(126, 'a'), Times(126, 'a') + "\r\n"},
    {"editing at the limit", Times(126, 'a') + "b" + kBackspace + "c\r", Times(125, 'a') + "c",
     Times(126, 'a') + kErase + "c\r\n"},
    {"recall stops at the limit", Times(126, 'a') + "\r" + kCtrlF + kCtrlD + "\r", Times(126, 'a'),
     Times(126, 'a') + "\r\n"},
    {"control keys ignored",
     "a\x02\x03\x05\x07\x09\x0a\x0b\x0c\x0e\x11\x16\x1a\x1c\x1f"
     "b\r",
     "ab", "ab\r\n"},
    {"keys without a character ignored whole", "a" + kUp + kF1 + kDel + kCtrlAt + "b\r", "ab",
     "ab\r\n"},
};

TEST(LineEditorTest, Editing) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    LineEditor editor;
    const Typed typed = Type(editor, row.keys);
    ASSERT_TRUE(typed.ended);
    EXPECT_EQ(typed.line, row.line);
    EXPECT_EQ(typed.echo, row.echo);
  }
}

}  // namespace
}  // namespace btq
