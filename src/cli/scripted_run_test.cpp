/*
 * Runs whole command lines through ParseCommandLine and RunScripted against files in memory, then
 * checks the exit status, the lines on each stream and the files left behind. Each Run empties the
 * recorded output and builds a new Program, while the files stay as the run before left them. A
 * test that loops over cases with different lists therefore puts in a new file system first,
 * together with BTQ.EXE, without which install and uninstall are refused. The last test checks
 * instead that the command table, the parser and the help agree.
 */
#include "cli/scripted_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cli/command_line_parser.h"
#include "cli/scripted_commands.h"
#include "cli/version.h"
#include "console/console.h"
#include "support/memory_file_system.h"
#include "support/sample_settings.h"
#include "support/scripted_terminal.h"

namespace btq::testing {
namespace {

// The two lines install appends: the program's path, " * " and the game directory, then the title
// line. Compared byte for byte, so the CR LF ends count too.
constexpr char kEntry[] = "/srv/btq/BTQ.EXE * /srv/vorn/\r\n`0Beyond The Quarry\r\n";
constexpr char kList[] = "/srv/vorn/3rdparty.dat";
// In the file system from the start, so every FileCount() below includes it.
constexpr char kProgram[] = "/srv/btq/BTQ.EXE";

// The lines a run wrote, as the two streams got them.
struct RecordedOutput final : LineOutput {
  // Keeps a copy, since the view may point into a temporary, such as the joined "dry run: " line
  // in Report.
  void Out(std::string_view line) override { out.emplace_back(line); }
  void Err(std::string_view line) override { err.emplace_back(line); }
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// A run from the command line against files in memory, in the module directory /srv/btq.
class ScriptedRunTest : public ::testing::Test {
 protected:
  // The module directory holds the module's program, as the scripted commands require.
  ScriptedRunTest() { files_.Put(kProgram, "MZ"); }

  // Program is local, so the directories, notes and dry-run flag of one run cannot reach the next.
  // The files do carry over, which lets a test look at them afterwards or run a second command on
  // them.
  int Run(const std::vector<std::string>& arguments) {
    output_ = {};
    Program program{console_, files_, {}, {}};
    return RunScripted(ParseCommandLine(arguments), program, output_);
  }

  // Must stay above console_: the Console constructor already calls Characters() on the terminal,
  // and members are built in the order they are declared.
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  MemoryFileSystem files_{"/srv/btq"};
  RecordedOutput output_;
};

// Finding the list already as asked is a success with status 0; only a missing list gives 1.
TEST_F(ScriptedRunTest, ModuleListCommandsReportAndEndWithTheirStatus) {
  struct Row {
    const char* name;
    const char* command;
    const char* list;  // nullptr: no list
    int status;
    std::string message;
    std::string list_after;
  };
  // A missing list is a refusal, named on standard error beside the report.
  const std::string no_list = std::string("btqcfg: ") + kList + ": no such file";
  // In the uninstall row the entry's title is `0X, not the one install writes: the line after the
  // program's goes with it, whatever it says, and A.EXE and B.EXE stay.
  const Row rows[] = {
      {"install", "install", "A.EXE\r\n`0A\r\n", 0, "Beyond the quarry is now installed!",
       std::string("A.EXE\r\n`0A\r\n") + kEntry},
      {"install again", "install", kEntry, 0, "Beyond the Quarry is already installed!", kEntry},
      {"install without a list", "install", nullptr, 1,
       "3rdplayer.dat file NOT found, igm NOT installed!", ""},
      {"uninstall", "uninstall", "A.EXE\r\n/srv/btq/BTQ.EXE * /srv/vorn/\r\n`0X\r\nB.EXE\r\n", 0,
       "Beyond the Quarry has been removed!", "A.EXE\r\nB.EXE\r\n"},
      {"uninstall when not installed", "uninstall", "A.EXE\r\n", 0,
       "Beyond the quarry was not installed!", "A.EXE\r\n"},
      {"uninstall without a list", "uninstall", nullptr, 1,
       "3rdparty.dat file NOT found in that path, function aborted!", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without a new file system, the rows without a list would find the one left by the row
    // before.
    files_ = MemoryFileSystem("/srv/btq");
    files_.Put(kProgram, "MZ");
    if (row.list != nullptr) files_.Put(kList, row.list);
    // Typed without the separator, which is added as at the prompt.
    EXPECT_EQ(Run({row.command, "/srv/vorn"}), row.status);
    EXPECT_EQ(output_.out, std::vector<std::string>{row.message});
    EXPECT_EQ(output_.err,
              row.list != nullptr ? std::vector<std::string>{} : std::vector<std::string>{no_list});
    if (row.list != nullptr) {
      EXPECT_EQ(files_.Get(kList), row.list_after);
    }
    // The program, and the list if there was one: a leftover working file, or a list created where
    // none was, would raise the count.
    EXPECT_EQ(files_.FileCount(), row.list != nullptr ? 2u : 1u);
  }
  EXPECT_TRUE(terminal_.screen().empty());
}

TEST_F(ScriptedRunTest, AnInstallTheGameWouldReadOutOfStepIsRefusedWith65) {
  struct Row {
    const char* name;
    std::string list;
    std::string why;
  };
  const Row rows[] = {
      {"an empty line between entries", "A.EXE\r\n`0A\r\n\r\nB.EXE\r\n`0B\r\n",
       "line 3: an empty line, which puts the entries after it out of step; delete that line"},
      {"lines ended by a bare LF", "A.EXE\n`0A\n",
       "line 1: a bare LF, which the game reads as a character of the line and other readers may "
       "take for a line end; end every line with CR LF, as unix2dos does"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The empty string stands for a run without the option and is not passed on as an argument.
    // Both runs end with 65, since Report changes the status of a dry run to kWouldChange only
    // when the command ended with kDone.
    for (const char* dry_run : {"", "--dry-run"}) {
      files_ = MemoryFileSystem("/srv/btq");
      files_.Put(kProgram, "MZ");
      files_.Put(kList, row.list);
      std::vector<std::string> arguments = {"install", "/srv/vorn"};
      if (*dry_run != '\0') arguments.push_back(dry_run);
      EXPECT_EQ(Run(arguments), 65);
      // Only the report line gets the "dry run: " prefix; the line on standard error is the same
      // in both runs.
      EXPECT_EQ(output_.out, std::vector<std::string>{std::string(*dry_run ? "dry run: " : "") +
                                                      "Entry would be read out of step, igm NOT "
                                                      "installed!"});
      EXPECT_EQ(output_.err, std::vector<std::string>{std::string("btqcfg: ") + kList + ": " +
                                                      row.why + ", then install again"});
      EXPECT_EQ(files_.Get(kList), row.list);
      EXPECT_EQ(files_.FileCount(), 2u);
    }
  }
}

TEST_F(ScriptedRunTest, ModuleDirectoryIsTheOneTheEntryNamesAndTheSettingsGoTo) {
  files_.Put("/srv/vorn/3rdparty.dat", "");
  // Neither program is spelled BTQ.EXE, so the check for it must not depend on case, while the
  // entry still names BTQ.EXE.
  files_.Put("/opt/other/btq.exe", "MZ");
  files_.Put("/opt/third/Btq.Exe", "MZ");
  EXPECT_EQ(Run({"-C", "/opt/other", "install", "/srv/vorn/"}), 0);
  EXPECT_EQ(files_.Get(kList), "/opt/other/BTQ.EXE * /srv/vorn/\r\n`0Beyond The Quarry\r\n");
  std::vector<std::string> configure = SampleSettings().ConfigureCommand();
  // Goes before the command's own words and is joined by "=", where the first run gave the
  // directory as a separate word after -C.
  configure.insert(configure.begin(), "--module-dir=/opt/third");
  EXPECT_EQ(Run(configure), 0);
  EXPECT_EQ(files_.Get("/opt/third/BTQ.CFG"), SampleSettings().File());
  EXPECT_EQ(output_.out, std::vector<std::string>{"Configuration file saved."});
  // Three programs, the list and the one settings file: nothing was written to /srv/btq, the
  // current directory.
  EXPECT_EQ(files_.FileCount(), 5u);
}

TEST_F(ScriptedRunTest, ConfigureWritesTheLinesWithoutAsking) {
  // Blanks around a name and an empty name must reach the file as given, neither trimmed nor
  // refused.
  const SampleSettings given = SampleSettings()
                                   .With(&SettingsRecord::BbsName, " Owl ")
                                   .With(&SettingsRecord::PawnShopOwner, "");
  // Two values change on the way: $7FFF is hexadecimal for 32767, and the UTF-8 bytes C3 A9 become
  // the single byte 82.
  EXPECT_EQ(Run(given.With(&SettingsRecord::MaxTurns, "$7FFF")
                    .With(&SettingsRecord::GhettoName, "\xc3\xa9st")
                    .ConfigureCommand()),
            0);
  // The text in code page 437.
  EXPECT_EQ(files_.Get("/srv/btq/BTQ.CFG"), given.With(&SettingsRecord::MaxTurns, "32767")
                                                .With(&SettingsRecord::GhettoName, "\x82st")
                                                .File());
  EXPECT_EQ(output_.out, std::vector<std::string>{"Configuration file saved."});
  EXPECT_TRUE(terminal_.screen().empty());
}

TEST_F(ScriptedRunTest, UsageErrorGoesToStandardErrorAndWritesNothing) {
  // An unknown option, a missing argument and a value just below its range. The last gives the
  // other settings as well, so that only the 0 is wrong.
  const std::vector<std::string> wrong[] = {
      {"--frobnicate"},
      {"install"},
      {"configure", "--bbs-name", "B", "--pawn-shop-owner", "S", "--max-turns", "0",
       "--ghetto-name", "G"},
  };
  const char* problems[] = {
      "btqcfg: unknown option '--frobnicate'",
      "btqcfg: install needs the game directory",
      "btqcfg: --max-turns takes a whole number from 1 to 32767, not '0'",
  };
  for (std::size_t i = 0; i < std::size(wrong); ++i) {
    SCOPED_TRACE(problems[i]);
    EXPECT_EQ(Run(wrong[i]), ExitCode(ExitStatus::kUsage));
    EXPECT_TRUE(output_.out.empty());
    EXPECT_EQ(output_.err,
              (std::vector<std::string>{problems[i], "Try 'btqcfg --help' for more information."}));
    EXPECT_EQ(files_.FileCount(), 1u);
  }
}

TEST_F(ScriptedRunTest, HelpAndVersionGoToStandardOutput) {
  EXPECT_EQ(Run({"--version"}), 0);
  // The GNU form: name and version, copyright, the licence in one line, no warranty.
  EXPECT_EQ(output_.out, (std::vector<std::string>{
                             std::string("btqcfg ") + kProgramVersion,
                             "Copyright (C) 2026 the btqcfg authors",
                             "License MIT: <https://opensource.org/licenses/MIT>.",
                             "There is NO WARRANTY, to the extent permitted by law.",
                         }));
  // The version is the release's X.Y.Z, and after it at most what a Debian version holds: the
  // +N.gHASH of a commit after the release's tag, or a distribution's own revision.
  const std::string version = kProgramVersion;
  // regex_match must cover the whole string: 1.2.3 and 1.2.3+4.gabc pass, 1.2 does not.
  EXPECT_TRUE(
      std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+([-+~][0-9A-Za-z.+~-]*)?")))
      << version;

  EXPECT_EQ(Run({"-h"}), 0);
  // ASSERT rather than EXPECT, because front() on an empty vector is undefined.
  ASSERT_FALSE(output_.out.empty());
  EXPECT_EQ(output_.out.front(), "Usage: btqcfg");
  EXPECT_TRUE(output_.err.empty());
  for (const std::string& line : output_.out) EXPECT_LE(line.size(), 80u) << line;
}

// A request with no row would be a command nothing runs; two rows for one would make the second
// unreachable. Every request but the four that are no command has exactly one row, which the
// command line reaches by its name and the help names.
TEST_F(ScriptedRunTest, EveryCommandHasOneRowThatTheCommandLineAndTheHelpReach) {
  const Request no_command[] = {Request::kMenu, Request::kHelp, Request::kVersion,
                                Request::kUsageError};
  EXPECT_EQ(Run({"--help"}), 0);
  const std::vector<std::string> help = output_.out;
  // kUsageError is the last request.
  for (int value = 0; value <= static_cast<int>(Request::kUsageError); ++value) {
    const auto request = static_cast<Request>(value);
    SCOPED_TRACE("request " + std::to_string(value));
    const auto rows =
        std::count_if(ScriptedCommands().begin(), ScriptedCommands().end(),
                      [&](const ScriptedCommand& command) { return command.request == request; });
    const bool is_command =
        std::find(std::begin(no_command), std::end(no_command), request) == std::end(no_command);
    // This also catches a row added for the menu, the help, the version or a usage error, which
    // RunScripted does not run as commands.
    EXPECT_EQ(rows, is_command ? 1 : 0);
    if (!is_command) continue;
    // FindCommand returns nullptr for a request without a row, so the requests that are no command
    // must be skipped before this.
    const ScriptedCommand& command = *FindCommand(request);
    EXPECT_NE(command.run, nullptr);
    // Builds a short valid command line from the row's takes bits. It is only parsed, not run, so
    // /srv/vorn need not exist. A new command that needs more than these arguments has to be
    // provided for here.
    std::vector<std::string> arguments = {std::string(command.name)};
    if (command.takes & kTakesGameDir) arguments.push_back("/srv/vorn");
    if (command.takes & kTakesSettings) arguments.insert(arguments.end(), {"--max-turns", "2"});
    EXPECT_EQ(ParseCommandLine(arguments).request, request);
    // The prefix stands directly before the name, so the line for uninstall cannot pass for that
    // of install.
    const std::string synopsis = "btqcfg [-C DIR] " + std::string(command.name);
    EXPECT_TRUE(std::any_of(help.begin(), help.end(), [&](const std::string& line) {
      return line.find(synopsis) != std::string::npos;
    })) << synopsis;
  }
}

}  // namespace
}  // namespace btq::testing
