#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "emulator/drive_map.h"
#include "files/file_system.h"

namespace btq {

// A directory the game is shown, in the two forms the steps need: as the entry names it, and on
// the host. Each ends with the separator.
struct SeenDir {
  std::string entry;
  std::string host;
};

// What keeps the game from seeing or telling apart a directory or a file: the name it was given,
// and why. Without a `why` the failure was noted where it happened.
struct Unseen {
  std::string name;
  std::string why;
};

// What is wrong with a program an entry names, or why it cannot be checked.
struct ProgramDoubt {
  std::string what;
  // Whether it depends on a choice the emulator makes by its own rule, so that it cannot be
  // checked here: a note, and no finding.
  bool unchecked = false;
};

// How a directory is written into the entry.
enum class EntryForm {
  kAsGiven,      // the menu: as typed, or as the system tells the current directory
  kOneSpelling,  // the command line: one form for every way of naming the directory
};

// How the game names the directories and files it is shown: on the host itself, or through the
// drives of a DOS emulator (the drive map). One of the two serves a whole run, picked by the map
// (GameNamesOf); what works out the game's view asks it, and never which one it is.
class GameNames {
 public:
  // The module directory from the current directory `current`, as the system tells it, and what
  // keeps the game from seeing it in `*unseen` (left empty where the game sees it). With a drive
  // map it is the DOS form of the directory (SeenDosForm); on the host the directory itself, in
  // its one spelling DirectorySpelling for kOneSpelling (empty, the failure noted, without one).
  virtual SeenDir ModuleDir(FileSystem& files, const DriveMap& map, const std::string& current,
                            EntryForm form, std::string* unseen) const = 0;

  // The game directory for the name `typed`, into `*dir`, or what keeps the game from seeing it
  // or the file `held` in it. A relative name is taken from the module directory `module`, and a
  // DOS path from the root lies on its drive. On the host: as typed with a separator added unless
  // it ends with one, cut to 255 characters, or in one spelling (DirectorySpelling). With a drive
  // map a DOS path ("D:\VORN", "\VORN") is kept as typed with backslashes alone and one at its
  // end, or in one spelling from the root of its drive (DosSpelling), and is looked up on the host
  // as the emulator does (HostDirOf); a host path becomes the DOS form of its directory
  // (SeenDosForm); and `held` must have a full DOS name there that DOS takes, as the entry spells
  // the directory and in its one spelling. A host name that the system would take for another
  // directory (DirectoryNameProblem) is refused, with a map or without.
  virtual std::optional<Unseen> GameDir(FileSystem& files, const DriveMap& map,
                                        std::string_view typed, const SeenDir& module,
                                        EntryForm form, std::string_view held,
                                        SeenDir* dir) const = 0;

  // What keeps the game from opening or running the file `name` in `dir` by its full DOS name
  // (DosFileNameProblem), `dir`'s host name given; nothing on the host.
  virtual std::optional<Unseen> FileNameProblem(const SeenDir& dir,
                                                std::string_view name) const = 0;

  // The host's full name of the file `name` in the host directory `host_dir`, into `*found`, or
  // what keeps the game from telling it from another: with a drive map it is found as the
  // emulator finds it, whatever the case of its name (FindHostName); on the host it is the
  // directory and the name joined.
  virtual std::optional<Unseen> FindFile(FileSystem& files, const std::string& host_dir,
                                         std::string_view name, std::string* found) const = 0;

  // Whether the program an entry of the list names, `named`, is `ours`, as the entry names the
  // module's: byte for byte on the host; with a drive map without regard to case, and with '/'
  // taken for '\'.
  virtual bool SameProgram(std::string_view named, std::string_view ours) const = 0;

  // Whether the game directory an entry of the list names, `named`, is the game directory `game`:
  // on the host the same directory on the host, a relative name taken from the module directory
  // `module` (where the menu opened it), each in its one spelling with every link on the way
  // followed (FileSystem::ResolvedDirectory); with a drive map the same to DOS, each read as DOS
  // reads it where the game runs, in `game` (ReadDosPathFrom): without regard to case, '/' taken
  // for '\', relative to `game` unless it has a drive or a root.
  virtual bool SameGameDir(FileSystem& files, std::string_view named, const SeenDir& module,
                           const SeenDir& game) const = 0;

  // With a drive map, what keeps the game from running the program an entry names, `program`,
  // read as DOS reads it where the game runs, in the game directory `game` (ReadDosPathFrom; on
  // DOSBox's own drive Z:, where the map has no folder for it, one of DOSBox's programs): not
  // found through the map, a full DOS name longer than DOS takes, or a name beside it the game
  // cannot tell from it; or that it cannot be checked, as a short name of the emulator's choosing
  // stands for a long host name (MayBeShortName). Nothing on the host, where the list's other
  // programs are not looked for.
  virtual std::optional<ProgramDoubt> ProgramProblem(FileSystem& files, const DriveMap& map,
                                                     std::string_view program,
                                                     const SeenDir& module,
                                                     const SeenDir& game) const = 0;

 protected:
  ~GameNames() = default;
};

// The names of a game on the host itself, and of one behind the drives of a DOS emulator.
const GameNames& HostGameNames();
const GameNames& EmulatorGameNames();

// The names of a game shown the drives `map`: the host's own where it is empty.
inline const GameNames& GameNamesOf(const DriveMap& map) {
  return map.empty() ? HostGameNames() : EmulatorGameNames();
}

}  // namespace btq
