#include "cli/command_line_main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure_note.h"
#include "cli/command_line.h"
#include "cli/scripted_run.h"

namespace btq {
namespace {

// Writes the text to `stream` with its line ends as the platform's: a stream opened as text
// turns "\n" into the platform's line end, so the CR of a CR LF is left out. Piece by piece, so
// that no memory is asked for.
void WritePlain(std::FILE* stream, std::string_view text) {
  while (!text.empty()) {
    const std::size_t line_end = text.find("\r\n");
    const std::size_t piece = line_end == std::string_view::npos ? text.size() : line_end;
    std::fwrite(text.data(), 1, piece, stream);
    if (line_end == std::string_view::npos) break;
    std::fputc('\n', stream);
    text.remove_prefix(piece + 2);
  }
  std::fflush(stream);
}

class StandardErrorStops final : public StopHandler {
 public:
  void Shutdown(std::string_view last_words) override {
    if (std::optional<FailureNote> failure = FailureOfThisStop()) {
      WritePlain(stderr, "btqcfg: ");
      if (!failure->path.empty()) {
        WritePlain(stderr, failure->path);
        WritePlain(stderr, ": ");
      }
      WritePlain(stderr, failure->cause);
      WritePlain(stderr, "\n");
    }
    WritePlain(stderr, last_words);
  }
};

// The standard output and error of a run from the command line.
class StandardStreams final : public LineOutput {
 public:
  explicit StandardStreams(Terminal& terminal) : terminal_(terminal) {}

  void Out(std::string_view line) override { WriteLine(stdout, line); }
  void Err(std::string_view line) override { WriteLine(stderr, line); }

 private:
  void WriteLine(std::FILE* stream, std::string_view line) {
    if (terminal_.BreakPending()) StopProgram(kBreakExitStatus, "^C\r\n");
    WritePlain(stream, line);
    WritePlain(stream, "\n");
  }

  Terminal& terminal_;
};

// Waits for a lock that another run holds, trying it again every short while, up to a number of
// seconds from the first wait in all; a break ends the wait, and the run, at once.
class LockWaitWithin final : public LockWaiter {
 public:
  LockWaitWithin(Terminal& terminal, int seconds) : terminal_(terminal), seconds_(seconds) {}

  bool WaitAgain() override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!deadline_) deadline_ = now + std::chrono::seconds(seconds_);
    if (now >= *deadline_) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
    if (terminal_.WaitForBreak(static_cast<int>(std::min(left, kPollInterval).count()))) {
      StopProgram(kBreakExitStatus, "^C\r\n");
    }
    return true;
  }

 private:
  // Short enough that a lock let go is taken soon after, long enough that waiting costs nothing.
  static constexpr std::chrono::milliseconds kPollInterval{50};

  Terminal& terminal_;
  const int seconds_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace

StopHandler& CommandLineStops() {
  static StandardErrorStops stops;
  return stops;
}

void RunFromCommandLine(std::span<char* const> arguments, Console& console, Terminal& terminal,
                        FileSystem& files) {
  SetStopHandler(&CommandLineStops());
  const CommandLine command_line =
      ParseCommandLine(std::vector<std::string>(arguments.begin(), arguments.end()));
  if (command_line.request == Request::kMenu) {
    // The menu takes the program directory from the current directory at every pass.
    IoCheck(files.ChangeDir(command_line.module_dir));
    return;
  }
  StandardStreams streams(terminal);
  Program program{console, files, {}, {}, {}};
  std::optional<LockWaitWithin> lock_waiter;
  if (command_line.wait_seconds) {
    lock_waiter.emplace(terminal, *command_line.wait_seconds);
    program.lock_waiter = &*lock_waiter;
  }
  StopProgram(RunScripted(command_line, program, streams), "");
}

}  // namespace btq
