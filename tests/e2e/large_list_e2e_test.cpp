// A list whose data passes 2 GiB, on a system where size_t and (without large-file support)
// off_t are 32 bits wide: the program must copy it whole, never cut at 2 GiB nor wrapped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "e2e.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31;

// Writes `bytes` at `offset` of the file, which grows as far as needed; false on a failure.
bool WriteAt(int fd, std::uint64_t offset, std::string_view bytes) {
  return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
         static_cast<ssize_t>(bytes.size());
}

// The `size` bytes at `offset` of the file; fewer where it ends sooner.
std::string ReadAt(const std::string& path, std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const ssize_t got = pread(fd, bytes.data(), size, static_cast<off_t>(offset));
  close(fd);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

TEST(LargeListE2eTest, InstallCopiesAListPast2GiBWhole) {
  if (sizeof(std::size_t) >= 8) {
    GTEST_SKIP() << "size_t and off_t are 64 bits wide here, so no size can wrap at 2 GiB; the "
                    "test runs in the 32-bit build, where the copy's 2 GiB on disk are worth it";
  }
  ScratchDir program_dir;
  ScratchDir game_dir;
  program_dir.Write("BTQ.EXE", "MZ");
  // A sparse list, so that it costs no disk: a line at its start, one across the 2 GiB mark,
  // one at its end, and holes of NUL bytes (parts of those lines) between them.
  const std::string head = "SOME.EXE\r\n`0Some Module\r\n";
  const std::string across = "MID.EXE\r\n";
  const std::uint64_t across_at = k2GiB - 4;
  const std::string tail = "LAST.EXE\r\n";
  const std::uint64_t size = k2GiB + (std::uint64_t{1} << 20);
  const std::string list = game_dir.File("3rdparty.dat");
  {
    const int fd = open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const bool written = WriteAt(fd, 0, head) && WriteAt(fd, across_at, across) &&
                         WriteAt(fd, size - tail.size(), tail);
    close(fd);
    ASSERT_TRUE(written) << "cannot make a sparse file of " << size << " bytes here";
  }
  const std::string entry =
      RealDir(program_dir.path()) + "BTQ.EXE * " + RealDir(game_dir.path()) + "\r\n" + kTitleLine;

  const ProgramRun run =
      RunProgram(ProgramPath(), {"install", RealDir(game_dir.path())}, program_dir.path().string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kInstalled) + "\n");
  EXPECT_FALSE(game_dir.Exists("3rdparty.tmp"));
  // Every byte in its place: the size, and the lines at the start, across 2 GiB and at the end,
  // with the entry after the last one.
  EXPECT_EQ(std::filesystem::file_size(list), size + entry.size());
  EXPECT_EQ(ReadAt(list, 0, head.size()), head);
  EXPECT_EQ(ReadAt(list, across_at - 4, across.size() + 4), std::string(4, '\0') + across);
  EXPECT_EQ(ReadAt(list, size - tail.size() - 4, 4 + tail.size() + entry.size() + 1),
            std::string(4, '\0') + tail + entry);
}

}  // namespace
}  // namespace btq::testing
