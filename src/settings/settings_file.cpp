#include "settings/settings_file.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "base/stop.h"
#include "files/path.h"
#include "files/text_file.h"

namespace btq {
namespace {

// The fourth line of the settings file is always this number.
constexpr int kFourthLineValue = 0;

// An exclusive create reports a taken name as access denied, the same number as a directory that
// refuses new files. A fresh random name tells the two apart: a refusal repeats for every name,
// a clash with a random name does not.
constexpr int kTempNameAttempts = 16;

std::uint64_t RandomBits() {
  try {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // No source of randomness: the clock still makes a name that is hard to guess.
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
}

IoError CreateTemporary(TextFile& temp, const std::string& directory,
                        const TempNameSource& temp_names) {
  IoError error = kAccessDenied;
  for (int attempt = 0; attempt < kTempNameAttempts && error == kAccessDenied; ++attempt) {
    error = temp.Create(directory + temp_names(), CreateMode::kExclusive);
  }
  return error;
}

IoError WriteSettings(TextFile& file, const SettingsRecord& settings) {
  if (IoError error = file.WriteLine(settings.BbsName)) return error;
  if (IoError error = file.WriteLine(settings.PawnShopOwner)) return error;
  if (IoError error = file.WriteLine(settings.MaxTurns)) return error;
  if (IoError error = file.WriteLine(kFourthLineValue)) return error;
  return file.WriteLine(settings.GhettoName);
}

// Gives the temporary file what the settings file it replaces has beside its data.
IoError CopyAttributesOf(FileSystem& files, const std::string& replaced, TextFile& temp) {
  TextFile earlier(files);
  if (IoError error = earlier.OpenRead(replaced)) return error;
  const IoError error = temp.CopyAttributes(earlier);
  // Closed before the rename, as some systems cannot replace a file that is open.
  const IoError close_error = earlier.Close();
  return error ? error : close_error;
}

// Fills the created temporary file, makes it durable, closes it and moves it over `target`,
// which it replaces if `replaces`.
IoError FillAndMoveOver(FileSystem& files, TextFile& temp, bool replaces,
                        const SettingsRecord& settings, const std::string& target) {
  if (replaces) {
    if (IoError error = CopyAttributesOf(files, target, temp)) return error;
  }
  if (IoError error = WriteSettings(temp, settings)) return error;
  if (IoError error = temp.Sync()) return error;
  if (IoError error = temp.Close()) return error;
  return temp.Rename(target);
}

}  // namespace

std::string RandomTempName() {
  char name[64];
  std::snprintf(name, sizeof name, "%s.%016llx.tmp", std::string(kSettingsFileName).c_str(),
                static_cast<unsigned long long>(RandomBits()));
  return name;
}

void SaveSettings(Program& program) { SaveSettings(program, RandomTempName); }

void SaveSettings(Program& program, const TempNameSource& temp_names) {
  FileSystem& files = program.files;
  CheckProgramDir(program);
  // A linked settings file is replaced where the links lead; the links stay as they are.
  std::string target;
  IoCheck(files.ResolveLinks(program.ProgramDir + std::string(kSettingsFileName), &target));
  const std::string directory = DirectoryOf(target);

  FileInfo earlier;
  const IoError inspected = files.Inspect(target, &earlier);
  const bool replaces = inspected == kIoOk;
  if (inspected != kFileNotFound) IoCheck(inspected);
  // The user protected the file; creating it anew would have been refused the same way. A pipe
  // or a device of that name is no settings file to replace.
  if (replaces && (earlier.read_only || !earlier.regular)) StopWithRuntimeError(kAccessDenied);

  std::string temp_name;
  IoError error = kIoOk;
  {
    // A stop for memory between creating the temporary file and its rename or removal would
    // leave it behind; it waits until the file is gone.
    const OutOfMemoryHold hold;
    {
      TextFile temp(files);
      IoCheck(CreateTemporary(temp, directory, temp_names));
      temp_name = temp.name();
      error = FillAndMoveOver(files, temp, replaces, program.Settings, target);
      // A file still open here is closed unwritten as `temp` goes.
    }
    // The first failure is the one reported; a failure to tidy up cannot be reported as well.
    if (error != kIoOk) files.Remove(temp_name);
  }
  if (error != kIoOk) StopWithRuntimeError(error);
  IoCheck(files.SyncDirectory(directory));
}

}  // namespace btq
