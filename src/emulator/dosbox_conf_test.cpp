/*
 * Feeds small configurations to ReadDosBoxMounts and compares the drives and the notes it gives
 * back, both in full and in order. Folders are looked up through two functions in place of a disk:
 * one finds a folder under any name, for tests of how a line is read, and the other knows a few
 * fixed names, for tests where a mount can be refused. The tables that share DrivesRow run through
 * ExpectDrives, which puts the section header before the lines, so the line numbers in the notes
 * start at 2. The path rules are passed in each call, so the results do not depend on the system
 * that runs the tests.
 */
#include "emulator/dosbox_conf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace btq::testing {
namespace {

// Finds a folder whatever the name, so a note in the tests that use it comes from the text of the
// line and not from what a disk holds.
HostFolder EveryFolderIsThere(const std::string&) { return HostFolder::kFolder; }

// Each row is a configuration of its own, read with "/home/sysop" as the home directory. That is
// where "~/dos" becomes "/home/sysop/dos" and a bare "~" becomes "/home/sysop" with no separator
// added. Lines that are no mount at all, such as "d:" or "cd \vorn", must leave neither a drive
// nor a note.
TEST(DosBoxConfTest, TakesTheMountLinesOfAutoexecAsDosBoxRunsThem) {
  struct Row {
    const char* name;
    std::string conf;
    std::vector<DosBoxMount> mounts;
    std::vector<std::string> notes;
  };
  // The two lines of the variable row differ on purpose: "%BBS%" is a variable to DOSBox, while
  // "$HOME/x" is plain text that is refused only because it does not start at the root.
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
        "line 3: passed over, as it lists the CD-ROM drives and mounts none"}},
      {"a variable",
       "[autoexec]\nmount d %BBS%\nmount e $HOME/x\n",
       {},
       {"line 2: passed over, as it holds a variable",
        "line 3: passed over, as its folder '$HOME/x' is relative"}},
      {"a relative folder",
       "[autoexec]\nmount d bbs\n",
       {},
       {"line 2: passed over, as its folder 'bbs' is relative"}},
      {"an unmount", "[autoexec]\nmount -u d\n", {}, {}},
      {"no folder", "[autoexec]\nmount d\n", {}, {"line 2: passed over, as it names no folder"}},
      {"other commands", "[autoexec]\nd:\ncd \\vorn\nvorn.exe\n", {}, {}},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message; the checks below do not stop the loop, so one run can
    // report several rows.
    SCOPED_TRACE(row.name);
    const DosBoxDrives drives =
        ReadDosBoxMounts(row.conf, "/home/sysop", EveryFolderIsThere, kPosixPaths);
    // Compares letter and folder of each mount through the defaulted operator==, so a different
    // order or a changed spelling of the folder fails as well.
    EXPECT_EQ(drives.mounts, row.mounts);
    EXPECT_EQ(drives.notes, row.notes);
  }
}

// Under the Windows rules both a path with a drive letter and a share ("\\srv\share") count as
// absolute and are kept as written. The home directory can be empty here, as no folder starts with
// "~".
TEST(DosBoxConfTest, WindowsFoldersAreAbsoluteWithADriveLetter) {
  const DosBoxDrives drives =
      ReadDosBoxMounts("[autoexec]\nmount c C:\\BBS\nmount d \\\\srv\\share\nmount e BBS\n", "",
                       EveryFolderIsThere, kWindowsPaths);
  EXPECT_EQ(drives.mounts, (std::vector<DosBoxMount>{{'C', "C:\\BBS"}, {'D', "\\\\srv\\share"}}));
  EXPECT_EQ(drives.notes,
            std::vector<std::string>{"line 4: passed over, as its folder 'BBS' is relative"});
}

// Folders as a host holds them: /srv/old, /srv/new and the home directory are there, /srv/file
// is a file, anything else is missing.
HostFolder OnTheHost(const std::string& folder) {
  // Each name is made a std::string so that "/" can be appended to it.
  for (const std::string there : {"/srv/old", "/srv/new", "/home/sysop"}) {
    // One separator at the end makes no difference, which the "home" row needs: "~/" is looked up
    // as "/home/sysop/". Otherwise the match is exact, so "/srv/old\t/x" and "/srv" are missing.
    if (folder == there || folder == there + "/") return HostFolder::kFolder;
  }
  // The two answers lead to different notes: "is not a folder" for the file, "is not there" for
  // the rest.
  return folder == "/srv/file" ? HostFolder::kNotAFolder : HostFolder::kMissing;
}

// A row shared by the tests whose lines run against the folders of OnTheHost.
struct DrivesRow {
  const char* name;
  std::string autoexec;  // the lines after "[autoexec]", from line 2 on
  std::vector<DosBoxMount> mounts;
  std::vector<std::string> notes;
};

// Reads the lines of one row as an [autoexec] section and checks both lists. The reading starts
// afresh on each call, so no letter stays mounted from one row to the next.
void ExpectDrives(const DrivesRow& row) {
  SCOPED_TRACE(row.name);
  const DosBoxDrives drives =
      ReadDosBoxMounts("[autoexec]\n" + row.autoexec, "/home/sysop", OnTheHost, kPosixPaths);
  EXPECT_EQ(drives.mounts, row.mounts);
  EXPECT_EQ(drives.notes, row.notes);
}

TEST(DosBoxConfTest, TheLinesRunInOrderAndARefusedMountLeavesTheLetterFree) {
  // Some rows turn on where a word stands. With "-u" as the last word there is no letter behind
  // it, so "mount e /srv/new -U" mounts E:. Only the first "-t" is taken with its type, so in
  // "mount f -t dir -t floppy /srv/old" the second "-t" is left where the folder is read. "-label
  // X" is accepted after the folder, but before the letter it is itself taken for the letter.
  const DrivesRow rows[] = {
      {"unmounted and mounted again",
       "mount d /srv/old\nmount -u d\nmount d /srv/new\n",
       {{'D', "/srv/new"}},
       {}},
      {"unmounted", "mount d /srv/old\nmount -u d\nmount e /srv/new\n", {{'E', "/srv/new"}}, {}},
      {"a second mount of a letter",
       "mount d /srv/old\nmount d /srv/new\n",
       {{'D', "/srv/old"}},
       {"line 3: passed over, as line 2 mounted D: already"}},
      {"a folder that is not there",
       "mount d /srv/gone\nmount d /srv/new\n",
       {{'D', "/srv/new"}},
       {"line 2: passed over, as its folder '/srv/gone' is not there"}},
      {"a file",
       "mount d /srv/file\nmount d /srv/new\n",
       {{'D', "/srv/new"}},
       {"line 2: passed over, as '/srv/file' is not a folder"}},
      {"DOSBox's own drive",
       "mount z /srv/old\nmount -u z\nmount z /srv/new\n",
       {},
       {"line 2: passed over, as Z: is DOSBox's own drive",
        "line 4: passed over, as Z: is DOSBox's own drive"}},
      {"-u anywhere but last, the first letter of its word",
       "mount d /srv/old\nmount e /srv/new\nmount -t dir -u dog\nmount f /srv/old -u e:\n",
       {},
       {}},
      {"-u last is a mount line, and its letter mounted already",
       "mount d /srv/old\nmount d /srv/new -u\nmount e /srv/new -U\n",
       {{'D', "/srv/old"}, {'E', "/srv/new"}},
       {"line 3: passed over, as line 2 mounted D: already"}},
      {"-u of a letter not mounted, or of no letter",
       "mount -u d\nmount d /srv/old\nmount -u /srv/old\nmount -u\n",
       {{'D', "/srv/old"}},
       {"line 5: passed over, as it names no folder"}},
      {"imgmount -u",
       "mount d /srv/old\nmount e /srv/new\nimgmount -u d\nimgmount x.img -u e\n",
       {},
       {}},
      {"an image holds its letter until it is unmounted",
       "imgmount d /srv/bbs.img -t hdd\nmount d /srv/old\nmount -u d\nmount d /srv/new\n",
       {{'D', "/srv/new"}},
       {"line 2: passed over, as it mounts an image",
        "line 3: passed over, as line 2 may have mounted D: already"}},
      {"an image on a letter mounted already changes nothing",
       "mount d /srv/old\nimgmount d /srv/bbs.img\nimgmount 2 /srv/boot.img -fs none\n",
       {{'D', "/srv/old"}},
       {"line 3: passed over, as it mounts an image",
        "line 4: passed over, as it mounts an image"}},
      {"a CD-ROM holds its letter, if its folder is there",
       "mount d /srv/old -t cdrom\nmount d /srv/new\nmount e /srv/gone -t cdrom\nmount e "
       "/srv/new\n",
       {{'E', "/srv/new"}},
       {"line 2: passed over, as it mounts a drive of type 'cdrom', no folder",
        "line 3: passed over, as line 2 mounted D: already",
        "line 4: passed over, as its folder '/srv/gone' is not there"}},
      {"a relative folder or a variable holds its letter",
       "mount d old\nmount d /srv/old\nmount e %BBS%\nmount e /srv/new\n",
       {},
       {"line 2: passed over, as its folder 'old' is relative",
        "line 3: passed over, as line 2 may have mounted D: already",
        "line 4: passed over, as it holds a variable",
        "line 5: passed over, as line 4 may have mounted E: already"}},
      {"a variable in an unmount",
       "mount d /srv/old\nmount -u d %X%\nmount -u %E%\n",
       {},
       {"line 3: passed over, as it holds a variable",
        "line 4: passed over, as it holds a variable"}},
      {"a dollar sign is no variable",
       "mount d /srv/$x\n",
       {},
       {"line 2: passed over, as its folder '/srv/$x' is not there"}},
      {"-cd lists the CD-ROM drives",
       "mount d /srv/old -cd\nmount d /srv/new\n",
       {{'D', "/srv/new"}},
       {"line 2: passed over, as it lists the CD-ROM drives and mounts none"}},
      {"a type DOSBox does not have, the type in its case",
       "mount d /srv/old -t overlay\nmount e /srv/old -t DIR\nmount f /srv/old -T floppy\n",
       {{'F', "/srv/old"}},
       {"line 2: passed over, as DOSBox mounts no drive of type 'overlay'",
        "line 3: passed over, as DOSBox mounts no drive of type 'DIR'"}},
      {"-t without a type, and the first -t counts",
       "mount d /srv/old -t\nmount e -t floppy /srv/new -t dir\nmount f -t dir -t floppy "
       "/srv/old\n",
       {{'D', "/srv/old"}, {'E', "/srv/new"}},
       {"line 4: passed over, as its folder '-t' is relative"}},
      {"an option mount does not take before the letter",
       "mount -freesize 10 -size 512,127,16383,4031 d /srv/old\nmount -label X e /srv/new\nmount "
       "f /srv/new -label X -nocachedir\n",
       {{'D', "/srv/old"}, {'F', "/srv/new"}},
       {"line 3: passed over, as '-label' is no drive letter"}},
      {"moving drive Z:",
       "mount -z y\nmount y /srv/old\n",
       {},
       {"line 2: passed over, as it moves DOSBox's own drive Z:",
        "line 3: passed over, as line 2 may have mounted Y: already"}},
      {"home", "mount d ~\nmount e ~/\n", {{'D', "/home/sysop"}, {'E', "/home/sysop/"}}, {}},
  };
  // A row that fails does not keep the later ones from running, as ExpectDrives uses only checks
  // that go on.
  for (const DrivesRow& row : rows) ExpectDrives(row);
}

// These rows vary how a line is written and which lines run for certain. A line that does not call
// the mount program, such as "z:/mount" or "mount.exe", gives neither a drive nor a note, while a
// mount line that cannot be carried out gives a note.
TEST(DosBoxConfTest, TheFormsOfALineThatDosBoxRuns) {
  const DrivesRow rows[] = {
      {"the program by its path, with .com, in any case",
       "Z:\\MOUNT.COM c /srv/old\nz:mount d /srv/new\nmount.com e /srv/old\n\\Mount f "
       "/srv/new\nZ:\\mount g /srv/old\n",
       {{'C', "/srv/old"},
        {'D', "/srv/new"},
        {'E', "/srv/old"},
        {'F', "/srv/new"},
        {'G', "/srv/old"}},
       {}},
      {"not the program",
       "z:/mount d /srv/old\nmount.exe e /srv/old\nc:\\mount f /srv/old\n",
       {},
       {}},
      {"behind call, lh and loadhigh",
       "call mount c /srv/old\nLH z:\\mount d /srv/old\nloadhigh\tmount e /srv/old\n",
       {{'C', "/srv/old"}, {'D', "/srv/old"}, {'E', "/srv/old"}},
       {}},
      {"a TAB between the words",
       "mount\td /srv/old\nmount e\t/srv/old\nmount f /srv/old\t/x\n",
       {},
       {"line 2: passed over, as '\td' is no drive letter",
        "line 3: passed over, as it names no folder",
        "line 4: passed over, as its folder '/srv/old\t/x' is not there"}},
      {"spaces and TABs around the line", "  \tmount d /srv/old \t\r\n", {{'D', "/srv/old"}}, {}},
      {"one @, then spaces",
       "@mount d /srv/old\n@ mount e /srv/old\n@@mount f /srv/old\n",
       {{'D', "/srv/old"}, {'E', "/srv/old"}},
       {}},
      {"quotes",
       "mount \"c\" \"/srv/old\"\nmount d \"/srv/old\nmount e \"/srv\"/old\nmount f /srv/\"old\"\n",
       {{'C', "/srv/old"}, {'D', "/srv/old"}},
       {"line 4: passed over, as its folder '/srv' is not there",
        "line 5: passed over, as its folder '/srv/\"old\"' is not there"}},
      {"an empty folder",
       "mount d \"\" /srv/old\n",
       {},
       {"line 2: passed over, as it names no folder"}},
      {"redirections and a pipe",
       "mount c /srv/old>nul\nmount d /srv/old >> R:\\LOG.TXT\nmount e /srv/old|more\nmount f "
       "/srv/old <nul\nmount g \"/srv/a>b\"\n",
       {{'C', "/srv/old"}, {'D', "/srv/old"}, {'E', "/srv/old"}, {'F', "/srv/old"}},
       {"line 6: passed over, as its folder '/srv/a>b' is not there"}},
      {"comments",
       "# mount c /srv/old\nrem mount d /srv/old\n:: mount e /srv/old\necho mount f /srv/old\n"
       "mount g /srv/old\n",
       {{'G', "/srv/old"}},
       {}},
      {"behind an if",
       "mount d /srv/old\nif exist z:\\mount.com mount -u d\nif not errorlevel 1 mount e "
       "/srv/new\nif a == b mount d /srv/new\nif \"%1\"==\"\" mount f /srv/gone\n",
       {},
       {"line 3: passed over, as it is behind an if", "line 4: passed over, as it is behind an if",
        "line 5: passed over, as it is behind an if",
        "line 6: passed over, as it is behind an if"}},
      {"after a goto",
       "mount c /srv/old\nif errorlevel 1 goto end\nmount d /srv/old\nmount -u c\n:end\n",
       {},
       {"line 4: passed over, as it follows the goto on line 3",
        "line 5: passed over, as it follows the goto on line 3"}},
      {"after a label",
       "mount c /srv/old\n:again\nmount d /srv/old\nmount c /srv/new\nmount e /srv/gone\ngoto "
       "again\n",
       {{'C', "/srv/old"}},
       {"line 4: passed over, as it follows the label on line 3",
        "line 5: passed over, as it follows the label on line 3",
        "line 6: passed over, as it follows the label on line 3"}},
  };
  for (const DrivesRow& row : rows) ExpectDrives(row);
}

// A header changes the section only if DOSBox knows the name exactly, apart from case, and the
// bracket is closed. In the third row "[sdl]" therefore stays in force past "[ autoexec ]", with
// its spaces, and past "[autoexec", so neither mount counts. In the second row the same rule works
// the other way: "[foo]" does not end the autoexec section, and D: is mounted.
TEST(DosBoxConfTest, EveryAutoexecSectionCountsAndAHeaderDosBoxDoesNotHaveChangesNothing) {
  struct Row {
    const char* name;
    std::string conf;
    std::vector<DosBoxMount> mounts;
  };
  // Lines before the first header belong to no section, so the last row mounts nothing.
  const Row rows[] = {
      {"twice",
       "[autoexec]\nmount c /srv/old\n[sdl]\nmount d /srv/old\n[AutoExec]\nmount e /srv/old\n",
       {{'C', "/srv/old"}, {'E', "/srv/old"}}},
      {"a header DOSBox does not have",
       "[autoexec]\nmount c /srv/old\n[foo]\nmount d /srv/old\n[ autoexec ]\nmount e /srv/old\n",
       {{'C', "/srv/old"}, {'D', "/srv/old"}, {'E', "/srv/old"}}},
      {"after another section",
       "[sdl]\n[ autoexec ]\nmount c /srv/old\n[autoexec\nmount d /srv/old\n",
       {}},
      {"an unclosed header", "[autoexec]\n[sdl\nmount c /srv/old\n", {{'C', "/srv/old"}}},
      {"before any section", "mount c /srv/old\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only the drives are compared; the notes are left out of these rows.
    EXPECT_EQ(ReadDosBoxMounts(row.conf, "/home/sysop", OnTheHost, kPosixPaths).mounts, row.mounts);
  }
}

}  // namespace
}  // namespace btq::testing
