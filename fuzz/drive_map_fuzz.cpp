// Fuzz target: a DOS emulator's drive map and the paths read against it.
//
// The input is three lines: a drive map as the environment gives it, a typed game directory, and
// a current directory. For the POSIX and the Windows naming alike, whatever the bytes: a path read
// as DOS has only DOS names and a mapped drive; a host directory made absolute has no ".", ".."
// or doubled separator; and a host directory the game can see has a DOS form that leads back to
// it, part for part, without regard to case.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/drive_map.h"
#include "fuzz_check.h"

namespace btq {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);
  return parts;
}

bool IsSeparator(char c, const HostPaths& paths) {
  return c == paths.separator || (paths.drive_letters && c == '/');
}

void CheckAbsolute(const std::string& dir, const HostPaths& paths) {
  FUZZ_CHECK(!dir.empty() && dir.back() == paths.separator);
  // After the root ("/", "C:\" or "\\server\share\"), parts of one or more characters.
  const std::size_t unc = dir.rfind(std::string(2, paths.separator), 0) == 0 ? 2 : 0;
  for (std::size_t i = unc + 1; i < dir.size(); ++i) {
    FUZZ_CHECK(!(IsSeparator(dir[i], paths) && IsSeparator(dir[i - 1], paths)));
  }
  // The server and the share of "\\server\share\" are the root's, whatever they are called.
  const std::vector<std::string> parts = Split(dir, paths.separator);
  for (std::size_t i = unc == 0 ? 0 : 4; i < parts.size(); ++i) {
    FUZZ_CHECK(parts[i] != "." && parts[i] != "..");
  }
}

void CheckPaths(const HostPaths& paths, std::string_view drives, std::string_view typed,
                std::string_view current) {
  DriveMap map;
  if (map.AddList(drives, paths)) return;
  for (const MappedDrive& drive : map.drives()) {
    FUZZ_CHECK(drive.letter >= 'A' && drive.letter <= 'Z');
    CheckAbsolute(drive.folder, paths);
  }

  std::string problem;
  const std::optional<DosPath> dos = ReadDosPath(map, typed, 'D', &problem);
  FUZZ_CHECK(dos.has_value() == problem.empty());
  if (dos) {
    FUZZ_CHECK(map.Find(dos->drive) != nullptr);
    for (const std::string& part : dos->parts) FUZZ_CHECK(!DosNameProblem(part));
  }

  // A current directory is absolute; make one of the bytes.
  const std::string current_dir = AbsoluteHostDir(current, std::string(1, paths.separator), paths);
  CheckAbsolute(current_dir, paths);
  const std::string host_dir = AbsoluteHostDir(typed, current_dir, paths);
  CheckAbsolute(host_dir, paths);

  const DirResult seen = DosFormOf(map, host_dir, paths);
  FUZZ_CHECK(seen.dir.empty() != seen.problem.empty());
  if (seen.dir.empty()) return;
  FUZZ_CHECK(seen.dir.size() >= 3 && seen.dir.substr(1, 2) == ":\\" && seen.dir.back() == '\\');
  for (char c : seen.dir) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
  problem.clear();
  const std::optional<DosPath> back = ReadDosPath(map, seen.dir, 'D', &problem);
  FUZZ_CHECK(back.has_value());
  const MappedDrive* drive = map.Find(back->drive);
  FUZZ_CHECK(drive != nullptr);
  std::string again = drive->folder;
  for (const std::string& part : back->parts) again += part + paths.separator;
  FUZZ_CHECK(SameDosName(again, host_dir));
}

}  // namespace
}  // namespace btq

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  if (first == std::string_view::npos) return 0;
  const std::size_t second = input.find('\n', first + 1);
  if (second == std::string_view::npos) return 0;
  const std::string_view drives = input.substr(0, first);
  const std::string_view typed = input.substr(first + 1, second - first - 1);
  const std::string_view current = input.substr(second + 1);
  btq::CheckPaths(btq::kPosixPaths, drives, typed, current);
  btq::CheckPaths(btq::kWindowsPaths, drives, typed, current);
  return 0;
}
