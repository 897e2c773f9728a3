/*
 * Checks the keys that KeyReader makes of scripted input, using tables of byte scripts and the
 * keys expected from each. For a row, a test puts the bytes, pauses and breaks into a new
 * ScriptedTerminal, reads until the reader gives no more keys, and compares the two key lists as
 * text. A new terminal and reader for each row keep a half-read sequence or a remembered CR from
 * reaching the next row. The tables run under three settings: the default terminal with UTF-8, a
 * pipe with UTF-8, and bytes read as single-byte characters.
 */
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
// Defined, like the pause, ahead of the tables that use it: objects at namespace scope in one file
// are initialised in the order of their definitions, so a table placed earlier would copy a string
// not yet constructed.
const std::string kBreak = "<break>";

// A piece is an event only when the whole of it equals a marker. The script of Esc, kPause and "a"
// types Esc, pauses, then types 'a'; a marker joined to other text in one piece would be typed as
// bytes.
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

// The cast to an unsigned type is needed because char may be signed: '\xe4' can be -28 as a char,
// but the key's code must be 228.
Key Char(char c) { return Key{static_cast<std::uint8_t>(c), 0}; }

// Keys as "code", "code+byte+byte" for a UTF-8 character, or "0:scan", one after the other, so
// that a failure shows all of them.
std::string Describe(const std::vector<Key>& keys) {
  // A key with code 0 and scan code 72 followed by 'x' gives "0:72 120". The bytes C3 A9 give
  // "195+169" as one character but "195 169" as two keys, so a character wrongly split or joined
  // changes the text.
  std::string out;
  for (const Key& key : keys) {
    if (!out.empty()) out += ' ';
    out += std::to_string(key.code);
    for (std::uint8_t i = 0; i < key.more_count; ++i)
      out += "+" + std::to_string(key.more_bytes[i]);
    // The scan code takes part in the comparison only for a key without a character code; for
    // other keys just their bytes count.
    if (key.code == 0) out += ":" + std::to_string(key.scan);
  }
  return out;
}

// Every key the reader gives until it gives none.
std::vector<Key> AllKeys(ScriptedTerminal& terminal, bool utf8 = true) {
  // One reader must serve the whole script: it keeps bytes read ahead, and whether the last byte
  // was CR, from one call of Next to the next, and a new reader for each key would lose them.
  KeyReader reader(terminal, utf8);
  std::vector<Key> keys;
  while (std::optional<Key> key = reader.Next()) keys.push_back(*key);
  // Next gives nothing both for a break and for the end of input, so the list doesn't tell which
  // it was. A break shows in the keys missing after it: "a", kBreak, "b" gives just 'a'.
  return keys;
}

// One escape sequence and the scan code it must give as a single key. The extra key that follows
// it is added by the test and isn't part of the row.
struct SequenceRow {
  const char* name;
  // A string rather than a character pointer, so that the test can append to it with +.
  std::string bytes;
  std::uint8_t scan;
};

// In the xterm forms the modifier number is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8.
// "1;5A" is 5 - 1 = 4, Ctrl, so Up becomes 0x8D. "24;7~" is 6, Alt and Ctrl together; Alt wins and
// F12 gives 0x8C, the same code as with Esc first. The shifted function keys run on from F1:
// Shift-F1 is 0x54, so Shift-F5 is 0x54 + 4 = 0x58, and Alt-F4 is 0x68 + 3 = 0x6B.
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
    // xterm's modifier forms: the PC's codes for Shift, Ctrl and Alt, Alt before Ctrl before
    // Shift; Shift leaves a cursor key as it is
    {"Ctrl-Up", "\x1b[1;5A", 0x8D},
    {"Shift-Down", "\x1b[1;2B", 80},
    {"Alt-Up", "\x1b[1;3A", 0x98},
    {"Ctrl-Left", "\x1b[1;5D", 0x73},
    {"Ctrl-Right", "\x1b[1;5C", 0x74},
    {"Alt-Down", "\x1b[1;3B", 0xA0},
    {"Ctrl-Home", "\x1b[1;5H", 0x77},
    {"Alt-End", "\x1b[1;3F", 0x9F},
    {"Ctrl-Del", "\x1b[3;5~", 0x93},
    {"Alt-Ins", "\x1b[2;3~", 0xA2},
    {"Ctrl-PgUp", "\x1b[5;5~", 0x84},
    {"Ctrl-PgDn", "\x1b[6;5~", 0x76},
    {"Shift-F1", "\x1b[1;2P", 0x54},
    {"Ctrl-F1", "\x1b[1;5P", 0x5E},
    {"Alt-F4", "\x1b[1;3S", 0x6B},
    {"Shift-F5", "\x1b[15;2~", 0x58},
    {"Ctrl-F10", "\x1b[21;5~", 0x67},
    {"Alt-F10", "\x1b[21;3~", 0x71},
    {"Shift-F11", "\x1b[23;2~", 0x87},
    {"Ctrl-F12", "\x1b[24;5~", 0x8A},
    {"Ctrl-Alt-F12", "\x1b[24;7~", 0x8C},
    {"Meta-F1 is Alt-F1", "\x1b[1;9P", 0x68},
    {"Ctrl-Shift-Up is Ctrl-Up", "\x1b[1;6A", 0x8D},
    {"older xterm: modifier alone", "\x1b[5A", 0x8D},
    {"SS3 Shift-F1", "\x1bO2P", 0x54},
    {"SS3 Ctrl-F2", "\x1bO5Q", 0x5F},
    {"Shift-Tab", "\x1b[Z", 15},
    {"keypad 5", "\x1b[E", 0x4C},
    {"keypad 5, SS3", "\x1bOE", 0x4C},
    {"keypad 5, Linux console", "\x1b[G", 0x4C},
    {"Ctrl keypad 5", "\x1b[1;5E", 0x8F},
    // the Linux console and rxvt: F13 to F20 are Shift-F3 to Shift-F10
    {"Shift-F3", "\x1b[25~", 0x56},
    {"Shift-F4", "\x1b[26~", 0x57},
    {"Shift-F5 28~", "\x1b[28~", 0x58},
    {"Shift-F6", "\x1b[29~", 0x59},
    {"Shift-F7", "\x1b[31~", 0x5A},
    {"Shift-F8", "\x1b[32~", 0x5B},
    {"Shift-F9", "\x1b[33~", 0x5C},
    {"Shift-F10", "\x1b[34~", 0x5D},
    // rxvt: Shift and Ctrl cursor keys, '$' Shift, '^' Ctrl, '@' Ctrl and Shift
    {"rxvt Shift-Up", "\x1b[a", 72},
    {"rxvt Shift-Left", "\x1b[d", 75},
    {"rxvt Ctrl-Up", "\x1bOa", 0x8D},
    {"rxvt Ctrl-Down", "\x1bOb", 0x91},
    {"rxvt Ctrl-Right", "\x1bOc", 0x74},
    {"rxvt Ctrl-Left", "\x1bOd", 0x73},
    {"rxvt Ctrl-F1", "\x1b[11^", 0x5E},
    {"rxvt Ctrl-F12", "\x1b[24^", 0x8A},
    {"rxvt Shift-F11", "\x1b[23$", 0x87},
    {"rxvt Shift-Home", "\x1b[7$", 71},
    {"rxvt Ctrl-Home", "\x1b[7^", 0x77},
    {"rxvt Ctrl-Del", "\x1b[3^", 0x93},
    {"rxvt Ctrl-Shift-F3", "\x1b[25^", 0x60},
    {"rxvt Ctrl-Shift-F12", "\x1b[24@", 0x8A},
    // Alt: Esc before a whole sequence
    {"Alt-Up, Esc first", "\x1b\x1b[A", 0x98},
    {"Alt-F1, Esc first", "\x1b\x1bOP", 0x68},
    {"Alt-Del, Esc first", "\x1b\x1b[3~", 0xA3},
    {"Alt-F12, Esc first", "\x1b\x1b[24~", 0x8C},
    {"Alt-Ctrl-Up, Esc first", "\x1b\x1b[1;5A", 0x98},
    {"Alt-Shift-Tab, Esc first", "\x1b\x1b[Z", 0xA5},
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the trace names the
// row that failed.
TEST(KeyReaderTest, SequencesGiveTheirScanCode) {
  for (const SequenceRow& row : kSequences) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    // The key after it shows that the whole sequence was taken.
    terminal.Type(row.bytes + "x");
    // For F5, "\x1b[15~" and 'x' must give "0:63 120". A reader that stopped too early would give
    // a '~' before the 'x', and one that read too far would lose the 'x'.
    EXPECT_EQ(Describe(AllKeys(terminal)), Describe({Extended(row.scan), Char('x')}));
  }
}

// Shared by three tables whose tests set up the reader differently, so a row holds only under its
// own table's setting: "a\nb" has code 10 in the middle when it comes from a terminal and 13 when
// it comes from a pipe.
struct ScriptRow {
  const char* name;
  // A NUL byte has to be given as std::string(1, '\0'), because a plain literal converted to a
  // string ends before its first NUL.
  std::vector<std::string> script;
  // The complete result, in order: an extra key fails the row as much as a missing one, and an
  // empty list means that the first call of Next gives nothing.
  std::vector<Key> keys;
};

// Stands for a sequence that is well formed but has no PC key, and for Alt with a character that
// has no Alt code.
const Key kUnknown = Extended(scan::kUnknown);

// Builds the key expected for one whole character: C3 A9 becomes code 0xC3, more_bytes[0] 0xA9 and
// more_count 1. It needs at least one byte and doesn't check that the bytes are well-formed UTF-8.
Key Utf8(const std::string& bytes) {
  Key key = Char(bytes[0]);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    key.more_bytes[i - 1] = static_cast<std::uint8_t>(bytes[i]);
  }
  // The first byte is held in the code, so the count is one less than the length, 3 for the
  // longest UTF-8 character.
  key.more_count = static_cast<std::uint8_t>(bytes.size() - 1);
  return key;
}

// Some literals are split because a hex escape takes in every hex digit after it: "\x1b" "a" is
// Esc and 'a', while "\x1ba" would be one escape. What interrupts a sequence is still read: Esc [
// 1 Esc [ A drops the first part and gives Up, scan code 72. Bytes of an unfinished UTF-8
// character come out singly at a pause or the end of input, but a break discards them: E2 82 gives
// two keys at the end and none before a break.
const ScriptRow kScripts[] = {
    {"plain bytes", {"aZ5 ~"}, {Char('a'), Char('Z'), Char('5'), Char(' '), Char('~')}},
    {"control bytes", {"\x03\x09\x13\x1a\r"}, {Char(3), Char(9), Char(19), Char(26), Char(13)}},
    {"eight-bit bytes", {"\xe4\x80\xff"}, {Char('\xe4'), Char('\x80'), Char('\xff')}},
    {"DEL is Backspace", {"a\x7f"}, {Char('a'), Char(8)}},
    {"NUL is Ctrl-@", {std::string(1, '\0')}, {Extended(3)}},
    {"LF from a terminal is Ctrl-J",
     {"a\nb\r\n"},
     {Char('a'), Char(10), Char('b'), Char(13), Char(10)}},
    // Esc: alone after a wait, otherwise Alt with the key that follows
    {"lone Esc, then a pause", {"\x1b", kPause, "a"}, {Char(27), Char('a')}},
    {"lone Esc before a pause and '['", {"\x1b", kPause, "[A"}, {Char(27), Char('['), Char('A')}},
    {"Esc at the end of input", {"\x1b"}, {Char(27)}},
    {"two lone Escs", {"\x1b", kPause, "\x1b", kPause}, {Char(27), Char(27)}},
    {"Alt-x", {"\x1bxc"}, {Extended(0x2D), Char('c')}},
    {"Alt-X is Alt-x", {"\x1bX"}, {Extended(0x2D)}},
    {"Alt-Q, Alt-P, Alt-]", {"\x1bq\x1bp\x1b]"}, {Extended(0x10), Extended(0x19), Extended(0x1B)}},
    {"Alt-A, Alt-L, Alt-`",
     {"\x1b"
      "a\x1bl\x1b`"},
     {Extended(0x1E), Extended(0x26), Extended(0x29)}},
    {"Alt-Z, Alt-M, Alt-/", {"\x1bz\x1bm\x1b/"}, {Extended(0x2C), Extended(0x32), Extended(0x35)}},
    {"Alt-N is the code of '1'", {"\x1bn"}, {Extended('1')}},
    {"Alt-1, Alt-5, Alt-0",
     {"\x1b"
      "1\x1b"
      "5\x1b"
      "0"},
     {Extended(0x78), Extended(0x7C), Extended(0x81)}},
    {"Alt-- and Alt-=", {"\x1b-\x1b="}, {Extended(0x82), Extended(0x83)}},
    {"Alt-! is Alt-1", {"\x1b!"}, {Extended(0x78)}},
    {"Alt-Backspace", {"\x1b\x7f\x1b\b"}, {Extended(0x0E), Extended(0x0E)}},
    {"Alt-Enter", {"\x1b\r"}, {Extended(0x1C)}},
    {"Alt-Tab", {"\x1b\t"}, {Extended(0xA5)}},
    {"Alt-Esc", {"\x1b\x1b", kPause}, {Extended(0x01)}},
    {"Alt-Esc, then a key", {"\x1b\x1bx"}, {Extended(0x01), Char('x')}},
    {"Alt-Space is a space", {"\x1b "}, {Char(' ')}},
    {"Alt with a control key", {"\x1b\x01"}, {kUnknown}},
    {"Alt with an eight-bit byte", {"\x1b\xe4"}, {kUnknown}},
    {"Alt with a UTF-8 character", {"\x1b\xc3\xa9x"}, {kUnknown, Char('x')}},
    {"Alt-[ alone", {"\x1b[", kPause, "x"}, {Extended(0x1A), Char('x')}},
    {"Alt-O alone", {"\x1bO", kPause, "x"}, {Extended(0x18), Char('x')}},
    {"Alt-[ at the end of input", {"\x1b["}, {Extended(0x1A)}},
    // the keypad in application mode
    {"keypad Enter", {"\x1bOM"}, {Char(13)}},
    {"keypad digits", {"\x1bOp\x1bOq\x1bOu\x1bOy"}, {Char('0'), Char('1'), Char('5'), Char('9')}},
    {"keypad operators",
     {"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX"},
     {Char('*'), Char('+'), Char(','), Char('-'), Char('.'), Char('/'), Char('=')}},
    {"keypad Tab", {"\x1bOI"}, {Char(9)}},
    // well-formed sequences without a key are one unknown key
    {"unknown tilde number", {"\x1b[99~x"}, {kUnknown, Char('x')}},
    {"unknown final byte", {"\x1b[Ux"}, {kUnknown, Char('x')}},
    {"unknown SS3 key", {"\x1bOzx"}, {kUnknown, Char('x')}},
    {"tilde after SS3", {"\x1bO3~x"}, {kUnknown, Char('x')}},
    {"unknown Linux F-key", {"\x1b[[Zx"}, {kUnknown, Char('x')}},
    {"huge number", {"\x1b[123456789012;5~x"}, {kUnknown, Char('x')}},
    {"private marker", {"\x1b[?1;2cx"}, {kUnknown, Char('x')}},
    {"intermediate byte", {"\x1b[1 qx"}, {kUnknown, Char('x')}},
    {"many parameters", {"\x1b[1;2;3;4;5Ax"}, {kUnknown, Char('x')}},
    {"Alt with an unknown sequence", {"\x1b\x1b[99~"}, {kUnknown}},
    // sequences cut off: dropped, or the Alt key of what came
    {"cut off in the parameters", {"\x1b[1;", kPause, "x"}, {Char('x')}},
    {"cut off after '[['", {"\x1b[[", kPause, "x"}, {Char('x')}},
    {"cut off after Esc Esc [1", {"\x1b\x1b[1", kPause, "x"}, {Char('x')}},
    {"CR after '['", {"\x1b[\r"}, {Extended(0x1A), Char(13)}},
    {"CR after 'O'", {"\x1bO\r"}, {Extended(0x18), Char(13)}},
    {"CR in the parameters", {"\x1b[1;\r"}, {Char(13)}},
    {"Ctrl-C in the parameters", {"\x1b[2\x03"}, {Char(3)}},
    {"DEL in the parameters", {"\x1b[2\x7f"}, {Char(8)}},
    {"CR after '[['", {"\x1b[[\r"}, {Char(13)}},
    {"Esc in the parameters", {"\x1b[1\x1b[A"}, {Extended(72)}},
    {"Esc after '['", {"\x1b[\x1b[B"}, {Extended(0x1A), Extended(80)}},
    {"eight-bit byte in the parameters", {"\x1b[1\xe4"}, {Char('\xe4')}},
    {"UTF-8 after '['", {"\x1b[\xc3\xa9"}, {Extended(0x1A), Utf8("\xc3\xa9")}},
    // UTF-8: a well-formed character is one key; any other byte one of its own
    {"two-byte character", {"\xc3\xa9x"}, {Utf8("\xc3\xa9"), Char('x')}},
    {"three-byte character", {"\xe2\x82\xac"}, {Utf8("\xe2\x82\xac")}},
    {"four-byte character", {"\xf0\x9f\x98\x80"}, {Utf8("\xf0\x9f\x98\x80")}},
    {"Cafe", {"Caf\xc3\xa9"}, {Char('C'), Char('a'), Char('f'), Utf8("\xc3\xa9")}},
    {"lowest and highest",
     {"\xc2\x80\xf4\x8f\xbf\xbf"},
     {Utf8("\xc2\x80"), Utf8("\xf4\x8f\xbf\xbf")}},
    {"lead byte then a letter", {"\xc3x"}, {Char('\xc3'), Char('x')}},
    {"lead byte then CR", {"\xe2\x82\r"}, {Char('\xe2'), Char('\x82'), Char(13)}},
    {"lead byte then Esc", {"\xc3\x1bx"}, {Char('\xc3'), Extended(0x2D)}},
    {"lead byte then a lead byte", {"\xc3\xc3\xa9"}, {Char('\xc3'), Utf8("\xc3\xa9")}},
    {"lead byte then a pause", {"\xc3", kPause, "\xa9"}, {Char('\xc3'), Char('\xa9')}},
    {"lead byte at the end of input", {"a\xe2\x82"}, {Char('a'), Char('\xe2'), Char('\x82')}},
    {"lone continuation bytes", {"\x80\xbf"}, {Char('\x80'), Char('\xbf')}},
    {"overlong form",
     {"\xc0\xaf\xe0\x80\xaf"},
     {Char('\xc0'), Char('\xaf'), Char('\xe0'), Char('\x80'), Char('\xaf')}},
    {"surrogate", {"\xed\xa0\x80"}, {Char('\xed'), Char('\xa0'), Char('\x80')}},
    {"beyond U+10FFFF",
     {"\xf4\x90\x80\x80"},
     {Char('\xf4'), Char('\x90'), Char('\x80'), Char('\x80')}},
    {"F5 and above", {"\xf5\x80\xff"}, {Char('\xf5'), Char('\x80'), Char('\xff')}},
    // breaks and the end of input
    {"break", {"a", kBreak, "b"}, {Char('a')}},
    {"break inside a sequence", {"\x1b[1", kBreak, "~"}, {}},
    {"break after Esc", {"\x1b", kBreak, "x"}, {}},
    {"break inside a UTF-8 character", {"\xe2\x82", kBreak, "\xac"}, {}},
    {"end inside a sequence", {"a\x1b[1;5"}, {Char('a')}},
    {"nothing typed", {}, {}},
};

// Uses the defaults of terminal and reader, so LF stays code 10 and a well-formed UTF-8 character
// is one key.
TEST(KeyReaderTest, BytesFromATerminal) {
  for (const ScriptRow& row : kScripts) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal;
    Script(terminal, row.script);
    EXPECT_EQ(Describe(AllKeys(terminal)), Describe(row.keys));
  }
}

// An LF right after CR is swallowed, while any other LF gives 13. So CR CR LF is two line ends,
// and LF CR is also two, since only the order CR LF makes a pair. A key between them parts the
// pair: CR, 'x', LF gives 13, 'x', 13. The CR counts even when Alt-Enter used it up, so Esc CR LF
// 'x' gives Alt-Enter and 'x' with no Enter between.
const ScriptRow kPipeScripts[] = {
    {"LF ends a line", {"a\nb"}, {Char('a'), Char(13), Char('b')}},
    {"CR LF is one line end", {"a\r\nb"}, {Char('a'), Char(13), Char('b')}},
    {"CR alone", {"a\rb"}, {Char('a'), Char(13), Char('b')}},
    {"empty lines", {"\n\n\r\n\r\n"}, {Char(13), Char(13), Char(13), Char(13)}},
    {"CR CR LF", {"\r\r\n"}, {Char(13), Char(13)}},
    {"LF CR", {"\n\r"}, {Char(13), Char(13)}},
    {"LF after a key after CR", {"\rx\n"}, {Char(13), Char('x'), Char(13)}},
    {"sequences as from a terminal", {"\x1b[A\n"}, {Extended(72), Char(13)}},
    {"LF ends a cut-off sequence", {"\x1b[1\nx"}, {Char(13), Char('x')}},
    {"Alt-Enter with CR LF", {"\x1b\r\nx"}, {Extended(0x1C), Char('x')}},
    {"Alt-Enter with LF", {"\x1b\nx"}, {Extended(0x1C), Char('x')}},
    {"UTF-8 then LF", {"\xc3\xa9\n"}, {Utf8("\xc3\xa9"), Char(13)}},
};

TEST(KeyReaderTest, BytesFromAPipe) {
  for (const ScriptRow& row : kPipeScripts) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal(/*is_terminal=*/false);
    Script(terminal, row.script);
    // UTF-8 decoding stays on here: a pipe changes how line ends are read, not how characters are
    // put together.
    EXPECT_EQ(Describe(AllKeys(terminal)), Describe(row.keys));
  }
}

// Bytes of a single-byte code page: what would be a UTF-8 character is two characters, and the
// escape sequences are read as before.
const ScriptRow kSingleByteScripts[] = {
    {"two bytes of UTF-8", {"\xc3\xb6x"}, {Char('\xc3'), Char('\xb6'), Char('x')}},
    {"four bytes of UTF-8",
     {"\xf0\x9f\x98\x80"},
     {Char('\xf0'), Char('\x9f'), Char('\x98'), Char('\x80')}},
    {"a byte of the page before a sequence", {"\x94\x1b[A"}, {Char('\x94'), Extended(72)}},
    {"Alt with a byte of the page", {"\x1b\xc3\xb6"}, {kUnknown, Char('\xb6')}},
};

// The rows hold no CR or LF, so the rules for line ends in a pipe play no part; what differs from
// the other tests is the false passed for utf8.
TEST(KeyReaderTest, BytesOfASingleByteCodePage) {
  for (const ScriptRow& row : kSingleByteScripts) {
    SCOPED_TRACE(row.name);
    ScriptedTerminal terminal(/*is_terminal=*/false);
    Script(terminal, row.script);
    // The setting also decides how much Alt takes with it: Esc C3 B6 gives an unknown key and then
    // B6 as a character, whereas in UTF-8 both bytes would belong to the one unknown key.
    EXPECT_EQ(Describe(AllKeys(terminal, /*utf8=*/false)), Describe(row.keys));
  }
}

}  // namespace
}  // namespace btq
