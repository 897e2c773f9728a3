#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/pty_session.h"
#include "support/sample_settings.h"

namespace btq::testing {

// The emulator that runs the program when it is built for another processor, as its command
// line ("qemu-aarch64 -L /usr/aarch64-linux-gnu"); empty when it runs natively.
inline std::string Emulator() {
  const char* emulator = std::getenv("BTQCFG_EMULATOR");
  return emulator != nullptr ? emulator : "";
}

// The program under test, as the build made it; under an emulator the script that starts it
// through the emulator.
inline std::string ProgramPath() {
#ifdef BTQCFG_PROGRAM_UNDER_EMULATOR
  if (!Emulator().empty()) return BTQCFG_PROGRAM_UNDER_EMULATOR;
#endif
  return BTQCFG_PROGRAM;
}

// The file that the program's process runs, as /proc/PID/exe names it: the emulator's, where
// one runs it.
inline std::string ProgramImage() {
  const std::string emulator = Emulator();
  if (!emulator.empty()) return emulator.substr(0, emulator.find(' '));
  return std::filesystem::canonical(BTQCFG_PROGRAM).string();
}

inline constexpr char kMenuPrompt[] = "Pick one -> ";
inline constexpr char kPause[] = "<hit a key>";

// The prompts and report lines of Install and Uninstall, and the entry's title line.
inline constexpr char kInstallPrompt[] = "Path to VORN? -> ";
inline constexpr char kUninstallPrompt[] = "Path to VORN -> ";
inline constexpr char kInstalled[] = "Beyond the quarry is now installed!";
inline constexpr char kAlreadyInstalled[] = "Beyond the Quarry is already installed!";
inline constexpr char kRemoved[] = "Beyond the Quarry has been removed!";
inline constexpr char kNotInstalled[] = "Beyond the quarry was not installed!";
inline constexpr char kInstallNoList[] = "3rdplayer.dat file NOT found, igm NOT installed!";
inline constexpr char kUninstallNoList[] =
    "3rdparty.dat file NOT found in that path, function aborted!";
inline constexpr char kTitleLine[] = "`0Beyond The Quarry\r\n";

// The report lines of the status command and of Configure.
inline constexpr char kStatusNoList[] = "3rdparty.dat file NOT found in that path.";
inline constexpr char kStatusNotInstalled[] = "Beyond the Quarry is not installed.";
inline constexpr char kStatusInstalled[] = "Beyond the Quarry is installed.";
inline constexpr char kSavedLine[] = "Configuration file saved.";
inline constexpr char kUnchangedLine[] = "Configuration file unchanged.";

// A report line as a run from the command line writes it to standard output.
inline std::string OutLine(const char* line) { return std::string(line) + "\n"; }

// How many times `what` stands in `text`.
inline int Occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Keys as a terminal sends them.
inline constexpr char kF1[] = "\x1bOP";
inline constexpr char kUp[] = "\x1b[A";
inline constexpr char kEnter[] = "\r";

// Types each answer once its prompt shows, the whole prompt, so that a prompt no answer is meant
// for gets none; false when a prompt did not show.
inline bool AnswerEach(PtySession& session, const Dialogue& dialogue) {
  for (const Answer& answer : dialogue) {
    if (!session.WaitFor(answer.prompt)) return false;
    session.Type(answer.keys);
  }
  return true;
}

// How a command run from the menu ended.
struct Outcome {
  std::string text;  // what the screen showed
  int status;        // the exit status
};

// Starts the program in `options.directory`, chooses `key` at the menu and answers the prompt
// with `typed`. At the pause it quits with "5"; a program that stops earlier is waited for.
inline Outcome RunCommand(char key, const std::string& prompt, const std::string& typed,
                          const PtySession::Options& options) {
  PtySession session(ProgramPath(), options);
  EXPECT_TRUE(session.WaitFor(kMenuPrompt));
  session.Type(std::string(1, key));
  EXPECT_TRUE(session.WaitFor(prompt));
  session.Type(typed + kEnter);
  if (session.WaitFor(kPause)) session.Type("5");
  const int status = session.WaitForExit();
  return {session.text(), status};
}

// Whether `name` is of the pattern of the copies the program makes beside the files it replaces:
// BTQ?????.TMP, five hexadecimal digits in upper case.
inline bool IsCopyName(const std::string& name) {
  return name.size() == 12 && name.rfind("BTQ", 0) == 0 && name.compare(8, 4, ".TMP") == 0 &&
         name.find_first_not_of("0123456789ABCDEF", 3) == 8;
}

// The full name of a copy of the program's in `directory`; empty when there is none.
inline std::string CopyIn(const std::filesystem::path& directory) {
  for (const auto& file : std::filesystem::directory_iterator(directory)) {
    if (IsCopyName(file.path().filename().string())) return file.path().string();
  }
  return "";
}

// A directory as the program sees it from inside: its real path with the separator at its end.
inline std::string RealDir(const std::filesystem::path& path) {
  return std::filesystem::canonical(path).string() + "/";
}

// Whether the screen ends with the runtime-error line of `error`: "Runtime error NNN at
// XXXX:YYYY." and CR LF, the location in upper-case hexadecimal digits.
inline bool EndsWithRuntimeError(const std::string& text, int error) {
  char number[4];
  std::snprintf(number, sizeof number, "%03d", error);
  const std::string start = std::string("Runtime error ") + number + " at ";
  const std::string location = "XXXX:XXXX";
  const std::size_t at = text.rfind(start);
  if (at == std::string::npos) return false;
  const std::string rest = text.substr(at + start.size());
  if (rest.size() != location.size() + 3 || rest.substr(location.size()) != ".\r\n") return false;
  for (std::size_t i = 0; i < location.size(); ++i) {
    const char c = rest[i];
    const bool hex_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (location[i] == ':' ? c != ':' : !hex_digit) return false;
  }
  return true;
}

// A list of `lines` lines of other modules with `entry` in the middle, and the list without it.
struct ListAroundEntry {
  std::string with_entry;
  std::string without_entry;
};
inline ListAroundEntry LongListAroundEntry(int lines, const std::string& entry) {
  ListAroundEntry lists;
  for (int i = 0; i < lines; ++i) {
    const std::string line = "/srv/bbs/mod" + std::to_string(i) + "/MOD.EXE * /srv/bbs/vorn/\r\n";
    lists.with_entry += line;
    lists.without_entry += line;
    if (i == lines / 2) lists.with_entry += entry;
  }
  return lists;
}

// Waits until `ready` holds, looking every millisecond, for ten seconds at most.
inline bool WaitUntil(const std::function<bool()>& ready) {
  for (int polls = 0; polls < 10000; ++polls) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Runs a shell command, quietly; whether it succeeded.
inline bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace btq::testing
