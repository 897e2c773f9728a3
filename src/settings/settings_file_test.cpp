/*
 * Saves, loads and compares BTQ.CFG in real scratch directories and checks the bytes, the
 * permission bits and the names left behind. Failures come from three sources: FailingFileSystem,
 * which makes one chosen operation return an error, small scratch mounts that are full or
 * read-only, and files planted beforehand. Where a save must stop the program, it runs in a child
 * process through EXPECT_EXIT, and the parent then looks at what the child left on disk. The last
 * part feeds LoadSettings and SettingsFileHolds hand-made files, and a final test uses an
 * in-memory file system to show how long a found path is kept.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "files/file_system.h"
#include "files/own_copy.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/sample_settings.h"
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

using testing::SampleSettings;
using testing::ScratchDir;
using testing::ScratchMount;
using testing::ScriptedTerminal;

// File contents of two different sets of answers: kEarlier is planted before a save and kSample is
// what the save should leave. They must differ, or a test could not tell an untouched file from a
// replaced one.
const std::string kEarlier = SampleSettings::Earlier().File();
const std::string kSample = SampleSettings().File();

// The lines, the first `crlf_lines` of them ended by CR LF and the rest by LF alone.
std::string EndedInPart(const std::vector<std::string>& lines, std::size_t crlf_lines) {
  std::string file;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // With three lines a, b, c and crlf_lines 2 this gives a CR LF, b CR LF, c LF. A count equal
    // to the number of lines ends them all with CR LF.
    file += lines[index] + (index < crlf_lines ? "\r\n" : "\n");
  }
  return file;
}

// The names of everything in a directory.
std::set<std::string> Names(const std::filesystem::path& directory) {
  // Links are listed under their own names without being followed, so a leftover temporary file,
  // or a link that points nowhere, shows up in the set.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::uint32_t ModeOf(const std::string& path) {
  struct stat info {};
  // A failed stat gives 0, which no test expects as a mode, so a missing file fails the
  // comparison. The mask drops the file type and keeps the permission, set-id and sticky bits.
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The system's file services, with one operation made to fail on demand.
class FailingFileSystem final : public FileSystem {
 public:
  // kCreate, kRename and kSyncDirectory fail in the file system itself; the faults for attributes,
  // writing, syncing and closing act in the FailingFile objects it hands out. kNone forwards
  // everything and leaves just the record of create modes.
  enum class Fault {
    kNone,
    kCreate,
    kCopyAttributes,
    kWrite,
    kShortWrite,
    kSync,
    kClose,
    kRename,
    kSyncDirectory
  };

  FailingFileSystem(Fault fault, IoError error) : fault_(fault), error_(error) {}

  IoError OpenRead(const std::string& path, std::unique_ptr<File>* file) override {
    // Files opened for reading are wrapped too, so a close fault also hits the earlier file, and
    // CopyAttributes can rely on its argument being a FailingFile.
    return Wrapped(real_.OpenRead(path, file), file);
  }
  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
    // The mode is recorded before the fault is looked at, so a refused attempt counts as well.
    created_modes_.push_back(mode);
    if (fault_ == Fault::kCreate) return error_;
    return Wrapped(real_.Create(path, mode, file), file);
  }
  IoError Remove(const std::string& path) override { return real_.Remove(path); }
  IoError Rename(const std::string& from, const std::string& to) override {
    if (fault_ == Fault::kRename) return error_;
    return real_.Rename(from, to);
  }
  IoError CheckMayReplaceIn(const std::string& directory) override {
    return real_.CheckMayReplaceIn(directory);
  }
  IoError Inspect(const std::string& path, FileInfo* info) override {
    return real_.Inspect(path, info);
  }
  IoError IdentifyName(const std::string& path, FileIdentity* identity) override {
    return real_.IdentifyName(path, identity);
  }
  IoError ResolveLinks(const std::string& path, std::string* resolved) override {
    return real_.ResolveLinks(path, resolved);
  }
  IoError ListDirectory(const std::string& directory, std::vector<std::string>* names) override {
    return real_.ListDirectory(directory, names);
  }
  IoError SyncDirectory(const std::string& directory) override {
    if (fault_ == Fault::kSyncDirectory) return error_;
    return real_.SyncDirectory(directory);
  }
  std::optional<std::string> CurrentDir() override { return real_.CurrentDir(); }
  IoError ChangeDir(const std::string& directory) override { return real_.ChangeDir(directory); }

 private:
  // A file of the real system whose operations fail as the fault says.
  class FailingFile final : public File {
   public:
    // The base class is initialized before the members, so the name is read while `real` still
    // holds the file; real_ takes it over last. Fault and error are copied, so a change to the
    // file system object would not reach files already open.
    FailingFile(const FailingFileSystem& files, std::unique_ptr<File> real)
        : File(real->name()), fault_(files.fault_), error_(files.error_), real_(std::move(real)) {}

    void Renamed(std::string name) override {
      // Both the wrapper and the real file keep a name, and the two must stay the same. The
      // wrapper gets a copy first because the string is moved away on the next line.
      File::Renamed(name);
      real_->Renamed(std::move(name));
    }
    IoError Read(void* buffer, std::size_t size, std::size_t* got) override {
      return real_->Read(buffer, size, got);
    }
    IoError Write(const void* data, std::size_t size) override {
      if (fault_ == Fault::kWrite) return error_;
      if (fault_ == Fault::kShortWrite) {
        // Part of the data reaches the disk before the space runs out.
        if (IoError error = real_->Write(data, size / 2)) return error;
        // Of 10 bytes, 5 are written before the error is returned, so the save must clean up a
        // file with contents in it, not just an empty one. An error of the real write would be
        // returned instead.
        return error_;
      }
      return real_->Write(data, size);
    }
    IoError Seek(std::uint64_t offset) override { return real_->Seek(offset); }
    IoError Size(std::uint64_t* size) override { return real_->Size(size); }
    IoError Truncate(std::uint64_t size) override { return real_->Truncate(size); }
    IoError Sync() override {
      if (fault_ == Fault::kSync) return error_;
      return real_->Sync();
    }
    IoError Close() override {
      // The real file is closed even when the fault is set, so the handle does not stay open; the
      // chosen error then takes the place of the real result.
      IoError error = real_->Close();
      return fault_ == Fault::kClose ? error_ : error;
    }
    bool IsOpen() const override { return real_->IsOpen(); }
    IoError CopyAttributes(File& like) override {
      if (fault_ == Fault::kCopyAttributes) return error_;
      // The real file needs the other real file, not its wrapper. The unchecked cast holds because
      // both OpenRead and Create wrap what they return; a File from another file system must not
      // be passed here.
      return real_->CopyAttributes(*static_cast<FailingFile&>(like).real_);
    }
    IoError Describe(FileInfo* info) override { return real_->Describe(info); }
    IoError Lock(bool* held_elsewhere) override { return real_->Lock(held_elsewhere); }
    IoError Identify(FileIdentity* identity) override { return real_->Identify(identity); }

   private:
    Fault fault_;
    IoError error_;
    std::unique_ptr<File> real_;
  };

  IoError Wrapped(IoError error, std::unique_ptr<File>* file) const {
    // The caller's pointer gives up the real file to the wrapper and then receives the wrapper.
    // After an error the pointer is left as the real call left it, since there may be no file to
    // wrap.
    if (error == kIoOk) *file = std::make_unique<FailingFile>(*this, std::move(*file));
    return error;
  }

 public:
  const std::vector<CreateMode>& created_modes() const { return created_modes_; }

 private:
  FileSystem& real_ = SystemFileSystem();
  const Fault fault_;
  const IoError error_;
  std::vector<CreateMode> created_modes_;
};

class SaveSettingsTest : public ::testing::Test {
 protected:
  // The program works on the very `files` object passed in, so a test declares that object before
  // the program and can ask it afterwards what was called.
  Program MakeProgram(FileSystem& files, const std::string& directory) {
    return Program{console_, files, OnTheHost(directory), SampleSettings().Record()};
  }
  Program MakeProgram() { return MakeProgram(SystemFileSystem(), scratch_.Dir()); }
  std::string Target() const { return scratch_.File("BTQ.CFG"); }

  ScratchDir scratch_;
  ScriptedTerminal terminal_;
  // Built from terminal_, so it must stay declared after it: members are initialized in the order
  // of their declaration.
  Console console_{terminal_};
};

// The first row states the bytes the module reads; the others vary the values the sample holds.
TEST_F(SaveSettingsTest, WritesExactlyFiveLinesWithCrLf) {
  struct Row {
    const char* name;
    SampleSettings settings;
    std::string bytes;
  };
  const SampleSettings sample;
  // Longer than the 126 bytes LoadSettings accepts. Saving does not limit the length, so such a
  // record is written in full although it could not be loaded again.
  const std::string long_text(255, 'x');
  const SampleSettings spaces = sample.With(&SettingsRecord::BbsName, "  Night  ")
                                    .With(&SettingsRecord::PawnShopOwner, " Sal")
                                    .With(&SettingsRecord::MaxTurns, "7")
                                    .With(&SettingsRecord::GhettoName, "East ");
  const SampleSettings empty = sample.WithEveryText("").With(&SettingsRecord::MaxTurns, "1");
  const SampleSettings largest = sample.With(&SettingsRecord::MaxTurns, "32767");
  // The same holds for the range: SaveSettings writes the -5 it is given, while LoadSettings takes
  // only 1 to 32767.
  const SampleSettings negative = sample.With(&SettingsRecord::MaxTurns, "-5");
  const SampleSettings eight_bit = sample.With(&SettingsRecord::BbsName, "Caf\xe9")
                                       .With(&SettingsRecord::PawnShopOwner, "\x81\xff")
                                       .With(&SettingsRecord::MaxTurns, "3")
                                       .With(&SettingsRecord::GhettoName, "\x7f");
  const SampleSettings longest =
      sample.WithEveryText(long_text).With(&SettingsRecord::MaxTurns, "12");
  const std::vector<Row> rows = {
      {"the usual answers", sample, "Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n"},
      {"empty texts give empty lines", empty, empty.File()},
      {"spaces are kept", spaces, spaces.File()},
      {"largest number of turns", largest, largest.File()},
      {"negative turns get a minus", negative, negative.File()},
      {"eight-bit characters as they are", eight_bit, eight_bit.File()},
      {"texts of 255 characters", longest, longest.File()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The directory is shared by all rows, so the first row creates BTQ.CFG and the later ones
    // replace the file of the row before.
    Program program = MakeProgram();
    program.Settings = row.settings.Record();
    SaveSettings(program);
    EXPECT_EQ(scratch_.Read("BTQ.CFG"), row.bytes);
    // The temporary file has to be gone, renamed into place, so nothing but BTQ.CFG may be listed.
    EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
  }
}

TEST_F(SaveSettingsTest, SavingTwiceLeavesOnlyTheSecondSet) {
  Program program = MakeProgram();
  // This first set is longer than the second in every text and in the number, so bytes of it left
  // behind the second set would show in the comparison.
  program.Settings = SampleSettings()
                         .With(&SettingsRecord::BbsName, "A much longer name of a BBS")
                         .With(&SettingsRecord::PawnShopOwner, "Someone")
                         .With(&SettingsRecord::MaxTurns, "300")
                         .With(&SettingsRecord::GhettoName, "Far away")
                         .Record();
  SaveSettings(program);
  const SampleSettings second = SampleSettings()
                                    .With(&SettingsRecord::BbsName, "B")
                                    .With(&SettingsRecord::PawnShopOwner, "S")
                                    .With(&SettingsRecord::MaxTurns, "2")
                                    .With(&SettingsRecord::GhettoName, "E");
  program.Settings = second.Record();
  SaveSettings(program);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), second.File());
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SaveSettingsTest, WritesThroughAnExclusivelyCreatedTemporaryFile) {
  FailingFileSystem files(FailingFileSystem::Fault::kNone, kIoOk);
  Program program = MakeProgram(files, scratch_.Dir());
  SaveSettings(program);
  // One entry means that the first name was free and one file was created. The mode is kExclusive
  // because there is no earlier file; replacing one would use kExclusiveOwnerOnly.
  EXPECT_EQ(files.created_modes(), std::vector<CreateMode>{CreateMode::kExclusive});
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
}

TEST_F(SaveSettingsTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  for (std::uint32_t mode : {0640u, 0604u, 0600u, 0666u}) {
    SCOPED_TRACE(mode);
    scratch_.Write("BTQ.CFG", kEarlier);
    // chmod is not subject to the umask, so the file has exactly these bits. 0666 matters most:
    // under a umask of 022 a new file would get 0644, so ending with 0666 shows that the bits came
    // from the old file.
    ASSERT_EQ(chmod(Target().c_str(), mode), 0);
    Program program = MakeProgram();
    SaveSettings(program);
    EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
    EXPECT_EQ(ModeOf(Target()), mode);
  }
}

TEST_F(SaveSettingsTest, ANewFileGetsTheModeOfAnyNewFile) {
  // The umask can be read only by setting it, so it is set to 022 for a moment and put back at
  // once. With a mask of 022 the expected mode below is 0666 without 022, that is 0644.
  const mode_t mask = umask(022);
  umask(mask);
  Program program = MakeProgram();
  SaveSettings(program);
  EXPECT_EQ(ModeOf(Target()), 0666u & ~static_cast<std::uint32_t>(mask));
}

TEST_F(SaveSettingsTest, TriesAnotherNameWhenTheTemporaryNameIsTaken) {
  // A planted file and a planted link that points nowhere: neither is written through.
  scratch_.Write("taken-file", "planted");
  ASSERT_EQ(symlink(scratch_.File("link-target").c_str(), scratch_.File("taken-link").c_str()), 0);
  std::vector<std::string> names = {"taken-file", "taken-link", "free"};
  std::size_t next = 0;
  Program program = MakeProgram();
  // Each attempt takes the next name, and `at` throws if a fourth were asked for. The first two
  // are refused because they exist, even the link whose target does not, and the third is used,
  // which makes `next` 3.
  SaveSettings(program, [&] { return names.at(next++); });
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
  EXPECT_EQ(scratch_.Read("taken-file"), "planted");
  EXPECT_FALSE(scratch_.Exists("link-target"));
  // The name "free" is missing here because that file was renamed to BTQ.CFG.
  EXPECT_EQ(Names(scratch_.path()), (std::set<std::string>{"BTQ.CFG", "taken-file", "taken-link"}));
}

TEST_F(SaveSettingsTest, RandomTemporaryNamesDifferAndAreDosNames) {
  const std::string first = RandomCopyName();
  EXPECT_NE(first, RandomCopyName());
  EXPECT_TRUE(IsCopyName(first)) << first;
  // Three characters of BTQ, five varying ones and the four of .TMP make 12, which fits the
  // eight-plus-three form of DOS names.
  EXPECT_EQ(first.size(), 12u) << first;
  EXPECT_EQ(first.find('/'), std::string::npos) << first;
}

TEST_F(SaveSettingsTest, StopsWithError5WhenEveryTemporaryNameIsTaken) {
  scratch_.Write("BTQ.CFG", kEarlier);
  scratch_.Write("taken", "planted");
  Program program = MakeProgram();
  // The source gives the same taken name for ever, so the save has to give up after some number of
  // attempts. EXPECT_EXIT runs the call in a child process: its changes on disk are seen by the
  // checks below, but changes to variables would be lost. The empty pattern accepts any error
  // output.
  EXPECT_EXIT(SaveSettings(program, [] { return std::string("taken"); }),
              ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(scratch_.Read("taken"), "planted");
  EXPECT_EQ(Names(scratch_.path()), (std::set<std::string>{"BTQ.CFG", "taken"}));
}

TEST_F(SaveSettingsTest, ReadOnlyEarlierFileStopsWithError5AndIsLeftAlone) {
  scratch_.Write("BTQ.CFG", kEarlier);
  ASSERT_EQ(chmod(Target().c_str(), 0444), 0);
  Program program = MakeProgram();
  // The refusal comes from the inspection of the earlier file, before a temporary file exists, so
  // contents, mode and directory listing all have to be unchanged.
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(ModeOf(Target()), 0444u);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SaveSettingsTest, FailuresLeaveTheEarlierFileAndNoTemporaryFile) {
  using Fault = FailingFileSystem::Fault;
  // The error doubles as the expected exit status, so a number used here has to fit into the one
  // byte a process can return.
  struct Row {
    const char* name;
    Fault fault;
    IoError error;
    // Without an earlier file, whether the failure comes once the new file is in place: the copy
    // is closed after its rename, and only the earlier file's close comes before it.
    bool new_file_in_place = false;
  };
  // Eight faults, with and without an earlier file, less the one combination skipped below, make
  // 15 runs.
  for (const Row& row : {
           Row{"create refused", Fault::kCreate, kDiskWriteProtected},
           Row{"path gone at create", Fault::kCreate, kPathNotFound},
           Row{"permission bits refused", Fault::kCopyAttributes, kAccessDenied},
           Row{"write fails", Fault::kWrite, kWriteFault},
           Row{"disk fills up during the write", Fault::kShortWrite, kDiskWriteError},
           Row{"sync fails", Fault::kSync, kWriteFault},
           Row{"close fails", Fault::kClose, kDiskWriteError, true},
           Row{"rename refused", Fault::kRename, kAccessDenied},
       }) {
    SCOPED_TRACE(row.name);
    for (bool with_earlier : {true, false}) {
      // Permission bits are taken over only from a file that is replaced.
      if (row.fault == Fault::kCopyAttributes && !with_earlier) continue;
      SCOPED_TRACE(with_earlier ? "over an earlier file" : "no earlier file");
      // Clears what the previous run left, for example the new file that stays in place after a
      // failed close. Removing a file that does not exist is no error.
      std::filesystem::remove(Target());
      if (with_earlier) scratch_.Write("BTQ.CFG", kEarlier);
      FailingFileSystem files(row.fault, row.error);
      Program program = MakeProgram(files, scratch_.Dir());
      EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(row.error), "");
      if (with_earlier) {
        EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
        EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
      } else if (row.new_file_in_place) {
        EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
        EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
      } else {
        // Even the half-written copy has to be removed when there was nothing to replace, so that
        // the directory ends as empty as it began.
        EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{});
      }
    }
  }
}

TEST_F(SaveSettingsTest, FailedDirectorySyncStopsAfterTheFileIsInPlace) {
  scratch_.Write("BTQ.CFG", kEarlier);
  FailingFileSystem files(FailingFileSystem::Fault::kSyncDirectory, kWriteFault);
  Program program = MakeProgram(files, scratch_.Dir());
  // The directory is synced after the rename, so the program stops with an error although the new
  // settings are already in place. An error exit therefore does not always mean that the old file
  // was kept.
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kWriteFault), "");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kSample);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SaveSettingsTest, MissingProgramDirectoryStopsWithError3) {
  // The directory was never created. The save must stop with path not found and must not create
  // it, which the empty listing shows.
  Program program = MakeProgram(SystemFileSystem(), scratch_.File("gone") + "/");
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kPathNotFound), "");
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{});
}

TEST_F(SaveSettingsTest, FullDiskLeavesTheEarlierFileAndNoTemporaryFile) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  const ScratchDir& disk = mount.dir();
  disk.Write("BTQ.CFG", kEarlier);
  // Fill what is left of the file system.
  {
    // The stream lives in an inner block, so it is closed before the save starts. The write itself
    // is the loop's condition: it goes on until the file system takes no more.
    std::ofstream filler(disk.File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }
  Program program = MakeProgram(SystemFileSystem(), disk.Dir());
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kDiskWriteError), "");
  EXPECT_EQ(disk.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(Names(disk.path()), (std::set<std::string>{"BTQ.CFG", "filler"}));
}

TEST_F(SaveSettingsTest, ReadOnlyFileSystemStopsWithError150) {
  ScratchMount mount("64k");
  if (!mount.Mounted()) GTEST_SKIP() << ScratchMount::WhyNot();
  const ScratchDir& disk = mount.dir();
  disk.Write("BTQ.CFG", kEarlier);
  ASSERT_TRUE(mount.SetReadOnly(true));
  Program program = MakeProgram(SystemFileSystem(), disk.Dir());
  // The expected error is the one for a write-protected disk, not the access denied of the refusal
  // table. The file system being read-only must therefore not be reported as a read-only file.
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kDiskWriteProtected), "");
  EXPECT_EQ(disk.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(Names(disk.path()), std::set<std::string>{"BTQ.CFG"});
  // The checks above are EXPECTs, which carry on after a failure, so the mount is made writable
  // again even when one of them fails.
  ASSERT_TRUE(mount.SetReadOnly(false));
}

// ===== Reading the settings file =====

TEST_F(SaveSettingsTest, ReadsBackWhatItWrites) {
  struct Row {
    const char* name;
    std::string bytes;
    SettingsRecord settings;
  };
  const SampleSettings sample;
  const SampleSettings empty = sample.WithEveryText("").With(&SettingsRecord::MaxTurns, "1");
  const SampleSettings eight_bit = sample.With(&SettingsRecord::BbsName, "  Caf\xe9 ")
                                       .With(&SettingsRecord::PawnShopOwner, " Sal")
                                       .With(&SettingsRecord::MaxTurns, "32767")
                                       .With(&SettingsRecord::GhettoName, "East ");
  // 126 bytes is the longest text accepted; the next test shows that 127 are refused.
  const SampleSettings longest = sample.With(&SettingsRecord::BbsName, std::string(126, 'n'));
  const std::string file = sample.File();
  // The last three files are not byte for byte what SaveSettings writes, yet they load, because
  // the line rules accept them. SettingsFileHolds is stricter and calls such files different.
  const Row rows[] = {
      {"as written", file, sample.Record()},
      {"empty texts", empty.File(), empty.Record()},
      {"spaces and eight-bit characters", eight_bit.File(), eight_bit.Record()},
      {"126 bytes", longest.File(), longest.Record()},
      // The text-file line rules: the last line needs no end, a Ctrl-Z ends the data, a bare CR
      // ends a line.
      {"no end after the last line", file.substr(0, file.size() - 2), sample.Record()},
      {"a Ctrl-Z after the lines", file + "\x1a" + "junk\r\n", sample.Record()},
      {"bare CRs", sample.File("\r"), sample.Record()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", row.bytes);
    Program program = MakeProgram();
    SettingsRecord settings;
    std::string problem;
    // ASSERT ends the whole test here, since after a failed load there are no settings worth
    // comparing; the problem text is printed to say why.
    ASSERT_EQ(LoadSettings(program, &settings, &problem), SettingsFileState::kRead) << problem;
    EXPECT_EQ(settings, row.settings);
  }
}

TEST_F(SaveSettingsTest, NamesWhatIsNotAsWritten) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string problem;
  };
  // The refusals come from different checks. "0" and "025" fail on the leading zero, "-5", "+25",
  // "$19" and "25 " on a character that is no digit, and "99999999999" on having more than five
  // characters, so it never reaches the conversion, which would throw. "32768" does convert and
  // then fails the range.
  const std::string turns = "line 3 (the maximum number of turns) is ";
  const std::string range = ", not a whole number from 1 to 32767";
  const SampleSettings sample;
  const std::vector<std::string> lines = sample.FileLines();
  const std::string file = sample.File();
  // The sample's file with the turns' line holding `typed`.
  const auto with_turns = [&](const std::string& typed) {
    return sample.With(&SettingsRecord::MaxTurns, typed).File();
  };
  std::vector<std::string> fourth_not_0 = lines;
  fourth_not_0[3] = "1";
  const std::string lf_alone = " ends with LF alone; the module needs CR LF";
  // Too few lines are noticed at the end of the data, too many as soon as a sixth begins, without
  // reading it. A Ctrl-Z at the very start ends the data at once, hence 0 lines.
  const Row rows[] = {
      {"empty", "", "holds 0 lines, not five"},
      {"one line", lines[0] + "\r\n", "holds 1 line, not five"},
      {"four lines", EndedInPart({lines.begin(), lines.begin() + 4}, 4), "holds 4 lines, not five"},
      {"six lines", file + "\r\n", "holds more than five lines"},
      {"lines ended by bare LFs are one line, with LFs in it", sample.File("\n"),
       "line 1" + lf_alone},
      {"LF line ends from the third line on", EndedInPart(lines, 2), "line 3" + lf_alone},
      {"only the last line ended by LF", EndedInPart(lines, lines.size() - 1),
       "line " + std::to_string(lines.size()) + lf_alone},
      {"a long file with LF line ends",
       sample.With(&SettingsRecord::BbsName, std::string(200, 'b')).File("\n"),
       "line 1" + lf_alone},
      {"the five lines behind a Ctrl-Z", "\x1a" + file, "holds 0 lines, not five"},
      {"turns 0", with_turns("0"), turns + "'0'" + range},
      {"turns -5", with_turns("-5"), turns + "'-5'" + range},
      {"turns 32768", with_turns("32768"), turns + "'32768'" + range},
      {"turns with a leading zero", with_turns("025"), turns + "'025'" + range},
      {"turns with a space", with_turns("25 "), turns + "'25 '" + range},
      {"turns in hexadecimal", with_turns("$19"), turns + "'$19'" + range},
      {"turns with a sign", with_turns("+25"), turns + "'+25'" + range},
      {"turns empty", with_turns(""), turns + "''" + range},
      {"turns beyond 32 bits", with_turns("99999999999"), turns + "'99999999999'" + range},
      {"fourth line not 0", EndedInPart(fourth_not_0, fourth_not_0.size()),
       "line 4 (always 0) is '1'"},
      {"a name of 127 bytes",
       sample.With(&SettingsRecord::PawnShopOwner, std::string(127, 's')).File(),
       "line 2 (the pawn shop owner's name) is longer than a typed line's 126 bytes"},
      {"a tab in a name", sample.With(&SettingsRecord::GhettoName, "East\tside").File(),
       "line 5 (the name of the ghetto) holds a control character"},
      {"a bare LF in a name", sample.With(&SettingsRecord::BbsName, "Night\nOwl").File(),
       "line 1" + lf_alone},
  };
  // Unlike the file in every setting, so that a value taken before the fault would show.
  const SettingsRecord before =
      SampleSettings().WithEveryText("Before").With(&SettingsRecord::MaxTurns, "99").Record();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", row.bytes);
    Program program = MakeProgram();
    SettingsRecord settings = before;
    std::string problem;
    EXPECT_EQ(LoadSettings(program, &settings, &problem), SettingsFileState::kNotAsWritten);
    EXPECT_EQ(problem, row.problem);
    EXPECT_EQ(settings, before);  // left as it was
  }
}

TEST_F(SaveSettingsTest, AMissingFileIsToldApart) {
  Program program = MakeProgram();
  SettingsRecord settings;
  std::string problem;
  // A file that is absent gives kMissing, while an empty one counts as not as written with 0
  // lines. SettingsFileHolds makes no such distinction and answers false to both.
  EXPECT_EQ(LoadSettings(program, &settings, &problem), SettingsFileState::kMissing);
  EXPECT_FALSE(SettingsFileHolds(program, SampleSettings().Record()));
}

TEST_F(SaveSettingsTest, HoldsOnlyTheExactBytes) {
  struct Row {
    const char* name;
    std::string bytes;
    bool holds;
  };
  const SampleSettings sample;
  // The sample takes 37 bytes, so SettingsFileHolds asks for 38: the added Ctrl-Z arrives as the
  // extra byte and makes the file differ. Without the last line end there are 35 bytes, and with
  // bare CRs 32. The file with 26 turns has the same 37 bytes in length and differs in one digit.
  const Row rows[] = {
      {"as written", kSample, true},
      {"no end after the last line", kSample.substr(0, kSample.size() - 2), false},
      {"a Ctrl-Z after it", kSample + "\x1a", false},
      {"bare CRs", sample.File("\r"), false},
      {"another value", sample.With(&SettingsRecord::MaxTurns, "26").File(), false},
      {"empty", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", row.bytes);
    Program program = MakeProgram();
    EXPECT_EQ(SettingsFileHolds(program, sample.Record()), row.holds);
  }
}

TEST(SettingsPathTest, TheSettingsFileIsFoundOnceForEachCommand) {
  testing::MemoryFileSystem memory;
  testing::FaultyFileSystem files(memory);
  testing::ScriptedTerminal terminal;
  Console console(terminal);
  Program program{console, files, {}, {}};
  // The current directory has to be set before TakeProgramDir is called; the path found below lies
  // in it.
  memory.ChangeDir("/srv/bbs/btq");
  ASSERT_EQ(program.View.map.Add("D:=/srv/bbs", kPosixPaths), std::nullopt);
  // Stored in lower case while the program asks for BTQ.CFG, so the path shows that the name was
  // found in the directory and not just put together. The contents do not matter here.
  memory.Put("/srv/bbs/btq/btq.cfg", "");
  TakeProgramDir(program);
  EXPECT_EQ(SettingsPath(program), "/srv/bbs/btq/btq.cfg");
  // Within the command the name stays, even when the directory can no longer be listed.
  files.FailAt(1, kGeneralFailure, {testing::FaultyFileSystem::Operation::kInspect});
  EXPECT_EQ(SettingsPath(program), "/srv/bbs/btq/btq.cfg");
  EXPECT_FALSE(files.injected());
  // The next command looks again.
  files.FailAt(0, kIoOk);
  // Renamed in the memory file system directly, past the layer that injects faults. The new
  // spelling is seen only because TakeProgramDir makes the program forget the kept name; without
  // that call SettingsPath would go on returning the old one.
  memory.Rename("/srv/bbs/btq/btq.cfg", "/srv/bbs/btq/Btq.Cfg");
  TakeProgramDir(program);
  EXPECT_EQ(SettingsPath(program), "/srv/bbs/btq/Btq.Cfg");
}

}  // namespace
}  // namespace btq
