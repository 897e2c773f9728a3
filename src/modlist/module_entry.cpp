#include "modlist/module_entry.h"

#include <string>

#include "emulator/drive_map.h"
#include "files/path.h"

namespace btq {
namespace {

constexpr char kModuleTitle[] = "`0Beyond The Quarry";

// The module's program as the entry names it.
std::string EntryProgram(const GameView& view) { return view.ProgramDir + kModuleProgramName; }

// The entry's first line, uncut.
std::string WholeEntryCommand(const GameView& view) {
  return EntryProgram(view) + " * " + view.GameDir;
}

// The game directory of a command line, its last word.
std::string_view LastWordOf(std::string_view command) {
  const std::size_t end = command.find_last_not_of(' ');
  if (end == std::string_view::npos) return {};
  const std::size_t space = command.rfind(' ', end);
  return command.substr(space == std::string_view::npos ? 0 : space + 1,
                        end - (space == std::string_view::npos ? 0 : space + 1) + 1);
}

}  // namespace

Text EntryCommand(const GameView& view) { return CutText(WholeEntryCommand(view)); }

bool EntryFits(const GameView& view) { return WholeEntryCommand(view).size() <= kMaxTextLength; }

Text EntryTitle() { return kModuleTitle; }

EntryMatch::EntryMatch(const GameView& view) : view_(view), command_(EntryCommand(view)) {}

bool EntryMatch::Matches(std::string_view head) const { return head == command_; }

bool EntryMatch::NamesThisModule(std::string_view command) const {
  const std::string ours = EntryProgram(view_);
  const std::string_view program_name = ProgramOf(command);
  if (view_.map.empty()) return program_name == ours;
  return SameDosName(WithDosSeparators(program_name), ours);
}

bool EntryMatch::NamesThisGame(std::string_view command) const {
  const std::string_view game_dir = LastWordOf(command);
  if (game_dir.empty() || game_dir == ProgramOf(command)) return false;
  if (view_.map.empty()) return DirectorySpelling(view_.ProgramDir, game_dir) == view_.GameDir;
  const std::optional<DosPath> dos = ReadEntryDir(view_, game_dir);
  return dos && DosSpelling(*dos) == view_.GameDir;
}

std::string_view ProgramOf(std::string_view command) {
  return command.substr(0, command.find(' '));
}

std::optional<DosPath> ReadEntryDir(const GameView& view, std::string_view dir) {
  std::string full(dir);
  const bool from_root = !full.empty() && (full[0] == '\\' || full[0] == '/');
  const bool has_drive = full.size() >= 2 && full[1] == ':';
  if (!from_root && !(has_drive && full.size() > 2)) {
    const std::string rest = has_drive ? full.substr(2) : full;
    full = view.GameDir + rest;
  }
  std::string problem;
  return ReadDosPath(view.map, full, view.GameDir.empty() ? 'C' : view.GameDir.front(), &problem);
}

}  // namespace btq
