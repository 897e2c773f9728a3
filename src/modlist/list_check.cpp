#include "modlist/list_check.h"

#include <algorithm>
#include <optional>

#include "base/stop.h"
#include "base/text.h"
#include "files/text_file.h"
#include "modlist/module_entry.h"

namespace btq {
namespace {

constexpr char kCtrlZ = '\x1A';
// The most of a list that is read; a list the game reads is far shorter.
constexpr std::size_t kMostListBytes = std::size_t{1} << 26;

// Whether the first word of a line names a program: it ends with .EXE, .COM or .BAT.
bool NamesAProgram(std::string_view line) {
  const std::string_view word = line.substr(0, line.find(' '));
  if (word.size() < 4) return false;
  std::string end(word.substr(word.size() - 4));
  for (char& c : end) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return end == ".EXE" || end == ".COM" || end == ".BAT";
}

}  // namespace

ListReading ReadListAsTheGame(std::string_view bytes) {
  ListReading reading;
  const std::size_t ctrl_z = bytes.find(kCtrlZ);
  const std::string_view data = bytes.substr(0, ctrl_z);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < data.size();) {
    std::size_t end = data.find("\r\n", at);
    if (end == std::string_view::npos) end = data.size();
    lines.push_back(data.substr(at, end - at));
    at = end + 2;
  }
  auto find = [&reading](std::size_t line, std::string what) {
    reading.findings.push_back({line, std::move(what)});
  };
  // The pairs, as the game takes them: each empty line shifts those after it.
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    const std::size_t number = index + 1;
    if (line.empty()) find(number, "an empty line, which puts the entries after it out of step");
    if (line.find('\n') != std::string_view::npos)
      find(number, "a bare LF, which ends no line for the game");
    const std::size_t cr = line.find('\r');
    if (cr != std::string_view::npos) find(number, "a bare CR, which ends no line for the game");
    if (line.size() > kMaxTextLength) {
      find(number, "a line of " + std::to_string(line.size()) + " characters, more than the " +
                       std::to_string(kMaxTextLength) + " the game reads");
    }
    if (index % 2 == 0) {
      reading.commands.push_back({number, std::string(line)});
      // A title where a command line should be, before a command line: out of step from here.
      if (!line.empty() && !NamesAProgram(line) && index + 1 < lines.size() &&
          NamesAProgram(lines[index + 1])) {
        find(number,
             "a line that is no command line before one that is: the entries are out "
             "of step from here");
      }
      if (index + 1 == lines.size()) find(number, "a command line without a title line after it");
    }
  }
  if (ctrl_z != std::string_view::npos && ctrl_z + 1 < bytes.size()) {
    find(lines.size() + (data.empty() || data.ends_with("\r\n") ? 1 : 0),
         "data after a Ctrl-Z, which the game does not read");
  }
  return reading;
}

std::vector<ListFinding> CheckEntries(const Program& program,
                                      const std::vector<ListCommand>& commands) {
  std::vector<ListFinding> findings;
  const GameView& view = program.View;
  const EntryMatch entry(program.files, view);
  const SeenDir module{view.ProgramDir, view.module_dir};
  const SeenDir game{view.GameDir, view.game_dir};
  std::optional<std::size_t> first;
  for (const ListCommand& command : commands) {
    if (command.text.empty()) continue;
    if (entry.NamesThisModule(command.text)) {
      if (first) {
        findings.push_back({command.line, "another entry of this module; the first is on line " +
                                              std::to_string(*first)});
      } else {
        first = command.line;
      }
      if (!entry.NamesThisGame(command.text)) {
        findings.push_back({command.line, "an entry of this module for another game directory"});
      }
    }
    if (std::optional<ProgramDoubt> doubt = view.names->ProgramProblem(
            program.files, view.map, ProgramOf(command.text), module, game)) {
      findings.push_back({command.line, std::move(doubt->what), doubt->unchecked});
    }
  }
  return findings;
}

std::vector<ListFinding> CheckList(Program& program) {
  TextFile list(program.files);
  IoCheck(list.OpenRead(program.View.list));
  std::string bytes;
  IoCheck(list.ReadBytes(&bytes, kMostListBytes));
  IoCheck(list.Close());
  ListReading reading = ReadListAsTheGame(bytes);
  std::vector<ListFinding> findings = std::move(reading.findings);
  for (ListFinding& finding : CheckEntries(program, reading.commands)) {
    findings.push_back(std::move(finding));
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const ListFinding& a, const ListFinding& b) { return a.line < b.line; });
  return findings;
}

}  // namespace btq
