#include "cli/command_line.h"

#include <optional>
#include <string_view>

#include "base/text.h"
#include "console/line_editor.h"
#include "console/number_reader.h"
#include "settings/configure.h"

namespace btq {
namespace {

constexpr unsigned char kFirstPrintable = 32;

CommandLine UsageError(std::string problem) {
  CommandLine wrong;
  wrong.request = Request::kUsageError;
  wrong.problem = std::move(problem);
  return wrong;
}

// What is wrong with `text` as the value of `what`, or nothing when a typed line could hold it.
std::optional<std::string> TextProblem(std::string_view what, std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < kFirstPrintable) {
      return std::string(what) + " must not hold control characters";
    }
  }
  if (text.size() > LineEditor::kMaxLineLength) {
    return std::string(what) + " takes at most " + std::to_string(LineEditor::kMaxLineLength) +
           " bytes, not " + std::to_string(text.size());
  }
  return std::nullopt;
}

// The turns as the number prompt reads a typed line: the first run of characters above space.
std::optional<std::int16_t> ReadTurns(std::string_view text) {
  const std::optional<std::string_view> run = FindNumberRun(text);
  if (!run) return std::nullopt;
  const std::optional<std::int32_t> value = ParseNumber(*run);
  if (!value || *value < kFewestTurns || *value > kMostTurns) return std::nullopt;
  return static_cast<std::int16_t>(*value);
}

// Walks the arguments, taking options with their values.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  bool AtEnd() const { return next_ >= arguments_.size(); }
  const std::string& Peek() const { return arguments_[next_]; }
  const std::string& Take() { return arguments_[next_++]; }

  // Whether the next argument is the option `name` ("--name VALUE" or "--name=VALUE" for a long
  // one); if it is, takes it, and its value into `*value`, or names the missing value in
  // `*problem`.
  bool TakeOption(std::string_view name, std::string* value, std::optional<std::string>* problem) {
    const std::string_view argument = Peek();
    const bool is_long = name.size() > 2;
    if (is_long && argument.size() > name.size() && argument.substr(0, name.size()) == name &&
        argument[name.size()] == '=') {
      *value = argument.substr(name.size() + 1);
      ++next_;
      return true;
    }
    if (argument != name) return false;
    ++next_;
    if (AtEnd()) {
      *problem = "option " + Quoted(name) + " needs a value";
    } else {
      *value = Take();
    }
    return true;
  }

 private:
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
};

// --help and --version answer at once, wherever an option may stand.
std::optional<CommandLine> InfoRequest(std::string_view argument) {
  CommandLine info;
  if (argument == "-h" || argument == "--help") {
    info.request = Request::kHelp;
  } else if (argument == "--version") {
    info.request = Request::kVersion;
  } else {
    return std::nullopt;
  }
  return info;
}

bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// What a command takes besides the options every command takes.
struct CommandSyntax {
  const char* name;
  Request request;
  bool game_dir = false;  // one GAME_DIR argument
  bool force = false;     // --force
  bool wait = false;      // --wait[=SECONDS]
  bool settings = false;  // configure's four options
};

constexpr CommandSyntax kCommands[] = {
    {"install", Request::kInstall, true, true, true},
    {"uninstall", Request::kUninstall, true, true, true},
    {"status", Request::kStatus, true},
    {"show", Request::kShow},
    {"configure", Request::kConfigure, false, true, false, true},
};

// The seconds of --wait=SECONDS, a whole number written in decimal digits.
std::optional<int> ReadSeconds(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int seconds = std::stoi(std::string(text));
  if (seconds > kMostWaitSeconds) return std::nullopt;
  return seconds;
}

// Takes one of configure's four options if the next argument is one; a problem with it goes to
// `*problem`.
bool TakeSettingOption(ArgumentReader& reader, CommandLine& command_line,
                       std::optional<std::string>* problem) {
  struct TextOption {
    const char* name;
    Text* field;
    bool* given;
  };
  SettingsRecord& settings = command_line.settings;
  GivenSettings& given = command_line.given;
  const TextOption texts[] = {{"--bbs-name", &settings.BbsName, &given.BbsName},
                              {"--pawn-shop-owner", &settings.PawnShopOwner, &given.PawnShopOwner},
                              {"--ghetto-name", &settings.GhettoName, &given.GhettoName}};
  std::string value;
  for (const TextOption& option : texts) {
    if (!reader.TakeOption(option.name, &value, problem)) continue;
    if (!*problem && *option.given) *problem = "option " + Quoted(option.name) + " given twice";
    if (!*problem) *problem = TextProblem(option.name, value);
    *option.given = true;
    *option.field = value;
    return true;
  }
  if (!reader.TakeOption("--max-turns", &value, problem)) return false;
  if (!*problem && given.MaxTurns) *problem = "option '--max-turns' given twice";
  const std::optional<std::int16_t> turns = ReadTurns(value);
  if (!*problem && !turns) {
    *problem = "--max-turns takes a whole number from " + std::to_string(kFewestTurns) + " to " +
               std::to_string(kMostTurns) + ", not " + Quoted(value);
  }
  given.MaxTurns = true;
  if (turns) settings.MaxTurns = *turns;
  return true;
}

// Takes --force or --wait[=SECONDS] if the next argument is one the command takes.
bool TakeCommandOption(ArgumentReader& reader, const CommandSyntax& syntax,
                       CommandLine& command_line, std::optional<std::string>* problem) {
  const std::string_view argument = reader.Peek();
  if (syntax.force && argument == "--force") {
    reader.Take();
    if (command_line.force) *problem = "option '--force' given twice";
    command_line.force = true;
    return true;
  }
  if (syntax.wait && (argument == "--wait" || argument.starts_with("--wait="))) {
    reader.Take();
    std::optional<int> seconds = kDefaultWaitSeconds;
    if (argument != "--wait") seconds = ReadSeconds(argument.substr(7));
    if (command_line.wait_seconds) {
      *problem = "option '--wait' given twice";
    } else if (!seconds) {
      *problem = "--wait takes a whole number of seconds from 0 to " +
                 std::to_string(kMostWaitSeconds) + ", not " + Quoted(argument.substr(7));
    }
    command_line.wait_seconds = seconds;
    return true;
  }
  return syntax.settings && TakeSettingOption(reader, command_line, problem);
}

// The arguments after the command: its options in any order, and its GAME_DIR.
CommandLine ReadCommand(ArgumentReader& reader, const CommandSyntax& syntax,
                        CommandLine command_line) {
  command_line.request = syntax.request;
  const std::string command = syntax.name;
  bool options_ended = false;
  bool game_dir_given = false;
  while (!reader.AtEnd()) {
    std::optional<std::string> problem;
    if (!options_ended) {
      if (std::optional<CommandLine> info = InfoRequest(reader.Peek())) return *info;
      if (syntax.game_dir && reader.Peek() == "--") {
        reader.Take();
        options_ended = true;
        continue;
      }
      if (TakeCommandOption(reader, syntax, command_line, &problem)) {
        if (problem) return UsageError(*problem);
        continue;
      }
      if (IsOption(reader.Peek())) {
        return UsageError("unknown option " + Quoted(reader.Peek()) + " for " + command);
      }
    }
    const std::string& argument = reader.Take();
    if (!syntax.game_dir || game_dir_given) {
      return UsageError("unexpected argument " + Quoted(argument));
    }
    if (argument.empty()) return UsageError("the game directory must not be empty");
    if (std::optional<std::string> wrong = TextProblem("the game directory", argument)) {
      return UsageError(*wrong);
    }
    command_line.game_dir = argument;
    game_dir_given = true;
  }
  if (syntax.game_dir && !game_dir_given) return UsageError(command + " needs the game directory");
  if (syntax.settings && !command_line.given.Any()) {
    return UsageError(
        "configure needs at least one of '--bbs-name', '--pawn-shop-owner', '--max-turns' and "
        "'--ghetto-name'");
  }
  return command_line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable) {
  CommandLine command_line;
  ArgumentReader reader(arguments);
  bool module_dir_given = false;
  bool drives_given = false;
  while (!reader.AtEnd() && IsOption(reader.Peek())) {
    if (std::optional<CommandLine> info = InfoRequest(reader.Peek())) return *info;
    std::string value;
    std::optional<std::string> problem;
    if (reader.TakeOption("--drive", &value, &problem)) {
      if (problem) return UsageError(*problem);
      if (problem = command_line.drives.Add(value); problem) {
        return UsageError("--drive: " + *problem);
      }
      drives_given = true;
      continue;
    }
    if (!reader.TakeOption("-C", &value, &problem) &&
        !reader.TakeOption("--module-dir", &value, &problem)) {
      return UsageError("unknown option " + Quoted(reader.Peek()));
    }
    if (!problem && module_dir_given) problem = "the module directory is given twice";
    if (!problem && value.empty()) problem = "the module directory must not be empty";
    if (problem) return UsageError(*problem);
    command_line.module_dir = value;
    module_dir_given = true;
  }
  // The command line wins over the environment, as a whole.
  if (!drives_given && drives_variable) {
    if (std::optional<std::string> problem = command_line.drives.AddList(*drives_variable)) {
      return UsageError(std::string(kDrivesVariable) + ": " + *problem);
    }
  }
  // Options without a command: the menu, as if started there, with the drive map.
  if (reader.AtEnd()) return command_line;
  const std::string command = reader.Take();
  for (const CommandSyntax& syntax : kCommands) {
    if (command == syntax.name) return ReadCommand(reader, syntax, std::move(command_line));
  }
  return UsageError("unknown command " + Quoted(command));
}

}  // namespace btq
