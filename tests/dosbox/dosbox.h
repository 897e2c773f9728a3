#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace btq::testing {

// Where the build put the DOS programs of these tests (LAUNCH.COM, MODULE.COM); empty when nasm
// was not there to assemble them.
inline std::string DosProgramsDir() { return BTQCFG_DOS_PROGRAMS; }

// The DOS emulator's program on the PATH, or empty.
inline std::string DosBoxProgram() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/dosbox";
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Why the tests cannot run the emulator here, or nothing.
inline std::string DosBoxMissing() {
  if (DosProgramsDir().empty())
    return "nasm was not found when the build was configured, so the DOS programs of these tests "
           "were not assembled (scripts/ensure-tools.sh --tests installs it)";
  if (DosBoxProgram().empty())
    return "dosbox is not on the PATH (scripts/ensure-tools.sh --tests installs it)";
  return "";
}

// Writes `bytes` into the file `path`, replacing what it held.
inline void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One drive of the emulator: its letter and the host folder it shows.
using Mount = std::pair<char, std::string>;

// Runs DOSBox headless: a configuration of its own mounts `mounts`, the programs of these tests as
// drive T: and a results folder as drive R:, runs `lines` as its start-up batch and ends.
// Returns what the results folder then holds by name, or fails the test when the emulator did not
// end within its time.
class DosBox {
 public:
  using Results = ScratchDir::Listing;

  // `mount_lines` are put first as they stand, for mounts written by the test itself. The
  // emulator runs in `home`, its home directory too, or in one of its own when none is given.
  static Results Run(const std::vector<Mount>& mounts, const std::vector<std::string>& lines,
                     const std::vector<std::string>& mount_lines = {},
                     const std::string& home = "") {
    ScratchDir own_home;  // the emulator keeps its own settings in the home directory
    const std::string home_dir = home.empty() ? own_home.path().string() : home;
    ScratchDir results;
    std::string conf =
        "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
        "[cpu]\ncycles=max\n[autoexec]\n";
    for (const std::string& line : mount_lines) conf += line + "\n";
    for (const auto& [letter, folder] : mounts) conf += Line("mount", letter, folder);
    conf += Line("mount", 'T', DosProgramsDir());
    conf += Line("mount", 'R', results.path().string());
    for (const std::string& line : lines) conf += line + "\n";
    conf += "exit\n";
    own_home.Write("btqcfg.conf", conf);
    const ProgramRun run = RunProgram(
        "/usr/bin/timeout",
        {"120", DosBoxProgram(), "-conf", own_home.File("btqcfg.conf"), "-noconsole"}, home_dir,
        {"HOME=" + home_dir, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(run.status, 0) << "the emulator did not end by itself:\n" << run.out << run.err;
    return ScratchDir::ListDirectory(results.path().string());
  }

 private:
  static std::string Line(const char* command, char letter, const std::string& folder) {
    return std::string(command) + " " + letter + " \"" + folder + "\"\n";
  }
};

// What the launcher and the stand-in module wrote, line by line: the first word of each line (RUN,
// TAIL, CFG, LIST, EXIT, EXEC, NO, ...) and the rest.
struct LaunchRecord {
  std::string run;        // the entry's command line, or empty when none was found
  std::string tail;       // the command tail the module got
  std::string cfg_path;   // the settings file the module opened
  std::string cfg;        // its bytes, or "ERR NN"
  std::string list_path;  // the list the module opened
  std::string list;       // its bytes, or "ERR NN"
  std::string end;        // "EXIT NN", "EXEC ERROR NN", "NO ENTRY" or "LIST ERR NN"
};

inline std::string FromHex(const std::string& hex) {
  if (hex.starts_with("ERR ")) return hex;
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return bytes;
}

inline LaunchRecord ReadLaunchRecord(const std::string& text) {
  LaunchRecord record;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    // Path and bytes after "CFG " and "LIST ".
    auto file = [&line](std::size_t start, std::string* path, std::string* bytes) {
      const std::size_t space = line.find(' ', start);
      *path = line.substr(start, space - start);
      *bytes = space == std::string::npos ? "" : FromHex(line.substr(space + 1));
    };
    if (line.starts_with("RUN ")) {
      record.run = line.substr(4);
    } else if (line.starts_with("TAIL[") && line.ends_with("]")) {
      record.tail = line.substr(5, line.size() - 6);
    } else if (line.starts_with("CFG ")) {
      file(4, &record.cfg_path, &record.cfg);
    } else if (line.starts_with("LIST ") && !line.starts_with("LIST ERR")) {
      file(5, &record.list_path, &record.list);
    } else {
      record.end = line;
    }
  }
  return record;
}

}  // namespace btq::testing
