#include "emulator/dosbox_conf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace btq::testing {
namespace {

TEST(DosBoxConfTest, TakesTheMountLinesOfAutoexecAsDosBoxRunsThem) {
  struct Row {
    const char* name;
    std::string conf;
    std::vector<DosBoxMount> mounts;
    std::vector<std::string> notes;
  };
  const Row rows[] = {
      {"plain", "[autoexec]\nmount d /srv/bbs\n", {{'D', "/srv/bbs"}}, {}},
      {"outside autoexec", "[sdl]\nmount d /srv/bbs\n[autoexec]\n", {}, {}},
      {"the section's name in capitals, CR LF lines",
       "[AUTOEXEC]\r\nMOUNT E: /srv/games\r\n",
       {{'E', "/srv/games"}},
       {}},
      {"a quoted folder", "[autoexec]\nmount d \"/srv/my bbs\"\n", {{'D', "/srv/my bbs"}}, {}},
      {"options before and after",
       "[autoexec]\n@mount -t dir d /srv/bbs -freesize 1024\n",
       {{'D', "/srv/bbs"}},
       {}},
      {"a floppy folder",
       "[autoexec]\nmount a /srv/floppy -t floppy\n",
       {{'A', "/srv/floppy"}},
       {}},
      {"home",
       "[autoexec]\nmount c ~/dos\nmount d ~\n",
       {{'C', "/home/sysop/dos"}, {'D', "/home/sysop"}},
       {}},
      {"another section after it",
       "[autoexec]\nmount d /srv/bbs\n[dos]\nmount e /srv/x\n",
       {{'D', "/srv/bbs"}},
       {}},
      {"an image",
       "[autoexec]\nimgmount d /srv/bbs.img\n",
       {},
       {"line 2: passed over, as it mounts an image"}},
      {"a CD-ROM",
       "[autoexec]\nmount d /media/cd -t cdrom\nmount e /media/cd -cd\n",
       {},
       {"line 2: passed over, as it mounts a drive of type 'cdrom', no folder",
        "line 3: passed over, as it mounts a CD-ROM"}},
      {"a variable",
       "[autoexec]\nmount d %BBS%\nmount e $HOME/x\n",
       {},
       {"line 2: passed over, as it holds a variable",
        "line 3: passed over, as it holds a variable"}},
      {"a relative folder",
       "[autoexec]\nmount d bbs\n",
       {},
       {"line 2: passed over, as its folder 'bbs' is relative"}},
      {"an unmount",
       "[autoexec]\nmount -u d\n",
       {},
       {"line 2: passed over, as it unmounts a drive"}},
      {"no folder", "[autoexec]\nmount d\n", {}, {"line 2: passed over, as it names no folder"}},
      {"other commands", "[autoexec]\nd:\ncd \\vorn\nvorn.exe\n", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DosBoxDrives drives = ReadDosBoxMounts(row.conf, "/home/sysop", kPosixPaths);
    EXPECT_EQ(drives.mounts, row.mounts);
    EXPECT_EQ(drives.notes, row.notes);
  }
}

TEST(DosBoxConfTest, WindowsFoldersAreAbsoluteWithADriveLetter) {
  const DosBoxDrives drives = ReadDosBoxMounts(
      "[autoexec]\nmount c C:\\BBS\nmount d \\\\srv\\share\nmount e BBS\n", "", kWindowsPaths);
  EXPECT_EQ(drives.mounts, (std::vector<DosBoxMount>{{'C', "C:\\BBS"}, {'D', "\\\\srv\\share"}}));
  EXPECT_EQ(drives.notes,
            std::vector<std::string>{"line 4: passed over, as its folder 'BBS' is relative"});
}

}  // namespace
}  // namespace btq::testing
