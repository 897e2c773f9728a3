/*
 * Checks which DOS name and which host path the program directory and its files get from the
 * current directory and a drive map, and what happens when the game could not see them. The paths
 * live in an in-memory file system, so none has to exist on the machine. The current directory and
 * the map are set first, because TakeProgramDir derives the rest from both. Cases that stop the
 * program run in the child process of EXPECT_EXIT.
 */
#include "program/game_view.h"

#include <gtest/gtest.h>

#include <string>

#include "program/program.h"
#include "support/failure_stops.h"
#include "support/memory_file_system.h"
#include "support/scripted_terminal.h"

namespace btq::testing {
namespace {

class ProgramDirTest : public ::testing::Test {
 protected:
  // A program run from `current_dir`, with the drive map `drives` ("D:=FOLDER;...").
  Program& RunFrom(const std::string& current_dir, const std::string& drives) {
    files_.ChangeDir(current_dir);
    // AddList hands back a problem, so nullopt means the list was accepted, an empty one included.
    // ASSERT would not compile here, as it leaves the function without a value.
    EXPECT_EQ(program_.View.map.AddList(drives, kPosixPaths), std::nullopt);
    TakeProgramDir(program_);
    return program_;
  }

  // The order matters: console_ holds on to terminal_, and program_ is built from console_ and
  // files_, so program_ has to come last.
  MemoryFileSystem files_;
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  Program program_{console_, files_, {}, {}};
};

TEST_F(ProgramDirTest, WithADriveMapTheProgramDirIsAsTheGameSeesIt) {
  struct Row {
    std::string current_dir;
    std::string drives;
    std::string program_dir;
    std::string host_dir;
    std::string unseen;
  };
  const Row rows[] = {
      {"/srv/bbs/btq", "", "/srv/bbs/btq/", "/srv/bbs/btq/", ""},
      {"/srv/bbs/btq", "D:=/srv/bbs", "D:\\BTQ\\", "/srv/bbs/btq/", ""},
      {"/srv/bbs", "D:=/srv/bbs", "D:\\", "/srv/bbs/", ""},
      {"/srv/bbs/btq", "D:=/srv/bbs;E:=/srv/bbs/btq", "E:\\", "/srv/bbs/btq/", ""},
      {"/srv/bbs/Mods/Btq", "D:=/srv/bbs", "D:\\MODS\\BTQ\\", "/srv/bbs/Mods/Btq/", ""},
      {"/srv/other", "D:=/srv/bbs", "", "/srv/other/", "outside every folder of the drive map"},
      {"/srv/bbs/the module", "D:=/srv/bbs", "", "/srv/bbs/the module/",
       "'the module' is no DOS name: it holds a space"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.current_dir + " with " + row.drives);
    // A new Program for each row keeps drives of earlier rows out of its map.
    Program program{console_, files_, {}, {}};
    files_.ChangeDir(row.current_dir);
    ASSERT_EQ(program.View.map.AddList(row.drives, kPosixPaths), std::nullopt);
    TakeProgramDir(program);
    EXPECT_EQ(program.View.ProgramDir, row.program_dir);
    EXPECT_EQ(program.View.module_dir, row.host_dir);
    EXPECT_EQ(program.View.module_unseen, row.unseen);
  }
}

TEST_F(ProgramDirTest, AProgramDirTheGameCannotSeeStopsACommandWithItsReason) {
  Program& program = RunFrom("/srv/other", "D:=/srv/bbs");
  // The handler points at a local object, which is fine because it is set in the child process
  // only.
  EXPECT_EXIT(
      {
        FailureToStderr stops;
        SetStopHandler(&stops);
        CheckGameSeesProgramDir(program);
      },
      ::testing::ExitedWithCode(kPathNotFound),
      "^btqcfg: /srv/other/: outside every folder of the drive map\n$");
}

TEST_F(ProgramDirTest, FilesAreFoundInTheHostDirWhateverTheCaseOfTheirNames) {
  files_.Put("/srv/bbs/btq/btq.cfg", "");
  files_.Put("/srv/bbs/btq/3rdparty.TMP", "");
  files_.Put("/srv/bbs/btq/3RDPARTY.tmp", "");
  Program& program = RunFrom("/srv/bbs/btq", "D:=/srv/bbs");
  EXPECT_EQ(HostFileName(program, program.View.module_dir, "BTQ.CFG"), "/srv/bbs/btq/btq.cfg");
  // No file matches in any case, so the name comes back as it was asked for.
  EXPECT_EQ(HostFileName(program, program.View.module_dir, "3rdparty.dat"),
            "/srv/bbs/btq/3rdparty.dat");
  EXPECT_EXIT(
      {
        FailureToStderr stops;
        SetStopHandler(&stops);
        HostFileName(program, program.View.module_dir, "3rdparty.tmp");
      },
      ::testing::ExitedWithCode(kPathNotFound),
      "^btqcfg: /srv/bbs/btq/3rdparty.tmp: the game cannot tell '3RDPARTY.tmp' from "
      "'3rdparty.TMP'\n$");
}

TEST_F(ProgramDirTest, AFileIsFoundOnceForEachCommand) {
  files_.Put("/srv/bbs/vorn/3rdparty.DAT", "");
  Program& program = RunFrom("/srv/bbs/btq", "D:=/srv/bbs");
  TakeGameDir(program, "D:\\VORN");
  FindModuleList(program);
  // Found once, the name stays in the view for the rest of the command, which opens, locks and
  // replaces the list by it; the next command takes the view afresh and looks again.
  EXPECT_EQ(program.View.list, "/srv/bbs/vorn/3rdparty.DAT");
  // Only the case changes, so the DOS name still fits and a remembered host name would show up as
  // the old spelling.
  files_.Rename("/srv/bbs/vorn/3rdparty.DAT", "/srv/bbs/vorn/3RDPARTY.dat");
  TakeProgramDir(program);
  EXPECT_EQ(program.View.list, "");
  TakeGameDir(program, "D:\\VORN");
  FindModuleList(program);
  EXPECT_EQ(program.View.list, "/srv/bbs/vorn/3RDPARTY.dat");
}

TEST_F(ProgramDirTest, WithoutADriveMapFileNamesAreJoinedAsGiven) {
  files_.Put("/srv/bbs/btq/btq.cfg", "");
  Program& program = RunFrom("/srv/bbs/btq", "");
  // Without a map no directory is searched: BTQ.CFG keeps its capitals although btq.cfg lies
  // there.
  EXPECT_EQ(HostFileName(program, program.View.module_dir, "BTQ.CFG"), "/srv/bbs/btq/BTQ.CFG");
  CheckGameSeesProgramDir(program);  // nothing to stop for
}

}  // namespace
}  // namespace btq::testing
