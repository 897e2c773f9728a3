/*
 * Checks on files in scratch directories how the module's entry is written and how it is found
 * again in a list. The tests of the writing side set directories in program_.View and compare the
 * lines built from them; those of the reading side set View.GameDir, write a list file and let the
 * scan read it through a TextFile. AskGameDir is driven by scripted keys instead. Screen is asked
 * last for a console, since it shuts the console down to get the output still waiting there.
 */
#include "modlist/module_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "modlist/modlist_test_setup.h"

namespace btq::testing {
namespace {

class ModuleListProbeTest : public ModuleListTest {
 protected:
  // Looks for the entry in the file of that name, read from its start.
  bool IsInstalled(Program& program, const std::string& list_name) {
    TextFile list(program.files);
    IoCheck(list.OpenRead(list_name));
    // The qualified name is needed: this member hides the free function, which takes an open list
    // and not a name.
    const bool found = btq::IsInstalled(program, list);
    IoCheck(list.Close());
    return found;
  }
};

TEST_F(ModuleListProbeTest, AskGameDirEndsTheAnswerWithOneSeparator) {
  struct Row {
    const char* name;
    std::string typed;
    std::string game_dir;
  };
  const Row rows[] = {
      {"without separator", "/srv/bbs/vorn", "/srv/bbs/vorn/"},
      {"with separator", "/srv/bbs/vorn/", "/srv/bbs/vorn/"},
      {"root", "/", "/"},
      {"empty answer is the root", "", "/"},
      {"relative", "vorn", "vorn/"},
      {"case kept", "/Srv/VORN", "/Srv/VORN/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A terminal, console and program for each row keep one row's output and game directory out of
    // the next.
    ScriptedTerminal terminal;
    Console console(terminal);
    Program program{console, files_, OnTheHost("/srv/bbs/btq/"), {}};
    terminal.Type(row.typed + "\r");
    AskGameDir(program, "Path? -> ");
    EXPECT_EQ(program.View.GameDir, row.game_dir);
    // The screen shows the answer as typed; the separator is added only in the view, so "vorn"
    // stays "vorn" here while GameDir is "vorn/".
    EXPECT_EQ(Screen(console, terminal), "Path? -> " + row.typed + "\r\n");
  }
}

TEST_F(ModuleListProbeTest, EntryLinesNameTheModuleProgramAndTheGameDir) {
  program_.View.ProgramDir = "/srv/bbs/btq/";
  program_.View.GameDir = "/srv/bbs/vorn/";
  EXPECT_EQ(EntryCommand(program_.View), "/srv/bbs/btq/BTQ.EXE * /srv/bbs/vorn/");
  EXPECT_EQ(EntryTitle(), "`0Beyond The Quarry");
  // The two characters "`0" count as part of the title: 2 and the 17 of the words make 19.
  EXPECT_EQ(EntryTitle().size(), 19u);
}

TEST_F(ModuleListProbeTest, EntryCommandIsCutTo255Characters) {
  program_.View.ProgramDir = "/" + std::string(200, 'p') + "/";
  program_.View.GameDir = "/" + std::string(100, 'g') + "/";
  const std::string full = program_.View.ProgramDir + "BTQ.EXE * " + program_.View.GameDir;
  // The program directory takes 202 characters and "BTQ.EXE * " 10, so 43 of the game directory's
  // 102 are left before the cut.
  EXPECT_EQ(EntryCommand(program_.View), full.substr(0, 255));
}

TEST_F(ModuleListProbeTest, EntryFitsOnlyUncutIn255Characters) {
  struct Row {
    const char* name;
    std::size_t program_dir_length;  // the separators included
    bool fits;
  };
  // "BTQ.EXE * " and the game directory "/g/" take 13 characters.
  const Row rows[] = {
      {"short", 14, true},
      {"exactly 255", 242, true},
      {"256", 243, false},
      {"far too long", 400, false},
  };
  program_.View.GameDir = "/g/";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The 2 taken off are the separators around the name: a length of 242 means 240 letters, and
    // with the 13 other characters a line of exactly 255.
    program_.View.ProgramDir = "/" + std::string(row.program_dir_length - 2, 'p') + "/";
    EXPECT_EQ(EntryFits(program_.View), row.fits);
    // EntryFits must agree with what EntryCommand really does. At 243 the parts add up to 256 but
    // the command has 255, so the equality fails just where the row says that it does not fit.
    EXPECT_EQ(EntryCommand(program_.View).size() ==
                  program_.View.ProgramDir.size() + 10 + program_.View.GameDir.size(),
              row.fits);
  }
}

TEST_F(ModuleListProbeTest, FileExistsOpensQuietly) {
  game_dir_.Write("3rdparty.dat", "x\r\n");
  EXPECT_TRUE(FileExists(program_, game_dir_.File("3rdparty.dat")));
  EXPECT_FALSE(FileExists(program_, game_dir_.File("missing.dat")));
  // A missing directory on the way gives the same plain false as a missing file.
  EXPECT_FALSE(FileExists(program_, game_dir_.File("no-such-dir/3rdparty.dat")));
  EXPECT_EQ(Screen(), "");
}

TEST_F(ModuleListProbeTest, IsInstalledFollowsTheLineRules) {
  program_.View.GameDir = game_dir_.Dir();
  const std::string entry = program_.View.ProgramDir + "BTQ.EXE * " + game_dir_.Dir();
  std::string upper_game_dir = game_dir_.Dir();
  // The cast to unsigned char matters for bytes above 127 in the path, as toupper is undefined for
  // negative values other than EOF.
  for (char& c : upper_game_dir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The game directory through a link, and from the module directory, as the menu opened it.
  const std::string link = program_dir_.File("game");
  std::filesystem::create_directory_symlink(game_dir_.path(), link);
  // Worked out from the two paths alone, and relative to the program directory, not to where the
  // test runs: NamesThisGame hands the module directory to the comparison for such names.
  const std::string relative =
      std::filesystem::path(game_dir_.path()).lexically_relative(program_dir_.path()).string();
  ScratchDir other_dir;
  auto entry_for = [this](const std::string& game_dir) {
    return program_.View.ProgramDir + "BTQ.EXE * " + game_dir + "\r\n";
  };
  struct Row {
    const char* name;
    std::string list;
    bool installed;
  };
  // Rows that differ from the entry's own bytes go by first and last word, so they need scratch
  // paths without spaces. A bare LF ends no line: it stays in front of the program's name, so the
  // first word is no longer the module's program. The row with a trailing space matches because
  // LastWordOf skips blanks at the end.
  const Row rows[] = {
      {"entry with its title", "a\r\n" + entry + "\r\n`0Beyond The Quarry\r\n", true},
      {"only line, no line end", entry, true},
      {"ended by a bare CR", "a\r" + entry + "\r", true},
      {"first of many", entry + "\r\nb\r\nc\r\n", true},
      {"empty file", "", false},
      {"other lines only", "a\r\nb\r\n", false},
      {"behind a Ctrl-Z", "a\r\n\x1a" + entry + "\r\n", false},
      {"after a bare LF is one line with it", "a\n" + entry + "\n", false},
      {"led by an LF", "a\r\n\n" + entry + "\r\n", false},
      // The same game directory, however the entry spells it.
      {"trailing space", entry + " \r\n", true},
      {"game dir without separator", entry.substr(0, entry.size() - 1) + "\r\n", true},
      {"game dir with doubled separators and a dot", entry_for(game_dir_.path().string() + "//./"),
       true},
      {"game dir through a link", entry_for(link), true},
      {"game dir from the module directory", entry_for(relative), true},
      {"game dir from the module directory, with a dot", entry_for("./" + relative + "/"), true},
      {"other case", entry_for(upper_game_dir), false},
      {"another game dir", entry_for(other_dir.Dir()), false},
      {"another module's program", "/srv/other/BTQ.EXE * " + game_dir_.Dir() + "\r\n", false},
      {"the program in another case",
       program_.View.ProgramDir + "btq.exe * " + game_dir_.Dir() + "\r\n", false},
      {"the program alone", program_.View.ProgramDir + "BTQ.EXE\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    EXPECT_EQ(IsInstalled(program_, game_dir_.File("3rdparty.dat")), row.installed);
  }
  // Asked once after all rows, so it shows that none of the lookups, found or not, wrote to the
  // console.
  EXPECT_EQ(Screen(), "");
}

// Every entry the list holds, with the number of its line, and its title, the line after it
// whatever it holds: the one an entry's title takes is no entry of its own.
TEST_F(ModuleListProbeTest, TheEntriesHeldAreNumberedByTheirLines) {
  program_.View.GameDir = game_dir_.Dir();
  const std::string entry = program_.View.ProgramDir + "BTQ.EXE * " + game_dir_.Dir();
  const std::string title = "`0Beyond The Quarry";
  const std::string other = "OTHER.EXE * " + game_dir_.Dir() + "\r\n`0Other\r\n";
  struct Row {
    const char* name;
    std::string list;
    bool first_only;
    std::vector<std::size_t> lines;
    std::vector<std::vector<Text>> held;
  };
  const Row rows[] = {
      {"none", other + other, false, {}, {}},
      {"after another module's",
       other + entry + "\r\n" + title + "\r\n",
       false,
       {3},
       {{entry, title}}},
      {"two, with a module between",
       other + entry + "\r\n" + title + "\r\n" + other + entry + "\r\n" + title + "\r\n",
       false,
       {3, 7},
       {{entry, title}, {entry, title}}},
      {"the first only",
       entry + "\r\n" + title + "\r\n" + entry + "\r\n" + title + "\r\n",
       true,
       {1},
       {{entry, title}}},
      {"an entry as another's title",
       entry + "\r\n" + entry + "\r\n" + entry + "\r\n",
       false,
       {1, 3},
       {{entry, entry}, {entry}}},
      {"the last line, without a title", other + entry, false, {3}, {{entry}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game_dir_.Write("3rdparty.dat", row.list);
    TextFile list(program_.files);
    IoCheck(list.OpenRead(game_dir_.File("3rdparty.dat")));
    std::vector<HeldEntry> held;
    ASSERT_EQ(ReadHeldEntries(program_, list, row.first_only, &held), kIoOk);
    IoCheck(list.Close());
    // HeldEntry has no comparison of its own, so its numbers and its lines are gathered apart and
    // compared as vectors.
    std::vector<std::size_t> lines;
    std::vector<std::vector<Text>> texts;
    for (const HeldEntry& one : held) {
      lines.push_back(one.line);
      texts.push_back(one.lines);
    }
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(texts, row.held);
  }
}

TEST_F(ModuleListProbeTest, IsInstalledComparesLongLinesAfterTheCut) {
  // A program directory so long that the entry line is cut; a list line that goes on past the
  // cut still counts as the entry.
  program_.View.ProgramDir = "/" + std::string(240, 'p') + "/";
  program_.View.GameDir = game_dir_.Dir();
  const std::string full = program_.View.ProgramDir + "BTQ.EXE * " + program_.View.GameDir;
  // The program directory and "BTQ.EXE * " take 252 characters, leaving 3 for the game directory;
  // a scratch path no longer than that would not be cut, and the test would show nothing.
  ASSERT_GT(full.size(), 255u);
  game_dir_.Write("3rdparty.dat", "a\r\n" + full + "\r\n");
  // The 3 characters left do not name the game directory, so this match rests on the byte
  // comparison with the command cut at the same place.
  EXPECT_TRUE(IsInstalled(program_, game_dir_.File("3rdparty.dat")));
  // One character short of the cut, the line differs from the cut command, and its last word is
  // only the first 2 characters of the game directory, so both ways to match fail.
  game_dir_.Write("3rdparty.dat", "a\r\n" + full.substr(0, 254) + "\r\n");
  EXPECT_FALSE(IsInstalled(program_, game_dir_.File("3rdparty.dat")));
}

}  // namespace
}  // namespace btq::testing
