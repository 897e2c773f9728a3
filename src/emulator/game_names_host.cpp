#include "base/failure_note.h"
#include "base/text.h"
#include "emulator/game_names.h"
#include "files/path.h"

namespace btq {
namespace {

// The game runs on the host: it names directories and files as the host does.
class HostNames final : public GameNames {
 public:
  SeenDir ModuleDir(FileSystem&, const DriveMap&, const std::string& current, EntryForm form,
                    std::string*) const override {
    std::string dir = WithSeparator(current);
    // Spelt as a game directory is, so that an entry made from one spelling of the module
    // directory is found from another; the spelling notes why it has none.
    if (form == EntryForm::kOneSpelling) dir = DirectorySpelling(dir, dir);
    return {dir, dir};
  }

  std::optional<Unseen> GameDir(FileSystem&, const DriveMap&, std::string_view typed,
                                const SeenDir& module, EntryForm form, std::string_view,
                                SeenDir* dir) const override {
    if (std::optional<std::string> problem = DirectoryNameProblem(typed)) {
      return Unseen{std::string(typed), *problem};
    }
    if (form == EntryForm::kAsGiven) {
      dir->entry = CutText(WithSeparator(std::string(typed)));
    } else {
      dir->entry = DirectorySpelling(module.entry, typed);
      // The spelling noted why it has none.
      if (dir->entry.empty()) return Unseen{};
    }
    dir->host = dir->entry;
    return std::nullopt;
  }

  std::optional<Unseen> FileNameProblem(const SeenDir&, std::string_view) const override {
    return std::nullopt;
  }

  std::optional<Unseen> FindFile(FileSystem&, const std::string& host_dir, std::string_view name,
                                 std::string* found) const override {
    *found = host_dir + std::string(name);
    return std::nullopt;
  }

  bool SameProgram(std::string_view named, std::string_view ours) const override {
    return named == ours;
  }

  bool SameGameDir(FileSystem& files, std::string_view named, const SeenDir& module,
                   const SeenDir& game) const override {
    const std::string ours = DirectoryOnTheHost(files, module.entry, game.entry);
    return !ours.empty() && DirectoryOnTheHost(files, module.entry, named) == ours;
  }

  std::optional<ProgramDoubt> ProgramProblem(FileSystem&, const DriveMap&, std::string_view,
                                             const SeenDir&, const SeenDir&) const override {
    return std::nullopt;
  }

 private:
  // The directory `dir` names, a relative one taken from `base`, in its one spelling with every
  // link on the way followed; empty where it has no spelling. Only compared: a name the system
  // cannot take is no failure of the command's.
  static std::string DirectoryOnTheHost(FileSystem& files, std::string_view base,
                                        std::string_view dir) {
    const KeepFailureNote keep;
    const std::string spelt = DirectorySpelling(base, dir);
    if (spelt.empty()) return spelt;
    return WithSeparator(files.ResolvedDirectory(spelt));
  }
};

}  // namespace

const GameNames& HostGameNames() {
  static const HostNames names;
  return names;
}

}  // namespace btq
