#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace btq::testing {

// A program running in a pseudo-terminal of 80 by 25, with nothing in its environment but TERM
// (xterm unless asked otherwise), typed into and read as a user would. The end-to-end tests and the
// benchmark drive the real program through it.
class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::string directory;         // where the program starts
    bool as_unprivileged = false;  // run as the user "nobody" (the tests may run as root)
    // Run in the child just before the program starts in it, with the terminal as its standard
    // descriptors: to set a limit, close a descriptor, or start the program as a job.
    std::function<void()> before_exec = nullptr;
    // More of the environment besides TERM, as "NAME=value".
    std::vector<std::string> environment = {};
    // The program's arguments after its name.
    std::vector<std::string> arguments = {};
    // The terminal's type, as TERM; nothing: no TERM at all.
    std::optional<std::string> term = "xterm";
  };

  static constexpr std::chrono::milliseconds kPatience{10000};

  PtySession(const std::string& program, const Options& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types the bytes as keys.
  void Type(std::string_view keys);
  // Waits until the text, escape sequences left out, shows after what earlier waits matched.
  // False when it has not appeared within kPatience or the program ended without it.
  bool WaitFor(std::string_view text);
  // Waits until the bytes, escape sequences included, show in the output after `from`.
  bool WaitForBytes(std::string_view bytes, std::size_t from = 0);
  // Waits for the program to end and returns its exit status (128 + signal when killed).
  int WaitForExit();
  // Sends a signal to the program.
  void Signal(int signal_number);

  // Everything the program wrote, as bytes, and as text without escape sequences.
  const std::string& output() const { return output_; }
  std::string text() const;
  // The terminal's modes before the program started and now.
  const struct termios& modes_at_start() const { return modes_at_start_; }
  struct termios ModesNow() const;
  // Sets the terminal's modes from outside, as a shell does between jobs.
  void SetModes(const struct termios& modes);
  pid_t pid() const { return pid_; }
  // The terminal's foreground process group.
  pid_t ForegroundGroup() const;
  // The moment just before the program was started, and the moment the last WaitFor matched.
  Clock::time_point started() const { return started_; }
  Clock::time_point matched_at() const { return matched_at_; }
  // The program's peak resident memory so far (VmHWM), in KiB; -1 when it cannot be read.
  long PeakResidentKiB() const;

 private:
  // Reads what the program wrote, waiting at most `wait`; false once it has closed the terminal.
  bool Pump(std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t pid_ = -1;
  int exit_status_ = -1;
  bool closed_ = false;
  std::string output_;
  std::size_t matched_ = 0;  // where the next WaitFor starts looking, in text()
  struct termios modes_at_start_ {};
  Clock::time_point started_;
  Clock::time_point matched_at_;
};

// Text without the terminal's escape sequences (CSI and SS3 forms).
std::string StripEscapes(std::string_view bytes);

}  // namespace btq::testing
