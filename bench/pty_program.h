#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

namespace btq::bench {

using Clock = std::chrono::steady_clock;

// A program started in a fresh pseudo-terminal of 80 by 25 with nothing in its environment but
// TERM, typed into and read as a user would. Failures (a text that never shows, a program that
// ends early) throw std::runtime_error, since a benchmark cannot go on past them.
class PtyProgram {
 public:
  // Starts `path` in `directory`; started() is the moment just before the fork.
  PtyProgram(const std::string& path, const std::string& directory);
  // Kills the program if it still runs.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void Type(std::string_view keys);
  // Reads until `text` shows after what earlier waits matched; returns the moment it was read.
  Clock::time_point WaitFor(std::string_view text);
  // Reads to the end and returns the exit status (128 + signal when killed).
  int WaitForExit();
  // The program's peak resident memory so far (VmHWM), in KiB.
  long PeakResidentKiB() const;

  Clock::time_point started() const { return started_; }

 private:
  // Reads what is there, waiting until `deadline`; false once the program closed the terminal.
  bool Pump(Clock::time_point deadline);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool closed_ = false;
  std::string output_;
  std::size_t matched_ = 0;
  Clock::time_point started_;
};

}  // namespace btq::bench
