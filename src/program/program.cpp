/*
 * Keeps the program directory in two forms, the one the game sees and the one on the host, and
 * stops the program where the game could not follow. TakeProgramDir has to run first, since the
 * checks and lookups read what it left. An empty drive map turns the DOS side off: one directory
 * string then serves both purposes and file names are joined unchanged.
 */
#include "program/program.h"

#include "base/failure_note.h"
#include "base/stop.h"
#include "emulator/host_lookup.h"

namespace btq {

void TakeProgramDir(Program& program) {
  const std::optional<std::string> current_dir = program.files.CurrentDir();
  EmulatorDrives& emulator = program.Emulator;
  // The emulator's fields stay as they are here, because their readers below test the map first.
  if (emulator.map.empty()) {
    program.ProgramDir = current_dir ? WithSeparator(*current_dir) : std::string();
    return;
  }
  // Everything is emptied before the current directory is looked at, so a failure leaves both the
  // directory and the reason empty, which CheckGameSeesProgramDir tells apart from a directory
  // outside the map. Emptying found_files makes the next command search again.
  program.ProgramDir.clear();
  emulator.program_dir.clear();
  emulator.unseen_program_dir.clear();
  emulator.found_files.clear();
  if (!current_dir) return;
  emulator.program_dir = AbsoluteHostDir(*current_dir, *current_dir);
  const DirResult seen = SeenDosForm(program.files, emulator.map, emulator.program_dir);
  program.ProgramDir = seen.dir;
  emulator.unseen_program_dir = seen.problem;
}

namespace {

constexpr char kProgramDirGone[] = "the module directory is no longer there";

}  // namespace

void CheckGameSeesProgramDir(const Program& program, const std::source_location& where) {
  if (program.Emulator.map.empty() || !program.ProgramDir.empty()) return;
  const std::string& unseen = program.Emulator.unseen_program_dir;
  // Without a reason the system could not tell the current directory.
  if (unseen.empty()) {
    NoteFailure(kPathNotFound, program.Emulator.program_dir, kProgramDirGone);
  } else {
    NoteRefusal(kPathNotFound, program.Emulator.program_dir, unseen);
  }
  StopWithRuntimeError(kPathNotFound, where);
}

// Asks the system again, since the directory may have gone after TakeProgramDir. Only then come
// the game's view of it and the check for root, which needs the host form.
void CheckProgramDir(const Program& program, const std::source_location& where) {
  if (!program.files.CurrentDir()) {
    // A directory never told keeps the note of why the system could not tell it.
    if (!program.ProgramDir.empty())
      NoteFailure(kPathNotFound, program.ProgramDir, kProgramDirGone);
    StopWithRuntimeError(kPathNotFound, where);
  }
  CheckGameSeesProgramDir(program, where);
  IoCheck(program.files.CheckSafeForRoot(HostProgramDir(program)), where);
}

void CheckDosFileName(const Program& program, std::string_view path, std::string_view dos_dir,
                      std::string_view name, const std::source_location& where) {
  // Without a map DOS naming rules do not apply, so any name passes.
  if (program.Emulator.map.empty()) return;
  const std::optional<std::string> problem = DosFileNameProblem(dos_dir, name);
  if (problem) StopWithRuntimeError(NoteRefusal(kPathNotFound, path, *problem), where);
}

const std::string& HostProgramDir(const Program& program) {
  return program.Emulator.map.empty() ? program.ProgramDir : program.Emulator.program_dir;
}

const std::string& HostGameDir(const Program& program) {
  return program.Emulator.map.empty() ? program.GameDir : program.Emulator.game_dir;
}

std::string HostFileName(const Program& program, const std::string& host_dir, std::string_view name,
                         const std::source_location& where) {
  const std::string looked_for = host_dir + std::string(name);
  if (program.Emulator.map.empty()) return looked_for;
  // The key is the full path, so equal names in two directories stay apart. A new key is searched
  // for once: BTQ.CFG may become btq.cfg. Later calls return that spelling without looking at the
  // directory.
  auto [found, is_new] = program.Emulator.found_files.try_emplace(looked_for);
  if (is_new) {
    std::string problem;
    found->second = host_dir + FindHostName(program.files, host_dir, std::string(name), &problem);
    if (!problem.empty())
      StopWithRuntimeError(NoteRefusal(kPathNotFound, looked_for, problem), where);
  }
  return found->second;
}

}  // namespace btq
