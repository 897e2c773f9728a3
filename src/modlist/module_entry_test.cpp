#include "modlist/module_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"

namespace btq::testing {
namespace {

// Under a drive map, an entry is the module's for the game directory whatever its spelling, as DOS
// reads it where the game runs: in any case, with slashes, from the root of the game's drive.
TEST(EntryMatchTest, UnderAMapTheGameDirIsComparedAsDosReadsIt) {
  MemoryFileSystem files;
  struct Row {
    const char* name;
    std::string game_dir;  // as the entry names it: the menu's typed forms, the commands' one form
    std::string line;
    bool matches;
  };
  const Row rows[] = {
      {"as written", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", true},
      {"in lower case", "D:\\VORN\\", "d:\\btq\\BTQ.EXE * d:\\vorn\\", true},
      {"with slashes", "D:\\VORN\\", "d:/btq/btq.exe * d:/vorn", true},
      {"from the root", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * \\Vorn", true},
      {"with a dot and a dot-dot", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * D:\\BTQ\\..\\.\\VORN\\", true},
      {"typed in lower case", "d:\\vorn\\", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", true},
      {"typed from the root", "\\Vorn\\", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\", true},
      {"typed with a dot-dot", "D:\\BTQ\\..\\VORN\\", "D:\\BTQ\\BTQ.EXE * d:\\vorn\\", true},
      {"typed with a dot-dot, as written", "D:\\BTQ\\..\\VORN\\",
       "D:\\BTQ\\BTQ.EXE * D:\\BTQ\\..\\VORN\\", true},
      {"another directory", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * D:\\OTHER\\", false},
      {"another drive", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * E:\\VORN\\", false},
      {"another program", "D:\\VORN\\", "D:\\MODS\\BTQ.EXE * D:\\VORN\\", false},
      {"a game directory below", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * D:\\VORN\\DATA\\", false},
      {"no game directory", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE", false},
      {"a game directory DOS cannot read", "D:\\VORN\\", "D:\\BTQ\\BTQ.EXE * D:\\VO RN\\", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameView view;
    ASSERT_EQ(view.map.Add("D:=/srv/bbs", kPosixPaths), std::nullopt);
    view.ProgramDir = "D:\\BTQ\\";
    view.module_dir = "/srv/bbs/btq/";
    view.GameDir = row.game_dir;
    view.game_dir = "/srv/bbs/vorn/";
    EXPECT_EQ(EntryMatch(files, view).Matches(row.line), row.matches);
  }
}

}  // namespace
}  // namespace btq::testing
