#include "base/text.h"
#include "emulator/dosbox_own_drive.h"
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

// The game directory `game` (as the entry names it) as DOS reads it where the game runs: one from
// the root of a drive lies on the drive of the module directory `module`, from which the game
// directory was taken.
std::optional<DosPath> WhereTheGameRuns(const SeenDir& module, const SeenDir& game) {
  const std::optional<DosPath> module_dir = ReadDosPathFrom(DosPath{}, module.entry);
  if (!module_dir) return std::nullopt;
  return ReadDosPathFrom(*module_dir, game.entry);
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
    // Asked of every line of the list: most differ in length, which no separator changes.
    return named.size() == ours.size() && SameDosName(WithDosSeparators(named), ours);
  }

  bool SameGameDir(FileSystem&, std::string_view named, const SeenDir& module,
                   const SeenDir& game) const override {
    const std::optional<DosPath> where = WhereTheGameRuns(module, game);
    if (!where) return false;
    const std::optional<DosPath> dos = ReadDosPathFrom(*where, named);
    return dos && DosSpelling(*dos) == DosSpelling(*where);
  }

  std::optional<ProgramDoubt> ProgramProblem(FileSystem& files, const DriveMap& map,
                                             std::string_view program, const SeenDir& module,
                                             const SeenDir& game) const override {
    const ProgramDoubt not_found{"the program " + Quoted(program) +
                                 " is not found through the drive map"};
    const auto [dir, named] = SplitFileName(program);
    const std::optional<DosPath> where = WhereTheGameRuns(module, game);
    const std::optional<DosPath> dos = where ? ReadDosPathFrom(*where, dir) : std::nullopt;
    const std::string name = DosCutName(named);
    if (!dos || named.empty() || DosNameProblem(name)) return not_found;
    if (std::optional<std::string> long_name = DosFileNameProblem(DosSpelling(*dos), name)) {
      return ProgramDoubt{"the program " + Quoted(program) + ": " + *long_name};
    }
    const MappedDrive* drive = map.Find(dos->drive);
    if (drive == nullptr) {
      if (OnDosBoxOwnDrive(*dos, name)) return std::nullopt;
      return not_found;
    }
    // Each part found in turn as the emulator finds it, the program's name last.
    std::vector<std::string> parts = dos->parts;
    parts.push_back(name);
    std::vector<std::string> host_dirs;  // where each part is looked for
    std::string found = drive->folder;
    for (const std::string& part : parts) {
      if (!host_dirs.empty()) found.push_back(kHostPaths.separator);
      host_dirs.push_back(found);
      std::string twins;
      found += FindHostName(files, host_dirs.back(), part, &twins);
      if (!twins.empty()) return ProgramDoubt{"the program " + Quoted(program) + ": " + twins};
    }
    FileInfo info;
    if (files.Inspect(found, &info) == kIoOk && info.regular) return std::nullopt;
    for (std::size_t index = 0; index < parts.size(); ++index) {
      if (MayBeShortName(files, host_dirs[index], parts[index])) {
        return ProgramDoubt{"the program " + Quoted(program) +
                                " cannot be checked: " + Quoted(parts[index]) +
                                " may be a short name that the emulator gives a long host name "
                                "there by a rule of its own",
                            true};
      }
    }
    return not_found;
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
