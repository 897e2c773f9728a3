// Makes the bash completion from its template at build time: the template's line
// "@COMPLETION_LISTS@" becomes the lists of the commands and the options, taken from the tables
// that the program reads its arguments by, so that a new command or option reaches the
// completion with no edit of it.
//   btqcfg_make_completion TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/dos_code_page.h"
#include "cli/command_line_parser.h"
#include "cli/scripted_commands.h"

namespace btq {
namespace {

constexpr std::string_view kListsLine = "@COMPLETION_LISTS@";

// The words that spell an option, as its label names them: "-C DIR, --module-dir DIR" is -C and
// --module-dir; "--wait[=SECONDS]" is --wait, and --wait= for a value after "=".
std::vector<std::string> SpelledAs(std::string_view label) {
  std::vector<std::string> words;
  for (;;) {
    const std::size_t comma = label.find(", ");
    std::string_view form = label.substr(0, comma);
    form = form.substr(0, form.find(' '));
    const std::size_t after_equals = form.find("[=");
    words.emplace_back(form.substr(0, after_equals));
    if (after_equals != std::string_view::npos) words.push_back(words.back() + "=");
    if (comma == std::string_view::npos) return words;
    label.remove_prefix(comma + 2);
  }
}

// How the completion names what follows an option; nothing for an option that takes no value.
std::optional<std::string_view> ValueName(OptionValue value) {
  switch (value) {
    case OptionValue::kNone:
      return std::nullopt;
    case OptionValue::kDirectory:
      return "directory";
    case OptionValue::kDrive:
      return "drive";
    case OptionValue::kFile:
      return "file";
    case OptionValue::kCodePage:
      return "code-page";
    case OptionValue::kOwnText:
      return "text";
  }
  return std::nullopt;
}

std::string Joined(const std::vector<std::string>& words, std::string_view between) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += between;
    joined += word;
  }
  return joined;
}

// Lines of a bash case, each a pattern of words and what it does; the patterns in the order in
// which they were first given, the words of one pattern in theirs.
class CaseLines {
 public:
  void Add(std::string word, std::string action) {
    for (Line& line : lines_) {
      if (line.action == action) {
        line.words.push_back(std::move(word));
        return;
      }
    }
    lines_.push_back({{std::move(word)}, std::move(action)});
  }

  std::string Text() const {
    std::string text;
    for (const Line& line : lines_) {
      text += "  " + Joined(line.words, " | ") + ") " + line.action + " ;;\n";
    }
    return text;
  }

 private:
  struct Line {
    std::vector<std::string> words;
    std::string action;
  };
  std::vector<Line> lines_;
};

// A bash function of one argument that does what the case lines say for it.
std::string CaseFunction(std::string_view comment, std::string_view name, const CaseLines& cases,
                         std::string_view otherwise = "") {
  std::string text = "# " + std::string(comment) + "\n" + std::string(name) + "() {\n";
  text += "  case $1 in\n" + cases.Text() + "  esac\n";
  if (!otherwise.empty()) text += "  " + std::string(otherwise) + "\n";
  return text + "}\n";
}

// Whether the word can stand in the completion unquoted, in a list and in a case pattern.
bool IsPlainWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '=';
    if (!plain) return false;
  }
  return true;
}

// The lists of the completion, or nothing with the problem named in `*problem`.
std::optional<std::string> CompletionLists(std::string* problem) {
  const std::vector<CommandLineOption> options = CommandLineOptions();
  std::vector<std::string> all_words;

  std::vector<std::string> before;
  CaseLines value_before;
  CaseLines value_after;
  for (const CommandLineOption& option : options) {
    const std::optional<std::string_view> value = ValueName(option.value);
    for (const std::string& word : SpelledAs(option.label)) {
      all_words.push_back(word);
      if (option.place != OptionPlace::kAfterCommand) before.push_back(word);
      if (!value) continue;
      CaseLines& values = option.place == OptionPlace::kAfterCommand ? value_after : value_before;
      values.Add(word, "echo " + std::string(*value));
    }
  }

  std::vector<std::string> commands;
  CaseLines after;
  CaseLines game_dir;
  for (const ScriptedCommand& command : ScriptedCommands()) {
    const std::string name(command.name);
    commands.push_back(name);
    all_words.push_back(name);
    std::vector<std::string> taken;
    for (const CommandLineOption& option : options) {
      if (option.place != OptionPlace::kAfterCommand || (option.takes & command.takes) == 0) {
        continue;
      }
      for (const std::string& word : SpelledAs(option.label)) taken.push_back(word);
    }
    after.Add(name, "echo '" + Joined(taken, " ") + "'");
    if (command.takes & kTakesGameDir) game_dir.Add(name, "return 0");
  }

  for (const std::string& word : all_words) {
    if (!IsPlainWord(word)) {
      *problem = "'" + word + "' is no word the completion can hold unquoted";
      return std::nullopt;
    }
  }

  std::vector<std::string> code_pages;
  for (const DosCodePage& page : DosCodePages()) code_pages.push_back(std::to_string(page.number));

  std::string lists;
  lists += "_btqcfg_commands='" + Joined(commands, " ") + "'\n";
  lists += "_btqcfg_options_before='" + Joined(before, " ") + "'\n";
  lists += "_btqcfg_code_pages='" + Joined(code_pages, " ") + "'\n\n";
  lists += CaseFunction("The options that may follow a command.", "_btqcfg_options_after", after);
  lists += "\n";
  lists += CaseFunction(
      "What follows an option before the command: directory, drive, file, code-page or text.",
      "_btqcfg_value_before", value_before);
  lists += "\n";
  lists += CaseFunction(
      "What follows an option after a command, named so too; text is a value of the user's own.",
      "_btqcfg_value_after", value_after);
  lists += "\n";
  lists += CaseFunction("Whether the command takes a GAME_DIR.", "_btqcfg_takes_game_dir", game_dir,
                        "return 1");
  return lists;
}

// The template with its lists line replaced, or nothing with the problem named in `*problem`.
std::optional<std::string> FilledIn(const std::string& completion_template, std::string* problem) {
  std::istringstream lines(completion_template);
  std::string filled;
  std::string line;
  int lists_lines = 0;
  while (std::getline(lines, line)) {
    if (line != kListsLine) {
      filled += line + "\n";
      continue;
    }
    ++lists_lines;
    const std::optional<std::string> lists = CompletionLists(problem);
    if (!lists) return std::nullopt;
    // The last line ends the lists without a line end of its own.
    filled += lists.value();
  }
  if (lists_lines != 1) {
    *problem = "the template holds the line " + std::string(kListsLine) + " " +
               std::to_string(lists_lines) + " times, not once";
    return std::nullopt;
  }
  return filled;
}

int MakeCompletion(const char* template_path, const char* output_path) {
  std::ifstream in(template_path, std::ios::binary);
  std::ostringstream completion_template;
  if (in.is_open()) completion_template << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    std::cerr << template_path << ": cannot be read\n";
    return 1;
  }
  std::string problem;
  const std::optional<std::string> completion = FilledIn(completion_template.str(), &problem);
  if (!completion) {
    std::cerr << template_path << ": " << problem << "\n";
    return 1;
  }
  std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
  out << *completion;
  out.close();
  if (!out) {
    std::cerr << output_path << ": cannot be written\n";
    std::remove(output_path);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace btq

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: btqcfg_make_completion TEMPLATE OUTPUT\n";
    return 2;
  }
  return btq::MakeCompletion(argv[1], argv[2]);
}
