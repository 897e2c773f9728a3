#include "cli/command_line_main.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "cli/scripted_run.h"

namespace btq {
namespace {

// Writes the text to `stream` with its line ends as the platform's: a stream opened as text
// turns "\n" into the platform's line end, so the CR of a CR LF is left out.
void WritePlain(std::FILE* stream, std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain.push_back(text[i]);
  }
  std::fwrite(plain.data(), 1, plain.size(), stream);
  std::fflush(stream);
}

// The standard output and error, and the stop path's end of a run from the command line.
class StandardStreams final : public LineOutput, public StopHandler {
 public:
  explicit StandardStreams(Terminal& terminal) : terminal_(terminal) {}

  void Out(std::string_view line) override { WriteLine(stdout, line); }
  void Err(std::string_view line) override { WriteLine(stderr, line); }

  void Shutdown(std::string_view last_words) override { WritePlain(stdout, last_words); }
  void Explain(std::string_view reason) override {
    WritePlain(stderr, "btqcfg: " + std::string(reason) + "\n");
  }

 private:
  void WriteLine(std::FILE* stream, std::string_view line) {
    if (terminal_.BreakPending()) StopProgram(kBreakExitStatus, "^C\r\n");
    WritePlain(stream, std::string(line) + "\n");
  }

  Terminal& terminal_;
};

}  // namespace

void RunFromCommandLine(const CommandLine& command_line, Console& console, Terminal& terminal,
                        FileSystem& files) {
  StandardStreams streams(terminal);
  SetStopHandler(&streams);
  Program program{console, files, {}, {}, {}};
  StopProgram(RunScripted(command_line, program, streams), "");
}

}  // namespace btq
