/*
 * Builds the two lines of the module's entry from a game view and tells whether a line of a list
 * is such an entry. Matches tries the plain byte comparison first; only when it fails are the
 * line's first and last words taken out and compared by the view's names.
 */
#include "modlist/module_entry.h"

#include <string>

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
  // For "P * /g/ " end is 6 and space 3, so the word starts at 4 and is 3 long: "/g/".
  return command.substr(space == std::string_view::npos ? 0 : space + 1,
                        end - (space == std::string_view::npos ? 0 : space + 1) + 1);
}

}  // namespace

Text EntryCommand(const GameView& view) { return CutText(WholeEntryCommand(view)); }

bool EntryFits(const GameView& view) { return WholeEntryCommand(view).size() <= kMaxTextLength; }

Text EntryTitle() { return kModuleTitle; }

// command_ and program_ are fixed here while view_ stays a reference: the view must outlive the
// matcher and keep its directories unchanged.
EntryMatch::EntryMatch(FileSystem& files, const GameView& view)
    : files_(files), view_(view), command_(EntryCommand(view)), program_(EntryProgram(view)) {}

bool EntryMatch::Matches(std::string_view head) const {
  return head == command_ || (NamesThisModule(head) && NamesThisGame(head));
}

bool EntryMatch::NamesThisModule(std::string_view command) const {
  return view_.names().SameProgram(ProgramOf(command), program_);
}

bool EntryMatch::NamesThisGame(std::string_view command) const {
  const std::string_view game_dir = LastWordOf(command);
  // In a line of one word, that word is the program and no directory.
  if (game_dir.empty() || game_dir == ProgramOf(command)) return false;
  return view_.names().SameGameDir(files_, game_dir, ModuleDirOf(view_), GameDirOf(view_));
}

std::string_view ProgramOf(std::string_view command) {
  return command.substr(0, command.find(' '));
}

}  // namespace btq
