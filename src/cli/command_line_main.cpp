#include "cli/command_line_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "cli/scripted_run.h"

namespace btq {
namespace {

// The status of a run whose help or version could not be written.
constexpr int kWriteErrorStatus = 1;

// Writes the text to `stream` with its line ends as the platform's: a stream opened as text
// turns "\n" into the platform's line end, so the CR of a CR LF is left out. False, with errno
// set, when the stream did not take all of it.
bool WritePlain(std::FILE* stream, std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain.push_back(text[i]);
  }
  const bool written = std::fwrite(plain.data(), 1, plain.size(), stream) == plain.size();
  return std::fflush(stream) == 0 && written;
}

// The standard output and error, and the stop path's end of a run from the command line.
class StandardStreams final : public LineOutput, public StopHandler {
 public:
  explicit StandardStreams(Terminal& terminal) : terminal_(terminal) {}

  void Out(std::string_view line) override {
    if (!WriteLine(stdout, line) && out_error_ == 0) out_error_ = errno;
  }
  void Err(std::string_view line) override { WriteLine(stderr, line); }

  void Shutdown(std::string_view last_words) override { WritePlain(stdout, last_words); }

  // The system's error number of the first line that standard output did not take; 0 if none.
  int out_error() const { return out_error_; }

 private:
  bool WriteLine(std::FILE* stream, std::string_view line) {
    if (terminal_.BreakPending()) StopProgram(kBreakExitStatus, "^C\r\n");
    return WritePlain(stream, std::string(line) + "\n");
  }

  Terminal& terminal_;
  int out_error_ = 0;
};

}  // namespace

void RunFromCommandLine(const CommandLine& command_line, Console& console, Terminal& terminal,
                        FileSystem& files) {
  StandardStreams streams(terminal);
  SetStopHandler(&streams);
  Program program{console, files, {}, {}, {}};
  const int status = RunScripted(command_line, program, streams);
  // Help and the version are all that such a run does, so output that cannot be written (a full
  // disk, a closed pipe) fails it, as with GNU tools. A command's report line comes after its
  // work, which its status tells.
  const bool output_is_the_job =
      command_line.request == Request::kHelp || command_line.request == Request::kVersion;
  if (output_is_the_job && streams.out_error() != 0) {
    streams.Err(std::string("btqcfg: write error: ") + std::strerror(streams.out_error()));
    StopProgram(kWriteErrorStatus, "");
  }
  StopProgram(status, "");
}

}  // namespace btq
