#include "base/text.h"
#include "emulator/game_names.h"
#include "emulator/host_lookup.h"
#include "files/path.h"

namespace btq {
namespace {

// Splits a DOS file name into its directory (with the separator) and its name.
std::pair<std::string_view, std::string_view> SplitFileName(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator == std::string_view::npos) return {{}, path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// The DOS directory `dir`, as an entry names it, in its one form from the root of its drive;
// relative to the game directory `game_dir` (as the entry names it), where the game runs, unless
// it has a drive or a root.
std::optional<DosPath> ReadEntryDir(const DriveMap& map, std::string_view dir,
                                    const std::string& game_dir) {
  std::string full(dir);
  const bool from_root = !full.empty() && (full[0] == '\\' || full[0] == '/');
  const bool has_drive = full.size() >= 2 && full[1] == ':';
  if (!from_root && !(has_drive && full.size() > 2)) {
    const std::string rest = has_drive ? full.substr(2) : full;
    full = game_dir + rest;
  }
  std::string problem;
  return ReadDosPath(map, full, game_dir.empty() ? 'C' : game_dir.front(), &problem);
}

// The game runs in a DOS emulator that shows it host folders as drives: it names directories
// and files as DOS does, on those drives.
class EmulatorNames final : public GameNames {
 public:
  SeenDir ModuleDir(FileSystem& files, const DriveMap& map, const std::string& current, EntryForm,
                    std::string* unseen) const override {
    const std::string host = AbsoluteHostDir(current, current);
    const DirResult seen = SeenDosForm(files, map, host);
    *unseen = seen.problem;
    return {seen.dir, host};
  }

  std::optional<Unseen> GameDir(FileSystem& files, const DriveMap& map, std::string_view typed,
                                const SeenDir& module, EntryForm form, std::string_view held,
                                SeenDir* dir) const override {
    return IsDosPath(map, typed) ? DosPathGameDir(files, map, typed, module, form, held, dir)
                                 : HostPathGameDir(files, map, typed, module, held, dir);
  }

  std::optional<Unseen> FileNameProblem(const SeenDir& dir, std::string_view name) const override {
    std::optional<std::string> problem = DosFileNameProblem(dir.entry, name);
    if (!problem) return std::nullopt;
    return Unseen{dir.host, *problem};
  }

  std::optional<Unseen> FindFile(FileSystem& files, const std::string& host_dir,
                                 std::string_view name, std::string* found) const override {
    std::string problem;
    *found = host_dir + FindHostName(files, host_dir, std::string(name), &problem);
    if (problem.empty()) return std::nullopt;
    return Unseen{host_dir + std::string(name), problem};
  }

  bool SameProgram(std::string_view named, std::string_view ours) const override {
    return SameDosName(WithDosSeparators(named), ours);
  }

  bool SameGameDir(const DriveMap& map, std::string_view named, const SeenDir&,
                   const SeenDir& game) const override {
    const std::optional<DosPath> dos = ReadEntryDir(map, named, game.entry);
    return dos && DosSpelling(*dos) == game.entry;
  }

  std::optional<std::string> ProgramProblem(FileSystem& files, const DriveMap& map,
                                            std::string_view program,
                                            const SeenDir& game) const override {
    const auto [dir, name] = SplitFileName(program);
    const std::optional<DosPath> dos = ReadEntryDir(map, dir, game.entry);
    const std::string not_found =
        "the program " + Quoted(program) + " is not found through the drive map";
    if (!dos || name.empty()) return not_found;
    if (std::optional<std::string> long_name = DosFileNameProblem(DosSpelling(*dos), name)) {
      return "the program " + Quoted(program) + ": " + *long_name;
    }
    const DirResult host = HostDirOf(files, map, *dos);
    std::string twins;
    const std::string found =
        host.problem.empty() ? FindHostName(files, host.dir, std::string(name), &twins) : "";
    FileInfo info;
    if (!host.problem.empty() || !twins.empty() ||
        files.Inspect(host.dir + found, &info) != kIoOk || !info.regular) {
      return not_found;
    }
    return std::nullopt;
  }

 private:
  // A DOS path for the game directory: which drive one from the root lies on comes from the
  // module directory.
  static std::optional<Unseen> DosPathGameDir(FileSystem& files, const DriveMap& map,
                                              std::string_view typed, const SeenDir& module,
                                              EntryForm form, std::string_view held, SeenDir* dir) {
    const std::string named(typed);
    std::string problem;
    const std::optional<DosPath> dos = ReadDosPath(map, typed, module.entry.front(), &problem);
    if (!dos) return Unseen{named, problem};
    const DirResult host = HostDirOf(files, map, *dos);
    if (!host.problem.empty()) return Unseen{named, host.problem};
    // As typed, as the game's own DOS would have it, but with backslashes alone, which a game
    // that splits the entry itself may look for; or in its one form.
    std::string as_typed = WithDosSeparators(typed);
    if (as_typed.empty() || as_typed.back() != '\\') as_typed.push_back('\\');
    const std::string spelt = DosSpelling(*dos);
    *dir = {CutText(form == EntryForm::kAsGiven ? as_typed : spelt), host.dir};
    // DOS takes the name as the entry spells it, and in its full form.
    for (const std::string& dos_dir : {spelt, dir->entry}) {
      if (std::optional<std::string> long_name = DosFileNameProblem(dos_dir, held)) {
        return Unseen{named, *long_name};
      }
    }
    return std::nullopt;
  }

  // A host path for the game directory: the DOS form of the directory it names, a relative one
  // taken from the module directory.
  static std::optional<Unseen> HostPathGameDir(FileSystem& files, const DriveMap& map,
                                               std::string_view typed, const SeenDir& module,
                                               std::string_view held, SeenDir* dir) {
    if (std::optional<std::string> problem = DirectoryNameProblem(typed)) {
      return Unseen{std::string(typed), *problem};
    }
    // Named as the platform names a directory in one form, which the DOS form is made of.
    const std::string host = DirectorySpelling(module.host, typed);
    // The spelling noted why it has none.
    if (host.empty()) return Unseen{};
    const DirResult seen = SeenDosForm(files, map, host);
    if (!seen.problem.empty()) return Unseen{host, seen.problem};
    *dir = {CutText(seen.dir), host};
    if (std::optional<std::string> long_name = DosFileNameProblem(dir->entry, held)) {
      return Unseen{host, *long_name};
    }
    return std::nullopt;
  }
};

}  // namespace

const GameNames& EmulatorGameNames() {
  static const EmulatorNames names;
  return names;
}

}  // namespace btq
