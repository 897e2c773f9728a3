#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_terminal.h"

namespace btq {
namespace {

using testing::ScriptedTerminal;

// Script pieces that are not bytes.
const std::string kPause = "<pause>";
const std::string kBreak = "<break>";

void Script(ScriptedTerminal& terminal, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    if (piece == kPause) {
      terminal.Pause();
    } else if (piece == kBreak) {
      terminal.Break();
    } else {
      terminal.Type(piece);
    }
  }
}

Key Char(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }
Key Ext(std::uint8_t scan_code) { return Key{0, scan_code}; }

// Keys as "code" or "0:scan", one after the other, so that a failure shows all of them.
std::string Describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    if (!out.empty()) out += ' ';
    out += std::to_string(key.code);
    if (key.code == 0) out += ":" + std::to_string(key.scan);
  }
  return out;
}

// Every key the reader gives until it gives none.
std::vector<Key> AllKeys(ScriptedTerminal& terminal) {
  KeyReader reader(terminal);
  std::vector<Key> keys;
  while (std::optional<Key> key = reader.Next()) keys.push_back(*key);
  return keys;
}

struct SequenceRow {
  const char* name;
  std::string bytes;
  std::uint8_t scan;
};

const SequenceRow kSequences[] = {
    // xterm and Linux console cursor keys
    {"Up", "\x1b[A", 72},
    {"Down", "\x1b[B", 80},
    {"Right", "\x1b[C", 77},
    {"Left", "\x1b[D", 75},
    {"Home", "\x1b[H", 71},
    {"End", "\x1b[F", 79},
    // VT100 application mode (SS3)
    {"SS3 Up", "\x1bOA", 72},
    {"SS3 Down", "\x1bOB", 80},
    {"SS3 Right", "\x1bOC", 77},
    {"SS3 Left", "\x1bOD", 75},
    {"SS3 Home", "\x1bOH", 71},
    {"SS3 End", "\x1bOF", 79},
    {"SS3 F1", "\x1bOP", 59},
    {"SS3 F2", "\x1bOQ", 60},
    {"SS3 F3", "\x1bOR", 61},
    {"SS3 F4", "\x1bOS", 62},
    // editing keys, VT220 and Linux console
    {"Home 1~", "\x1b[1~", 71},
    {"Ins", "\x1b[2~", 82},
    {"Del", "\x1b[3~", 83},
    {"End 4~", "\x1b[4~", 79},
    {"PgUp", "\x1b[5~", 73},
    {"PgDn", "\x1b[6~", 81},
    {"Home 7~", "\x1b[7~", 71},
    {"End 8~", "\x1b[8~", 79},
    // function keys
    {"F1 11~", "\x1b[11~", 59},
    {"F2 12~", "\x1b[12~", 60},
    {"F3 13~", "\x1b[13~", 61},
    {"F4 14~", "\x1b[14~", 62},
    {"F5", "\x1b[15~", 63},
    {"F6", "\x1b[17~", 64},
    {"F7", "\x1b[18~", 65},
    {"F8", "\x1b[19~", 66},
    {"F9", "\x1b[20~", 67},
    {"F10", "\x1b[21~", 68},
    {"F11", "\x1b[23~", 133},
    {"F12", "\x1b[24~", 134},
    {"Linux F1", "\x1b[[A", 59},
    {"Linux F2", "\x1b[[B", 60},
    {"Linux F3", "\x1b[[C", 61},
    {"Linux F4", "\x1b[[D", 62},
    {"Linux F5", "\x1b[[E", 63},
    // with modifiers: the plain key
    {"Ctrl-Up", "\x1b[1;5A", 72},
    {"Shift-Down", "\x1b[1;2B", 80},
    {"Ctrl-Home", "\x1b[1;5H", 71},
    {"Ctrl-Del", "\x1b[3;5~", 83},
    {"Ctrl-PgDn", "\x1b[6;5~", 81},
    {"Ctrl-F1", "\x1b[1;5P", 59},
    {"Shift-F5", "\x1b[15;2~", 63},
    {"Ctrl-Alt-F12", "\x1b[24;7~", 134},
    {"SS3 Shift-F1", "\x1bO2P", 59},
};

TEST(KeyReaderTest, SequencesGiveTheirScanCode) {
  for (const SequenceRow& row : kSequences) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    // The key after it shows that the whole sequence was taken.
    terminal.Type(row.bytes + "x");
    EXPECT_EQ(Describe(AllKeys(terminal)), Describe({Ext(row.scan), Char('x')}));
  }
}

struct ScriptRow {
  const char* name;
  std::vector<std::string> script;
  std::vector<Key> keys;
};

const ScriptRow kScripts[] = {
    {"plain bytes", {"aZ5 ~"}, {Char('a'), Char('Z'), Char('5'), Char(' '), Char('~')}},
    {"control bytes", {"\x03\x09\x13\x1a\r"}, {Char(3), Char(9), Char(19), Char(26), Char(13)}},
    {"eight-bit bytes", {"\xe4\x80\xff"}, {Char('\xe4'), Char('\x80'), Char('\xff')}},
    {"DEL is Backspace", {"a\x7f"}, {Char('a'), Char(8)}},
    {"NUL is Ctrl-@", {std::string(1, '\0')}, {Ext(3)}},
    {"LF from a terminal is Ctrl-J",
     {"a\nb\r\n"},
     {Char('a'), Char(10), Char('b'), Char(13), Char(10)}},
    {"lone Esc, then a pause", {"\x1b", kPause, "a"}, {Char(27), Char('a')}},
    {"lone Esc before a pause and '['", {"\x1b", kPause, "[A"}, {Char(27), Char('['), Char('A')}},
    {"Esc at the end of input", {"\x1b"}, {Char(27)}},
    {"Esc then another byte", {"\x1bx"}, {Char(27), Char('x')}},
    {"Esc then CR", {"\x1b\r"}, {Char(27), Char(13)}},
    {"Esc Esc", {"\x1b\x1b", kPause}, {Char(27), Char(27)}},
    {"Esc then a sequence", {"\x1b\x1b[A"}, {Char(27), Ext(72)}},
    {"unknown tilde number", {"\x1b[99~x"}, {Char('x')}},
    {"unknown final byte", {"\x1b[Ex"}, {Char('x')}},
    {"unknown SS3 key", {"\x1bOzx"}, {Char('x')}},
    {"tilde after SS3", {"\x1bO3~x"}, {Char('x')}},
    {"unknown Linux F-key", {"\x1b[[Zx"}, {Char('x')}},
    {"huge number", {"\x1b[123456789012;5~x"}, {Char('x')}},
    {"cut off after '['", {"\x1b[", kPause, "x"}, {Char('x')}},
    {"cut off in the parameters", {"\x1b[1;", kPause, "x"}, {Char('x')}},
    {"cut off after 'O'", {"\x1bO", kPause, "x"}, {Char('x')}},
    {"cut off after '[['", {"\x1b[[", kPause, "x"}, {Char('x')}},
    {"break", {"a", kBreak, "b"}, {Char('a')}},
    {"break inside a sequence", {"\x1b[1", kBreak, "~"}, {}},
    {"end inside a sequence", {"a\x1b[1;5"}, {Char('a')}},
    {"nothing typed", {}, {}},
};

TEST(KeyReaderTest, BytesFromATerminal) {
  for (const ScriptRow& row : kScripts) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Script(terminal, row.script);
    EXPECT_EQ(Describe(AllKeys(terminal)), Describe(row.keys));
  }
}

const ScriptRow kPipeScripts[] = {
    {"LF ends a line", {"a\nb"}, {Char('a'), Char(13), Char('b')}},
    {"CR LF is one line end", {"a\r\nb"}, {Char('a'), Char(13), Char('b')}},
    {"CR alone", {"a\rb"}, {Char('a'), Char(13), Char('b')}},
    {"empty lines", {"\n\n\r\n\r\n"}, {Char(13), Char(13), Char(13), Char(13)}},
    {"CR CR LF", {"\r\r\n"}, {Char(13), Char(13)}},
    {"LF CR", {"\n\r"}, {Char(13), Char(13)}},
    {"LF after a key after CR", {"\rx\n"}, {Char(13), Char('x'), Char(13)}},
    {"sequences as from a terminal", {"\x1b[A\n"}, {Ext(72), Char(13)}},
};

TEST(KeyReaderTest, BytesFromAPipe) {
  for (const ScriptRow& row : kPipeScripts) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal(/*is_terminal=*/false);
    Script(terminal, row.script);
    EXPECT_EQ(Describe(AllKeys(terminal)), Describe(row.keys));
  }
}

}  // namespace
}  // namespace btq
