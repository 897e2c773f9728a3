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
#include "support/scratch_dir.h"
#include "support/scratch_mount.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

using testing::ScratchDir;
using testing::ScratchMount;
using testing::ScriptedTerminal;

constexpr char kEarlier[] = "Old BBS\r\nOld Owner\r\n99\r\n0\r\nOld Ghetto\r\n";
constexpr char kNightOwl[] = "Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside\r\n";

SettingsRecord NightOwl() { return {"Night Owl BBS", "Sal", 25, "Eastside"}; }

// The names of everything in a directory.
std::set<std::string> Names(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::uint32_t ModeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// The system's file services, with one operation made to fail on demand.
class FailingFileSystem final : public FileSystem {
 public:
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
    return Wrapped(real_.OpenRead(path, file), file);
  }
  IoError Create(const std::string& path, CreateMode mode, std::unique_ptr<File>* file) override {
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
    FailingFile(const FailingFileSystem& files, std::unique_ptr<File> real)
        : File(real->name()), fault_(files.fault_), error_(files.error_), real_(std::move(real)) {}

    void Renamed(std::string name) override {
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
      IoError error = real_->Close();
      return fault_ == Fault::kClose ? error_ : error;
    }
    bool IsOpen() const override { return real_->IsOpen(); }
    IoError CopyAttributes(File& like) override {
      if (fault_ == Fault::kCopyAttributes) return error_;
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
  Program MakeProgram(FileSystem& files, const std::string& directory) {
    return Program{console_, files, directory, "", NightOwl()};
  }
  Program MakeProgram() { return MakeProgram(SystemFileSystem(), scratch_.Dir()); }
  std::string Target() const { return scratch_.File("BTQ.CFG"); }

  ScratchDir scratch_;
  ScriptedTerminal terminal_;
  Console console_{terminal_};
};

TEST_F(SaveSettingsTest, WritesExactlyFiveLinesWithCrLf) {
  struct Row {
    const char* name;
    SettingsRecord settings;
    std::string bytes;
  };
  const std::string long_text(255, 'x');
  const std::vector<Row> rows = {
      {"the usual answers", NightOwl(), kNightOwl},
      {"empty texts give empty lines", {"", "", 1, ""}, "\r\n\r\n1\r\n0\r\n\r\n"},
      {"spaces are kept",
       {"  Night  ", " Sal", 7, "East "},
       "  Night  \r\n Sal\r\n7\r\n0\r\nEast \r\n"},
      {"largest number of turns", {"a", "b", 32767, "c"}, "a\r\nb\r\n32767\r\n0\r\nc\r\n"},
      {"negative turns get a minus", {"a", "b", -5, "c"}, "a\r\nb\r\n-5\r\n0\r\nc\r\n"},
      {"eight-bit characters as they are",
       {"Caf\xe9", "\x81\xff", 3, "\x7f"},
       "Caf\xe9\r\n\x81\xff\r\n3\r\n0\r\n\x7f\r\n"},
      {"texts of 255 characters",
       {long_text, long_text, 12, long_text},
       long_text + "\r\n" + long_text + "\r\n12\r\n0\r\n" + long_text + "\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Program program = MakeProgram();
    program.Settings = row.settings;
    SaveSettings(program);
    EXPECT_EQ(scratch_.Read("BTQ.CFG"), row.bytes);
    EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
  }
}

TEST_F(SaveSettingsTest, SavingTwiceLeavesOnlyTheSecondSet) {
  Program program = MakeProgram();
  program.Settings = {"A much longer name of a BBS", "Someone", 300, "Far away"};
  SaveSettings(program);
  program.Settings = {"B", "S", 2, "E"};
  SaveSettings(program);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), "B\r\nS\r\n2\r\n0\r\nE\r\n");
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SaveSettingsTest, WritesThroughAnExclusivelyCreatedTemporaryFile) {
  FailingFileSystem files(FailingFileSystem::Fault::kNone, kIoOk);
  Program program = MakeProgram(files, scratch_.Dir());
  SaveSettings(program);
  EXPECT_EQ(files.created_modes(), std::vector<CreateMode>{CreateMode::kExclusive});
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kNightOwl);
}

TEST_F(SaveSettingsTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  for (std::uint32_t mode : {0640u, 0604u, 0600u, 0666u}) {
    SCOPED_TRACE(mode);
    scratch_.Write("BTQ.CFG", kEarlier);
    ASSERT_EQ(chmod(Target().c_str(), mode), 0);
    Program program = MakeProgram();
    SaveSettings(program);
    EXPECT_EQ(scratch_.Read("BTQ.CFG"), kNightOwl);
    EXPECT_EQ(ModeOf(Target()), mode);
  }
}

TEST_F(SaveSettingsTest, ANewFileGetsTheModeOfAnyNewFile) {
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
  SaveSettings(program, [&] { return names.at(next++); });
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kNightOwl);
  EXPECT_EQ(scratch_.Read("taken-file"), "planted");
  EXPECT_FALSE(scratch_.Exists("link-target"));
  EXPECT_EQ(Names(scratch_.path()), (std::set<std::string>{"BTQ.CFG", "taken-file", "taken-link"}));
}

TEST_F(SaveSettingsTest, RandomTemporaryNamesDifferAndAreDosNames) {
  const std::string first = RandomCopyName();
  EXPECT_NE(first, RandomCopyName());
  EXPECT_TRUE(IsCopyName(first)) << first;
  EXPECT_EQ(first.size(), 12u) << first;
  EXPECT_EQ(first.find('/'), std::string::npos) << first;
}

TEST_F(SaveSettingsTest, StopsWithError5WhenEveryTemporaryNameIsTaken) {
  scratch_.Write("BTQ.CFG", kEarlier);
  scratch_.Write("taken", "planted");
  Program program = MakeProgram();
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
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kAccessDenied), "");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(ModeOf(Target()), 0444u);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SaveSettingsTest, FailuresLeaveTheEarlierFileAndNoTemporaryFile) {
  using Fault = FailingFileSystem::Fault;
  struct Row {
    const char* name;
    Fault fault;
    IoError error;
    // Without an earlier file, whether the failure comes once the new file is in place: the copy
    // is closed after its rename, and only the earlier file's close comes before it.
    bool new_file_in_place = false;
  };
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
      std::filesystem::remove(Target());
      if (with_earlier) scratch_.Write("BTQ.CFG", kEarlier);
      FailingFileSystem files(row.fault, row.error);
      Program program = MakeProgram(files, scratch_.Dir());
      EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(row.error), "");
      if (with_earlier) {
        EXPECT_EQ(scratch_.Read("BTQ.CFG"), kEarlier);
        EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
      } else if (row.new_file_in_place) {
        EXPECT_EQ(scratch_.Read("BTQ.CFG"), kNightOwl);
        EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
      } else {
        EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{});
      }
    }
  }
}

TEST_F(SaveSettingsTest, FailedDirectorySyncStopsAfterTheFileIsInPlace) {
  scratch_.Write("BTQ.CFG", kEarlier);
  FailingFileSystem files(FailingFileSystem::Fault::kSyncDirectory, kWriteFault);
  Program program = MakeProgram(files, scratch_.Dir());
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kWriteFault), "");
  EXPECT_EQ(scratch_.Read("BTQ.CFG"), kNightOwl);
  EXPECT_EQ(Names(scratch_.path()), std::set<std::string>{"BTQ.CFG"});
}

TEST_F(SaveSettingsTest, MissingProgramDirectoryStopsWithError3) {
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
  EXPECT_EXIT(SaveSettings(program), ::testing::ExitedWithCode(kDiskWriteProtected), "");
  EXPECT_EQ(disk.Read("BTQ.CFG"), kEarlier);
  EXPECT_EQ(Names(disk.path()), std::set<std::string>{"BTQ.CFG"});
  ASSERT_TRUE(mount.SetReadOnly(false));
}

// ===== Reading the settings file =====

TEST_F(SaveSettingsTest, ReadsBackWhatItWrites) {
  struct Row {
    const char* name;
    std::string bytes;
    SettingsRecord settings;
  };
  const std::string k126(126, 'n');
  const Row rows[] = {
      {"as written", kNightOwl, NightOwl()},
      {"empty texts", "\r\n\r\n1\r\n0\r\n\r\n", {"", "", 1, ""}},
      {"spaces and eight-bit characters",
       "  Caf\xe9 \r\n Sal\r\n32767\r\n0\r\nEast \r\n",
       {"  Caf\xe9 ", " Sal", 32767, "East "}},
      {"126 bytes", k126 + "\r\nS\r\n2\r\n0\r\nG\r\n", {k126, "S", 2, "G"}},
      // The text-file line rules: the last line needs no end, a Ctrl-Z ends the data, a bare CR
      // ends a line.
      {"no end after the last line", "B\r\nS\r\n2\r\n0\r\nG", {"B", "S", 2, "G"}},
      {"a Ctrl-Z after the five lines",
       "B\r\nS\r\n2\r\n0\r\nG\r\n\x1a" + std::string("junk\r\n"),
       {"B", "S", 2, "G"}},
      {"bare CRs", "B\rS\r2\r0\rG\r", {"B", "S", 2, "G"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", row.bytes);
    Program program = MakeProgram();
    SettingsRecord settings;
    std::string problem;
    ASSERT_EQ(LoadSettings(program, &settings, &problem), SettingsFileState::kRead) << problem;
    EXPECT_EQ(settings.BbsName, row.settings.BbsName);
    EXPECT_EQ(settings.PawnShopOwner, row.settings.PawnShopOwner);
    EXPECT_EQ(settings.MaxTurns, row.settings.MaxTurns);
    EXPECT_EQ(settings.GhettoName, row.settings.GhettoName);
  }
}

TEST_F(SaveSettingsTest, NamesWhatIsNotAsWritten) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string problem;
  };
  const std::string turns = "line 3 (the maximum number of turns) is ";
  const std::string range = ", not a whole number from 1 to 32767";
  const Row rows[] = {
      {"empty", "", "holds 0 lines, not five"},
      {"one line", "B\r\n", "holds 1 line, not five"},
      {"four lines", "B\r\nS\r\n2\r\n0\r\n", "holds 4 lines, not five"},
      {"six lines", std::string(kNightOwl) + "\r\n", "holds more than five lines"},
      {"lines ended by bare LFs are one line, with LFs in it", "B\nS\n2\n0\nG\n",
       "line 1 ends with LF alone; the module needs CR LF"},
      {"LF line ends from the third line on", "B\r\nS\r\n2\n0\nG\n",
       "line 3 ends with LF alone; the module needs CR LF"},
      {"only the last line ended by LF", "B\r\nS\r\n2\r\n0\r\nG\n",
       "line 5 ends with LF alone; the module needs CR LF"},
      {"a long file with LF line ends", std::string(200, 'b') + "\nS\n2\n0\nG\n",
       "line 1 ends with LF alone; the module needs CR LF"},
      {"the five lines behind a Ctrl-Z", "\x1a" + std::string(kNightOwl),
       "holds 0 lines, not five"},
      {"turns 0", "B\r\nS\r\n0\r\n0\r\nG\r\n", turns + "'0'" + range},
      {"turns -5", "B\r\nS\r\n-5\r\n0\r\nG\r\n", turns + "'-5'" + range},
      {"turns 32768", "B\r\nS\r\n32768\r\n0\r\nG\r\n", turns + "'32768'" + range},
      {"turns with a leading zero", "B\r\nS\r\n025\r\n0\r\nG\r\n", turns + "'025'" + range},
      {"turns with a space", "B\r\nS\r\n25 \r\n0\r\nG\r\n", turns + "'25 '" + range},
      {"turns in hexadecimal", "B\r\nS\r\n$19\r\n0\r\nG\r\n", turns + "'$19'" + range},
      {"turns with a sign", "B\r\nS\r\n+25\r\n0\r\nG\r\n", turns + "'+25'" + range},
      {"turns empty", "B\r\nS\r\n\r\n0\r\nG\r\n", turns + "''" + range},
      {"turns beyond 32 bits", "B\r\nS\r\n99999999999\r\n0\r\nG\r\n",
       turns + "'99999999999'" + range},
      {"fourth line not 0", "B\r\nS\r\n2\r\n1\r\nG\r\n", "line 4 (always 0) is '1'"},
      {"a name of 127 bytes", "B\r\n" + std::string(127, 's') + "\r\n2\r\n0\r\nG\r\n",
       "line 2 (the pawn shop owner's name) is longer than a typed line's 126 bytes"},
      {"a tab in a name", "B\r\nS\r\n2\r\n0\r\nEast\tside\r\n",
       "line 5 (the name of the ghetto) holds a control character"},
      {"a bare LF in a name", "Night\nOwl\r\nS\r\n2\r\n0\r\nG\r\n",
       "line 1 ends with LF alone; the module needs CR LF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", row.bytes);
    Program program = MakeProgram();
    SettingsRecord settings = NightOwl();
    std::string problem;
    EXPECT_EQ(LoadSettings(program, &settings, &problem), SettingsFileState::kNotAsWritten);
    EXPECT_EQ(problem, row.problem);
    EXPECT_EQ(settings.BbsName, "Night Owl BBS");  // left as it was
  }
}

TEST_F(SaveSettingsTest, AMissingFileIsToldApart) {
  Program program = MakeProgram();
  SettingsRecord settings;
  std::string problem;
  EXPECT_EQ(LoadSettings(program, &settings, &problem), SettingsFileState::kMissing);
  EXPECT_FALSE(SettingsFileHolds(program, NightOwl()));
}

TEST_F(SaveSettingsTest, HoldsOnlyTheExactBytes) {
  struct Row {
    const char* name;
    std::string bytes;
    bool holds;
  };
  const Row rows[] = {
      {"as written", kNightOwl, true},
      {"no end after the last line", "Night Owl BBS\r\nSal\r\n25\r\n0\r\nEastside", false},
      {"a Ctrl-Z after it", std::string(kNightOwl) + "\x1a", false},
      {"bare CRs", "Night Owl BBS\rSal\r25\r0\rEastside\r", false},
      {"another value", "Night Owl BBS\r\nSal\r\n26\r\n0\r\nEastside\r\n", false},
      {"empty", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    scratch_.Write("BTQ.CFG", row.bytes);
    Program program = MakeProgram();
    EXPECT_EQ(SettingsFileHolds(program, NightOwl()), row.holds);
  }
}

}  // namespace
}  // namespace btq
