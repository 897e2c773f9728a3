#include "cli/command_line.h"

#include <optional>
#include <string_view>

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

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted.push_back('\'');
  return quoted;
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

// The settings of `configure`, from its four options in any order.
CommandLine ReadConfigure(ArgumentReader& reader, CommandLine command_line) {
  struct TextOption {
    const char* name;
    Text* field;
    bool given = false;
  };
  SettingsRecord& settings = command_line.settings;
  TextOption texts[] = {{"--bbs-name", &settings.BbsName},
                        {"--pawn-shop-owner", &settings.PawnShopOwner},
                        {"--ghetto-name", &settings.GhettoName}};
  bool turns_given = false;
  while (!reader.AtEnd()) {
    if (std::optional<CommandLine> info = InfoRequest(reader.Peek())) return *info;
    std::string value;
    std::optional<std::string> problem;
    bool taken = false;
    for (TextOption& option : texts) {
      if (!reader.TakeOption(option.name, &value, &problem)) continue;
      taken = true;
      if (!problem && option.given) problem = "option " + Quoted(option.name) + " given twice";
      if (!problem) problem = TextProblem(option.name, value);
      option.given = true;
      *option.field = value;
      break;
    }
    if (!taken && reader.TakeOption("--max-turns", &value, &problem)) {
      taken = true;
      if (!problem && turns_given) problem = "option '--max-turns' given twice";
      const std::optional<std::int16_t> turns = ReadTurns(value);
      if (!problem && !turns) {
        problem = "--max-turns takes a whole number from " + std::to_string(kFewestTurns) + " to " +
                  std::to_string(kMostTurns) + ", not " + Quoted(value);
      }
      turns_given = true;
      if (turns) settings.MaxTurns = *turns;
    }
    if (!taken) {
      const std::string& argument = reader.Take();
      problem = IsOption(argument) ? "unknown option " + Quoted(argument) + " for configure"
                                   : "unexpected argument " + Quoted(argument);
    }
    if (problem) return UsageError(*problem);
  }
  for (const TextOption& option : texts) {
    if (!option.given) return UsageError("configure needs the option " + Quoted(option.name));
  }
  if (!turns_given) return UsageError("configure needs the option '--max-turns'");
  return command_line;
}

// The game directory of `install` or `uninstall`, the one argument after the command.
CommandLine ReadGameDir(ArgumentReader& reader, CommandLine command_line,
                        std::string_view command) {
  bool options_ended = false;
  bool given = false;
  while (!reader.AtEnd()) {
    const std::string& argument = reader.Take();
    if (!options_ended) {
      if (std::optional<CommandLine> info = InfoRequest(argument)) return *info;
      if (argument == "--") {
        options_ended = true;
        continue;
      }
      if (IsOption(argument)) {
        return UsageError("unknown option " + Quoted(argument) + " for " + std::string(command));
      }
    }
    if (given) return UsageError("unexpected argument " + Quoted(argument));
    if (argument.empty()) return UsageError("the game directory must not be empty");
    if (std::optional<std::string> problem = TextProblem("the game directory", argument)) {
      return UsageError(*problem);
    }
    command_line.game_dir = argument;
    given = true;
  }
  if (!given) return UsageError(std::string(command) + " needs the game directory");
  return command_line;
}

// The command and its arguments, after the options that come before it.
CommandLine ReadCommand(ArgumentReader& reader, CommandLine command_line) {
  const std::string command = reader.Take();
  if (command == "install" || command == "uninstall") {
    command_line.request = command == "install" ? Request::kInstall : Request::kUninstall;
    return ReadGameDir(reader, std::move(command_line), command);
  }
  if (command == "configure") {
    command_line.request = Request::kConfigure;
    return ReadConfigure(reader, std::move(command_line));
  }
  return UsageError("unknown command " + Quoted(command));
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
  if (reader.AtEnd()) {
    // Nothing but the drive map: the menu, with it.
    if (!module_dir_given) return command_line;
    return UsageError("no command given");
  }
  return ReadCommand(reader, std::move(command_line));
}

}  // namespace btq
