#include "cli/command_line_parser.h"

#include <optional>
#include <string_view>

#include "base/text.h"
#include "cli/scripted_commands.h"
#include "console/line_editor.h"
#include "console/number_reader.h"
#include "program/settings_table.h"

namespace btq {
namespace {

CommandLine UsageError(std::string problem) {
  CommandLine wrong;
  wrong.request = Request::kUsageError;
  wrong.problem = std::move(problem);
  return wrong;
}

// What is wrong with `text` as the value of `what`, or nothing when it is a text of at most
// `most_bytes` bytes, none below 32, as a typed line can hold it.
std::optional<std::string> TextProblem(std::string_view what, std::string_view text,
                                       std::size_t most_bytes) {
  if (HoldsControlByte(text)) return std::string(what) + " must not hold control characters";
  if (text.size() > most_bytes) {
    return std::string(what) + " takes at most " + std::to_string(most_bytes) + " bytes, not " +
           std::to_string(text.size());
  }
  return std::nullopt;
}

// A number as the number prompt reads a typed line, the first run of characters above space,
// when it lies in the range of `setting`.
std::optional<std::int32_t> ReadNumberSetting(const Setting& setting, std::string_view text) {
  const std::optional<std::string_view> run = FindNumberRun(text);
  if (!run) return std::nullopt;
  const std::optional<std::int32_t> value = ParseNumber(*run);
  if (!value || !InRange(setting, *value)) return std::nullopt;
  return value;
}

// Walks the arguments, taking options with their values.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  bool AtEnd() const { return next_ >= arguments_.size(); }
  const std::string& Peek() const { return arguments_[next_]; }
  const std::string& Take() { return arguments_[next_++]; }

  // Whether the next argument is the option `name` ("--name VALUE" or "--name=VALUE" for a long
  // one, "-C VALUE" or "-CVALUE" for a short one); if it is, takes it, and its value into `*value`,
  // or names the missing value in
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
    // A short one takes its value attached as well, as in "-CDIR".
    if (!is_long && argument.size() > name.size() && argument.starts_with(name)) {
      *value = argument.substr(name.size());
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

// The seconds of --wait=SECONDS, a whole number written in decimal digits.
std::optional<int> ReadSeconds(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int seconds = std::stoi(std::string(text));
  if (seconds > kMostWaitSeconds) return std::nullopt;
  return seconds;
}

// Takes one of configure's options, a setting's, if the next argument is one; a problem with it
// goes to `*problem`.
bool TakeSettingOption(ArgumentReader& reader, CommandLine& command_line,
                       std::optional<std::string>* problem) {
  std::string value;
  for (std::size_t index = 0; index < kSettingCount; ++index) {
    const Setting& setting = kSettings[index];
    if (!reader.TakeOption(setting.option, &value, problem)) continue;
    bool& given = command_line.given.of[index];
    if (!*problem && given) *problem = "option " + Quoted(setting.option) + " given twice";
    given = true;
    if (setting.IsText()) {
      if (!*problem && command_line.text_page != nullptr) {
        // Kept in the DOS code page, whose bytes the limit counts.
        std::string refused;
        if (std::optional<std::string> in_page =
                Utf8ToDos(*command_line.text_page, value, &refused)) {
          value = *in_page;
        } else {
          *problem = std::string(setting.option) + ": code page " +
                     std::to_string(command_line.text_page->number) + " has no character for " +
                     refused;
        }
      }
      if (!*problem) *problem = TextProblem(setting.option, value, setting.most_bytes);
      command_line.settings.*setting.text = value;
      return true;
    }
    const std::optional<std::int32_t> number = ReadNumberSetting(setting, value);
    if (!*problem && !number) {
      *problem = std::string(setting.option) + " takes a whole number from " +
                 std::to_string(setting.fewest) + " to " + std::to_string(setting.most) + ", not " +
                 Quoted(value);
    }
    if (number) SetNumber(setting, *number, command_line.settings);
    return true;
  }
  return false;
}

// Takes the flag `name` (or its short form `letter`, when there is one) into `*flag`, given once.
bool TakeFlag(ArgumentReader& reader, std::string_view name, std::string_view letter, bool* flag,
              std::optional<std::string>* problem) {
  if (reader.Peek() != name && (letter.empty() || reader.Peek() != letter)) return false;
  reader.Take();
  if (*flag) *problem = "option " + Quoted(name) + " given twice";
  *flag = true;
  return true;
}

bool TakeForce(ArgumentReader& reader, CommandLine& command_line,
               std::optional<std::string>* problem) {
  return TakeFlag(reader, "--force", "", &command_line.force, problem);
}

bool TakeWait(ArgumentReader& reader, CommandLine& command_line,
              std::optional<std::string>* problem) {
  const std::string_view argument = reader.Peek();
  if (argument != "--wait" && !argument.starts_with("--wait=")) return false;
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

bool TakeDryRun(ArgumentReader& reader, CommandLine& command_line,
                std::optional<std::string>* problem) {
  return TakeFlag(reader, "--dry-run", "-n", &command_line.dry_run, problem);
}

bool TakeInPlace(ArgumentReader& reader, CommandLine& command_line,
                 std::optional<std::string>* problem) {
  return TakeFlag(reader, "--in-place", "", &command_line.in_place, problem);
}

bool TakeJson(ArgumentReader& reader, CommandLine& command_line,
              std::optional<std::string>* problem) {
  return TakeFlag(reader, "--json", "", &command_line.json, problem);
}

bool TakeDrive(ArgumentReader& reader, CommandLine& command_line,
               std::optional<std::string>* problem) {
  std::string value;
  if (!reader.TakeOption("--drive", &value, problem)) return false;
  if (*problem) return true;
  if (std::optional<std::string> wrong = command_line.drives.Add(value)) {
    *problem = "--drive: " + *wrong;
  }
  return true;
}

// The code page named by `text` for `what` (the option or the variable), or what is wrong.
std::optional<std::string> ReadCodePage(std::string_view what, std::string_view text,
                                        CommandLine& command_line) {
  if (!kTextsInDosCodePage) {
    return std::string(what) +
           " is not taken on Windows, where every text is in the console's code page (the OEM "
           "code page in place of UTF-8), as the game and the module read it";
  }
  const bool digits = !text.empty() && text.size() <= 5 &&
                      text.find_first_not_of("0123456789") == std::string_view::npos;
  const DosCodePage* page = digits ? FindDosCodePage(std::stoi(std::string(text))) : nullptr;
  if (page == nullptr) {
    std::string pages;
    for (const DosCodePage& known : DosCodePages()) {
      if (!pages.empty()) pages += &known == &DosCodePages().back() ? " or " : ", ";
      pages += std::to_string(known.number);
    }
    return std::string(what) + " takes the code page " + pages + ", not " + Quoted(text);
  }
  command_line.text_page = page;
  return std::nullopt;
}

bool TakeCodePage(ArgumentReader& reader, CommandLine& command_line,
                  std::optional<std::string>* problem) {
  std::string value;
  if (!reader.TakeOption("--code-page", &value, problem)) return false;
  if (!*problem && command_line.text_page != nullptr) {
    *problem = "option '--code-page' given twice";
  }
  if (!*problem) *problem = ReadCodePage("--code-page", value, command_line);
  return true;
}

bool TakeDosBoxConfOption(ArgumentReader& reader, CommandLine& command_line,
                          std::optional<std::string>* problem) {
  std::string value;
  if (!reader.TakeOption("--dosbox-conf", &value, problem)) return false;
  if (!*problem && !command_line.dosbox_conf.empty()) {
    *problem = "option '--dosbox-conf' given twice";
  }
  if (!*problem && value.empty()) *problem = "--dosbox-conf: the file name must not be empty";
  if (!*problem) command_line.dosbox_conf = value;
  return true;
}

bool TakeModuleDir(ArgumentReader& reader, CommandLine& command_line,
                   std::optional<std::string>* problem) {
  std::string value;
  if (!reader.TakeOption("-C", &value, problem) &&
      !reader.TakeOption("--module-dir", &value, problem)) {
    return false;
  }
  // An empty one is refused, so one already there was given before.
  if (!*problem && !command_line.module_dir.empty()) {
    *problem = "the module directory is given twice";
  }
  if (!*problem && value.empty()) *problem = "the module directory must not be empty";
  if (!*problem) command_line.module_dir = value;
  return true;
}

// An option: its label and help as the help shows them, where it stands, for which commands,
// what follows it, and what takes it from the arguments (nullptr for those the reader of the
// arguments answers itself).
struct OptionRow {
  std::string_view label;
  std::string_view help;
  OptionPlace place;
  unsigned takes;
  OptionValue value;
  bool (*take)(ArgumentReader& reader, CommandLine& command_line,
               std::optional<std::string>* problem);
};

constexpr OptionRow kOptions[] = {
    {"-C DIR, --module-dir DIR", "act as if run from DIR, the module directory",
     OptionPlace::kBeforeCommand, 0, OptionValue::kDirectory, TakeModuleDir},
    {"--drive D:=FOLDER",
     "the game runs under a DOS emulator that shows\nFOLDER as drive D: (see below)",
     OptionPlace::kBeforeCommand, 0, OptionValue::kDrive, TakeDrive},
    {"--dosbox-conf FILE",
     "take the drives --drive does not give from the\nmount lines of [autoexec] in the DOSBox\n"
     "configuration FILE",
     OptionPlace::kBeforeCommand, 0, OptionValue::kFile, TakeDosBoxConfOption},
    {"--code-page N",
     "write the texts of BTQ.CFG in DOS code page N\n(437, 850, 852, 858 or 866; 437 without it)",
     OptionPlace::kBeforeCommand, 0, OptionValue::kCodePage, TakeCodePage},
    {"--force", "go on without BTQ.EXE in the module directory", OptionPlace::kAfterCommand,
     kTakesForce, OptionValue::kNone, TakeForce},
    {"--wait[=SECONDS]", "wait up to SECONDS (10) for a list or copy that\nanother run holds",
     OptionPlace::kAfterCommand, kTakesWait, OptionValue::kNone, TakeWait},
    {"-n, --dry-run",
     "do all but the change and write nothing; the status\nis 10 when there is something to do",
     OptionPlace::kAfterCommand, kTakesDryRun, OptionValue::kNone, TakeDryRun},
    {"--in-place",
     "write the list where it lies, as for the host's side\nof a list bind-mounted into a "
     "container",
     OptionPlace::kAfterCommand, kTakesInPlace, OptionValue::kNone, TakeInPlace},
    {"--json", "print the result as one JSON object on one line", OptionPlace::kAfterCommand,
     kTakesJson, OptionValue::kNone, TakeJson},
    // One option for each setting, its label and help from kSettings.
    {"", "", OptionPlace::kAfterCommand, kTakesSettings, OptionValue::kOwnText, TakeSettingOption},
    {"-h, --help", "show this help and exit", OptionPlace::kAnywhere, 0, OptionValue::kNone,
     nullptr},
    {"--version", "show the version and exit", OptionPlace::kAnywhere, 0, OptionValue::kNone,
     nullptr},
    {"--", "end the options; a GAME_DIR may then begin with -", OptionPlace::kAfterCommand,
     kTakesGameDir, OptionValue::kNone, nullptr},
};

// Takes the next argument if it is an option of `place` that takes it, for a command that takes
// `takes`; false if it is none.
bool TakeListedOption(ArgumentReader& reader, OptionPlace place, unsigned takes,
                      CommandLine& command_line, std::optional<std::string>* problem) {
  for (const OptionRow& option : kOptions) {
    if (option.place != place || !option.take) continue;
    if (place == OptionPlace::kAfterCommand && (option.takes & takes) == 0) continue;
    if (option.take(reader, command_line, problem)) return true;
  }
  return false;
}

// The row that would take the next argument among the options of `place`, for any command;
// nullptr for none. Tried on copies, so that nothing is taken.
const OptionRow* RowTaking(const ArgumentReader& reader, OptionPlace place) {
  for (const OptionRow& option : kOptions) {
    if (option.place != place || !option.take) continue;
    ArgumentReader trial = reader;
    CommandLine scratch;
    std::optional<std::string> problem;
    if (option.take(trial, scratch, &problem)) return &option;
  }
  return nullptr;
}

// The problem of an option given before the command that belongs after one: where it goes.
std::string GoesAfterTheCommand(std::string_view argument, const OptionRow& option) {
  std::vector<std::string_view> commands;
  for (const ScriptedCommand& command : ScriptedCommands()) {
    if (command.takes & option.takes) commands.push_back(command.name);
  }
  std::string names;
  for (std::size_t index = 0; index < commands.size(); ++index) {
    if (index > 0) names += index + 1 == commands.size() ? " or " : ", ";
    names += commands[index];
  }
  return "option " + Quoted(argument) + " goes after the command (" + names + ")";
}

// The arguments after the command: its options in any order, and its GAME_DIR.
CommandLine ReadCommand(ArgumentReader& reader, const ScriptedCommand& syntax,
                        CommandLine command_line) {
  command_line.request = syntax.request;
  const std::string command(syntax.name);
  const bool takes_game_dir = (syntax.takes & kTakesGameDir) != 0;
  bool options_ended = false;
  bool game_dir_given = false;
  while (!reader.AtEnd()) {
    std::optional<std::string> problem;
    if (!options_ended) {
      if (std::optional<CommandLine> info = InfoRequest(reader.Peek())) return *info;
      if (takes_game_dir && reader.Peek() == "--") {
        reader.Take();
        options_ended = true;
        continue;
      }
      if (TakeListedOption(reader, OptionPlace::kAfterCommand, syntax.takes, command_line,
                           &problem)) {
        if (problem) return UsageError(*problem);
        continue;
      }
      if (IsOption(reader.Peek())) {
        if (RowTaking(reader, OptionPlace::kBeforeCommand)) {
          return UsageError("option " + Quoted(reader.Peek()) + " goes before the command");
        }
        return UsageError("unknown option " + Quoted(reader.Peek()) + " for " + command);
      }
    }
    const std::string& argument = reader.Take();
    if (!takes_game_dir || game_dir_given) {
      return UsageError("unexpected argument " + Quoted(argument));
    }
    if (argument.empty()) return UsageError("the game directory must not be empty");
    if (std::optional<std::string> wrong =
            TextProblem("the game directory", argument, LineEditor::kMaxLineLength)) {
      return UsageError(*wrong);
    }
    command_line.game_dir = argument;
    game_dir_given = true;
  }
  if (takes_game_dir && !game_dir_given) return UsageError(command + " needs the game directory");
  if ((syntax.takes & kTakesSettings) != 0 && !command_line.given.Any()) {
    std::string options;
    for (std::size_t index = 0; index < kSettingCount; ++index) {
      if (index > 0) options += index + 1 == kSettingCount ? " and " : ", ";
      options += Quoted(kSettings[index].option);
    }
    return UsageError(command + " needs at least one of " + options);
  }
  return command_line;
}

}  // namespace

std::vector<CommandLineOption> CommandLineOptions() {
  std::vector<CommandLineOption> options;
  for (const OptionRow& option : kOptions) {
    if (!option.label.empty()) {
      options.push_back({std::string(option.label), std::string(option.help), option.place,
                         option.takes, option.value});
      continue;
    }
    for (const Setting& setting : kSettings) {
      std::string help(setting.what);
      if (!setting.IsText()) {
        help += ", " + std::to_string(setting.fewest) + " to " + std::to_string(setting.most);
      }
      options.push_back({std::string(setting.option) + " " + std::string(setting.ValueName()), help,
                         option.place, option.takes, option.value});
    }
  }
  return options;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             std::optional<std::string_view> drives_variable,
                             std::optional<std::string_view> dosbox_conf_variable,
                             std::optional<std::string_view> code_page_variable) {
  // As Windows programs answer it; no command and no option is spelt so.
  if (!arguments.empty() && arguments.front() == "/?") return *InfoRequest("--help");
  CommandLine command_line;
  ArgumentReader reader(arguments);
  while (!reader.AtEnd() && IsOption(reader.Peek())) {
    if (std::optional<CommandLine> info = InfoRequest(reader.Peek())) return *info;
    std::optional<std::string> problem;
    if (!TakeListedOption(reader, OptionPlace::kBeforeCommand, 0, command_line, &problem)) {
      if (const OptionRow* after = RowTaking(reader, OptionPlace::kAfterCommand)) {
        return UsageError(GoesAfterTheCommand(reader.Peek(), *after));
      }
      return UsageError("unknown option " + Quoted(reader.Peek()));
    }
    if (problem) return UsageError(*problem);
  }
  if (command_line.text_page == nullptr && code_page_variable) {
    if (std::optional<std::string> problem =
            ReadCodePage(kCodePageVariable, *code_page_variable, command_line)) {
      return UsageError(*problem);
    }
  }
  if (command_line.text_page == nullptr && kTextsInDosCodePage) {
    command_line.text_page = FindDosCodePage(kDefaultDosCodePage);
  }
  // The command line wins over the environment, as a whole; a DOSBox configuration over the
  // environment's map.
  if (command_line.dosbox_conf.empty() && dosbox_conf_variable && !dosbox_conf_variable->empty()) {
    command_line.dosbox_conf = *dosbox_conf_variable;
  }
  if (command_line.drives.empty() && command_line.dosbox_conf.empty() && drives_variable) {
    if (std::optional<std::string> problem = command_line.drives.AddList(*drives_variable)) {
      return UsageError(std::string(kDrivesVariable) + ": " + *problem);
    }
  }
  // Options without a command: the menu, as if started there, with the drive map.
  if (reader.AtEnd()) return command_line;
  const std::string command = reader.Take();
  for (const ScriptedCommand& syntax : ScriptedCommands()) {
    if (command == syntax.name) return ReadCommand(reader, syntax, std::move(command_line));
  }
  return UsageError("unknown command " + Quoted(command));
}

}  // namespace btq
