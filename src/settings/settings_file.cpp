#include "settings/settings_file.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/failure_note.h"
#include "base/stop.h"
#include "files/own_copy.h"
#include "files/path.h"
#include "files/replace_file.h"
#include "files/text_file.h"
#include "program/settings_table.h"

namespace btq {
namespace {

// The lines of the settings file, without their line ends.
std::array<std::string, kSettingsFileLineCount> SettingsFileLines(const SettingsRecord& settings) {
  std::array<std::string, kSettingsFileLineCount> lines;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const Setting* setting = SettingOnLine(index + 1);
    lines[index] =
        setting ? SettingValue(*setting, settings) : std::string(kFixedSettingsLine.text);
  }
  return lines;
}

IoError WriteSettings(TextFile& file, const SettingsRecord& settings) {
  for (const std::string& line : SettingsFileLines(settings)) {
    if (IoError error = file.WriteLine(line)) return error;
  }
  return kIoOk;
}

std::string LineName(std::size_t index) {
  const Setting* setting = SettingOnLine(index + 1);
  return "line " + std::to_string(index + 1) + " (" +
         std::string(setting ? setting->what : kFixedSettingsLine.what) + ")";
}

// Reads a number as the settings file holds it: decimal digits without a leading zero.
std::optional<std::int32_t> ReadDecimal(const std::string& line) {
  const bool decimal = !line.empty() && line.size() <= 5 && line[0] != '0' &&
                       line.find_first_not_of("0123456789") == std::string::npos;
  if (!decimal) return std::nullopt;
  return std::stoi(line);
}

// What is wrong with `line` as the line `index` of the settings file, if anything; its value goes
// to `*settings`.
std::optional<std::string> TakeSettingsLine(std::size_t index, const std::string& line,
                                            SettingsRecord* settings) {
  // An editor or a template that writes LF line ends gives lines that end with LF alone, which
  // the text-file rules take for no line end at all.
  if (line.find('\n') != std::string::npos) {
    return "line " + std::to_string(index + 1) + " ends with LF alone; the module needs CR LF";
  }
  const Setting* setting = SettingOnLine(index + 1);
  if (!setting) {
    if (line == kFixedSettingsLine.text) return std::nullopt;
    return LineName(index) + " is '" + line + "'";
  }
  if (setting->IsText()) {
    if (line.size() > setting->most_bytes) {
      return LineName(index) + " is longer than a typed line's " +
             std::to_string(setting->most_bytes) + " bytes";
    }
    if (HoldsControlByte(line)) return LineName(index) + " holds a control character";
    settings->*setting->text = line;
    return std::nullopt;
  }
  const std::optional<std::int32_t> value = ReadDecimal(line);
  if (!value || !InRange(*setting, *value)) {
    return LineName(index) + " is '" + line + "', not a whole number from " +
           std::to_string(setting->fewest) + " to " + std::to_string(setting->most);
  }
  SetNumber(*setting, *value, *settings);
  return std::nullopt;
}

// What keeps an earlier settings file from being replaced, each refused with access denied
// before anything is written, in this order.
struct Refusal {
  bool (*applies)(const FileInfo& earlier);
  const char* cause;
};
constexpr Refusal kRefusals[] = {
    // A pipe or a device of that name is no settings file to replace.
    {[](const FileInfo& earlier) { return !earlier.regular; }, "not a regular file"},
    // The user protected the file; creating it anew would have been refused the same way.
    {[](const FileInfo& earlier) { return earlier.read_only; }, "read-only"},
    // Marked so that not even root may rename over it.
    {[](const FileInfo& earlier) { return earlier.immutable; }, "immutable (chattr +i)"},
    {[](const FileInfo& earlier) { return earlier.append_only; }, "append-only (chattr +a)"},
};

// Writes `settings` to a copy beside `target` and renames it over it; `replaces` tells whether
// there is a file `target` to replace.
IoError WriteSettingsFile(FileSystem& files, const std::string& target, bool replaces,
                          const SettingsRecord& settings, const CopyNameSource& names) {
  OwnCopy copy(files);
  // A copy that replaces a settings file is for its owner alone until it has the old file's
  // permissions: with a wide umask anyone could otherwise open it for writing meanwhile, and keep
  // that handle on the new settings file. A new settings file takes the umask's bits.
  if (IoError error =
          copy.Make(DirectoryOf(target), names,
                    replaces ? CreateMode::kExclusiveOwnerOnly : CreateMode::kExclusive)) {
    return error;
  }
  if (replaces) {
    if (IoError error = TakeAttributes(files, target, copy.file())) return error;
  }
  if (IoError error = WriteSettings(copy, settings)) return error;
  if (IoError error = copy.Sync()) return error;
  return RenameOver(files, copy, target);
}

}  // namespace

const std::string& SettingsPath(Program& program) {
  GameView& view = program.View;
  if (view.settings_file.empty()) {
    view.settings_file = HostFileName(program, view.module_dir, kSettingsFileName);
  }
  return view.settings_file;
}

void CheckSettingsFileName(const Program& program) {
  CheckModuleFileName(program, kSettingsFileName);
}

std::string SettingsFileBytes(const SettingsRecord& settings) {
  std::string bytes;
  for (const std::string& line : SettingsFileLines(settings)) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

bool SettingsFileHolds(Program& program, const SettingsRecord& settings) {
  const std::string wanted = SettingsFileBytes(settings);
  TextFile file(program.files);
  const IoError opened = file.OpenRead(SettingsPath(program));
  if (opened == kFileNotFound) return false;
  IoCheck(opened);
  // One byte more than wanted tells a longer file from an equal one.
  std::string held;
  IoCheck(file.ReadBytes(&held, wanted.size() + 1));
  IoCheck(file.Close());
  return held == wanted;
}

SettingsFileState LoadSettings(Program& program, SettingsRecord* settings, std::string* problem) {
  TextFile file(program.files);
  const IoError opened = file.OpenRead(SettingsPath(program));
  if (opened == kFileNotFound) return SettingsFileState::kMissing;
  IoCheck(opened);
  SettingsRecord read;
  std::optional<std::string> wrong;
  std::size_t lines = 0;
  for (bool at_end = false; !wrong;) {
    IoCheck(file.AtEnd(&at_end));
    if (at_end) break;
    if (lines == kSettingsFileLineCount) {
      wrong = "holds more than " + CountInWords(kSettingsFileLineCount) + " lines";
      break;
    }
    std::string line;
    IoCheck(file.ReadLine(&line));
    wrong = TakeSettingsLine(lines++, line, &read);
  }
  IoCheck(file.Close());
  if (!wrong && lines < kSettingsFileLineCount) {
    wrong = "holds " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + ", not " +
            CountInWords(kSettingsFileLineCount);
  }
  if (wrong) {
    *problem = *wrong;
    return SettingsFileState::kNotAsWritten;
  }
  *settings = read;
  return SettingsFileState::kRead;
}

void SaveSettings(Program& program) { SaveSettings(program, RandomCopyName); }

void SaveSettings(Program& program, const CopyNameSource& temp_names) {
  FileSystem& files = program.files;
  CheckProgramDirStillThere(program);
  CheckSettingsFileName(program);
  // A linked settings file is replaced where the links lead; the links stay as they are.
  std::string target;
  IoCheck(files.ResolveLinks(SettingsPath(program), &target));

  FileInfo earlier;
  const IoError inspected = files.Inspect(target, &earlier);
  const bool replaces = inspected == kIoOk;
  if (inspected != kFileNotFound) IoCheck(inspected);
  if (replaces) {
    for (const Refusal& refusal : kRefusals) {
      if (refusal.applies(earlier)) {
        StopWithRuntimeError(NoteFailure(kAccessDenied, target, refusal.cause));
      }
    }
  }
  // The copy is made beside the file: a directory that would refuse it is named now, also in a
  // dry run.
  IoCheck(files.CheckMayReplaceIn(DirectoryOf(target)));
  // Everything but the change has been done.
  if (program.dry_run) return;

  IoCheck(WriteSettingsFile(files, target, replaces, program.Settings, temp_names));
}

}  // namespace btq
