/*
 * Checks the error numbers from two sides: errno values handed straight to the mapping, and real
 * failures provoked through the file classes. Cases that change the whole process, by a lower
 * descriptor limit or a mount, run in a child, and its status brings the error number back to the
 * parent. They are skipped where the system refuses the setup.
 */
#include "files/linux_error.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/failure_note.h"
#include "files/file_system.h"
#include "files/text_file.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace btq {
namespace {

using testing::kChildSetupFailed;
using testing::RunInChild;
using testing::ScratchDir;

// A value added to FileOperation has to be added here as well, or the table test passes without
// trying it.
constexpr FileOperation kAllOperations[] = {FileOperation::kRead, FileOperation::kWrite,
                                            FileOperation::kOther};

// One errno and the number expected for it under each operation. ENOENT and EIO have no row,
// because their answer depends on the path or the operation; they have tests of their own.
struct Row {
  int errno_value;
  IoError error;
};

// The numbers that do not depend on what the call was doing.
const Row kRows[] = {
    {ENOTDIR, kPathNotFound},     {ENAMETOOLONG, kPathNotFound}, {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},  {EACCES, kAccessDenied},       {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},      {ETXTBSY, kAccessDenied},      {EBUSY, kAccessDenied},
    {EEXIST, kAccessDenied},      {ELOOP, kAccessDenied},        {EXDEV, kNotSameDevice},
    {ENOSPC, kDiskWriteError},    {EDQUOT, kDiskWriteError},     {EFBIG, kDiskWriteError},
    {EROFS, kDiskWriteProtected}, {ENXIO, kDriveNotReady},       {ENODEV, kDriveNotReady},
    {ENOMEDIUM, kDriveNotReady},  {EINVAL, kGeneralFailure},     {EBADF, kGeneralFailure},
    {ENOMEM, kGeneralFailure},
};

TEST(ErrorNumberTest, Table) {
  for (const Row& row : kRows) {
    for (FileOperation operation : kAllOperations) {
      // strerrorname_np gives null for a number it does not know, and a std::string cannot be made
      // from null, so a row needs an errno that has a name.
      SCOPED_TRACE(std::string(strerrorname_np(row.errno_value)) + " in operation " +
                   std::to_string(static_cast<int>(operation)));
      EXPECT_EQ(ErrorNumberFromErrno(row.errno_value, operation, "/tmp/x"), row.error);
    }
  }
}

// The path can be empty here because EIO is decided by the operation alone.
TEST(ErrorNumberTest, IoErrorByOperation) {
  EXPECT_EQ(ErrorNumberFromErrno(EIO, FileOperation::kWrite, ""), kWriteFault);
  EXPECT_EQ(ErrorNumberFromErrno(EIO, FileOperation::kRead, ""), kReadFault);
  EXPECT_EQ(ErrorNumberFromErrno(EIO, FileOperation::kOther, ""), kGeneralFailure);
}

// The mapping tests only the directory part, never the file itself. For "plain.dat/none.dat" the
// stat of "plain.dat" succeeds but finds no directory, hence path not found; "/none.dat" is cut to
// "/", which exists. The two relative paths are judged from the directory the test runs in.
TEST(ErrorNumberTest, MissingFileOrMissingDirectory) {
  ScratchDir dir;
  dir.Write("plain.dat", "x");
  const struct {
    std::string path;
    IoError error;
  } kPaths[] = {
      {dir.File("none.dat"), kFileNotFound},
      {dir.File("none/none.dat"), kPathNotFound},
      {dir.File("plain.dat/none.dat"), kPathNotFound},  // its "directory" is a file
      {"/none.dat", kFileNotFound},
      {"none-in-the-current-directory.dat", kFileNotFound},
      {"no-such-directory-here/none.dat", kPathNotFound},
  };
  for (const auto& row : kPaths) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(ErrorNumberFromErrno(ENOENT, FileOperation::kOther, row.path), row.error);
  }
}

TEST(ErrorNumberTest, RealFailures) {
  ScratchDir dir;
  TextFile file(SystemFileSystem());
  // Linux file systems commonly allow 255 bytes in one name, so 300 fail with ENAMETOOLONG
  // although the directory exists.
  EXPECT_EQ(file.OpenRead(dir.File(std::string(300, 'n'))), kPathNotFound);  // name too long

  // A socket is no file: refused, as everything but a regular file is.
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socket_fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.File("socket");
  // The strict comparison leaves room for the terminator that strcpy writes. A scratch directory
  // with a very long path stops the test here instead of overrunning the field.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding is what creates the socket's name in the directory; before it there would be nothing
  // to open.
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(file.OpenRead(socket_path), kAccessDenied);
  close(socket_fd);
}

// A failure on an open file is noted with the file's name where it happens, the name it has
// now after a rename, so that the stop names the file whatever call failed.
TEST(ErrorNumberTest, AFailureOnAnOpenFileIsNotedWithItsName) {
  ScratchDir dir;
  dir.Write("3rdparty.dat", "a\r\n");
  std::unique_ptr<File> reading;
  ASSERT_EQ(SystemFileSystem().OpenRead(dir.File("3rdparty.dat"), &reading), kIoOk);
  std::unique_ptr<File> writing;
  ASSERT_EQ(SystemFileSystem().Create(dir.File("3rdparty.tmp"), CreateMode::kExclusive, &writing),
            kIoOk);
  // The cases share the two open files and run in order. The one that renames the reading file has
  // to come after the one that expects its old name.
  struct Failing {
    const char* name;
    IoError (*fail)(File& reading, File& writing);
    std::string noted_path;
  };
  const Failing rows[] = {
      {"a write to a file open for reading", [](File& r, File&) { return r.Write("x", 1); },
       dir.File("3rdparty.dat")},
      {"a read of a file open for writing",
       [](File&, File& w) {
         char byte;
         std::size_t got = 0;
         return w.Read(&byte, 1, &got);
       },
       dir.File("3rdparty.tmp")},
      {"a write after the file was renamed",
       [](File& r, File&) {
         const std::string moved = r.name() + ".moved";
         if (IoError error = SystemFileSystem().RenameFile(r, moved)) return error;
         return r.Write("x", 1);
       },
       dir.File("3rdparty.dat.moved")},
  };
  for (const Failing& row : rows) {
    SCOPED_TRACE(row.name);
    // An older note with another path is planted first. If the failing call made no note of its
    // own, "/elsewhere" could not pass for the expected path.
    NoteFailure(kFileNotFound, "/elsewhere", "a failure before");
    const IoError error = row.fail(*reading, *writing);
    ASSERT_NE(error, kIoOk);
    // Stops before the next line would dereference a missing note.
    ASSERT_TRUE(NotedFailure(error));
    EXPECT_EQ(NotedFailure(error)->path, row.noted_path);
  }
}

TEST(ErrorNumberTest, TooManyOpenFiles) {
  ScratchDir dir;
  dir.Write("list.dat", "x");
  const int status = RunInChild([&] {
    // Both the soft and the hard limit are lowered, in the child only, so the parent keeps its
    // own. With 16 descriptors at most, the 32 opens below cannot all succeed, however many are
    // inherited.
    const rlimit few{16, 16};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) return kChildSetupFailed;
    // The files stay open until the child ends: with no descriptor left, the sanitizers could
    // not check the objects' types as they go.
    std::vector<File*> held;
    for (int opened = 0; opened < 32; ++opened) {
      std::unique_ptr<File> file;
      if (IoError error = SystemFileSystem().OpenRead(dir.File("list.dat"), &file)) return error;
      held.push_back(file.release());
    }
    // Reached only if the limit never took hold; the status then differs from the expected error
    // and the test fails.
    return 0;
  });
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot lower the open-file limit here";
  EXPECT_EQ(status, kTooManyOpenFiles);
}

TEST(ErrorNumberTest, RenameToAnotherFileSystem) {
  ScratchDir dir;
  dir.Write("3rdparty.tmp", "x");
  // Made before the child starts, as a mount needs an existing directory to be mounted on.
  std::filesystem::create_directory(dir.File("other"));
  const int status = RunInChild([&] {
    // The order matters: the mount is tried only once the child has entered its private mounts.
    if (!testing::EnterPrivateMounts() || !testing::MountScratchFileSystem(dir.File("other"))) {
      return kChildSetupFailed;
    }
    // A rename cannot cross from one mounted file system to another; the kernel answers EXDEV and
    // moves nothing.
    return SystemFileSystem().Rename(dir.File("3rdparty.tmp"), dir.File("other/3rdparty.dat"));
  });
  if (status == kChildSetupFailed) GTEST_SKIP() << "cannot mount a scratch file system here";
  EXPECT_EQ(status, kNotSameDevice);
  // Looked up from the parent: the refused rename must leave the source under its old name.
  EXPECT_TRUE(dir.Exists("3rdparty.tmp"));
}

}  // namespace
}  // namespace btq
