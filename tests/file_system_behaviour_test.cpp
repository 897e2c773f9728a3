// What the commands rely on from a file system, run against the real one and against every fake
// the tests use in its place, so that a fake cannot let a test pass that the real system would
// fail: exclusive creates, links not followed, locks between open files, a rename over an open
// file, and which file a name is after a rename. And what a sync makes durable, against the one
// fake that keeps what is durable apart, with a known list of pending steps and the disks a
// power cut may leave of them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/power_loss_file_system.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

// A file system under test, with a directory to work in.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual FileSystem& files() = 0;
  // The directory, with a separator at its end.
  virtual std::string Dir() const = 0;
  // Makes a symbolic link; false where the file system has none.
  virtual bool MakeLink(const std::string& name, const std::string& target) = 0;

  std::string Path(const std::string& name) const { return Dir() + name; }
};

class RealDisk : public Disk {
 public:
  FileSystem& files() override { return SystemFileSystem(); }
  std::string Dir() const override { return dir_.Dir(); }
  bool MakeLink(const std::string& name, const std::string& target) override {
    return symlink(target.c_str(), Path(name).c_str()) == 0;
  }

 protected:
  ScratchDir dir_;
};

class FaultyDisk final : public RealDisk {
 public:
  FileSystem& files() override { return files_; }

 private:
  FaultyFileSystem files_;
};

class MemoryDisk final : public Disk {
 public:
  FileSystem& files() override { return files_; }
  std::string Dir() const override { return "/mem/game/"; }
  bool MakeLink(const std::string&, const std::string&) override { return false; }

 private:
  MemoryFileSystem files_;
};

class PowerLossDisk final : public Disk {
 public:
  PowerLossDisk() { files_.AddDirectory(Dir()); }
  FileSystem& files() override { return files_; }
  std::string Dir() const override { return "/game/"; }
  bool MakeLink(const std::string& name, const std::string& target) override {
    files_.PutLink(Path(name), target);
    return true;
  }

 private:
  PowerLossFileSystem files_{"/"};
};

struct Subject {
  const char* name;
  std::unique_ptr<Disk> (*make)();
};

void PrintTo(const Subject& subject, std::ostream* out) { *out << subject.name; }

const Subject kSubjects[] = {
    {"Real", [] { return std::unique_ptr<Disk>(new RealDisk); }},
    {"Faulty", [] { return std::unique_ptr<Disk>(new FaultyDisk); }},
    {"Memory", [] { return std::unique_ptr<Disk>(new MemoryDisk); }},
    {"PowerLoss", [] { return std::unique_ptr<Disk>(new PowerLossDisk); }},
};

// Makes or empties the file and gives it `bytes`, through the file system under test.
IoError Put(FileSystem& files, const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> file;
  if (IoError error = files.Create(path, CreateMode::kReplace, &file)) return error;
  if (IoError error = file->Write(bytes.data(), bytes.size())) return error;
  return file->Close();
}

// What is left to read of an open file.
std::string Rest(File& file) {
  std::string bytes;
  char buffer[64];
  for (std::size_t got = 1; got > 0;) {
    if (file.Read(buffer, sizeof buffer, &got) != kIoOk) return "(failed)";
    bytes.append(buffer, got);
  }
  return bytes;
}

// The bytes of the file of that name; "(none)" if it cannot be opened.
std::string Read(FileSystem& files, const std::string& path) {
  std::unique_ptr<File> file;
  if (files.OpenRead(path, &file) != kIoOk) return "(none)";
  return Rest(*file);
}

class FileSystemBehaviourTest : public ::testing::TestWithParam<Subject> {
 protected:
  void SetUp() override { disk_ = GetParam().make(); }

  FileSystem& files() { return disk_->files(); }
  std::string Path(const std::string& name) const { return disk_->Path(name); }

  std::unique_ptr<Disk> disk_;
};

TEST_P(FileSystemBehaviourTest, HowCreateTreatsAFileThatIsThere) {
  struct Row {
    const char* name;
    CreateMode mode;
    IoError expected;
    std::string bytes_after;  // of the file that was there
  };
  const Row rows[] = {
      {"an exclusive create refuses it", CreateMode::kExclusive, kAccessDenied, "old"},
      {"so does one for the owner only", CreateMode::kExclusiveOwnerOnly, kAccessDenied, "old"},
      {"a create to replace empties it", CreateMode::kReplace, kIoOk, ""},
      {"so does one that follows no link", CreateMode::kReplaceNoFollow, kIoOk, ""},
      {"a create to write over opens it as it is", CreateMode::kOverwrite, kIoOk, "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "old"), kIoOk);
    std::unique_ptr<File> file;
    EXPECT_EQ(files().Create(Path("3rdparty.dat"), row.mode, &file), row.expected);
    EXPECT_EQ(file != nullptr, row.expected == kIoOk);
    file.reset();
    EXPECT_EQ(Read(files(), Path("3rdparty.dat")), row.bytes_after);
  }
  // A name that is free is made by every mode, empty.
  for (CreateMode mode :
       {CreateMode::kExclusive, CreateMode::kExclusiveOwnerOnly, CreateMode::kReplace}) {
    const std::string name = Path("new" + std::to_string(static_cast<int>(mode)));
    std::unique_ptr<File> file;
    ASSERT_EQ(files().Create(name, mode, &file), kIoOk);
    std::uint64_t size = 1;
    EXPECT_EQ(file->Size(&size), kIoOk);
    EXPECT_EQ(size, 0u);
  }
}

// A write over a file where it lies goes into the file the name has, from its start, and keeps
// what lies beyond; a name that is missing is not made.
TEST_P(FileSystemBehaviourTest, AnOverwriteWritesWhereTheFileLies) {
  ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "old list"), kIoOk);
  FileIdentity before;
  ASSERT_EQ(files().IdentifyName(Path("3rdparty.dat"), &before), kIoOk);
  std::unique_ptr<File> file;
  ASSERT_EQ(files().Create(Path("3rdparty.dat"), CreateMode::kOverwrite, &file), kIoOk);
  FileIdentity opened;
  ASSERT_EQ(file->Identify(&opened), kIoOk);
  EXPECT_TRUE(opened.SameFile(before));
  EXPECT_EQ(opened.size, 8u) << "not emptied";
  ASSERT_EQ(file->Write("NEW", 3), kIoOk);
  ASSERT_EQ(file->Close(), kIoOk);
  EXPECT_EQ(Read(files(), Path("3rdparty.dat")), "NEW list");

  std::unique_ptr<File> missing;
  EXPECT_EQ(files().Create(Path("missing.dat"), CreateMode::kOverwrite, &missing), kFileNotFound);
  EXPECT_EQ(missing, nullptr);
  FileIdentity none;
  EXPECT_EQ(files().IdentifyName(Path("missing.dat"), &none), kFileNotFound);
  std::vector<std::string> names;
  ASSERT_EQ(files().ListDirectory(disk_->Dir(), &names), kIoOk);
  EXPECT_EQ(names, std::vector<std::string>{"3rdparty.dat"});
}

// The commands look at the directory before they make a copy in it, also in a dry run: a place
// that takes files must pass, or no fake could stand for a disk on which the commands do their
// job, and the look must make nothing there.
TEST_P(FileSystemBehaviourTest, ADirectoryThatTakesFilesMayHaveOneReplacedThere) {
  ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "old"), kIoOk);
  EXPECT_EQ(files().CheckMayReplaceIn(disk_->Dir()), kIoOk);
  std::vector<std::string> names;
  ASSERT_EQ(files().ListDirectory(disk_->Dir(), &names), kIoOk);
  EXPECT_EQ(names, std::vector<std::string>{"3rdparty.dat"});
}

TEST_P(FileSystemBehaviourTest, ALinkIsFollowedOnlyWhereAsked) {
  ASSERT_EQ(Put(files(), Path("real.dat"), "real"), kIoOk);
  if (!disk_->MakeLink("3rdparty.dat", Path("real.dat"))) {
    GTEST_SKIP() << GetParam().name << " has no symbolic links";
  }
  std::unique_ptr<File> file;
  EXPECT_EQ(files().Create(Path("3rdparty.dat"), CreateMode::kReplaceNoFollow, &file),
            kAccessDenied);
  EXPECT_EQ(files().Create(Path("3rdparty.dat"), CreateMode::kExclusive, &file), kAccessDenied);
  EXPECT_EQ(files().Create(Path("3rdparty.dat"), CreateMode::kOverwrite, &file), kAccessDenied);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Read(files(), Path("real.dat")), "real");
  EXPECT_EQ(Read(files(), Path("3rdparty.dat")), "real") << "a read follows the link";
  std::string resolved;
  EXPECT_EQ(files().ResolveLinks(Path("3rdparty.dat"), &resolved), kIoOk);
  EXPECT_EQ(resolved, Path("real.dat"));
  FileIdentity link;
  ASSERT_EQ(files().IdentifyName(Path("3rdparty.dat"), &link), kIoOk);
  EXPECT_FALSE(link.regular) << "the link itself is no regular file";
  // A plain create follows it, and writes the file it leads to.
  ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "new"), kIoOk);
  EXPECT_EQ(Read(files(), Path("real.dat")), "new");
}

TEST_P(FileSystemBehaviourTest, ALockKeepsOtherOpensOfTheFileOutUntilItGoes) {
  ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "list"), kIoOk);
  std::unique_ptr<File> first;
  std::unique_ptr<File> second;
  ASSERT_EQ(files().OpenRead(Path("3rdparty.dat"), &first), kIoOk);
  ASSERT_EQ(files().OpenRead(Path("3rdparty.dat"), &second), kIoOk);
  bool held_elsewhere = true;
  ASSERT_EQ(first->Lock(&held_elsewhere), kIoOk);
  EXPECT_FALSE(held_elsewhere);
  EXPECT_EQ(second->Lock(&held_elsewhere), kAccessDenied);
  EXPECT_TRUE(held_elsewhere);
  // Another file is not locked by it.
  ASSERT_EQ(Put(files(), Path("other.dat"), "x"), kIoOk);
  std::unique_ptr<File> other;
  ASSERT_EQ(files().OpenRead(Path("other.dat"), &other), kIoOk);
  EXPECT_EQ(other->Lock(&held_elsewhere), kIoOk);
  // The lock goes with the close, and with a file that goes unclosed.
  ASSERT_EQ(first->Close(), kIoOk);
  EXPECT_EQ(second->Lock(&held_elsewhere), kIoOk);
  second.reset();
  ASSERT_EQ(files().OpenRead(Path("3rdparty.dat"), &first), kIoOk);
  EXPECT_EQ(first->Lock(&held_elsewhere), kIoOk);
}

TEST_P(FileSystemBehaviourTest, ARenameOverAnOpenFileLeavesItItsData) {
  if (!files().ReplacesOpenFiles()) GTEST_SKIP() << "this system cannot replace an open file";
  ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "old list"), kIoOk);
  ASSERT_EQ(Put(files(), Path("3rdparty.tmp"), "new list"), kIoOk);
  std::unique_ptr<File> held;
  ASSERT_EQ(files().OpenRead(Path("3rdparty.dat"), &held), kIoOk);
  ASSERT_EQ(files().Rename(Path("3rdparty.tmp"), Path("3rdparty.dat")), kIoOk);
  EXPECT_EQ(Rest(*held), "old list");
  EXPECT_EQ(Read(files(), Path("3rdparty.dat")), "new list");
  EXPECT_EQ(Read(files(), Path("3rdparty.tmp")), "(none)");
}

TEST_P(FileSystemBehaviourTest, AfterARenameTheNameIsTheRenamedFile) {
  ASSERT_EQ(Put(files(), Path("3rdparty.dat"), "old list"), kIoOk);
  std::unique_ptr<File> held;
  ASSERT_EQ(files().OpenRead(Path("3rdparty.dat"), &held), kIoOk);
  std::unique_ptr<File> copy;
  ASSERT_EQ(files().Create(Path("3rdparty.tmp"), CreateMode::kExclusiveOwnerOnly, &copy), kIoOk);
  ASSERT_EQ(copy->Write("new list", 8), kIoOk);
  FileIdentity old_list, written, named;
  ASSERT_EQ(held->Identify(&old_list), kIoOk);
  ASSERT_EQ(copy->Identify(&written), kIoOk);
  EXPECT_FALSE(written.SameFile(old_list));
  EXPECT_EQ(written.size, 8u);
  EXPECT_EQ(written.links, 1u);
  EXPECT_TRUE(written.regular);
  ASSERT_EQ(held->Close(), kIoOk);
  ASSERT_EQ(files().RenameFile(*copy, Path("3rdparty.dat")), kIoOk);
  EXPECT_EQ(copy->name(), Path("3rdparty.dat"));
  ASSERT_EQ(files().IdentifyName(Path("3rdparty.dat"), &named), kIoOk);
  EXPECT_TRUE(named.SameFile(written));
  EXPECT_TRUE(named.Unchanged(written)) << "a rename is no change of the data";
  EXPECT_FALSE(named.SameFile(old_list));
  // A write changes what the identity tells, so that a change by another program shows.
  ASSERT_EQ(copy->Write("!", 1), kIoOk);
  ASSERT_EQ(files().IdentifyName(Path("3rdparty.dat"), &named), kIoOk);
  EXPECT_TRUE(named.SameFile(written));
  EXPECT_FALSE(named.Unchanged(written));
  // Neither name is left to a missing file.
  EXPECT_EQ(files().Rename(Path("3rdparty.tmp"), Path("x.dat")), kFileNotFound);
  EXPECT_EQ(files().Remove(Path("3rdparty.tmp")), kFileNotFound);
}

INSTANTIATE_TEST_SUITE_P(AllFileSystems, FileSystemBehaviourTest, ::testing::ValuesIn(kSubjects),
                         [](const ::testing::TestParamInfo<Subject>& subject) {
                           return std::string(subject.param.name);
                         });

// ===== What a power cut may leave =====

using Image = PowerLossFileSystem::Image;

std::set<Image> Images(const PowerLossFileSystem& files) {
  return PowerLossFileSystem::ImagesOf(files.Now());
}

Image DiskOf(std::map<std::string, std::string> files) {
  return Image{std::move(files), {}, {}, {}};
}

TEST(PowerLossModelTest, PendingStepsFormEveryDiskACutMayLeave) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  files.PutFile("/game/3rdparty.dat", "old");
  EXPECT_EQ(Images(files), (std::set<Image>{DiskOf({{"/game/3rdparty.dat", "old"}})}));

  // A write of 600 bytes over the list: lost, kept up to its first sector boundary, or whole.
  std::unique_ptr<File> list;
  ASSERT_EQ(files.Create("/game/3rdparty.dat", CreateMode::kOverwrite, &list), kIoOk);
  ASSERT_EQ(list->Write(std::string(600, 'x').data(), 600), kIoOk);
  // A new file, its name and its one byte pending each on its own.
  std::unique_ptr<File> copy;
  ASSERT_EQ(files.Create("/game/3rdparty.tmp", CreateMode::kExclusive, &copy), kIoOk);
  ASSERT_EQ(copy->Write("n", 1), kIoOk);
  // The list's size may be durable without its data: what was not kept reads as zeros.
  std::set<Image> expected;
  for (const std::string& list_bytes :
       {std::string("old"), std::string(512, 'x'), std::string(600, 'x'),
        "old" + std::string(597, '\0'), std::string(512, 'x') + std::string(88, '\0')}) {
    expected.insert(DiskOf({{"/game/3rdparty.dat", list_bytes}}));
    for (const std::string& copy_bytes : {std::string(), std::string("n"), std::string(1, '\0')}) {
      expected.insert(
          DiskOf({{"/game/3rdparty.dat", list_bytes}, {"/game/3rdparty.tmp", copy_bytes}}));
    }
  }
  EXPECT_EQ(Images(files), expected);

  // A sync makes a file's data durable, not its name.
  ASSERT_EQ(list->Sync(), kIoOk);
  ASSERT_EQ(copy->Sync(), kIoOk);
  const std::string synced(600, 'x');
  EXPECT_EQ(
      Images(files),
      (std::set<Image>{DiskOf({{"/game/3rdparty.dat", synced}}),
                       DiskOf({{"/game/3rdparty.dat", synced}, {"/game/3rdparty.tmp", "n"}})}));

  // A rename within the directory is one step: the old name or the new, never both or neither.
  ASSERT_EQ(files.Rename("/game/3rdparty.tmp", "/game/3rdparty.dat"), kIoOk);
  EXPECT_EQ(Images(files),
            (std::set<Image>{DiskOf({{"/game/3rdparty.dat", synced}}),
                             DiskOf({{"/game/3rdparty.dat", synced}, {"/game/3rdparty.tmp", "n"}}),
                             DiskOf({{"/game/3rdparty.dat", "n"}})}));

  // The directory's sync makes its names durable: one disk is left.
  ASSERT_EQ(files.SyncDirectory("/game/"), kIoOk);
  EXPECT_EQ(Images(files), (std::set<Image>{DiskOf({{"/game/3rdparty.dat", "n"}})}));
}

TEST(PowerLossModelTest, ATruncateIsPendingLikeAWrite) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  files.PutFile("/game/BTQ.CFG", "old");
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Create("/game/BTQ.CFG", CreateMode::kReplace, &file), kIoOk);
  ASSERT_EQ(file->Write("new", 3), kIoOk);
  EXPECT_EQ(Images(files),
            (std::set<Image>{DiskOf({{"/game/BTQ.CFG", "old"}}), DiskOf({{"/game/BTQ.CFG", ""}}),
                             DiskOf({{"/game/BTQ.CFG", "new"}}),
                             DiskOf({{"/game/BTQ.CFG", std::string(3, '\0')}})}));
  // Each operation kept the state before it, for a cut just before it.
  EXPECT_EQ(PowerLossFileSystem::ImagesOf(files.Snapshots().front()),
            (std::set<Image>{DiskOf({{"/game/BTQ.CFG", "old"}})}));
}

// Writes a new file `path` with the steps given, each (offset, bytes), none synced.
void WritePending(PowerLossFileSystem& files, const std::string& path,
                  const std::vector<std::pair<std::uint64_t, std::string>>& steps) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files.Create(path, CreateMode::kExclusive, &file), kIoOk);
  ASSERT_EQ(files.SyncDirectory("/game/"), kIoOk);
  for (const auto& [at, bytes] : steps) {
    ASSERT_EQ(file->Seek(at), kIoOk);
    ASSERT_EQ(file->Write(bytes.data(), bytes.size()), kIoOk);
  }
}

std::set<std::string> KeptData(const PowerLossFileSystem& files, const std::string& path) {
  std::set<std::string> kept;
  for (const Image& image : Images(files)) kept.insert(image.files.at(path));
  return kept;
}

TEST(PowerLossModelTest, TheLastWritesOfAFileMayLandInAnyOrder) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  // "a" at 0, "b" at 1, then "c" over the "a": any of them may have reached the disk, each
  // with the size the file had at any point; a later write over an earlier one wins.
  WritePending(files, "/game/f", {{0, "a"}, {1, "b"}, {0, "c"}});
  const std::string z(1, '\0');
  EXPECT_EQ(KeptData(files, "/game/f"),
            (std::set<std::string>{"", "a", z + "b", "c", "ab", "cb", z, z + z, "a" + z, "c" + z}));

  // Only the last four are out of order: with five, the first is on the disk whenever the
  // fifth is.
  PowerLossFileSystem five("/");
  five.AddDirectory("/game/");
  WritePending(five, "/game/f", {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}, {4, "5"}});
  const std::set<std::string> kept = KeptData(five, "/game/f");
  EXPECT_EQ(kept.count("1" + z + z + z + "5"), 1u);
  EXPECT_EQ(kept.count(z + "234"), 1u);  // of the first four, any
  EXPECT_EQ(kept.count(z + "2345"), 0u);
  EXPECT_EQ(kept.count(z + z + z + z + "5"), 0u);
  EXPECT_EQ(kept.count("1" + z + z + "45"), 1u);
}

TEST(PowerLossModelTest, OneWriteAtMostIsTornAndALostOneLeavesZerosUpToTheSize) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  WritePending(files, "/game/f", {{0, std::string(1024, 'x')}, {1024, std::string(1024, 'y')}});
  const auto x = [](std::size_t n) { return std::string(n, 'x'); };
  const auto y = [](std::size_t n) { return std::string(n, 'y'); };
  const auto z = [](std::size_t n) { return std::string(n, '\0'); };
  EXPECT_EQ(KeptData(files, "/game/f"),
            (std::set<std::string>{
                "", z(1024), z(2048),  // nothing kept but a size
                x(1024), x(1024) + z(1024), x(512), x(512) + z(512), x(512) + z(1536),  // the first
                z(1024) + y(1024), z(1024) + y(512), z(1024) + y(512) + z(512),  // the second
                x(1024) + y(1024), x(512) + z(512) + y(1024),  // both, the first torn
                x(1024) + y(512), x(1024) + y(512) + z(512),   // both, the second torn
            }));
}

TEST(PowerLossModelTest, WhatAFileHasBesideItsDataIsPendingUntilItsSync) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  files.PutFile("/game/3rdparty.dat", "old", "owner:bbs 0660");
  std::unique_ptr<File> list;
  ASSERT_EQ(files.OpenRead("/game/3rdparty.dat", &list), kIoOk);
  std::unique_ptr<File> copy;
  ASSERT_EQ(files.Create("/game/3rdparty.tmp", CreateMode::kExclusive, &copy), kIoOk);
  ASSERT_EQ(files.SyncDirectory("/game/"), kIoOk);
  ASSERT_EQ(copy->Write("n", 1), kIoOk);
  ASSERT_EQ(copy->CopyAttributes(*list), kIoOk);
  std::set<Image> expected;
  for (const std::string& copy_bytes : {std::string(), std::string("n"), std::string(1, '\0')}) {
    Image image = DiskOf({{"/game/3rdparty.dat", "old"}, {"/game/3rdparty.tmp", copy_bytes}});
    image.attributes["/game/3rdparty.dat"] = "owner:bbs 0660";
    expected.insert(image);
    image.attributes["/game/3rdparty.tmp"] = "owner:bbs 0660";
    expected.insert(image);
  }
  EXPECT_EQ(Images(files), expected);
  // The sync makes both durable.
  ASSERT_EQ(copy->Sync(), kIoOk);
  Image synced = DiskOf({{"/game/3rdparty.dat", "old"}, {"/game/3rdparty.tmp", "n"}});
  synced.attributes = {{"/game/3rdparty.dat", "owner:bbs 0660"},
                       {"/game/3rdparty.tmp", "owner:bbs 0660"}};
  EXPECT_EQ(Images(files), (std::set<Image>{synced}));
}

TEST(PowerLossModelTest, ARunAfterACutSeesTheSameFilesWithWhatTheyHaveBesideTheirData) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  files.PutFile("/game/3rdparty.dat", "old", "owner:bbs 0660");
  std::unique_ptr<File> copy;
  ASSERT_EQ(files.Create("/game/BTQ0000A.TMP", CreateMode::kExclusiveOwnerOnly, &copy), kIoOk);
  ASSERT_EQ(copy->Write("n", 1), kIoOk);
  ASSERT_EQ(copy->Sync(), kIoOk);
  ASSERT_EQ(files.SyncDirectory("/game/"), kIoOk);
  FileIdentity list_before;
  FileIdentity copy_before;
  ASSERT_EQ(files.IdentifyName("/game/3rdparty.dat", &list_before), kIoOk);
  ASSERT_EQ(files.IdentifyName("/game/BTQ0000A.TMP", &copy_before), kIoOk);
  const std::set<Image> images = Images(files);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(*images.begin(), PowerLossFileSystem::AsWritten(files.Now()));

  PowerLossFileSystem after("/");
  after.AddDirectory("/game/");
  after.PutImage(*images.begin());
  FileIdentity list_after;
  FileIdentity copy_after;
  ASSERT_EQ(after.IdentifyName("/game/3rdparty.dat", &list_after), kIoOk);
  ASSERT_EQ(after.IdentifyName("/game/BTQ0000A.TMP", &copy_after), kIoOk);
  // The same files by number, the copy still for its owner only, each with one name.
  EXPECT_EQ(list_after.inode, list_before.inode);
  EXPECT_EQ(copy_after.inode, copy_before.inode);
  EXPECT_FALSE(list_after.owner_only);
  EXPECT_TRUE(copy_after.owner_only);
  EXPECT_EQ(list_after.links, 1u);
  EXPECT_EQ(copy_after.links, 1u);
  // A file made after them has a number of its own.
  std::unique_ptr<File> more;
  ASSERT_EQ(after.Create("/game/more", CreateMode::kExclusive, &more), kIoOk);
  FileIdentity more_identity;
  ASSERT_EQ(more->Identify(&more_identity), kIoOk);
  EXPECT_NE(more_identity.inode, list_after.inode);
  EXPECT_NE(more_identity.inode, copy_after.inode);
  EXPECT_EQ(PowerLossFileSystem::AsWritten(after.Now()).attributes,
            (std::map<std::string, std::string>{{"/game/3rdparty.dat", "owner:bbs 0660"},
                                                {"/game/BTQ0000A.TMP", "owner only"}}));

  // Two names of one number are one file with two names.
  Image shared = DiskOf({{"/game/a", "x"}, {"/game/b", "x"}});
  shared.numbers = {{"/game/a", 7}, {"/game/b", 7}};
  PowerLossFileSystem linked("/");
  linked.AddDirectory("/game/");
  linked.PutImage(shared);
  FileIdentity a;
  FileIdentity b;
  ASSERT_EQ(linked.IdentifyName("/game/a", &a), kIoOk);
  ASSERT_EQ(linked.IdentifyName("/game/b", &b), kIoOk);
  EXPECT_EQ(a.inode, 7u);
  EXPECT_TRUE(a.SameFile(b));
  EXPECT_EQ(a.links, 2u);
}

TEST(PowerLossModelTest, AFileMountedOnItsNameIsNeitherRenamedOverNorRemoved) {
  PowerLossFileSystem files("/");
  files.AddDirectory("/game/");
  files.PutFile("/game/3rdparty.dat", "old");
  files.PutFile("/game/copy", "new");
  files.MountOn("/game/3rdparty.dat");
  EXPECT_EQ(files.Rename("/game/copy", "/game/3rdparty.dat"), kAccessDenied);
  EXPECT_EQ(files.Rename("/game/3rdparty.dat", "/game/other"), kAccessDenied);
  EXPECT_EQ(files.Remove("/game/3rdparty.dat"), kAccessDenied);
  std::unique_ptr<File> list;
  ASSERT_EQ(files.Create("/game/3rdparty.dat", CreateMode::kOverwrite, &list), kIoOk);
  FileInfo info;
  ASSERT_EQ(list->Describe(&info), kIoOk);
  EXPECT_TRUE(info.mount_point);
  // Written where it lies: opened without being emptied.
  ASSERT_EQ(list->Write("N", 1), kIoOk);
  EXPECT_EQ(PowerLossFileSystem::AsWritten(files.Now()).files.at("/game/3rdparty.dat"), "Nld");
  std::unique_ptr<File> copy;
  ASSERT_EQ(files.OpenRead("/game/copy", &copy), kIoOk);
  ASSERT_EQ(copy->Describe(&info), kIoOk);
  EXPECT_FALSE(info.mount_point);
}
}  // namespace
}  // namespace btq::testing
