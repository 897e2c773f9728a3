/*
 * Checks how a typed game directory becomes both the DOS path written into the game's entry and
 * the host path the program opens, and which directories are refused. The fixture maps a scratch
 * folder to drive D:, and the tests call TakeGameDir on it, then FindModuleList or
 * CheckEntryProgram, which work on the view it has filled. Refusals end the process, so they run
 * in a death test's child and leave the fixture's program_ as it was. The names differ only in
 * case in many tests, so the host's file system must tell cases apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "modlist/module_list.h"
#include "support/failure_stops.h"
#include "support/scratch_dir.h"
#include "support/scripted_terminal.h"

namespace btq::testing {
namespace {

// Expects `call` to stop the program with path not found (3) and the single line "btqcfg: `line`"
// on standard error.
void ExpectPathNotFound(const std::function<void()>& call, const std::string& line) {
  // The explicit Matcher compares the whole output for equality. A bare string would be taken as a
  // regular expression, in which the backslashes, dots and brackets of these messages have
  // meanings of their own.
  EXPECT_EXIT(
      {
        FailureToStderr stops;
        SetStopHandler(&stops);
        call();
      },
      ::testing::ExitedWithCode(kPathNotFound),
      ::testing::Matcher<const std::string&>("btqcfg: " + line + "\n"));
}

// A host folder shown to the game as drive D:, holding the module's directory "btq", from which
// the program runs, and the game's directory "Vorn" with its list "3RDPARTY.DAT".
class MappedGameDirTest : public ::testing::Test {
 protected:
  MappedGameDirTest() {
    mkdir(bbs_.File("btq").c_str(), 0755);
    mkdir(bbs_.File("Vorn").c_str(), 0755);
    bbs_.Write("Vorn/3RDPARTY.DAT", "");
    // Add returns nothing when it accepts the mapping, and an error otherwise.
    EXPECT_EQ(program_.View.map.Add("D:=" + bbs_.path().string()), std::nullopt);
    // ProgramDir and module_dir are one directory in its DOS and its host form, each ending in its
    // separator. A test that moves the program must change both.
    program_.View.ProgramDir = "D:\\BTQ\\";
    program_.View.module_dir = bbs_.Dir() + "btq/";
  }

  // The game directory taken as a command takes it, with the program its entry names.
  void TakeGameDirAndProgram(std::string_view typed, EntryForm form = EntryForm::kAsGiven) {
    TakeGameDir(program_, typed, form);
    CheckEntryProgram(program_);
  }

  // The order of these members matters: console_ takes terminal_ and program_ takes console_, so
  // each must be built after the one it refers to.
  ScratchDir bbs_;
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  Program program_{console_, SystemFileSystem(), {}, {}};
};

TEST_F(MappedGameDirTest, TheGameDirIsKeptInDosFormAndFoundOnTheHost) {
  struct Row {
    std::string typed;
    std::string game_dir;
    std::string host_dir;  // below the drive's folder
  };
  // A DOS path keeps its case and its "..", gaining only backslashes and a final one, while a host
  // path is resolved and written in capitals from the drive's root. A relative host path starts at
  // the module's directory, so "vorn" gives D:\BTQ\VORN\. On the host an existing name is found
  // whatever its case, and a missing one, such as NEW, is kept as typed.
  const Row rows[] = {
      {"D:\\VORN", "D:\\VORN\\", "Vorn/"},
      {"d:\\vorn\\", "d:\\vorn\\", "Vorn/"},
      {"D:\\BTQ\\..\\Vorn", "D:\\BTQ\\..\\Vorn\\", "Vorn/"},
      {"\\VORN", "\\VORN\\", "Vorn/"},
      {"", "\\", ""},
      {"D:\\NEW", "D:\\NEW\\", "NEW/"},
      {bbs_.Dir() + "Vorn", "D:\\VORN\\", "Vorn/"},
      {bbs_.path().string(), "D:\\", ""},
      {"../Vorn/", "D:\\VORN\\", "Vorn/"},
      {"vorn", "D:\\BTQ\\VORN\\", "btq/vorn/"},
      // DOS takes '/' too; the entry holds backslashes alone.
      {"D:/VORN", "D:\\VORN\\", "Vorn/"},
      {"d:/vorn/", "d:\\vorn\\", "Vorn/"},
      {"\\Vorn/", "\\Vorn\\", "Vorn/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    TakeGameDir(program_, row.typed);
    EXPECT_EQ(program_.View.GameDir, row.game_dir);
    EXPECT_EQ(program_.View.game_dir, bbs_.Dir() + row.host_dir);
    EXPECT_EQ(EntryCommand(program_.View), "D:\\BTQ\\BTQ.EXE * " + row.game_dir);
  }
}

TEST_F(MappedGameDirTest, ACommandWritesADosPathWithSlashesInItsOneForm) {
  // With kOneSpelling all four inputs end as the same text: the drive is added, "." and ".." are
  // resolved, and letters become capitals. The test above shows that "D:\BTQ\..\Vorn" otherwise
  // keeps its "..".
  for (const char* typed : {"D:/VORN", "d:/vorn/", "\\BTQ/../Vorn", "D:\\BTQ/..\\VORN/."}) {
    SCOPED_TRACE(typed);
    TakeGameDir(program_, typed, EntryForm::kOneSpelling);
    EXPECT_EQ(program_.View.GameDir, "D:\\VORN\\");
    EXPECT_EQ(program_.View.game_dir, bbs_.Dir() + "Vorn/");
  }
}

TEST_F(MappedGameDirTest, TheListIsFoundWhateverTheCaseOfItsName) {
  TakeGameDir(program_, "D:\\VORN");
  FindModuleList(program_);
  // The path carries the name as it stands on the disk, in capitals here, so that it opens on a
  // host that tells cases apart.
  EXPECT_EQ(program_.View.list, bbs_.Dir() + "Vorn/3RDPARTY.DAT");
  EXPECT_TRUE(FileExists(program_, program_.View.list));
}

TEST_F(MappedGameDirTest, WhatTheGameCannotSeeStopsWithPathNotFoundAndTheReason) {
  mkdir(bbs_.File("Vorn Game").c_str(), 0755);
  // A second scratch folder that no drive is mapped to, for the last row.
  ScratchDir elsewhere;
  struct Row {
    std::string typed;
    std::string reason;
  };
  // The reason opens with a DOS path as typed, but with a host path ending in a slash. The name
  // rules hold for missing directories too: neither "VORN GM" nor "longfoldername" is ever made.
  const Row rows[] = {
      {"D:VORN",
       "D:VORN: a path relative to the current directory of drive D:, which the game "
       "may not share; give it from the root (D:\\...)"},
      {"E:\\VORN", "E:\\VORN: no folder is mapped to drive E:"},
      {"D:\\VORN GM", "D:\\VORN GM: 'VORN GM' is no DOS name: it holds a space"},
      {bbs_.Dir() + "Vorn Game", bbs_.Dir() + "Vorn Game/: 'Vorn Game' is no DOS name: it holds "
                                              "a space"},
      {bbs_.Dir() + "longfoldername", bbs_.Dir() + "longfoldername/: 'longfoldername' is no DOS "
                                                   "name: more than 8 characters"},
      {elsewhere.Dir(), elsewhere.Dir() + ": outside every folder of the drive map"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    ExpectPathNotFound([&] { TakeGameDir(program_, row.typed); }, row.reason);
  }
}

TEST_F(MappedGameDirTest, NamesTheGameCannotTellApartAreRefusedWhicheverSpellingIsGiven) {
  mkdir(bbs_.File("Vorn/Data").c_str(), 0755);
  bbs_.Write("btq/BTQ.EXE", "");
  struct Row {
    std::string twin;  // made below the drive's folder beside a name of the fixture's
    bool directory;
    std::string typed;
    std::string reason;
  };
  // The message names the pair in the same order whichever spelling was typed, so one text serves
  // five rows.
  const std::string vorn = "the game cannot tell 'VORN' from 'Vorn'";
  // The last row types a directory with no twin; the refusal comes from the program's own file,
  // which the entry also names.
  const Row rows[] = {
      {"VORN", true, "D:\\VORN", "D:\\VORN: " + vorn},
      {"VORN", true, "D:\\Vorn", "D:\\Vorn: " + vorn},
      {"VORN", true, "d:\\vorn\\", "d:\\vorn\\: " + vorn},
      {"VORN", true, bbs_.Dir() + "Vorn", bbs_.Dir() + "Vorn/: " + vorn},
      {"VORN", true, bbs_.Dir() + "VORN", bbs_.Dir() + "VORN/: " + vorn},
      {"Vorn/DATA", true, bbs_.Dir() + "Vorn/Data",
       bbs_.Dir() + "Vorn/Data/: the game cannot tell 'DATA' from 'Data'"},
      {"btq/btq.exe", false, "D:\\VORN",
       bbs_.Dir() + "btq/BTQ.EXE: the game cannot tell 'BTQ.EXE' from 'btq.exe'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    if (row.directory) {
      mkdir(bbs_.File(row.twin).c_str(), 0755);
    } else {
      bbs_.Write(row.twin, "");
    }
    ExpectPathNotFound([&] { TakeGameDirAndProgram(row.typed); }, row.reason);
    // Each row must start without the twin of the row before, or a later row would be refused for
    // the wrong pair.
    std::filesystem::remove_all(bbs_.File(row.twin));
  }
}

TEST_F(MappedGameDirTest, AListBesideItsTwinIsRefused) {
  bbs_.Write("Vorn/3rdparty.dat", "");
  // The directory itself has no twin, so this call succeeds, and only the search for the list
  // stops.
  TakeGameDir(program_, "D:\\VORN");
  ExpectPathNotFound([&] { FindModuleList(program_); },
                     bbs_.Dir() +
                         "Vorn/3rdparty.dat: the game cannot tell '3RDPARTY.DAT' from "
                         "'3rdparty.dat'");
}

// Parts of eight letters and shorter ones, so that the directory "D:\" and these parts, each with
// its backslash, is `length` characters long.
std::vector<std::string> PartsOfLength(std::size_t length) {
  std::vector<std::string> parts;
  // The 3 characters are those of "D:\".
  std::size_t left = length - 3;
  for (char letter = 'A'; left > 0; ++letter) {
    // Each part uses size + 1 characters, and a remainder of 1 would leave room for a backslash
    // but no letter. So 10 is split as 7 + 1 and 1 + 1, not 8 + 1 and a lone 1. For length 67,
    // left is 64: six parts of eight letters bring it to 10, then come parts of seven letters and
    // one.
    const std::size_t size = left >= 11 ? 8 : (left > 9 ? left - 3 : left - 1);
    parts.push_back(std::string(size, letter));
    left -= size + 1;
  }
  return parts;
}

TEST_F(MappedGameDirTest, AGameDirWhoseListDosCouldNotOpenIsRefused) {
  bbs_.Write("btq/BTQ.EXE", "");
  struct Row {
    std::size_t dir_length;  // of the game directory in its full DOS form
    bool taken;              // with "3rdparty.dat", 12 characters more
  };
  // The limit lies between 67 and 68: 67 + 12 is 79, which DOS takes, and 68 + 12 is 80.
  for (const Row& row : {Row{66, true}, Row{67, true}, Row{68, false}, Row{70, false}}) {
    SCOPED_TRACE(row.dir_length);
    std::string dos = "D:\\";
    std::string host = bbs_.Dir();
    for (const std::string& part : PartsOfLength(row.dir_length)) {
      dos += part + "\\";
      host += part + "/";
      // mkdir makes one level at a time, so each parent is made before its child. Levels left by
      // an earlier row are simply used again.
      mkdir(host.c_str(), 0755);
    }
    ASSERT_EQ(dos.size(), row.dir_length);
    const std::string reason = "the full DOS name of 3rdparty.dat here has " +
                               std::to_string(row.dir_length + 12) +
                               " characters, more than the 79 DOS takes";
    // Both forms must give the same verdict, since it is the DOS name that is measured and not the
    // longer host path.
    for (const std::string& typed : {dos, host}) {
      SCOPED_TRACE(typed);
      if (row.taken) {
        TakeGameDirAndProgram(typed, EntryForm::kOneSpelling);
        EXPECT_EQ(program_.View.GameDir, dos);
      } else {
        ExpectPathNotFound([&] { TakeGameDirAndProgram(typed, EntryForm::kOneSpelling); },
                           typed + ": " + reason);
      }
    }
  }
  // In the menu the entry holds the path as typed, and a short full form spelt long is as long
  // to DOS.
  std::string typed = "D:\\";
  for (int i = 0; i < 9; ++i) typed += "BTQ\\..\\";
  typed += "VORN";
  ExpectPathNotFound([&] { TakeGameDirAndProgram(typed); },
                     typed + ": the full DOS name of 3rdparty.dat here has " +
                         std::to_string(typed.size() + 13) +
                         " characters, more than the 79 DOS takes");
}

TEST_F(MappedGameDirTest, AModuleDirWhoseProgramDosCouldNotRunIsRefused) {
  // "BTQ.EXE" adds 7 characters: 72 + 7 is 79 and passes, 73 + 7 is 80 and does not. No such file
  // is made in these directories, so the name's length alone decides.
  for (const std::size_t length : {std::size_t{72}, std::size_t{73}}) {
    SCOPED_TRACE(length);
    std::string dos = "D:\\";
    std::string host = bbs_.Dir();
    for (const std::string& part : PartsOfLength(length)) {
      dos += part + "\\";
      host += part + "/";
      mkdir(host.c_str(), 0755);
    }
    program_.View.ProgramDir = dos;
    program_.View.module_dir = host;
    if (length == 72) {
      TakeGameDirAndProgram("D:\\VORN");
      EXPECT_EQ(EntryCommand(program_.View), dos + "BTQ.EXE * D:\\VORN\\");
    } else {
      ExpectPathNotFound([&] { TakeGameDirAndProgram("D:\\VORN"); },
                         host +
                             ": the full DOS name of BTQ.EXE here has 80 characters, more "
                             "than the 79 DOS takes");
    }
  }
}

}  // namespace
}  // namespace btq::testing
