/*
 * Checks what the failure note keeps and how paths are spelt in a failure line. The note is shared
 * by the whole process, so each test that reads it first notes a failure of its own. The tests of
 * the lines leave the note alone and compare whole strings.
 */
#include "base/failure_note.h"

#include <gtest/gtest.h>

#include <string>

#include "base/dos_code_page.h"

namespace btq {
namespace {

TEST(FailureNoteTest, TheLastFailureIsKeptForItsNumber) {
  NoteFailure(kFileNotFound, "/srv/vorn/3rdparty.dat", "no such file or directory");
  NoteFailure(kAccessDenied, "/srv/btq/3rdparty.tmp", "held by another run");
  ASSERT_TRUE(NotedFailure(kAccessDenied));
  EXPECT_EQ(NotedFailure(kAccessDenied)->path, "/srv/btq/3rdparty.tmp");
  EXPECT_EQ(NotedFailure(kAccessDenied)->cause, "held by another run");
  // A stop for another number has no note of its own.
  EXPECT_FALSE(NotedFailure(kFileNotFound));
  // Asking for success finds nothing, though a note is held.
  EXPECT_FALSE(NotedFailure(kIoOk));
  // Success is never noted.
  EXPECT_EQ(NoteFailure(kIoOk, "/x", "nothing"), kIoOk);
  // The call with kIoOk left the earlier path in place.
  EXPECT_EQ(NotedFailure(kAccessDenied)->path, "/srv/btq/3rdparty.tmp");
}

TEST(FailureNoteTest, TidyingUpKeepsTheFirstFailure) {
  NoteFailure(kDiskWriteError, "/srv/vorn/3rdparty.dat", "no space left");
  {
    const KeepFailureNote keep;
    NoteFailure(kWriteFault, "/srv/vorn/3rdparty.dat", "input/output error");
    // This has the same number as the first failure, so a note wrongly taken here would show by
    // its path below.
    NoteFailure(kDiskWriteError, "/elsewhere", "no space left");
  }
  ASSERT_TRUE(NotedFailure(kDiskWriteError));
  EXPECT_EQ(NotedFailure(kDiskWriteError)->path, "/srv/vorn/3rdparty.dat");
  // Once the tidying-up is over, failures are noted again.
  NoteFailure(kWriteFault, "/b", "input/output error");
  // The guard's destructor ran at the end of the block, bringing the count back to 0.
  EXPECT_TRUE(NotedFailure(kWriteFault));
}

TEST(FailureNoteTest, ALongPathIsCutToTheRoom) {
  // At 10001 bytes the path is well past its room of 4096, and the cause exceeds its own room too,
  // so both cuts are tested.
  const std::string path = "/" + std::string(10000, 'p');
  NoteFailure(kPathNotFound, path, std::string(10000, 'c'));
  ASSERT_TRUE(NotedFailure(kPathNotFound));
  EXPECT_EQ(NotedFailure(kPathNotFound)->path, path.substr(0, 4096));
  // A cause may name one more path besides its few words.
  EXPECT_EQ(NotedFailure(kPathNotFound)->cause.size(), 4096u + 256u);
}

TEST(FailureNoteTest, ALineQuotesAPathWhoseSpacesOrControlsWouldNotShow) {
  struct Row {
    const char* name;
    std::string path;
    std::string line;
  };
  // Quoting is set off by an edge space or a control character, never by a quote mark alone:
  // "/srv/it's/" stays bare, while "/srv/it's /" is quoted for its space and must then spell the
  // quote as \'. In "a\r'" the run before the carriage return is quoted, the two special
  // characters follow outside quotes, and no empty pair is left at the end.
  const Row rows[] = {
      {"a plain path", "/srv/vorn/3rdparty.dat", "btqcfg: /srv/vorn/3rdparty.dat: why"},
      {"a space within a name", "/srv/my vorn/3rdparty.dat",
       "btqcfg: /srv/my vorn/3rdparty.dat: why"},
      {"a quote alone", "/srv/it's/3rdparty.dat", "btqcfg: /srv/it's/3rdparty.dat: why"},
      {"a DOS path", "C:\\BBS\\VORN", "btqcfg: C:\\BBS\\VORN: why"},
      {"a space at the end of a part", "/srv/vorn /3rdparty.dat",
       "btqcfg: '/srv/vorn /3rdparty.dat': why"},
      {"a space at the start of a part", "/srv/ vorn/", "btqcfg: '/srv/ vorn/': why"},
      {"a space at the end", "/srv/vorn ", "btqcfg: '/srv/vorn ': why"},
      {"a space at the start", " vorn", "btqcfg: ' vorn': why"},
      {"a space beside a backslash", "C:\\VORN \\", "btqcfg: 'C:\\VORN \\': why"},
      {"a quote in a quoted path", "/srv/it's /", "btqcfg: '/srv/it'\\''s /': why"},
      {"a tab", "/srv/vo\trn/", "btqcfg: '/srv/vo'$'\\t''rn/': why"},
      {"a line end at the end", "/srv/vorn\n", "btqcfg: '/srv/vorn'$'\\n': why"},
      {"an escape at the start", "\x1b[2J/srv", "btqcfg: $'\\033''[2J/srv': why"},
      {"a carriage return and a quote", "a\r'", "btqcfg: 'a'$'\\r'\\': why"},
      {"no path", "", "btqcfg: why"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FailureLine(row.path, "why"), row.line) << row.name;
  }
}

TEST(FailureNoteTest, DelIsAControlWhereNamesAreUtf8) {
  const std::string del = "/srv/vorn\x7f/";
  // 0x7F is 127, octal 177. The slash after it begins a new run and so gets quotes of its own. On
  // the other host the byte is an ordinary character and the path comes back unchanged.
  EXPECT_EQ(NamedPath(del), kTextsInDosCodePage ? "'/srv/vorn'$'\\177''/'" : del);
}

}  // namespace
}  // namespace btq
