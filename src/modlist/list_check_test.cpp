/*
 * Tests the two halves of the list check apart from each other, on files held in memory. Whole
 * lists given as bytes go through ReadListAsTheGame, which shows how lines are split and paired;
 * command lines made by hand skip that reading and go to CheckEntries, with a Program set up
 * afresh for each call, with or without a drive map. Both paths end in a vector of ListFinding
 * that is compared whole, so the order, line number, exact wording and unchecked flag of a finding
 * all count.
 */
#include "modlist/list_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/scripted_terminal.h"

namespace btq {

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it
// must stay in the namespace of ListFinding, outside the testing namespaces. The suffix matters
// because operator== compares the flag too: two findings that differ only there would otherwise
// print alike.
void PrintTo(const ListFinding& finding, std::ostream* out) {
  *out << finding.line << ": " << finding.what << (finding.unchecked ? " (unchecked)" : "");
}

namespace testing {
namespace {

using Findings = std::vector<ListFinding>;

// What ReadListAsTheGame finds in a list of `bytes`.
Findings FindingsIn(const std::string& bytes) {
  MemoryFileSystem files;
  files.Put("/list.dat", bytes);
  TextFile list(files);
  // EXPECT and not ASSERT, as GoogleTest's ASSERT macros return without a value and so cannot
  // stand in a function that returns one.
  EXPECT_EQ(list.OpenRead("/list.dat"), kIoOk);
  ListReading reading;
  EXPECT_EQ(ReadListAsTheGame(list, &reading), kIoOk);
  return reading.findings;
}

// These texts are shared by several rows and compared in full, so a change of wording in the
// checker has to be made here as well.
constexpr char kEmptyLine[] = "an empty line, which puts the entries after it out of step";
constexpr char kNoTitle[] = "a command line without a title line after it";
constexpr char kBareLf[] =
    "a bare LF, which the game reads as a character of the line and other readers may take for a "
    "line end";

TEST(ReadListAsTheGameTest, FindsWhatTheGameWouldReadAmiss) {
  const std::string entry = "D:\\MODS\\SOME.EXE * D:\\VORN\\\r\n`0Some Module\r\n";
  // One character over the limit of 255, the shortest line that must be reported.
  const std::string long_line(256, 'x');
  struct Row {
    const char* name;
    std::string bytes;
    Findings findings;
  };
  const Row rows[] = {
      {"an empty list", "", {}},
      {"entries in step", entry + entry, {}},
      {"a last line without a line end", entry + "D:\\X.EXE * D:\\VORN\\\r\n`0X", {}},
      {"a Ctrl-Z at the end", entry + "\x1A", {}},
      {"a lone empty line at the end", entry + "\r\n", {{3, kEmptyLine}, {3, kNoTitle}}},
      {"an empty line between entries", entry + "\r\n" + entry, {{3, kEmptyLine}, {5, kNoTitle}}},
      {"a stray title",
       "`0Stray\r\n" + entry,
       {{1,
         "a line that is no command line before one that is: the entries are out of step "
         "from here"},
        {3, kNoTitle}}},
      {"a bare LF inside a line", "D:\\A.EXE * D:\\VORN\\\n`0A\r\n", {{1, kBareLf}, {1, kNoTitle}}},
      {"lines ended by a bare LF",
       "D:\\A.EXE * D:\\VORN\\\n`0A\nD:\\B.EXE\n`0B\n",
       {{1, kBareLf}, {1, kNoTitle}}},
      {"a bare CR ends a line", entry + "D:\\A.EXE * D:\\VORN\\\r`0A\r\n", {}},
      {"every line ended by a bare CR", "D:\\A.EXE * D:\\VORN\\\r`0A\rD:\\B.EXE\r`0B\r", {}},
      {"a CR CR LF after a title",
       "D:\\A.EXE * D:\\VORN\\\r\n`0A\r\r\n" + entry,
       {{3,
         "an empty line, made by a CR alone at the end of the line before it, which puts the "
         "entries after it out of step"},
        {5, kNoTitle}}},
      {"a long title",
       entry + "D:\\A.EXE\r\n" + long_line + "\r\n",
       {{4, "a line of 256 characters, more than the 255 the game reads"}}},
      {"data after a Ctrl-Z",
       entry + "\x1A" + entry,
       {{3, "data after a Ctrl-Z, which the game does not read"}}},
      {"data after a Ctrl-Z in the last line, ended by a bare CR",
       entry + "D:\\A.EXE\r\x1Ax",
       {{3, kNoTitle}, {4, "data after a Ctrl-Z, which the game does not read"}}},
      {"a Ctrl-Z inside a line",
       entry + "D:\\A.EXE\x1A * D:\\VORN\\\r\n",
       {{3, kNoTitle}, {3, "data after a Ctrl-Z, which the game does not read"}}},
      {"data after a Ctrl-Z past the read buffer",
       std::string(TextFile::kReadBufferSize - 1, 'x') + "\x1A" + "y",
       {{1, "a line of 65535 characters, more than the 255 the game reads"},
        {1, kNoTitle},
        {1, "data after a Ctrl-Z, which the game does not read"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindingsIn(row.bytes), row.findings);
  }
}

// The module in D:\BTQ\ (the host's /srv/bbs/btq/) and a list in D:\VORN\, under a drive map, or
// in /srv/bbs/btq/ and /srv/bbs/vorn/ without one.
class CheckEntriesTest : public ::testing::Test {
 protected:
  CheckEntriesTest() {
    // Host names, whichever way the view is set up. OTHERPRO has exactly the eight characters DOS
    // keeps, othermodule has more, and twin holds two names that differ only in case.
    files_.Put("/srv/bbs/btq/BTQ.EXE", "");
    files_.Put("/srv/bbs/mods/SOME.EXE", "");
    files_.Put("/srv/bbs/vorn/3rdparty.dat", "");
    files_.Put("/srv/bbs/mods/OTHERPRO.EXE", "");
    files_.Put("/srv/bbs/othermodule/OTHER.EXE", "");
    files_.Put("/srv/bbs/twin/OTHER.EXE", "");
    files_.Put("/srv/bbs/twin/other.exe", "");
  }

  Findings Check(bool mapped, const std::vector<std::string>& lines) {
    Program program{console_, files_, {}, {}};
    GameView& view = program.View;
    if (mapped) {
      EXPECT_EQ(view.map.Add("D:=/srv/bbs", kPosixPaths), std::nullopt);
      // With a map, ProgramDir and GameDir are DOS names, while module_dir and game_dir below hold
      // the host's names in both cases; the two spellings must lead to the same directories.
      view.ProgramDir = "D:\\BTQ\\";
      view.GameDir = "D:\\VORN\\";
    } else {
      view.ProgramDir = "/srv/bbs/btq/";
      view.GameDir = "/srv/bbs/vorn/";
    }
    view.module_dir = "/srv/bbs/btq/";
    view.game_dir = "/srv/bbs/vorn/";
    std::vector<ListCommand> commands;
    for (std::size_t i = 0; i < lines.size(); ++i) commands.push_back({2 * i + 1, lines[i]});
    return CheckEntries(program, commands);
  }

  MemoryFileSystem files_;
  ScriptedTerminal terminal_;
  // Built from terminal_, so it must stay declared after it: members are initialized in the order
  // of their declaration.
  Console console_{terminal_};
};

TEST_F(CheckEntriesTest, WithoutAMapTheModulesEntriesAreComparedAsWritten) {
  // The second program is not this module, so its lack of a game directory is no finding.
  EXPECT_EQ(Check(false, {"/srv/bbs/btq/BTQ.EXE * /srv/bbs/vorn/", "/srv/bbs/mods/SOME.EXE *"}),
            Findings{});
  EXPECT_EQ(
      Check(false,
            {"/srv/bbs/btq/BTQ.EXE * /srv/bbs/vorn/", "/srv/bbs/btq/BTQ.EXE * /srv/bbs/vorn/",
             "/srv/bbs/btq/BTQ.EXE * /srv/bbs/other/", "/srv/bbs/btq/btq.exe * /srv/bbs/other/"}),
      (Findings{{3, "another entry of this module; the first is on line 1"},
                {5, "another entry of this module; the first is on line 1"},
                {5, "an entry of this module for another game directory"}}));
}

TEST_F(CheckEntriesTest, UnderAMapEntriesAreComparedAsDosDoesAndTheirProgramsLookedFor) {
  // The length adds up as 3 for the drive and root, 7 folders of 9 with their backslash, 8 for the
  // H folder and 7 for BTQ.EXE: 3 + 63 + 8 + 7 = 81.
  const std::string too_long = "D:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                               std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                               std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                               std::string(8, 'G') + "\\" + std::string(7, 'H') + "\\BTQ.EXE";
  EXPECT_EQ(Check(true, {"D:\\BTQ\\BTQ.EXE * D:\\VORN\\", "d:/btq/btq.exe * \\vorn",
                         "D:\\BTQ\\BTQ.EXE * D:\\OTHER\\", "D:\\MODS\\SOME.EXE * D:\\VORN\\",
                         "D:\\MODS\\GONE.EXE * D:\\VORN\\", "E:\\MODS\\SOME.EXE * D:\\VORN\\",
                         too_long + " * D:\\VORN\\"}),
            (Findings{{3, "another entry of this module; the first is on line 1"},
                      {5, "another entry of this module; the first is on line 1"},
                      {5, "an entry of this module for another game directory"},
                      {9, "the program 'D:\\MODS\\GONE.EXE' is not found through the drive map"},
                      {11, "the program 'E:\\MODS\\SOME.EXE' is not found through the drive map"},
                      {13, "the program '" + too_long +
                               "': the full DOS name of BTQ.EXE here has 81 characters, more "
                               "than the 79 DOS takes"}}));
}

TEST_F(CheckEntriesTest, UnderAMapProgramsAreFoundAsDosFindsThem) {
  struct Row {
    const char* name;
    std::string program;  // of a command line for the game directory D:\VORN
    std::string found;    // what is found, after "the program "; empty for nothing
    bool unchecked = false;
  };
  const std::string not_found = " is not found through the drive map";
  const std::string may_be_short =
      " may be a short name that the emulator gives a long host name there by a rule of its own";
  // Names are cut before they are looked up: OTHERPROG.EXE finds OTHERPRO.EXE, and LONGMODSX finds
  // longmods. Relative names start from D:\VORN, so ..\MODS leads to D:\MODS. OTHERM~1 stays
  // unchecked because the long name othermodule lies beside it, but SOME~1.EXE is plainly not
  // found, as each name in mods fits 8.3. Z: is not in the map, yet its COMMAND.COM and MEM.COM
  // pass.
  const Row rows[] = {
      {"as written", "D:\\MODS\\SOME.EXE", ""},
      {"a name DOS cuts to 8.3", "D:\\MODS\\OTHERPROG.EXE", ""},
      {"an extension DOS cuts to 3", "D:\\MODS\\SOME.EXEC", ""},
      {"a folder DOS cuts to 8", "D:\\LONGMODSX\\SOME.EXE", ""},
      {"relative to the game directory", "..\\MODS\\SOME.EXE", ""},
      {"from the root of the game's drive", "\\MODS\\SOME.EXE", ""},
      {"from the current directory of the game's drive", "D:..\\MODS\\SOME.EXE", ""},
      {"from the current directory of another drive", "E:SOME.EXE", "'E:SOME.EXE'" + not_found},
      {"not there", "D:..\\MODS\\GONE.EXE", "'D:..\\MODS\\GONE.EXE'" + not_found},
      {"DOSBox's own", "Z:\\COMMAND.COM", ""},
      {"DOSBox's own, from the current directory of its drive", "z:mem.com", ""},
      {"not DOSBox's own", "Z:\\NOPE.COM", "'Z:\\NOPE.COM'" + not_found},
      {"below DOSBox's own drive", "Z:\\MODS\\COMMAND.COM", "'Z:\\MODS\\COMMAND.COM'" + not_found},
      {"a short name for a long folder", "D:\\OTHERM~1\\OTHER.EXE",
       "'D:\\OTHERM~1\\OTHER.EXE' cannot be checked: 'OTHERM~1'" + may_be_short, true},
      {"a short name where no name is long", "D:\\MODS\\SOME~1.EXE",
       "'D:\\MODS\\SOME~1.EXE'" + not_found},
      {"a name like a short one, there", "D:\\MODS\\TILDE~1.EXE", ""},
      {"case twins", "D:\\TWIN\\OTHER.EXE",
       "'D:\\TWIN\\OTHER.EXE': the game cannot tell 'OTHER.EXE' from 'other.exe'"},
      {"no DOS name", "D:\\MODS\\SO+ME.EXE", "'D:\\MODS\\SO+ME.EXE'" + not_found},
      {"a folder that is a file", "D:\\MODS\\SOME.EXE\\SOME.EXE",
       "'D:\\MODS\\SOME.EXE\\SOME.EXE'" + not_found},
  };
  // Added before the loop for this test only; GoogleTest builds a new fixture for each test, so
  // the others do not see these files.
  files_.Put("/srv/bbs/mods/tilde~1.exe", "");
  files_.Put("/srv/bbs/longmods/SOME.EXE", "");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Findings expected;
    if (!row.found.empty()) expected.push_back({1, "the program " + row.found, row.unchecked});
    // The game directory matches the view's and no row names this module's program, which leaves
    // the lookup of the program as the one source of findings.
    EXPECT_EQ(Check(true, {row.program + " * D:\\VORN\\"}), expected);
  }
}

}  // namespace
}  // namespace testing
}  // namespace btq
