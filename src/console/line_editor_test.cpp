#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/utf8.h"

namespace btq {
namespace {

using namespace std::string_literals;

// Keys are written as the PC keyboard gives them: a byte for a key with a character code, and
// NUL followed by the scan code for a key without one; a well-formed UTF-8 character is one key,
// as the key reader gives it.
const std::string kUp = "\0H"s;
const std::string kF1 = "\0;"s;
const std::string kDel = "\0S"s;
const std::string kCtrlAt = "\0\x03"s;
const std::string kAltX = "\0\x2d"s;
const std::string kAltBackspace = "\0\x0e"s;
const std::string kAltUp = "\0\x98"s;
const std::string kUnknown = "\0\xff"s;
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

// Applies the keys to the editor, each character as one key as measured by `characters`; the
// line and echo are those of the last line typed.
Typed Type(LineEditor& editor, const std::string& keys,
           CharacterLength characters = Utf8CharacterLength) {
  Typed typed;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Key key{static_cast<std::uint8_t>(keys[i]), 0};
    if (key.code == 0 && i + 1 < keys.size()) key.scan = static_cast<std::uint8_t>(keys[++i]);
    const std::size_t size = characters(std::string_view(keys).substr(i));
    for (std::size_t more = 1; more < size; ++more) {
      key.more_bytes[key.more_count++] = static_cast<std::uint8_t>(keys[++i]);
    }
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
    {"Alt keys and unknown keys ignored whole",
     "a" + kAltX + kAltBackspace + kAltUp + kUnknown + "b\r", "ab", "ab\r\n"},
    // UTF-8: a character of several bytes is stored, echoed and erased whole
    {"UTF-8 characters", "Caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80\r",
     "Caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80", "Caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80\r\n"},
    {"Backspace erases a whole character", "x\xc3\xa9" + kBackspace + kBackspace + "\r", "",
     "x\xc3\xa9" + kErase + kErase + "\r\n"},
    {"Ctrl-S erases a whole character", "a\xe2\x82\xac" + kCtrlS + "b\r", "ab",
     "a\xe2\x82\xac" + kErase + "b\r\n"},
    {"Esc erases character by character",
     "\xc3\xa9\xf0\x9f\x98\x80"
     "a" +
         kEsc + "\r",
     "",
     "\xc3\xa9\xf0\x9f\x98\x80"
     "a" +
         kErase + kErase + kErase + "\r\n"},
    {"eight-bit bytes erased one by one", "\xe4\x80\xff" + kBackspace + kBackspace + "\r", "\xe4",
     "\xe4\x80\xff" + kErase + kErase + "\r\n"},
    {"Ctrl-D takes back a whole character", "\xc3\xa9x" + kEsc + kCtrlD + "\r", "\xc3\xa9",
     "\xc3\xa9x" + kErase + kErase + "\xc3\xa9\r\n"},
    {"Ctrl-F takes back whole characters", "caf\xc3\xa9\r" + kCtrlF + "\r", "caf\xc3\xa9",
     "caf\xc3\xa9\r\n"},
    {"typed over, a character goes whole", "\xc3\xa9z\rx" + kCtrlF + "\r", "xz", "xz\r\n"},
    {"the line before recalled by characters", "\xc3\xa9\xc3\xa9\xc3\xa9\ra" + kCtrlF + "\r",
     "a\xc3\xa9\xc3\xa9", "a\xc3\xa9\xc3\xa9\r\n"},
    {"Ctrl-D after a character typed over one of another size",
     "\xc3\xa9\xe2\x82\xac" + kCtrlA + "a" + kCtrlD + "\r", "a\xe2\x82\xac",
     "\xc3\xa9\xe2\x82\xac" + kErase + kErase + "a\xe2\x82\xac\r\n"},
    {"a wide character typed over narrow ones", "abc\r\xe2\x82\xac" + kCtrlF + "\r",
     "\xe2\x82\xac"
     "bc",
     "\xe2\x82\xac"
     "bc\r\n"},
    {"recall stops where a character no longer fits",
     Times(124, 'a') + "\xc3\xa9\r\xc3\xa9" + kCtrlF + kCtrlD + "\r", "\xc3\xa9" + Times(123, 'a'),
     "\xc3\xa9" + Times(123, 'a') + "\r\n"},
    {"a character that fits exactly", Times(124, 'a') + "\xc3\xa9\r", Times(124, 'a') + "\xc3\xa9",
     Times(124, 'a') + "\xc3\xa9\r\n"},
    {"a character that does not fit whole is refused",
     Times(125, 'a') + "\xc3\xa9"
                       "b\r",
     Times(125, 'a') + "b", Times(125, 'a') + "b\r\n"},
    {"a four-byte character refused at 123", Times(123, 'a') + "\xf0\x9f\x98\x80\xc3\xa9\r",
     Times(123, 'a') + "\xc3\xa9", Times(123, 'a') + "\xc3\xa9\r\n"},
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

// A lead byte and a continuation byte that came as keys of their own are shown by a UTF-8
// terminal as one character, and Backspace takes both.
TEST(LineEditorTest, BytesThatMakeACharacterTogetherAreErasedTogether) {
  LineEditor editor;
  std::string echo;
  for (std::uint8_t code : {std::uint8_t{0xC3}, std::uint8_t{0xA9}, kBackspaceCode})
    editor.Apply(Key{code, 0}, &echo);
  editor.Apply(Key{kEnterCode, 0}, &echo);
  EXPECT_EQ(editor.TakeLine(), "");
  EXPECT_EQ(echo, "\xc3\xa9" + kErase + "\r\n");
}

// Keys of one byte each, as a terminal may send the bytes of a character: those that the screen
// shows as one character are one character of the line, erased and taken back whole.
TEST(LineEditorTest, BytesThatCameAsKeysOfTheirOwn) {
  struct ByteRow {
    const char* name;
    std::string bytes;  // each a key
    Text line;
    std::string echo;
  };
  const ByteRow rows[] = {
      {"three bytes, then Backspace", "a\xe2\x82\xac" + kBackspace + "\r", "a",
       "a\xe2\x82\xac" + kErase + "\r\n"},
      {"four bytes, then Backspace", "\xf0\x9f\x98\x80" + kBackspace + "\r", "",
       "\xf0\x9f\x98\x80" + kErase + "\r\n"},
      {"a lead byte, then a byte that continues nothing", "\xe2z" + kBackspace + "\r", "\xe2",
       "\xe2z" + kErase + "\r\n"},
      {"taken back whole", "x\xc3\xa9\r" + kCtrlA + kCtrlF + "\r", "x\xc3\xa9", "x\xc3\xa9\r\n"},
      {"one place for the character, what followed its pieces follows it",
       "abcd\r\xe2\x82\xac" + kCtrlF + "\r",
       "\xe2\x82\xac"
       "cd",
       "\xe2\x82\xac"
       "cd\r\n"},
      {"and no piece taken back alone", "\xe2\x82\xac\r\xe2\x82\xac" + kCtrlA + kCtrlF + "\r",
       "\xe2\x82\xac", "\xe2\x82\xac" + kErase + "\xe2\x82\xac\r\n"},
      {"a piece taken back behind the byte it continues is one character with it",
       "x\xa9" + kEsc + "\xc3" + kCtrlD + kBackspace + "\r", "",
       "x\xa9" + kErase + kErase + "\xc3\xa9" + kErase + "\r\n"},
  };
  for (const ByteRow& row : rows) {
    SCOPED_TRACE(row.name);
    LineEditor editor;
    std::string echo;
    bool ended = false;
    Text line;
    for (std::size_t at = 0; at < row.bytes.size(); ++at) {
      ended = editor.Apply(Key{static_cast<std::uint8_t>(row.bytes[at]), 0}, &echo);
      if (ended) line = editor.TakeLine();
      if (ended && at + 1 < row.bytes.size()) echo.clear();
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(echo, row.echo);
  }
}

// Lines one after the other over the one buffer, each keeping its characters as shown or in a
// DOS code page: a character is taken back into a line of either kind, and one that the line's
// page has not ends the recall.
TEST(LineEditorTest, LinesKeptInACodePageShareTheBuffer) {
  struct Line {
    int page;  // 0: kept as shown
    std::string keys;
  };
  struct PageRow {
    const char* name;
    std::vector<Line> lines;  // the last is the one looked at
    Text line;
    std::string echo;
  };
  const std::string kE = "\xc3\xa9";          // e acute: 0x82 in 437
  const std::string kEuro = "\xe2\x82\xac";   // in 858 (0xD5), not in 437
  const std::string kHouse = "\xe2\x8c\x82";  // 0x7F in every page
  const PageRow rows[] = {
      {"kept in the page, shown as typed",
       {{437, "Caf" + kE + "\r"}},
       "Caf\x82",
       "Caf" + kE + "\r\n"},
      {"a character the page has not is no key", {{437, "a" + kEuro + "b\r"}}, "ab", "ab\r\n"},
      {"the same in a page that has it",
       {{858, "a" + kEuro + "b\r"}},
       "a\xd5"
       "b",
       "a" + kEuro + "b\r\n"},
      {"the house", {{437, kHouse + "\r"}}, "\x7f", kHouse + "\r\n"},
      {"bytes that are no UTF-8 are no key", {{437, "a\xe9\r"}}, "a", "a\r\n"},
      {"126 characters of one byte each in the page",
       {{437, Times(63, 'a') + "\r"},
        {437,
         [&] {
           std::string keys;
           for (int i = 0; i < 127; ++i) keys += kE;
           return keys + "\r";
         }()}},
       Times(126, '\x82'),
       [&] {
         std::string shown;
         for (int i = 0; i < 126; ++i) shown += kE;
         return shown + "\r\n";
       }()},
      {"a path line taken back into a page line",
       {{0, kE + kE + "x\r"}, {437, kCtrlF + "\r"}},
       "\x82\x82x",
       kE + kE + "x\r\n"},
      {"a page line taken back into a path line",
       {{437, "Caf" + kE + "\r"}, {0, kCtrlF + "\r"}},
       "Caf" + kE,
       "Caf" + kE + "\r\n"},
      {"a character the page has not ends the recall",
       {{0, "ab" + kEuro + "cd\r"}, {437, kCtrlF + kCtrlD + kCtrlF + "\r"}},
       "ab",
       "ab\r\n"},
      {"the same character in a page that has it",
       {{0, "ab" + kEuro + "cd\r"}, {858, kCtrlF + "\r"}},
       "ab\xd5"
       "cd",
       "ab" + kEuro + "cd\r\n"},
      {"the house taken back into a page line",
       {{0, "a" + kHouse + "\r"}, {850, kCtrlF + "\r"}},
       "a\x7f",
       "a" + kHouse + "\r\n"},
      {"a page line typed over, its characters still whole",
       {{437, kE + kE + kE + "\r"}, {0, "a" + kCtrlF + "\r"}},
       "a" + kE + kE,
       "a" + kE + kE + "\r\n"},
      {"a page line's 126 characters, taken back as far as their bytes fit",
       {{437,
         [&] {
           std::string keys;
           for (int i = 0; i < 126; ++i) keys += kE;
           return keys + "\r";
         }()},
        {0, kCtrlF + "\r"}},
       [&] {
         std::string line;
         for (int i = 0; i < 63; ++i) line += kE;
         return line;
       }(),
       [&] {
         std::string shown;
         for (int i = 0; i < 63; ++i) shown += kE;
         return shown + "\r\n";
       }()},
  };
  for (const PageRow& row : rows) {
    SCOPED_TRACE(row.name);
    LineEditor editor;
    Typed typed;
    for (const Line& line : row.lines) {
      editor.KeepLinesIn(line.page == 0 ? nullptr : FindDosCodePage(line.page));
      typed = Type(editor, line.keys);
    }
    ASSERT_TRUE(typed.ended);
    EXPECT_EQ(typed.line, row.line);
    EXPECT_EQ(typed.echo, row.echo);
  }
}

// A code page of one byte a character, as 437 is: bytes that would make a UTF-8 character are
// two characters on its screen.
std::size_t OneByteEach(std::string_view) { return 1; }

// A code page of two-byte characters, as 932 is: a byte from 0x81 to 0x9F leads a character of
// two bytes.
std::size_t TwoByteLeads(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  return lead >= 0x81 && lead <= 0x9F && bytes.size() >= 2 ? 2 : 1;
}

struct CodePageRow {
  const char* name;
  CharacterLength characters;
  std::string keys;
  Text line;
  std::string echo;
};

const CodePageRow kCodePageRows[] = {
    {"one byte each: each erased alone", OneByteEach, "v\xc3\xb6" + kBackspace + "\r", "v\xc3",
     "v\xc3\xb6" + kErase + "\r\n"},
    {"one byte each: Ctrl-D recalls one byte", OneByteEach, "\xc3\xb6\r" + kCtrlA + kCtrlD + "\r",
     "\xc3", "\xc3\r\n"},
    {"one byte each: a last byte fits at 126", OneByteEach, Times(125, 'a') + "\xc3\xb6\r",
     Times(125, 'a') + "\xc3", Times(125, 'a') + "\xc3\r\n"},
    {"two-byte characters erased whole", TwoByteLeads, "a\x93\xfa\x96\x7b" + kBackspace + "\r",
     "a\x93\xfa", "a\x93\xfa\x96\x7b" + kErase + "\r\n"},
    {"two-byte characters recalled whole", TwoByteLeads, "\x93\xfa\r" + kEsc + kCtrlF + "\r",
     "\x93\xfa", "\x93\xfa\r\n"},
    {"a two-byte character refused at 126", TwoByteLeads, Times(125, 'a') + "\x93\xfa" + "b\r",
     Times(125, 'a') + "b", Times(125, 'a') + "b\r\n"},
};

// The editor erases, recalls and fits characters as the terminal's code page makes them.
TEST(LineEditorTest, CharactersOfACodePage) {
  for (const CodePageRow& row : kCodePageRows) {
    SCOPED_TRACE(row.name);
    LineEditor editor(row.characters);
    const Typed typed = Type(editor, row.keys, row.characters);
    ASSERT_TRUE(typed.ended);
    EXPECT_EQ(typed.line, row.line);
    EXPECT_EQ(typed.echo, row.echo);
  }
}

}  // namespace
}  // namespace btq
