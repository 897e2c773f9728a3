/*
 * Runs tables of argument lists through ParseCommandLine and compares fields of the CommandLine
 * that comes back. A refusal is not thrown: it comes back as Request::kUsageError with its text in
 * `problem`, so the tests look at `request` before they rely on other fields, or print `problem`
 * when the request is not the one expected. The values of the environment variables go in as
 * optional parameters, so the tests set nothing in the process's own environment. The DOSBox tests
 * add a second step, TakeDosBoxConf, which changes the parsed result using files held in memory.
 * Arguments, Configure and WithTurns, defined at the top, build argument lists for the tests below
 * them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line_parser.h"
#include "cli/dosbox_drives.h"
#include "support/memory_file_system.h"
#include "support/sample_settings.h"

namespace btq::testing {
namespace {

using Arguments = std::vector<std::string>;

// The longest text that is still taken. Each 'n' is one byte in UTF-8 as in the DOS code pages, so
// converting a setting does not change the count.
const std::string k126(126, 'n');
// One byte over the limit. The expected problems quote the number 127, so a change of this length
// has to be made in those rows too.
const std::string k127(127, 'n');

// Configure with every option and the sample's values, to which a row adds or changes one.
Arguments Configure(const Arguments& before = {}, const Arguments& after = {}) {
  // What `before` holds lands ahead of the word configure, where -C has to stand; behind the
  // command it would be refused as misplaced.
  Arguments arguments = before;
  for (const std::string& argument : SampleSettings().ConfigureCommand()) {
    arguments.push_back(argument);
  }
  // Added behind the sample's own options, so a setting repeated here is its second occurrence.
  // Configure({}, {"--max-turns=3"}) therefore gives the turns twice and is a usage error, not a
  // change of the sample's value.
  arguments.insert(arguments.end(), after.begin(), after.end());
  return arguments;
}

// Configure with `turns` as the number of turns, given last.
Arguments WithTurns(const std::string& turns) {
  // The three texts are short and valid, so that the outcome hangs on `turns` alone. The rows that
  // succeed rely on the name "B" given here.
  return {"configure", "--bbs-name",  "B",  "--pawn-shop-owner", "S", "--ghetto-name",
          "G",         "--max-turns", turns};
}

// Checks which request is read and which directories go with it. Position decides some cases: "/?"
// as the first argument asks for help, but after install it is the game directory. --help is
// answered as soon as it is met, so the "nonsense" behind it is not reported as an unknown
// command.
TEST(CommandLineTest, ReadsTheRequestsAndTheirValues) {
  struct Row {
    const char* name;
    Arguments arguments;
    Request request;
    // The defaults let a row stop after its request. An omitted directory is still checked: it
    // must come back empty.
    std::string module_dir = "";
    std::string game_dir = "";
  };
  // "--" turns the next argument into a name, so "-v" becomes the game directory instead of an
  // unknown option; a lone "-" needs no such help. A bare --wait does not swallow the argument
  // after it, so "/v" stays the game directory. The byte E9 in a path is no UTF-8, yet it comes
  // back unchanged: a game directory is not converted to a code page as configure's texts are.
  const Row rows[] = {
      {"nothing: the menu", {}, Request::kMenu},
      {"-h", {"-h"}, Request::kHelp},
      {"--help", {"--help"}, Request::kHelp},
      {"--version", {"--version"}, Request::kVersion},
      {"/? as Windows programs take it", {"/?"}, Request::kHelp},
      {"/? as a game directory", {"install", "/?"}, Request::kInstall, "", "/?"},
      {"help after -C", {"-C", "/m", "--help"}, Request::kHelp},
      {"help after a command", {"install", "--help"}, Request::kHelp},
      {"help among configure's options", Configure({}, {"-h"}), Request::kHelp},
      {"help wins over what follows", {"--help", "nonsense"}, Request::kHelp},
      {"version among install's", {"uninstall", "--version", "/g"}, Request::kVersion},
      {"install", {"install", "/srv/vorn"}, Request::kInstall, "", "/srv/vorn"},
      {"uninstall", {"uninstall", "/srv/vorn/"}, Request::kUninstall, "", "/srv/vorn/"},
      {"-C", {"-C", "/srv/btq", "install", "vorn"}, Request::kInstall, "/srv/btq", "vorn"},
      {"--module-dir", {"--module-dir", "btq", "uninstall", "v"}, Request::kUninstall, "btq", "v"},
      {"--module-dir=", {"--module-dir=/b", "install", "v"}, Request::kInstall, "/b", "v"},
      {"-CDIR", {"-C/srv/btq", "install", "v"}, Request::kInstall, "/srv/btq", "v"},
      {"-CDIR alone: the menu there", {"-Cbtq"}, Request::kMenu, "btq"},
      {"-- before a game directory like an option",
       {"install", "--", "-v"},
       Request::kInstall,
       "",
       "-v"},
      {"a lone - is a name", {"install", "-"}, Request::kInstall, "", "-"},
      {"126 characters", {"install", k126}, Request::kInstall, "", k126},
      {"eight-bit characters", {"install", "/srv/sp\xe9l"}, Request::kInstall, "", "/srv/sp\xe9l"},
      {"configure", Configure(), Request::kConfigure},
      {"configure with -C", Configure({"-C", "/m"}), Request::kConfigure, "/m"},
      {"-C alone: the menu there", {"-C", "/m"}, Request::kMenu, "/m"},
      {"--module-dir alone", {"--module-dir=/m"}, Request::kMenu, "/m"},
      {"status", {"status", "../vorn"}, Request::kStatus, "", "../vorn"},
      {"status with -C", {"-C", "/m", "status", "--", "-v"}, Request::kStatus, "/m", "-v"},
      {"show", {"show"}, Request::kShow},
      {"show with -C", {"-C", "/m", "show"}, Request::kShow, "/m"},
      {"--force before the directory", {"install", "--force", "/v"}, Request::kInstall, "", "/v"},
      {"--force after it", {"uninstall", "/v", "--force"}, Request::kUninstall, "", "/v"},
      {"--wait", {"install", "--wait", "/v"}, Request::kInstall, "", "/v"},
      {"--wait=", {"uninstall", "--wait=0", "/v"}, Request::kUninstall, "", "/v"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine command_line = ParseCommandLine(row.arguments);
    // The problem is printed on a mismatch, so that an unexpected usage error says why the row was
    // refused.
    EXPECT_EQ(command_line.request, row.request) << command_line.problem;
    EXPECT_EQ(command_line.module_dir, row.module_dir);
    EXPECT_EQ(command_line.game_dir, row.game_dir);
  }
}

// Checks that the values of configure reach the settings record, in whatever order and form they
// are given. The rows look at one text and the number; the comparison after the loop covers the
// whole record.
TEST(CommandLineTest, ReadsTheSettingsOfConfigure) {
  struct Row {
    const char* name;
    Arguments arguments;
    std::string bbs_name;
    // The largest number of turns taken, 32767, is also the largest value this type holds.
    std::int16_t max_turns;
  };
  // An option that needs a value takes the next argument whatever it looks like. In the row where
  // --bbs-name is followed by "--max-turns", that word becomes the name, and the later
  // "--max-turns" "2" is the first time the turns are given, so nothing is reported as given
  // twice. "$1F" is 1 * 16 + 15 = 31. "42 17" stops at the space and gives 42, whereas "12a" is
  // refused in NamesWhatIsWrong.
  const Row rows[] = {
      {"as given", Configure(), "Night Owl BBS", 25},
      {"any order, values after =",
       {"configure", "--max-turns=7", "--ghetto-name=E", "--bbs-name=B", "--pawn-shop-owner=S"},
       "B",
       7},
      {"empty text",
       {"configure", "--bbs-name", "", "--pawn-shop-owner", "S", "--max-turns", "9",
        "--ghetto-name", "G"},
       "",
       9},
      {"126-character text",
       {"configure", "--bbs-name", k126, "--pawn-shop-owner", "", "--max-turns", "1",
        "--ghetto-name", ""},
       k126,
       1},
      {"a value like an option is a value",
       {"configure", "--bbs-name", "--max-turns", "--pawn-shop-owner", "S", "--max-turns", "2",
        "--ghetto-name", "G"},
       "--max-turns",
       2},
      {"turns in hexadecimal", WithTurns("$1F"), "B", 31},
      {"turns with spaces and a sign", WithTurns("  +32767 "), "B", 32767},
      {"turns: the rest after the number is passed over, as at the prompt", WithTurns("42 17"), "B",
       42},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine command_line = ParseCommandLine(row.arguments);
    // The settings are worth comparing only after a successful parse. A failed ASSERT leaves the
    // whole test function, so the rows after it are not run.
    ASSERT_EQ(command_line.request, Request::kConfigure) << command_line.problem;
    EXPECT_EQ(command_line.settings.BbsName, row.bbs_name);
    EXPECT_EQ(command_line.settings.MaxTurns, row.max_turns);
  }
  // Compares the complete record, and so also the pawn shop's owner and the ghetto's name, which
  // the rows above leave unchecked.
  EXPECT_EQ(ParseCommandLine(Configure()).settings, SampleSettings().Record());
}

// Checks the two options apart from the directories. `wait_seconds` has three kinds of result: no
// value without --wait, 10 for a bare --wait, and the number given after "=", where 0 is a value
// of its own and not the same as leaving the option out.
TEST(CommandLineTest, ReadsForceAndWait) {
  struct Row {
    const char* name;
    Arguments arguments;
    bool force;
    std::optional<int> wait_seconds;
  };
  const Row rows[] = {
      {"neither", {"install", "/v"}, false, std::nullopt},
      {"--force", {"install", "--force", "/v"}, true, std::nullopt},
      {"--force for configure", Configure({}, {"--force"}), true, std::nullopt},
      {"--wait alone: ten seconds", {"uninstall", "/v", "--wait"}, false, 10},
      {"--wait=0: no wait at all", {"install", "--wait=0", "/v"}, false, 0},
      {"--wait=30 and --force", {"install", "--wait=30", "--force", "/v"}, true, 30},
      {"--wait=86400", {"install", "--wait=86400", "/v"}, false, 86400},
      {"after --, a name", {"install", "--", "--wait"}, false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine command_line = ParseCommandLine(row.arguments);
    // The rows mix install, uninstall and configure, so the test asks only that the line was
    // accepted.
    ASSERT_NE(command_line.request, Request::kUsageError) << command_line.problem;
    EXPECT_EQ(command_line.force, row.force);
    EXPECT_EQ(command_line.wait_seconds, row.wait_seconds);
  }
  // The last row shows that --wait behind "--" sets no waiting time; this shows where the word
  // went instead, into the game directory.
  EXPECT_EQ(ParseCommandLine({"install", "--", "--wait"}).game_dir, "--wait");
}

// Configure may be given only some of its settings, and `given` records which ones. That record is
// what tells an empty text the user asked for from a text that was not mentioned, since both leave
// an empty string.
TEST(CommandLineTest, ConfigureTakesSomeOfItsSettings) {
  struct Row {
    const char* name;
    Arguments arguments;
    GivenSettings given;
  };
  GivenSettings every;
  // Filled rather than listed, so this value still means every setting if the array grows. The
  // rows that list their flags would leave an added one false. Their order is the BBS name, the
  // pawn shop's owner, the turns and the ghetto's name: without the turns it is true, true, false,
  // true.
  every.of.fill(true);
  const Row rows[] = {
      {"every one", Configure(), every},
      {"the name alone", {"configure", "--bbs-name", "B"}, {true, false, false, false}},
      {"without the turns",
       {"configure", "--bbs-name", "B", "--pawn-shop-owner", "S", "--ghetto-name", "G"},
       {true, true, false, true}},
      {"the turns alone", {"configure", "--max-turns=9"}, {false, false, true, false}},
      {"an empty text counts as given",
       {"configure", "--ghetto-name", ""},
       {false, false, false, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine command_line = ParseCommandLine(row.arguments);
    ASSERT_EQ(command_line.request, Request::kConfigure) << command_line.problem;
    EXPECT_EQ(command_line.given.of, row.given.of);
  }
}

// Compares the full text of each usage error, so a change of wording in the parser has to be
// repeated here. The rows cover unknown, misplaced, repeated and missing arguments as well as
// values out of range.
TEST(CommandLineTest, NamesWhatIsWrong) {
  struct Row {
    const char* name;
    Arguments arguments;
    std::string problem;
  };
  // The unchanging front of the message; a row adds the refused argument in quotes just as it was
  // typed, so three spaces come back as '   '.
  const std::string turns_problem = "--max-turns takes a whole number from 1 to 32767, not ";
  const std::string wait_problem = "--wait takes a whole number of seconds from 0 to 86400, not ";
  // How an option is quoted depends on the problem. An unknown or misplaced one appears as typed,
  // with any value: '--wait=10', '-C/m'. A repeated one appears by its name alone, so a second
  // "--wait=3" is reported as '--wait'. -n and --dry-run count as the same option, so one after
  // the other is a repetition. The two numbers are read by different rules: the turns accept
  // hexadecimal such as "$1F", but --wait refuses "$10". The turns must be checked before they are
  // narrowed to 16 bits, or 70000 would pass as 70000 - 65536 = 4464.
  const Row rows[] = {
      {"unknown option", {"--frobnicate"}, "unknown option '--frobnicate'"},
      {"unknown short option", {"-x", "install", "/g"}, "unknown option '-x'"},
      {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'"},
      {"-C without its directory", {"-C"}, "option '-C' needs a value"},
      {"--module-dir without its directory",
       {"--module-dir"},
       "option '--module-dir' needs a value"},
      {"empty module directory",
       {"-C", "", "install", "/g"},
       "the module directory must not be empty"},
      {"-C twice",
       {"-C", "/a", "-C", "/b", "install", "/g"},
       "the module directory is given twice"},
      {"install without a directory", {"install"}, "install needs the game directory"},
      {"uninstall without a directory", {"uninstall"}, "uninstall needs the game directory"},
      {"install with two", {"install", "/a", "/b"}, "unexpected argument '/b'"},
      {"install with an unknown option",
       {"install", "--frobnicate", "/a"},
       "unknown option '--frobnicate' for install"},
      {"--force twice", {"install", "--force", "/a", "--force"}, "option '--force' given twice"},
      {"--force for status", {"status", "--force", "/a"}, "unknown option '--force' for status"},
      {"--wait for configure", Configure({}, {"--wait"}), "unknown option '--wait' for configure"},
      {"--wait twice", {"install", "--wait", "--wait=3", "/a"}, "option '--wait' given twice"},
      // An option in the wrong place is told where it goes.
      {"--wait before the command",
       {"--wait=10", "install", "/a"},
       "option '--wait=10' goes after the command (install or uninstall)"},
      {"--force before the command",
       {"--force", "configure", "--max-turns", "3"},
       "option '--force' goes after the command (install, uninstall or configure)"},
      {"a setting before the command",
       {"--max-turns", "3", "configure"},
       "option '--max-turns' goes after the command (configure)"},
      {"-n before the command",
       {"-n", "uninstall", "/a"},
       "option '-n' goes after the command (install, uninstall or configure)"},
      {"--json before the command",
       {"--json", "show"},
       "option '--json' goes after the command (install, uninstall, status, check, show or "
       "configure)"},
      {"-C after the command",
       {"install", "-C", "/m", "/a"},
       "option '-C' goes before the command"},
      {"-CDIR after the command", {"show", "-C/m"}, "option '-C/m' goes before the command"},
      {"--drive after the command",
       {"status", "--drive=D:=/srv", "/a"},
       "option '--drive=D:=/srv' goes before the command"},
      {"--dry-run twice", {"install", "-n", "--dry-run", "/a"}, "option '--dry-run' given twice"},
      {"--dry-run for status", {"status", "-n", "/a"}, "unknown option '-n' for status"},
      {"--wait with a word", {"install", "--wait=soon", "/a"}, wait_problem + "'soon'"},
      {"--wait with nothing after =", {"install", "--wait=", "/a"}, wait_problem + "''"},
      {"--wait below 0", {"install", "--wait=-1", "/a"}, wait_problem + "'-1'"},
      {"--wait beyond a day", {"install", "--wait=86401", "/a"}, wait_problem + "'86401'"},
      {"--wait beyond an int",
       {"install", "--wait=99999999999", "/a"},
       wait_problem + "'99999999999'"},
      {"--wait in hexadecimal", {"install", "--wait=$10", "/a"}, wait_problem + "'$10'"},
      {"status without a directory", {"status"}, "status needs the game directory"},
      {"show with an argument", {"show", "/a"}, "unexpected argument '/a'"},
      {"show with an option", {"show", "--bbs-name", "B"}, "unknown option '--bbs-name' for show"},
      {"configure's option on install",
       {"install", "/g", "--bbs-name", "B"},
       "unknown option '--bbs-name' for install"},
      {"empty game directory", {"install", ""}, "the game directory must not be empty"},
      {"127-character game directory",
       {"install", k127},
       "the game directory takes at most 126 bytes, not 127"},
      {"control character in the game directory",
       {"uninstall", "/srv/\tvorn"},
       "the game directory must not hold control characters"},
      {"configure without options",
       {"configure"},
       "configure needs at least one of '--bbs-name', '--pawn-shop-owner', '--max-turns' and "
       "'--ghetto-name'"},
      {"configure with --force alone",
       {"configure", "--force"},
       "configure needs at least one of '--bbs-name', '--pawn-shop-owner', '--max-turns' and "
       "'--ghetto-name'"},
      {"a text option twice", Configure({}, {"--bbs-name", "Other"}),
       "option '--bbs-name' given twice"},
      {"the turns twice", Configure({}, {"--max-turns=3"}), "option '--max-turns' given twice"},
      {"text option without its value",
       {"configure", "--max-turns", "3", "--bbs-name"},
       "option '--bbs-name' needs a value"},
      {"unknown option of configure", Configure({}, {"--colour", "red"}),
       "unknown option '--colour' for configure"},
      {"argument without an option", Configure({}, {"extra"}), "unexpected argument 'extra'"},
      {"127-character name",
       {"configure", "--bbs-name", k127},
       "--bbs-name takes at most 126 bytes, not 127"},
      {"control character in a name",
       {"configure", "--pawn-shop-owner", "Sal\x1b[31m"},
       "--pawn-shop-owner must not hold control characters"},
      {"line end in a name",
       {"configure", "--ghetto-name", "East\r\nside"},
       "--ghetto-name must not hold control characters"},
      {"turns 0", WithTurns("0"), turns_problem + "'0'"},
      {"turns -5", WithTurns("-5"), turns_problem + "'-5'"},
      {"turns 32768", WithTurns("32768"), turns_problem + "'32768'"},
      {"turns 70000, which the low 16 bits would make 4464", WithTurns("70000"),
       turns_problem + "'70000'"},
      {"turns 65536", WithTurns("65536"), turns_problem + "'65536'"},
      {"turns abc", WithTurns("abc"), turns_problem + "'abc'"},
      {"turns 12a", WithTurns("12a"), turns_problem + "'12a'"},
      {"turns empty", WithTurns(""), turns_problem + "''"},
      {"turns only spaces", WithTurns("   "), turns_problem + "'   '"},
      {"turns beyond 32 bits", WithTurns("2147483648"), turns_problem + "'2147483648'"},
      {"turns $", WithTurns("$"), turns_problem + "'$'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine command_line = ParseCommandLine(row.arguments);
    EXPECT_EQ(command_line.request, Request::kUsageError);
    EXPECT_EQ(command_line.problem, row.problem);
  }
}

}  // namespace
}  // namespace btq::testing

namespace btq::testing {
namespace {

// The drive map a command line gives, as "D=FOLDER" for each drive, or its usage error.
std::string DrivesOf(const Arguments& arguments, std::optional<std::string_view> variable) {
  // Only the drive map's variable is passed; the other two keep their default of no value, so no
  // DOSBox configuration is involved.
  const CommandLine command_line = ParseCommandLine(arguments, variable);
  // The prefix lets one expected string stand for either outcome, a drive map or a refusal,
  // without a further column in the table.
  if (command_line.request == Request::kUsageError) return "usage: " + command_line.problem;
  std::string drives;
  for (const MappedDrive& drive : command_line.drives.drives()) {
    // The letter is made a string first, because adding "=" to a bare char would be pointer
    // arithmetic. Each drive ends in a space, the last one too, which is why the expected texts
    // end in one.
    drives += std::string(1, drive.letter) + "=" + drive.folder + " ";
  }
  return drives;
}

// A single --drive sets the variable aside as a whole: with E: given as an option, the variable's
// D: and E: are both absent from the result. The variable is then not even checked, so "nonsense"
// in it does no harm. Letters come back in upper case and folders with one closing slash, whether
// or not it was typed. A problem begins with its source, --drive or BTQCFG_DRIVES.
TEST(CommandLineDrivesTest, TheOptionWinsOverTheEnvironment) {
  struct Row {
    const char* name;
    Arguments arguments;
    // No value stands for a variable that is not set; an empty one is set but holds nothing. Both
    // give an empty map and no usage error.
    std::optional<std::string_view> variable;
    std::string drives;
  };
  const Row rows[] = {
      {"none", {"install", "/v"}, std::nullopt, ""},
      {"option", {"--drive", "D:=/srv/bbs", "install", "/v"}, std::nullopt, "D=/srv/bbs/ "},
      {"options, either case",
       {"--drive=d:=/srv/bbs", "-C", "/m", "--drive", "e:=/srv/games/", "install", "/v"},
       std::nullopt,
       "D=/srv/bbs/ E=/srv/games/ "},
      {"environment", {"install", "/v"}, "D:=/srv/bbs;E:=/srv/games", "D=/srv/bbs/ E=/srv/games/ "},
      {"empty environment", {"install", "/v"}, "", ""},
      {"option over environment",
       {"--drive", "E:=/x", "install", "/v"},
       "D:=/srv/bbs;E:=/srv/games",
       "E=/x/ "},
      {"option over a malformed environment",
       {"--drive", "E:=/x", "install", "/v"},
       "nonsense",
       "E=/x/ "},
      {"the menu with a map", {"--drive", "D:=/srv/bbs"}, std::nullopt, "D=/srv/bbs/ "},
      {"the menu with the environment's map", {}, "D:=/srv/bbs", "D=/srv/bbs/ "},
      {"malformed option",
       {"--drive", "D=/srv", "install", "/v"},
       std::nullopt,
       "usage: --drive: 'D=/srv' is no drive mapping; give it as D:=FOLDER"},
      {"letter twice",
       {"--drive", "D:=/a", "--drive", "d:=/b", "configure"},
       std::nullopt,
       "usage: --drive: drive D: is given twice"},
      {"relative folder",
       {"--drive", "D:=bbs"},
       std::nullopt,
       "usage: --drive: the folder of drive D: must be an absolute path, not 'bbs'"},
      {"missing value", {"--drive"}, std::nullopt, "usage: option '--drive' needs a value"},
      {"malformed environment",
       {"install", "/v"},
       "D:=/srv/bbs;E/srv",
       "usage: BTQCFG_DRIVES: 'E/srv' is no drive mapping; give it as D:=FOLDER"},
      {"malformed environment for the menu",
       {},
       "D:srv",
       "usage: BTQCFG_DRIVES: 'D:srv' is no drive mapping; give it as D:=FOLDER"},
      {"-C and the map without a command: the menu",
       {"--drive", "D:=/srv", "-C", "/m"},
       std::nullopt,
       "D=/srv/ "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DrivesOf(row.arguments, row.variable), row.drives);
  }
  // DrivesOf drops the request, so these lines check it: a map alone, from either source, still
  // opens the menu, and --help is answered even when the variable is malformed.
  EXPECT_EQ(ParseCommandLine({"--drive", "D:=/srv/bbs"}).request, Request::kMenu);
  EXPECT_EQ(ParseCommandLine({}, "D:=/srv/bbs").request, Request::kMenu);
  EXPECT_EQ(ParseCommandLine({"--help"}, "nonsense").request, Request::kHelp);
}

}  // namespace
}  // namespace btq::testing

namespace btq::testing {
namespace {

// The drives a command line gives once its DOSBox configuration is taken, each "D=FOLDER ", and
// the notes; or its usage error.
struct ConfOutcome {
  std::string drives;
  // Compared in refused rows as well, because reading a configuration can leave notes and still
  // end in a usage error, as /etc/none.conf does.
  std::vector<std::string> notes;
};

// Runs the two steps in their order: the parser only takes in the name of the configuration, and
// TakeDosBoxConf then reads it through `files` and adds its drives to the same CommandLine.
ConfOutcome DrivesWithConf(MemoryFileSystem& files, const Arguments& arguments,
                           std::optional<std::string_view> drives_variable,
                           std::optional<std::string_view> conf_variable) {
  CommandLine command_line = ParseCommandLine(arguments, drives_variable, conf_variable);
  // Must be set before the configuration is taken, since "~/dos" is resolved against it and
  // becomes /home/sysop/dos/.
  command_line.home = "/home/sysop";
  ConfOutcome outcome;
  // Called even if parsing has already failed. The row with --dosbox-conf given twice expects that
  // first problem to survive and no notes to be added.
  TakeDosBoxConf(command_line, files, &outcome.notes);
  // Looked at only after the configuration is taken, because that step can itself turn an accepted
  // line into a usage error, for instance when the file is not found.
  if (command_line.request == Request::kUsageError) {
    outcome.drives = "usage: " + command_line.problem;
    return outcome;
  }
  for (const MappedDrive& drive : command_line.drives.drives()) {
    outcome.drives += std::string(1, drive.letter) + "=" + drive.folder + " ";
  }
  return outcome;
}

// Checks how the sources of drives combine. Unlike BTQCFG_DRIVES, a configuration is merged with
// --drive: the option keeps its own letter and the file supplies the others. Drives come out in
// the order they were added, not by letter, so C: from the file's last line stands last.
TEST(CommandLineDrivesTest, ADosBoxConfigurationGivesTheDrivesTheOptionsDoNot) {
  MemoryFileSystem files;
  files.Put("/etc/dosbox.conf",
            "[sdl]\nfullscreen=false\n[autoexec]\nmount d /srv/bbs\nmount e \"/srv/my games\" -t "
            "dir\nimgmount f /srv/disk.img\nmount d /srv/other\nmount c ~/dos\n");
  files.Put("/etc/none.conf", "[autoexec]\nimgmount d /srv/disk.img\n");
  const std::vector<std::string> notes = {
      "/etc/dosbox.conf: line 6: passed over, as it mounts an image",
      "/etc/dosbox.conf: line 7: passed over, as line 4 mounted D: already"};
  struct Row {
    const char* name;
    Arguments arguments;
    std::optional<std::string_view> drives_variable;
    std::optional<std::string_view> conf_variable;
    ConfOutcome outcome;
  };
  // Two rows show that a source is ignored by giving it a value that would be noticed. G: from
  // BTQCFG_DRIVES would appear among the drives, and /etc/missing.conf from the environment would
  // be a usage error if it were read despite the option.
  const Row rows[] = {
      {"the configuration alone",
       {"--dosbox-conf", "/etc/dosbox.conf", "install", "/v"},
       std::nullopt,
       std::nullopt,
       {"D=/srv/bbs/ E=/srv/my games/ C=/home/sysop/dos/ ", notes}},
      {"--drive wins its letter",
       {"--drive", "D:=/x", "--dosbox-conf=/etc/dosbox.conf", "install", "/v"},
       std::nullopt,
       std::nullopt,
       {"D=/x/ E=/srv/my games/ C=/home/sysop/dos/ ", notes}},
      {"the environment's configuration, BTQCFG_DRIVES not read",
       {"install", "/v"},
       "G:=/srv/g",
       "/etc/dosbox.conf",
       {"D=/srv/bbs/ E=/srv/my games/ C=/home/sysop/dos/ ", notes}},
      {"the option over the environment's",
       {"--dosbox-conf", "/etc/dosbox.conf", "install", "/v"},
       std::nullopt,
       "/etc/missing.conf",
       {"D=/srv/bbs/ E=/srv/my games/ C=/home/sysop/dos/ ", notes}},
      {"for the menu",
       {"--dosbox-conf", "/etc/dosbox.conf"},
       std::nullopt,
       std::nullopt,
       {"D=/srv/bbs/ E=/srv/my games/ C=/home/sysop/dos/ ", notes}},
      {"a file that is not there",
       {"--dosbox-conf", "/etc/missing.conf", "install", "/v"},
       std::nullopt,
       std::nullopt,
       {"usage: DOSBox configuration '/etc/missing.conf' cannot be read: file not found", {}}},
      {"a file that mounts no folder",
       {"--dosbox-conf", "/etc/none.conf", "status", "/v"},
       std::nullopt,
       std::nullopt,
       {"usage: DOSBox configuration '/etc/none.conf' mounts no folder as a drive",
        {"/etc/none.conf: line 2: passed over, as it mounts an image"}}},
      {"given twice",
       {"--dosbox-conf", "/etc/dosbox.conf", "--dosbox-conf", "/etc/none.conf"},
       std::nullopt,
       std::nullopt,
       {"usage: option '--dosbox-conf' given twice", {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ConfOutcome outcome =
        DrivesWithConf(files, row.arguments, row.drives_variable, row.conf_variable);
    EXPECT_EQ(outcome.drives, row.outcome.drives);
    EXPECT_EQ(outcome.notes, row.outcome.notes);
  }
}

}  // namespace
}  // namespace btq::testing

namespace btq::testing {
namespace {

// Checks the conversion of configure's texts from UTF-8 and the choice of page. In page 858 the
// two bytes C3 A9 become the one byte 82, and the three bytes of the euro sign become D5.
TEST(CommandLineCodePageTest, TextsAreTakenFromUtf8IntoTheCodePage) {
  struct Row {
    const char* name;
    Arguments arguments;
    std::optional<std::string_view> variable;
    std::string stored;  // the BBS name as kept, or the usage error
  };
  // Its two special characters tell the pages apart: 437 has the first but not the euro sign, 858
  // has both, and with 866 the first is already refused, so the problem names that one.
  const Arguments configure = {"configure", "--bbs-name", "Caf\xc3\xa9 \xe2\x82\xac"};
  // Puts the options ahead of the word configure, where --code-page belongs. `before` is taken by
  // value, so it can be extended and returned.
  auto with = [&configure](Arguments before) {
    before.insert(before.end(), configure.begin(), configure.end());
    return before;
  };
  // The page is checked whichever way it is given, and the problem names the source, --code-page
  // or BTQCFG_CODE_PAGE. A byte that is no UTF-8 is reported by its number, E9, instead of being
  // quoted as a character.
  const Row rows[] = {
      {"437 by default", {"configure", "--bbs-name", "Caf\xc3\xa9"}, std::nullopt, "Caf\x82"},
      {"858 has the euro", with({"--code-page", "858"}), std::nullopt, "Caf\x82 \xd5"},
      {"437 has not", configure, std::nullopt,
       "usage: --bbs-name: code page 437 has no character for '\xe2\x82\xac'"},
      {"the environment's page", configure, "858", "Caf\x82 \xd5"},
      {"the option over the environment's", with({"--code-page=858"}), "866", "Caf\x82 \xd5"},
      {"866 has no e with acute", with({"--code-page", "866"}), std::nullopt,
       "usage: --bbs-name: code page 866 has no character for '\xc3\xa9'"},
      {"bytes that are no UTF-8",
       {"configure", "--bbs-name", "Caf\xe9"},
       std::nullopt,
       "usage: --bbs-name: code page 437 has no character for the byte E9, which is no UTF-8 "
       "character"},
      {"an unknown page", with({"--code-page", "1252"}), std::nullopt,
       "usage: --code-page takes the code page 437, 850, 852, 858 or 866, not '1252'"},
      {"an unknown page in the environment", configure, "utf8",
       "usage: BTQCFG_CODE_PAGE takes the code page 437, 850, 852, 858 or 866, not 'utf8'"},
      {"given twice", with({"--code-page", "850", "--code-page", "850"}), std::nullopt,
       "usage: option '--code-page' given twice"},
      {"126 characters are 126 bytes in the page",
       {"configure", "--bbs-name",
        [] {
          std::string name;
          // Makes 126 * 2 = 252 bytes of UTF-8 that shrink to 126 bytes in page 437. The row
          // passes only if the limit is applied after the conversion; counted before it, the name
          // would be refused as too long.
          for (int i = 0; i < 126; ++i) name += "\xc3\xa9";
          return name;
        }()},
       std::nullopt,
       std::string(126, '\x82')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandLine command_line =
        ParseCommandLine(row.arguments, std::nullopt, std::nullopt, row.variable);
    // `stored` holds either the converted name or the problem with its prefix, so the outcome
    // decides what it is compared with.
    if (command_line.request == Request::kUsageError) {
      EXPECT_EQ("usage: " + command_line.problem, row.stored);
    } else {
      EXPECT_EQ(command_line.settings.BbsName, row.stored);
    }
  }
  // The menu takes the page too.
  EXPECT_EQ(ParseCommandLine({"--code-page", "852"}).text_page, FindDosCodePage(852));
  // With neither option nor variable the menu gets 437, the same default that configure falls back
  // on in the first row.
  EXPECT_EQ(ParseCommandLine({}).text_page, FindDosCodePage(437));
}

}  // namespace
}  // namespace btq::testing
