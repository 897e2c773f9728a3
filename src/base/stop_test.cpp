#include "base/stop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "support/death_test.h"

namespace btq {
namespace {

using testing::Exactly;
using testing::SendStdoutToStderr;

std::string Hex4(unsigned value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", value);
  return digits;
}

TEST(RuntimeErrorLineTest, Format) {
  const std::source_location here = std::source_location::current();
  const struct {
    IoError error;
    const char* digits;
  } kRows[] = {{2, "002"}, {5, "005"}, {17, "017"}, {101, "101"}, {106, "106"}, {162, "162"}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.error);
    const std::string line = RuntimeErrorLine(row.error, here);
    ASSERT_EQ(line.size(), 33u) << line;
    // The first group numbers the source file, the second is the line of the failing call.
    const std::string file_group = line.substr(21, 4);
    EXPECT_EQ(file_group.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
    EXPECT_EQ(line, std::string("Runtime error ") + row.digits + " at " + file_group + ":" +
                        Hex4(here.line()) + ".\r\n");
  }
}

TEST(RuntimeErrorLineTest, SameLocationSameLine) {
  const std::source_location first = std::source_location::current();
  const std::source_location second = std::source_location::current();
  EXPECT_EQ(RuntimeErrorLine(106, first), RuntimeErrorLine(106, first));
  // Another line of the same file keeps the file's number.
  EXPECT_EQ(RuntimeErrorLine(106, first).substr(0, 25),
            RuntimeErrorLine(106, second).substr(0, 25));
  EXPECT_NE(RuntimeErrorLine(106, first), RuntimeErrorLine(106, second));
}

// A success goes on to the next call: had it stopped, the run would end with status 0 and a line
// for error 0, not with the failure's.
TEST(IoCheckDeathTest, ASuccessGoesOnAndAFailureEndsTheProgramWithItsNumber) {
  for (IoError error : {kFileNotFound, kAccessDenied, kDiskWriteError, kInvalidNumber,
                        kDiskWriteProtected, kGeneralFailure}) {
    SCOPED_TRACE(error);
    const std::source_location where = std::source_location::current();
    EXPECT_EXIT(
        {
          SetStopHandler(nullptr);
          SendStdoutToStderr();
          IoCheck(kIoOk);
          IoCheck(error, where);
        },
        ::testing::ExitedWithCode(error), Exactly(RuntimeErrorLine(error, where)));
  }
}

// Asks for more memory than any allocator gives, on 32 bits as on 64: more than half the address
// space, which no object may take (on 32 bits half of it can still be had).
void AskForTooMuch() {
  volatile std::size_t too_much = std::numeric_limits<std::size_t>::max() / 2 + 1;
  ::operator delete(::operator new(too_much));
}

TEST(OutOfMemoryDeathTest, EndsTheProgramWithRuntimeError203) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' allocator reports a failed allocation itself";
#endif
  // Inside a hold the reserve cannot make up for so much either: the stop comes at once.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "in a hold" : "not held");
    EXPECT_EXIT(
        {
          SetStopHandler(nullptr);
          SendStdoutToStderr();
          StopWhenOutOfMemory();
          if (held) {
            const OutOfMemoryHold hold;
            AskForTooMuch();
          } else {
            AskForTooMuch();
          }
          std::fprintf(stderr, "went on");
        },
        ::testing::ExitedWithCode(kHeapOverflow),
        ::testing::AllOf(::testing::StartsWith("Runtime error 203 at "),
                         ::testing::EndsWith(".\r\n"), ::testing::SizeIs(33)));
  }
}

TEST(StopProgramDeathTest, TheHandlerHasTheLastWords) {
  // A handler that shows what it was handed, as the console shows it on the screen.
  struct Recorder final : StopHandler {
    void Shutdown(std::string_view last_words) override {
      std::fprintf(stderr, "[%.*s]", static_cast<int>(last_words.size()), last_words.data());
    }
  };
  EXPECT_EXIT(
      {
        static Recorder recorder;
        SetStopHandler(&recorder);
        StopProgram(7, "bye");
      },
      ::testing::ExitedWithCode(7), Exactly("[bye]"));
}

TEST(StopProgramDeathTest, TheHandlerLearnsWhatFailed) {
  // A handler that shows the failure it stops for, as a run from the command line names it.
  struct Recorder final : StopHandler {
    void Shutdown(std::string_view) override {
      const std::optional<FailureNote> failure = FailureOfThisStop();
      if (!failure) {
        std::fprintf(stderr, "[no failure]");
        return;
      }
      std::fprintf(stderr, "[%d %.*s: %.*s]", failure->error,
                   static_cast<int>(failure->path.size()), failure->path.data(),
                   static_cast<int>(failure->cause.size()), failure->cause.data());
    }
  };
  struct Row {
    const char* name;
    IoError noted;  // kIoOk: nothing noted
    int stop;       // < 0: a runtime error with the number -stop
    const char* shown;
  };
  const Row rows[] = {
      {"a noted failure", kAccessDenied, -kAccessDenied,
       "[5 /v/3rdparty.dat: held by another run]"},
      {"a failure noted for another number", kAccessDenied, -kDiskWriteError, "[101 : disk full]"},
      {"nothing noted", kIoOk, -kGeneralFailure, "[162 : failure of the system]"},
      {"no runtime error", kAccessDenied, kBreakExitStatus, "[no failure]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          static Recorder recorder;
          SetStopHandler(&recorder);
          NoteFailure(row.noted, "/v/3rdparty.dat", "held by another run");
          if (row.stop < 0) StopWithRuntimeError(-row.stop);
          StopProgram(row.stop, "^C\r\n");
        },
        ::testing::ExitedWithCode(row.stop < 0 ? -row.stop : row.stop), Exactly(row.shown));
  }
}

}  // namespace
}  // namespace btq
