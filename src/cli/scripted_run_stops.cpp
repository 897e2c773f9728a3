#include "cli/scripted_run_stops.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/failure_note.h"
#include "cli/json_report.h"
#include "cli/plain_output.h"

namespace btq {
namespace {

// A JSON object written straight to a stream, piece by piece.
class StreamSink final : public JsonSink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view piece) override { WritePlain(stream_, piece, TextSpelling::kUtf8); }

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

// A line written straight to a stream, piece by piece.
class PlainSink final : public PieceSink {
 public:
  explicit PlainSink(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view piece) override { WritePlain(stream_, piece); }

 private:
  std::FILE* stream_;
};

class StandardErrorStops final : public StopHandler {
 public:
  void Shutdown(std::string_view last_words) override {
    const std::optional<FailureNote> failure = FailureOfThisStop();
    WriteStopObjectIfAsked(failure, last_words);
    if (failure) {
      PlainSink err(stderr);
      WriteFailureLine(err, failure->path, failure->cause);
      WritePlain(stderr, "\n");
    }
    WritePlain(stderr, last_words);
  }
};

}  // namespace

StopHandler& ScriptedRunStops() {
  static StandardErrorStops stops;
  return stops;
}

}  // namespace btq
