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

#include "base/failure_note.h"
#include "cli/command_line.h"
#include "cli/console_stream.h"
#include "cli/json_report.h"
#include "cli/scripted_run.h"

namespace btq {
namespace {

// The status of a run whose help or version could not be written, as with GNU tools.
constexpr int kInfoWriteErrorStatus = 1;

// Writes the text to `stream` with its line ends as the platform's: a stream opened as text
// turns "\n" into the platform's line end, so the CR of a CR LF is left out. Piece by piece, so
// that no memory is asked for. A console takes the text's characters instead, line ends and
// all. False, with errno set, when the stream did not take all of it.
bool WritePlain(std::FILE* stream, std::string_view text) {
  if (IsConsole(stream)) return std::fflush(stream) == 0 && WriteToConsole(stream, text);
  bool written = true;
  while (!text.empty()) {
    const std::size_t line_end = text.find("\r\n");
    const std::size_t piece = line_end == std::string_view::npos ? text.size() : line_end;
    written = std::fwrite(text.data(), 1, piece, stream) == piece && written;
    if (line_end == std::string_view::npos) break;
    written = std::fputc('\n', stream) != EOF && written;
    text.remove_prefix(piece + 2);
  }
  return std::fflush(stream) == 0 && written;
}

// A JSON object written straight to a stream, piece by piece.
class StreamSink final : public JsonSink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view piece) override { WritePlain(stream_, piece); }

 private:
  std::FILE* stream_;
};

// With --json, a command that stops writes its object too, with what the stop line names.
void WriteStopObjectIfAsked(const std::optional<FailureNote>& failure,
                            std::string_view last_words) {
  JsonCommand& json = JsonCommandOfThisRun();
  if (!json.active) return;
  json.active = false;
  StreamSink out(stdout);
  if (failure) {
    WriteStopObject(out, json, "failed", failure->error, failure->path, failure->cause);
  } else if (!last_words.empty()) {
    WriteStopObject(out, json, "broken-off", kBreakExitStatus, "", "broken off");
  } else {
    return;
  }
  WritePlain(stdout, "\n");
}

class StandardErrorStops final : public StopHandler {
 public:
  void Shutdown(std::string_view last_words) override {
    const std::optional<FailureNote> failure = FailureOfThisStop();
    WriteStopObjectIfAsked(failure, last_words);
    if (failure) {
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

  void Out(std::string_view line) override {
    if (!WriteLine(stdout, line) && out_error_ == 0) out_error_ = errno;
  }
  void Err(std::string_view line) override { WriteLine(stderr, line); }

  // The system's error number of the first line that standard output did not take; 0 if none.
  int out_error() const { return out_error_; }

 private:
  bool WriteLine(std::FILE* stream, std::string_view line) {
    if (terminal_.BreakPending()) StopProgram(kBreakExitStatus, "^C\r\n");
    const bool written = WritePlain(stream, line);
    return WritePlain(stream, "\n") && written;
  }

  Terminal& terminal_;
  int out_error_ = 0;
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

StopHandler& CommandLineStops() {
  static StandardErrorStops stops;
  return stops;
}

CommandLine RunFromCommandLine(CommandLine command_line, Console& console, Terminal& terminal,
                               FileSystem& files) {
  SetStopHandler(&CommandLineStops());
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
  const int status = RunScripted(command_line, program, streams);
  // Output that cannot be written (a full disk, a closed pipe) fails the run: a script that reads
  // the report would otherwise take nothing for an answer. A command's work, done before its
  // report, stands.
  if (streams.out_error() != 0) {
    streams.Err(std::string("btqcfg: write error: ") + std::strerror(streams.out_error()));
    const bool output_is_the_job =
        command_line.request == Request::kHelp || command_line.request == Request::kVersion;
    StopProgram(output_is_the_job ? kInfoWriteErrorStatus : kOutputErrorStatus, "");
  }
  StopProgram(status, "");
}

}  // namespace btq
