#include "modlist/uninstall.h"

#include <string>

#include "base/stop.h"
#include "files/text_file.h"
#include "modlist/module_list.h"

namespace btq {
namespace {

constexpr char kCopyName[] = "3rdparty.tmp";
// Where the copy is brought when the program directory lies on another file system: beside the
// list, so that the last step is still a rename. A name of its own, so that it can never be the
// copy it is read from.
constexpr char kNearCopyName[] = "3rdparty.new";

// Opens a file that is to replace the list; a planted link is refused, not followed.
void CreateReplacement(TextFile& file, const std::string& name, const FileInfo& list_info) {
  IoCheck(file.Create(name, CreateMode::kReplaceNoFollow));
  IoCheck(file.CopyAttributes(list_info));
}

// Writes out and closes a finished replacement, so that it is whole on the disk before any
// rename.
void Finish(TextFile& file) {
  IoCheck(file.Sync());
  IoCheck(file.Close());
}

// Copies the list into `copy` without the entry's lines. Lines are copied whole, in pieces, so
// that memory does not grow with a line; only a line's first 255 characters are compared with the
// entry. A Ctrl-Z ends the list.
void CopyListWithoutEntry(Program& program, TextFile& copy) {
  const Text entry = EntryCommand(program);
  TextFile list(program.files);
  IoCheck(list.OpenRead(ModuleListPath(program)));
  Text head;
  bool at_end = false;
  do {
    IoCheck(list.PeekLine(&head));
    if (head == entry) {
      IoCheck(list.SkipLine());
      IoCheck(list.SkipLine());  // the title, whatever it holds
    } else {
      IoCheck(list.CopyLinesUpTo(copy, entry));
    }
    IoCheck(list.AtEnd(&at_end));
  } while (!at_end);
  IoCheck(list.Close());
}

// Copies the finished copy line by line, which reproduces it byte for byte.
IoError CopyLines(FileSystem& files, const std::string& from_name, TextFile& to) {
  TextFile from(files);
  if (IoError error = from.OpenRead(from_name)) return error;
  for (bool at_end = false;;) {
    if (IoError error = from.AtEnd(&at_end)) return error;
    if (at_end) break;
    if (IoError error = from.CopyLine(to)) return error;
  }
  return from.Close();
}

// Fills the created copy beside the list from the finished copy, makes it durable and renames it
// over the list.
IoError FillNearCopyAndMoveOver(Program& program, const std::string& copy_name, TextFile& near_copy,
                                const FileInfo& list_info) {
  if (IoError error = near_copy.CopyAttributes(list_info)) return error;
  if (IoError error = CopyLines(program.files, copy_name, near_copy)) return error;
  if (IoError error = near_copy.Sync()) return error;
  if (IoError error = near_copy.Close()) return error;
  return near_copy.Rename(ModuleListPath(program));
}

// Puts the finished copy in the list's place with one rename. From another file system it is
// first copied beside the list, and the copy in the program directory is removed at the end.
void ReplaceList(Program& program, TextFile& copy, const FileInfo& list_info) {
  const IoError error = copy.Rename(ModuleListPath(program));
  if (error != kNotSameDevice) {
    IoCheck(error);
    IoCheck(program.files.SyncDirectory(program.GameDir));
    return;
  }
  const std::string near_name = program.GameDir + kNearCopyName;
  IoError failure = kIoOk;
  {
    // A stop for memory while the copy beside the list exists would leave it in the game's
    // directory; it waits until the copy is renamed or removed.
    const OutOfMemoryHold hold;
    TextFile near_copy(program.files);
    IoCheck(near_copy.Create(near_name, CreateMode::kReplaceNoFollow));
    failure = FillNearCopyAndMoveOver(program, copy.name(), near_copy, list_info);
    // The list is untouched; nothing of this run stays in the game's directory. The first
    // failure is the one reported.
    if (failure != kIoOk) static_cast<void>(program.files.Remove(near_name));
  }
  IoCheck(failure);
  IoCheck(program.files.SyncDirectory(program.GameDir));
  IoCheck(copy.Erase());
}

}  // namespace

void UninstallModule(Program& program) {
  Console& console = program.console;
  AskGameDir(program, "Path to VORN -> ");
  const UninstallOutcome outcome = RemoveEntry(program);
  console.Say("");
  console.Say(UninstallMessage(outcome));
}

UninstallOutcome RemoveEntry(Program& program) {
  if (!FileExists(program, ModuleListPath(program))) return UninstallOutcome::kListMissing;
  if (!IsInstalled(program)) return UninstallOutcome::kWasNotInstalled;
  const FileInfo list_info = InspectListForWriting(program);
  TextFile copy(program.files);
  CreateReplacement(copy, program.ProgramDir + kCopyName, list_info);
  CopyListWithoutEntry(program, copy);
  Finish(copy);
  ReplaceList(program, copy, list_info);
  return UninstallOutcome::kRemoved;
}

std::string_view UninstallMessage(UninstallOutcome outcome) {
  switch (outcome) {
    case UninstallOutcome::kRemoved:
      return "Beyond the Quarry has been removed!";
    case UninstallOutcome::kWasNotInstalled:
      return "Beyond the quarry was not installed!";
    case UninstallOutcome::kListMissing:
      break;
  }
  return "3rdparty.dat file NOT found in that path, function aborted!";
}

}  // namespace btq
