#include "cli/dosbox_drives.h"

#include "base/failure_note.h"
#include "base/text.h"
#include "emulator/dosbox_conf.h"
#include "files/file_system.h"
#include "files/host_paths.h"
#include "files/text_file.h"

namespace btq {
namespace {

// More than any configuration of DOSBox holds.
constexpr std::size_t kMostConfBytes = std::size_t{1} << 20;

void MakeUsageError(CommandLine& command_line, std::string problem) {
  command_line.request = Request::kUsageError;
  command_line.problem = std::move(problem);
}

// What is at the folder of a drive the run was given. One the program may not look at is taken
// for a folder: the emulator may see it.
HostFolder FoundAtDriveFolder(FileSystem& files, const std::string& folder) {
  const KeepFailureNote no_note;
  std::vector<std::string> names;
  if (files.ListDirectory(folder, &names) == kIoOk) return HostFolder::kFolder;
  // A file is looked at by its own name, without the separator a folder of the map ends with.
  std::string name = folder;
  if (name.size() > 1 && EndsWithCharacter(name, kHostPaths.separator)) name.pop_back();
  FileInfo info;
  const IoError inspected = files.Inspect(name, &info);
  if (inspected == kIoOk) return info.regular ? HostFolder::kNotAFolder : HostFolder::kFolder;
  const bool missing = inspected == kFileNotFound || inspected == kPathNotFound;
  return missing ? HostFolder::kMissing : HostFolder::kFolder;
}

// Every folder of the map as the system resolves it, and what is there.
DriveMap Resolved(const DriveMap& map, FileSystem& files) {
  DriveMap resolved;
  for (const MappedDrive& drive : map.drives()) {
    const std::string folder = files.ResolvedDirectory(drive.folder);
    // A folder resolved is as absolute as it was given.
    if (resolved.Add(std::string(1, drive.letter) + ":=" + folder)) {
      resolved.Add(std::string(1, drive.letter) + ":=" + drive.folder);
    }
    resolved.Found(drive.letter, FoundAtDriveFolder(files, folder));
  }
  return resolved;
}

}  // namespace

void TakeDosBoxConf(CommandLine& command_line, FileSystem& files, std::vector<std::string>* notes) {
  if (command_line.request == Request::kUsageError) return;
  if (!command_line.dosbox_conf.empty()) {
    const std::string& name = command_line.dosbox_conf;
    const std::string named = "DOSBox configuration " + Quoted(name);
    TextFile file(files);
    std::string conf;
    IoError error = file.OpenRead(name);
    if (error == kIoOk) error = file.ReadBytes(&conf, kMostConfBytes);
    if (error == kIoOk) error = file.Close();
    if (error != kIoOk) {
      const std::optional<FailureNote> failure = NotedFailure(error);
      MakeUsageError(command_line, named + " cannot be read: " +
                                       std::string(failure ? failure->cause : CauseOfError(error)));
      return;
    }
    // Each folder looked at as DOSBox looks when it runs the line; one not there is no failure.
    const LookUpFolder look_up = [&files](const std::string& folder) {
      const KeepFailureNote no_note;
      std::vector<std::string> names;
      if (files.ListDirectory(folder, &names) == kIoOk) return HostFolder::kFolder;
      FileInfo info;
      if (files.Inspect(folder, &info) != kIoOk) return HostFolder::kMissing;
      return info.regular ? HostFolder::kNotAFolder : HostFolder::kFolder;
    };
    const DosBoxDrives drives = ReadDosBoxMounts(conf, command_line.home, look_up);
    for (const std::string& note : drives.notes) notes->push_back(NamedPath(name) + ": " + note);
    for (const DosBoxMount& mount : drives.mounts) {
      // --drive wins.
      if (command_line.drives.Find(mount.letter) != nullptr) continue;
      if (std::optional<std::string> problem =
              command_line.drives.Add(std::string(1, mount.letter) + ":=" + mount.folder)) {
        notes->push_back(NamedPath(name) + ": " + *problem);
      }
    }
    if (drives.mounts.empty()) {
      MakeUsageError(command_line, named + " mounts no folder as a drive");
      return;
    }
  }
  command_line.drives = Resolved(command_line.drives, files);
}

}  // namespace btq
