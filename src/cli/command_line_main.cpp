#include "cli/command_line_main.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "cli/command_line.h"
#include "cli/console_stream.h"
#include "cli/dosbox_drives.h"
#include "cli/exit_status.h"
#include "cli/plain_output.h"
#include "cli/scripted_run.h"
#include "cli/scripted_run_stops.h"

namespace btq {
namespace {

// Writes the text to `stream`, the stream's first use, as WritePlain does, but where the stream
// is no console in one write: unbuffered, stdio hands the whole piece to the system at once,
// where its buffer would hand it over a buffer's worth at a time. A reader that leaves after the
// first line (`| head -1`) then finds the rest in the pipe, and no later write fails.
bool WriteAtOnce(std::FILE* stream, std::string_view text) {
  if (!IsConsole(stream)) std::setvbuf(stream, nullptr, _IONBF, 0);
  return WritePlain(stream, text);
}

// The standard output and error of a run from the command line.
class StandardStreams final : public LineOutput {
 public:
  explicit StandardStreams(Terminal& terminal) : terminal_(terminal) {}

  void Out(std::string_view line) override { OutSpelt(line, TextSpelling::kProgram); }
  void Err(std::string_view line) override { WriteLine(stderr, line, TextSpelling::kProgram); }
  void OutJson(std::string_view line) override { OutSpelt(line, TextSpelling::kUtf8); }

  // Whole lines ended by "\n" at once, as the first output: in one write where it can be.
  void OutAtOnce(std::string_view lines) {
    if (terminal_.BreakPending()) StopProgram(kBreakExitStatus, "^C\r\n");
    if (!WriteAtOnce(stdout, lines) && out_error_ == 0) out_error_ = errno;
  }

  // The system's error number of the first line that standard output did not take; 0 if none.
  int out_error() const { return out_error_; }

 private:
  void OutSpelt(std::string_view line, TextSpelling spelling) {
    if (!WriteLine(stdout, line, spelling) && out_error_ == 0) out_error_ = errno;
  }
  bool WriteLine(std::FILE* stream, std::string_view line, TextSpelling spelling) {
    if (terminal_.BreakPending()) StopProgram(kBreakExitStatus, "^C\r\n");
    const bool written = WritePlain(stream, line, spelling);
    return WritePlain(stream, "\n") && written;
  }

  Terminal& terminal_;
  int out_error_ = 0;
};

// The lines of standard output gathered into one text; standard error's go on to `errors`.
class GatheredLines final : public LineOutput {
 public:
  explicit GatheredLines(LineOutput& errors) : errors_(errors) {}

  void Out(std::string_view line) override {
    text_.append(line);
    text_.push_back('\n');
  }
  void Err(std::string_view line) override { errors_.Err(line); }

  const std::string& text() const { return text_; }

 private:
  LineOutput& errors_;
  std::string text_;
};

// Waits for a lock that another run holds, as long at a time as the lock's taker asks, up to a
// number of seconds from the first wait in all; a break ends the wait, and the run, at once.
class LockWaitWithin final : public LockWaiter {
 public:
  LockWaitWithin(Terminal& terminal, int seconds) : terminal_(terminal), seconds_(seconds) {}

  bool WaitAgain(int milliseconds) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!deadline_) deadline_ = now + std::chrono::seconds(seconds_);
    if (now >= *deadline_) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now);
    const std::chrono::milliseconds asked(milliseconds);
    if (terminal_.WaitForBreak(static_cast<int>(std::min(left, asked).count()))) {
      StopProgram(kBreakExitStatus, "^C\r\n");
    }
    return true;
  }

 private:
  Terminal& terminal_;
  const int seconds_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

}  // namespace

CommandLine RunFromCommandLine(CommandLine command_line, Console& console, Terminal& terminal,
                               FileSystem& files) {
  SetStopHandler(&ScriptedRunStops());
  std::vector<std::string> notes;
  TakeDosBoxConf(command_line, files, &notes);
  if (command_line.request == Request::kMenu) {
    // The menu takes the program directory from the current directory at every pass.
    if (!command_line.module_dir.empty()) IoCheck(files.ChangeDir(command_line.module_dir));
    return command_line;
  }
  StandardStreams streams(terminal);
  for (const std::string& note : notes) streams.Err("btqcfg: " + note);
  Program program{console, files, {}, {}, {}};
  std::optional<LockWaitWithin> lock_waiter;
  if (command_line.wait_seconds) {
    lock_waiter.emplace(terminal, *command_line.wait_seconds);
    program.lock_waiter = &*lock_waiter;
  }
  int status = 0;
  const bool output_is_the_job =
      command_line.request == Request::kHelp || command_line.request == Request::kVersion;
  if (output_is_the_job) {
    // The help and the version go out in one write, so that a reader that takes only their
    // first line does not break the rest off with a write error.
    GatheredLines gathered(streams);
    status = RunScripted(command_line, program, gathered);
    streams.OutAtOnce(gathered.text());
  } else {
    status = RunScripted(command_line, program, streams);
  }
  // Output that cannot be written (a full disk, a closed pipe) fails the run: a script that reads
  // the report would otherwise take nothing for an answer. A command's work, done before its
  // report, stands.
  if (streams.out_error() != 0) {
    streams.Err(std::string("btqcfg: write error: ") + std::strerror(streams.out_error()));
    StopProgram(
        ExitCode(output_is_the_job ? ExitStatus::kInfoNotWritten : ExitStatus::kOutputError), "");
  }
  StopProgram(status, "");
}

}  // namespace btq
