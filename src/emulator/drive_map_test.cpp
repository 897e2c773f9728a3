/*
 * Tests the drive map from both sides: which mappings it accepts and in what form it stores them,
 * and how directories are translated between host and DOS names. Most tests build a map with MapOf
 * and run a table of inputs against it, comparing problem messages word for word. The path rules
 * are handed in as POSIX, Windows or Windows with a double-byte code page, so the behaviour of
 * each kind of host is tested on whatever system runs the tests. Nothing here needs a folder to
 * exist; where a missing one matters, the test says so through Found.
 */
#include "emulator/drive_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/double_byte_pages.h"

namespace btq {
namespace {

using testing::kWindowsPathsIn;

// Builds a map from mappings that are meant to be valid. A mapping that is refused fails the test
// with its text and the problem, but the rest are still added.
DriveMap MapOf(const std::vector<std::string>& mappings, const HostPaths& paths = kPosixPaths) {
  DriveMap map;
  for (const std::string& mapping : mappings) {
    const std::optional<std::string> problem = map.Add(mapping, paths);
    // The message is evaluated only when the check fails, and then there is a problem to read.
    EXPECT_FALSE(problem) << mapping << ": " << *problem;
  }
  return map;
}

// The stored folder is in normal form whatever was typed: doubled separators and dot parts are
// gone, one separator ends it, and under the Windows rules "c:/bbs/" becomes "C:\bbs\". The
// mapping is split at its first "=", so a folder may hold "=" itself, and Add gives ";" no
// meaning.
TEST(DriveMapTest, AddTakesALetterAndAnAbsoluteFolder) {
  struct Row {
    std::string mapping;
    // A pointer, so that rows with different path rules can stand in one table.
    const HostPaths* paths;
    char letter;
    std::string folder;
  };
  const Row rows[] = {
      {"D:=/srv/bbs", &kPosixPaths, 'D', "/srv/bbs/"},
      {"d:=/srv/bbs/", &kPosixPaths, 'D', "/srv/bbs/"},
      {"E:=/srv//games/./x/..", &kPosixPaths, 'E', "/srv/games/"},
      {"C:=/", &kPosixPaths, 'C', "/"},
      {"Z:=/srv/with space;and=signs", &kPosixPaths, 'Z', "/srv/with space;and=signs/"},
      {"C:=C:\\BBS", &kWindowsPaths, 'C', "C:\\BBS\\"},
      {"c:=c:/bbs/", &kWindowsPaths, 'C', "C:\\bbs\\"},
      {"D:=\\\\server\\share\\bbs", &kWindowsPaths, 'D', "\\\\server\\share\\bbs\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mapping);
    DriveMap map;
    EXPECT_EQ(map.Add(row.mapping, *row.paths), std::nullopt);
    // Stops the test on a wrong count, as the next lines read the first element.
    ASSERT_EQ(map.drives().size(), 1u);
    EXPECT_EQ(map.drives()[0].letter, row.letter);
    EXPECT_EQ(map.drives()[0].folder, row.folder);
    // Turns the letter into lower case ('D' - 'A' + 'a' is 'd') to show that Find takes either
    // case and points at the stored drive itself.
    EXPECT_EQ(map.Find(static_cast<char>(row.letter - 'A' + 'a')), &map.drives()[0]);
  }
}

// The rows fail at two stages. The first five do not have the shape of a letter, a colon and an
// equals sign; the others have it, but their folder is not absolute. Under the Windows rules that
// includes "\BBS", which names no drive, and "C:BBS", which depends on the current directory of
// C:.
TEST(DriveMapTest, AMalformedMappingIsNamed) {
  struct Row {
    std::string mapping;
    const HostPaths* paths;
    std::string problem;
  };
  const Row rows[] = {
      {"", &kPosixPaths, "'' is no drive mapping; give it as D:=FOLDER"},
      {"D=/srv/bbs", &kPosixPaths, "'D=/srv/bbs' is no drive mapping; give it as D:=FOLDER"},
      {"D:/srv/bbs", &kPosixPaths, "'D:/srv/bbs' is no drive mapping; give it as D:=FOLDER"},
      {"DD:=/srv", &kPosixPaths, "'DD:=/srv' is no drive mapping; give it as D:=FOLDER"},
      {"1:=/srv", &kPosixPaths, "'1:=/srv' is no drive mapping; give it as D:=FOLDER"},
      {"D:=", &kPosixPaths, "the folder of drive D: must be an absolute path, not ''"},
      {"D:=srv/bbs", &kPosixPaths,
       "the folder of drive D: must be an absolute path, not 'srv/bbs'"},
      {"D:=\\BBS", &kWindowsPaths, "the folder of drive D: must be an absolute path, not '\\BBS'"},
      {"D:=C:BBS", &kWindowsPaths, "the folder of drive D: must be an absolute path, not 'C:BBS'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mapping);
    DriveMap map;
    EXPECT_EQ(map.Add(row.mapping, *row.paths), row.problem);
    // A refused mapping must leave nothing behind in the map.
    EXPECT_TRUE(map.empty());
  }
}

TEST(DriveMapTest, AListGivesEachLetterOnce) {
  DriveMap map;
  // The separators at the start, in the middle and at the end make empty items, which are no
  // error.
  EXPECT_EQ(map.AddList(";D:=/srv/bbs;;e:=/srv/games;", kPosixPaths), std::nullopt);
  ASSERT_EQ(map.drives().size(), 2u);
  EXPECT_EQ(map.Find('E')->folder, "/srv/games/");
  EXPECT_EQ(map.Find('F'), nullptr);

  DriveMap twice;
  // "d" and "D" are the same drive, so the second item is refused although its folder differs.
  EXPECT_EQ(twice.AddList("D:=/srv/bbs;d:=/srv/games", kPosixPaths), "drive D: is given twice");
  DriveMap empty;
  EXPECT_EQ(empty.AddList("", kPosixPaths), std::nullopt);
  EXPECT_TRUE(empty.empty());
}

// The directories are given in the form the function expects, absolute and ending with the
// separator. The DOS form is in upper case, while a problem quotes the part as the host spells it.
TEST(HostPathTest, DosFormOfNamesTheDirectoryAsTheGameSeesIt) {
  // D: and F: show the same folder, so the rows that expect D: also check that the earlier letter
  // wins. E: lies inside that folder and tests the choice of the longest one.
  const DriveMap map = MapOf({"D:=/srv/bbs", "E:=/srv/bbs/games", "F:=/srv/bbs", "C:=/srv/c"});
  struct Row {
    std::string host_dir;
    std::string dos;
    std::string problem;
  };
  const Row rows[] = {
      {"/srv/bbs/btq/", "D:\\BTQ\\", ""},
      {"/srv/bbs/", "D:\\", ""},
      {"/srv/bbs/Vorn/Data/", "D:\\VORN\\DATA\\", ""},
      {"/srv/bbs/games/vorn/", "E:\\VORN\\", ""},  // the longest folder wins
      {"/srv/bbs/gamesx/", "D:\\GAMESX\\", ""},    // folders end at a separator
      {"/srv/c/", "C:\\", ""},
      {"/srv/bbsx/", "", "outside every folder of the drive map"},
      {"/srv/", "", "outside every folder of the drive map"},
      {"/SRV/BBS/", "", "outside every folder of the drive map"},  // the host tells case apart
      {"/srv/bbs/Vorn Game/", "", "'Vorn Game' is no DOS name: it holds a space"},
      {"/srv/bbs/longfoldername/x/", "", "'longfoldername' is no DOS name: more than 8 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host_dir);
    const DirResult seen = DosFormOf(map, row.host_dir, kPosixPaths);
    EXPECT_EQ(seen.dir, row.dos);
    EXPECT_EQ(seen.problem, row.problem);
  }
}

TEST(HostPathTest, DosFormOnAHostThatIgnoresCase) {
  const DriveMap map = MapOf({"C:=C:\\BBS", "D:=\\\\srv\\share"}, kWindowsPaths);
  // The folder was stored as "C:\BBS\"; the directory differs from it in case only and is still
  // found inside it.
  EXPECT_EQ(DosFormOf(map, "c:\\bbs\\Vorn\\", kWindowsPaths).dir, "C:\\VORN\\");
  EXPECT_EQ(DosFormOf(map, "\\\\SRV\\Share\\x\\", kWindowsPaths).dir, "D:\\X\\");
  // "C:\BBSX\" begins with the letters of the folder but not with its separator, so it is a
  // sibling and not a directory inside.
  EXPECT_EQ(DosFormOf(map, "C:\\BBSX\\", kWindowsPaths).problem,
            "outside every folder of the drive map");
  // The rest is parts below the folder, even where one reads like a drive.
  EXPECT_EQ(DosFormOf(map, "C:\\BBS\\C:\\x\\", kWindowsPaths).problem,
            "'C:' is no DOS name: it holds the character ':'");
}

TEST(HostPathTest, AFolderOfTwoByteCharactersIsADrive) {
  // In code page 932 予定表 is 97 5C 92 E8 95 5C: the 5Cs are no separators. A DOS emulator on
  // such a host shows this folder as a drive.
  DriveMap map = MapOf({"D:=C:\\CP932\\\x97\x5c\x92\xe8\x95\x5c"}, kWindowsPathsIn<932>);
  ASSERT_EQ(map.drives().size(), 1u);
  // The name ends with the byte 5C, which is the second half of a character. A separator still has
  // to be added after it; taking that byte for one would leave the folder without its end.
  EXPECT_EQ(map.drives()[0].folder, "C:\\CP932\\\x97\x5c\x92\xe8\x95\x5c\\");
  const std::string folder = map.drives()[0].folder;
  // The directory is inside the folder, and only what follows the added separator becomes a DOS
  // part.
  EXPECT_EQ(DosFormOf(map, folder + "BTQ\\", kWindowsPathsIn<932>).dir, "D:\\BTQ\\");
  // A sibling whose name starts with the folder's bytes but its separator.
  EXPECT_EQ(DosFormOf(map,
                      "C:\\CP932\\\x97\x5c\x92\xe8\x95\x5c"
                      "BTQ\\",
                      kWindowsPathsIn<932>)
                .problem,
            "outside every folder of the drive map");
}

// The trail bytes 4A and 6A, like 41 and 61, differ by 20 hex, just as an ASCII capital does from
// its small letter. Case may be ignored for the letters around such a character, but not for its
// second byte.
TEST(HostPathTest, AMapFolderHoldsOnlyWhatWindowsTakesForIt) {
  // カ (83 4A) and ニ (83 6A) in code page 932, 갂 (81 41) and 갵 (81 61) in 949: each pair
  // differs in a trail byte that a fold of bytes would take for the case of a letter.
  struct Row {
    const char* what;
    const HostPaths* paths;
    std::string mapping;
    std::string host_dir;
    // Empty when the directory must lie outside the folder.
    std::string dos;
  };
  const Row rows[] = {
      {"932: another character", &kWindowsPathsIn<932>, "D:=C:\\CP932M\\\x83\x4a",
       "C:\\CP932M\\\x83\x6a\\BTQ\\", ""},
      {"932: the same one in another case around it", &kWindowsPathsIn<932>,
       "D:=C:\\CP932M\\\x83\x4a", "c:\\cp932m\\\x83\x4a\\btq\\", "D:\\BTQ\\"},
      {"949: another character", &kWindowsPathsIn<949>, "D:=C:\\K\\\x81\x41",
       "C:\\K\\\x81\x61\\BTQ\\", ""},
      {"949: the same one", &kWindowsPathsIn<949>, "D:=C:\\K\\\x81\x41", "C:\\k\\\x81\x41\\BTQ\\",
       "D:\\BTQ\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const DriveMap map = MapOf({row.mapping}, *row.paths);
    const DirResult seen = DosFormOf(map, row.host_dir, *row.paths);
    EXPECT_EQ(seen.dir, row.dos);
    // The expected problem follows from the DOS form: a row without one must be refused as outside
    // the map, and any other must give no problem.
    EXPECT_EQ(seen.problem, row.dos.empty() ? "outside every folder of the drive map" : "");
  }
}

// Each text is judged twice, once for a host without drive letters and once for one with them.
// "E:\VORN" shows the difference: on POSIX a drive letter can only be meant for DOS, even if
// unmapped, while on Windows it is a host path unless the map holds the letter. An empty answer
// counts as DOS on both.
TEST(DosPathTest, IsDosPathTellsTheGamesPathsFromTheHosts) {
  const DriveMap map = MapOf({"D:=/srv/bbs"});
  // Only D: is mapped, so "C:\BBS\VORN" stays a host path on Windows although it lies in the
  // folder of D:.
  const DriveMap windows_map = MapOf({"D:=C:\\BBS"}, kWindowsPaths);
  struct Row {
    std::string typed;
    bool on_posix;
    bool on_windows;
  };
  const Row rows[] = {
      {"D:\\VORN", true, true},
      {"d:\\vorn\\", true, true},
      {"D:VORN", true, true},
      {"E:\\VORN", true, false},  // on Windows a host path on a drive of its own
      {"\\VORN", true, true},
      {"", true, true},
      {"\\\\srv\\share", true, false},
      {"/srv/bbs/vorn", false, false},
      {"vorn", false, false},
      {"C:\\BBS\\VORN", true, false},
      {"D:/VORN", true, true},
      {"\\VORN/DATA", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(IsDosPath(map, row.typed, kPosixPaths), row.on_posix);
    EXPECT_EQ(IsDosPath(windows_map, row.typed, kWindowsPaths), row.on_windows);
  }
}

TEST(HostPathTest, OutsideEveryFolderNamesTheFoldersThatAreNotThere) {
  DriveMap map = MapOf({"C:=/srv/c", "D:=/srv/bbs", "E:=/srv/games"});
  // The lower-case letter checks that Found converts it as Find does.
  map.Found('d', HostFolder::kMissing);
  map.Found('E', HostFolder::kNotAFolder);
  // A directory inside a mapped folder is translated as usual; the missing folders are mentioned
  // only when no drive holds it.
  EXPECT_EQ(DosFormOf(map, "/srv/c/vorn/", kPosixPaths).dir, "C:\\VORN\\");
  EXPECT_EQ(DosFormOf(map, "/srv/bbsx/", kPosixPaths).problem,
            "outside every folder of the drive map; the folder /srv/bbs/ of drive D: does not "
            "exist; the folder /srv/games/ of drive E: is not a folder");
  // A folder the line would not show is quoted there as the path of the line is.
  DriveMap spaced = MapOf({"D:=/srv/bbs "});
  // The stored name is "/srv/bbs /", with a space before the separator, which would be easy to
  // miss in the message without quotes.
  spaced.Found('D', HostFolder::kMissing);
  EXPECT_EQ(DosFormOf(spaced, "/srv/bbs/", kPosixPaths).problem,
            "outside every folder of the drive map; the folder '/srv/bbs /' of drive D: does not "
            "exist");
}

// A colon counts only right after a single leading letter, so "c:vorn" looks like DOS and "vorn:"
// does not. A backslash counts anywhere, as in "..\vorn".
TEST(DosPathTest, LooksLikeDosPathOnlyWhereTheHostNamesFoldersOtherwise) {
  struct Row {
    std::string typed;
    bool on_posix;
  };
  const Row rows[] = {
      {"C:\\BBS\\VORN", true}, {"..\\vorn", true},   {"c:vorn", true},
      {"D:/VORN", true},       {"\\VORN", true},     {"/srv/bbs/vorn", false},
      {"../vorn", false},      {"Vorn Game", false}, {"", false},
      {"vorn:", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(LooksLikeDosPath(row.typed, kPosixPaths), row.on_posix);
    // On Windows each is a path of the host's own.
    EXPECT_FALSE(LooksLikeDosPath(row.typed, kWindowsPaths));
  }
}

// The parts keep the case in which they were typed; only the drive letter is made upper case. Dot
// parts are resolved, and ".." at the root stays at the root.
TEST(DosPathTest, ReadDosPathTakesItApartAsDosDoes) {
  const DriveMap map = MapOf({"D:=/srv/bbs", "E:=/srv/games"});
  struct Row {
    std::string typed;
    // Zero in the rows with a problem, where there is no path to compare it with.
    char drive;
    std::vector<std::string> parts;
    std::string problem;
  };
  const Row rows[] = {
      {"D:\\VORN", 'D', {"VORN"}, ""},
      {"d:\\vorn\\", 'D', {"vorn"}, ""},
      {"E:\\", 'E', {}, ""},
      {"\\VORN\\DATA", 'D', {"VORN", "DATA"}, ""},  // the program directory's drive
      {"", 'D', {}, ""},
      {"\\", 'D', {}, ""},
      {"D:\\BBS\\..\\VORN\\.", 'D', {"VORN"}, ""},
      {"D:\\..\\VORN", 'D', {"VORN"}, ""},
      {"D:VORN",
       0,
       {},
       "a path relative to the current directory of drive D:, which the game may "
       "not share; give it from the root (D:\\...)"},
      {"e:",
       0,
       {},
       "a path relative to the current directory of drive E:, which the game may "
       "not share; give it from the root (E:\\...)"},
      {"D:/VORN", 'D', {"VORN"}, ""},  // DOS takes '/' for a separator too
      {"d:/vorn/Data/", 'D', {"vorn", "Data"}, ""},
      {"\\VORN/DATA", 'D', {"VORN", "DATA"}, ""},
      {"D:\\BBS/../VORN", 'D', {"VORN"}, ""},
      {"D:/", 'D', {}, ""},
      {"D:\\VORN//DATA", 0, {}, "an empty name between two backslashes"},
      {"F:\\VORN", 0, {}, "no folder is mapped to drive F:"},
      {"D:\\\\VORN", 0, {}, "an empty name between two backslashes"},
      {"D:\\VORN GAME", 0, {}, "'VORN GAME' is no DOS name: it holds a space"},
      {"D:\\LONGFOLDERNAME", 0, {}, "'LONGFOLDERNAME' is no DOS name: more than 8 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    std::string problem;
    // D: is the current drive, so it is the one expected for the rows that name none, the empty
    // path among them.
    const std::optional<DosPath> path = ReadDosPath(map, row.typed, 'D', &problem);
    EXPECT_EQ(problem, row.problem);
    // A path and a problem exclude each other: a row that expects a message must get no path.
    ASSERT_EQ(path.has_value(), row.problem.empty());
    if (path) {
      EXPECT_EQ(path->drive, row.drive);
      EXPECT_EQ(path->parts, row.parts);
    }
  }
}

}  // namespace
}  // namespace btq
