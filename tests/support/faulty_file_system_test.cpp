/*
 * These tests run one fixed sequence of file operations against real files in a scratch directory,
 * through a FaultyFileSystem that logs each operation and makes a chosen one fail. RunScript
 * performs the sequence and kScript lists the operations it should produce, so the two must change
 * together: the log is compared with the list by position. The tests check the count and order, a
 * failure at each position in turn, counting by kind, half-stored writes, and the error that a
 * system errno becomes.
 */
#include "support/faulty_file_system.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/text_file.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

using Operation = FaultyFileSystem::Operation;

// The iteration has a descriptor of its own open in this directory, so the number is only good for
// comparing with another call.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Longer than the write buffer, so that writing it fills the buffer once.
constexpr std::size_t kLineBytes = TextFile::kWriteBufferSize + 72;

// A little of everything a command does, stopping at the first failure, whose error it returns.
IoError RunScript(FileSystem& files, const ScratchDir& dir) {
  // Each early return leaves the files still open to their destructors; the descriptor count in
  // the leak test relies on this.
  TextFile out(files);
  if (IoError e = out.Create(dir.File("new"), CreateMode::kExclusive)) return e;
  // Fills the buffer once, and ends in a Ctrl-Z, which ends the data read back.
  if (IoError e = out.WriteLine(std::string(kLineBytes, 'x') + TextFile::kCtrlZ)) return e;
  // What WriteLine left in the buffer goes out here, as the script's second write, before the sync
  // itself.
  if (IoError e = out.Sync()) return e;
  FileInfo info;
  if (IoError e = files.Inspect(dir.File("old"), &info)) return e;
  TextFile old(files);
  if (IoError e = old.OpenRead(dir.File("old"))) return e;
  // Both files have to be open here, so the old one is closed only afterwards.
  if (IoError e = out.file().CopyAttributes(old.file())) return e;
  if (IoError e = old.Close()) return e;
  if (IoError e = out.Close()) return e;
  // From here on the name "old" leads to the long line just written.
  if (IoError e = files.Rename(out.name(), dir.File("old"))) return e;
  if (IoError e = files.SyncDirectory(dir.Dir())) return e;
  TextFile in(files);
  if (IoError e = in.OpenRead(dir.File("old"))) return e;
  // Logged as kInspect, like the inspection by name above.
  if (IoError e = in.file().Describe(&info)) return e;
  if (IoError e = in.Rewind(TextFile::kNoLimit)) return e;
  if (IoError e = in.Close()) return e;
  // Opening afresh puts the reading at the start of the file, whatever the rewind did.
  if (IoError e = in.OpenRead(dir.File("old"))) return e;
  Text line;
  if (IoError e = in.ReadLine(&line)) return e;
  if (IoError e = in.Close()) return e;
  return files.Remove(in.name());
}

// One expected operation, and whether RunScript returns the error when that operation fails.
struct ScriptStep {
  Operation operation;
  bool failure_reported;
};
// Reading the line back takes a read for each read buffer it fills, the last one finding the
// Ctrl-Z after the line's CR LF, where the data ends.
constexpr std::size_t kLineReads =
    (kLineBytes + 3 + TextFile::kReadBufferSize - 1) / TextFile::kReadBufferSize;

// Entry i is operation i + 1 of RunScript, since FailAt counts from 1.
const std::vector<ScriptStep> kScript = [] {
  std::vector<ScriptStep> script = {
      {Operation::kCreate, true},         {Operation::kWrite, true},
      {Operation::kWrite, true},          {Operation::kSync, true},
      {Operation::kInspect, true},        {Operation::kOpen, true},
      {Operation::kCopyAttributes, true}, {Operation::kClose, true},
      {Operation::kClose, true},          {Operation::kRename, true},
      {Operation::kSyncDirectory, true},  {Operation::kOpen, true},
      {Operation::kInspect, true},        {Operation::kSeek, true},
      {Operation::kClose, true},          {Operation::kOpen, true},
  };
  // The count is rounded up: 250 bytes through a buffer of 100 would take (250 + 99) / 100 = 3
  // reads.
  script.insert(script.end(), kLineReads, {Operation::kRead, true});
  script.insert(script.end(), {{Operation::kClose, true}, {Operation::kUnlink, true}});
  return script;
}();

TEST(FaultyFileSystemTest, CountsEveryOperationInTheOrderMade) {
  ScratchDir dir;
  dir.Write("old", "\x1a");
  FaultyFileSystem files;
  // Operations are counted from 1, so 0 matches none and the script runs to its end.
  files.FailAt(0, kIoOk);
  ASSERT_EQ(RunScript(files, dir), kIoOk);
  // Fatal if it differs, because the loop below indexes the log by the length of kScript.
  ASSERT_EQ(files.log().size(), kScript.size());
  for (std::size_t i = 0; i < kScript.size(); ++i) {
    EXPECT_EQ(files.log()[i].operation, kScript[i].operation) << "operation " << i + 1;
  }
  EXPECT_EQ(files.count(), static_cast<int>(kScript.size()));
  EXPECT_FALSE(files.injected());
  EXPECT_EQ(files.log().front().path, dir.File("new"));
  EXPECT_EQ(files.log().back().path, dir.File("old"));
}

TEST(FaultyFileSystemTest, FailsExactlyTheNthOperationAndLeaksNoFile) {
  for (int n = 1; n <= static_cast<int>(kScript.size()); ++n) {
    const ScriptStep& step = kScript[n - 1];
    SCOPED_TRACE("operation " + std::to_string(n) + ": " +
                 FaultyFileSystem::NameOf(step.operation));
    ScratchDir dir;
    dir.Write("old", "\x1a");
    // Taken before the file system exists and compared after the inner block has destroyed it, so
    // that closing in destructors counts too.
    const int descriptors = OpenDescriptors();
    {
      FaultyFileSystem files;
      files.FailAt(n, kDiskWriteError);
      EXPECT_EQ(RunScript(files, dir), step.failure_reported ? kDiskWriteError : kIoOk);
      EXPECT_TRUE(files.injected());
      // The failed operation is logged as well, at index n - 1; the loop below therefore starts at
      // n, the first one after it.
      EXPECT_EQ(files.log()[n - 1].operation, step.operation);
      EXPECT_EQ(files.injected_error(), kDiskWriteError);
      // After a failure that stops the script, no further file is opened, named or renamed:
      // only what was open is tidied up and closed.
      for (std::size_t i = n; step.failure_reported && i < files.log().size(); ++i) {
        const Operation later = files.log()[i].operation;
        EXPECT_TRUE(later != Operation::kOpen && later != Operation::kCreate &&
                    later != Operation::kRename && later != Operation::kUnlink)
            << "the script went on to " << FaultyFileSystem::NameOf(later);
      }
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
}

TEST(FaultyFileSystemTest, CountsOnlyTheChosenKinds) {
  ScratchDir dir;
  dir.Write("old", "\x1a");
  FaultyFileSystem files;
  // The two closes before the rename are counted, the reads and writes are not.
  files.FailAt(3, kDiskWriteProtected, {Operation::kClose, Operation::kRename});
  EXPECT_EQ(RunScript(files, dir), kDiskWriteProtected);
  // Both files were closed before the rename, so nothing is left to tidy up after it.
  EXPECT_EQ(files.log().back().operation, Operation::kRename);
  EXPECT_TRUE(dir.Exists("new")) << "the failed rename moved the file";
  EXPECT_EQ(dir.Read("old"), "\x1a");
}

TEST(FaultyFileSystemTest, AFailedWriteStoresHalfItsBytesUnlessToldNot) {
  for (bool torn : {true, false}) {
    SCOPED_TRACE(torn ? "torn" : "clean");
    ScratchDir dir;
    FaultyFileSystem files;
    files.SetTornWrites(torn);
    // Only writes are counted, so the create does not use up the 1.
    files.FailAt(1, kDiskWriteError, {Operation::kWrite});
    std::unique_ptr<File> file;
    ASSERT_EQ(files.Create(dir.File("f"), CreateMode::kReplace, &file), kIoOk);
    // Written through File directly, with no TextFile buffer between: half of the 10 bytes is 5,
    // hence "01234" below.
    EXPECT_EQ(file->Write("0123456789", 10), kDiskWriteError);
    EXPECT_EQ(file->Close(), kIoOk);
    EXPECT_EQ(dir.Read("f"), torn ? "01234" : "");
  }
}

// The same errno gives different errors by operation: EIO is kWriteFault on a write or close,
// kReadFault on a read and kGeneralFailure on an open.
TEST(FaultyFileSystemTest, ASystemErrorGivesTheNumberOfItsOperation) {
  struct Row {
    const char* name;
    int errno_value;
    Operation operation;
    int n;  // which operation of that kind fails
    IoError expected;
  };
  const Row rows[] = {
      {"disk full on a write", ENOSPC, Operation::kWrite, 1, kDiskWriteError},
      {"disk full on a sync", ENOSPC, Operation::kSync, 1, kDiskWriteError},
      {"access denied on a create", EACCES, Operation::kCreate, 1, kAccessDenied},
      {"read-only on a rename", EROFS, Operation::kRename, 1, kDiskWriteProtected},
      {"device error on a write", EIO, Operation::kWrite, 2, kWriteFault},
      {"device error on a close", EIO, Operation::kClose, 1, kWriteFault},
      {"device error on a read", EIO, Operation::kRead, 1, kReadFault},
      {"device error on an open", EIO, Operation::kOpen, 1, kGeneralFailure},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.Write("old", "\x1a");
    FaultyFileSystem files;
    // The number counts within the row's kind: write 2 is the third operation of the whole script,
    // after the create and the first write.
    files.FailAtWithErrno(row.n, row.errno_value, {row.operation});
    EXPECT_EQ(RunScript(files, dir), row.expected);
    EXPECT_EQ(files.injected_error(), row.expected);
  }
}

}  // namespace
}  // namespace btq::testing
