#include "files/host_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "support/double_byte_pages.h"

namespace btq::testing {
namespace {

// 予定表 in code page 932 is 97 5C 92 E8 95 5C: two of its trail bytes are those of '\'.
constexpr char kPlan932[] = "\x97\x5c\x92\xe8\x95\x5c";
// 功 in code page 950 is A5 5C.
constexpr char kMerit950[] = "\xa5\x5c";
// 禱 in code page 936 is B6 5C.
constexpr char kPrayer936[] = "\xb6\x5c";

TEST(HostPathsTest, TheLastSeparatorIsACharacterOfItsOwn) {
  struct Row {
    const char* what;
    const HostPaths* paths;
    std::string name;
    std::size_t last;  // npos: none
  };
  const std::size_t none = std::string::npos;
  const std::string plan = kPlan932;
  const Row rows[] = {
      {"one byte each", &kWindowsPaths, "C:\\JP\\", 5},
      {"one byte each: a 5C after 95", &kWindowsPaths, "C:\\" + plan, 8},
      {"932: a trail byte at the end", &kWindowsPathsIn<932>, "C:\\JP\\" + plan, 5},
      {"932: then a separator", &kWindowsPathsIn<932>, "C:\\JP\\" + plan + "\\", 12},
      {"932: no separator", &kWindowsPathsIn<932>, plan, none},
      {"932: a lead byte alone at the end", &kWindowsPathsIn<932>, "C:\\\x95", 2},
      {"932: a lead byte before the separator", &kWindowsPathsIn<932>, "C:\\\x95\\", 2},
      {"950", &kWindowsPathsIn<950>, std::string("C:\\") + kMerit950, 2},
      {"936", &kWindowsPathsIn<936>, std::string("C:\\") + kPrayer936, 2},
      // 949 has no trail byte 5C: the byte after a lead byte there is a character again.
      {"949: 5C is no trail byte, but a lead byte takes the next byte all the same",
       &kWindowsPathsIn<949>, "C:\\\x81\\", 2},
      {"posix", &kPosixPaths, "/srv/\x95\\", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(LastCharacterAt(row.name, row.paths->separator, *row.paths), row.last);
    EXPECT_EQ(EndsWithCharacter(row.name, row.paths->separator, *row.paths),
              row.last != none && row.last == row.name.size() - 1);
  }
}

TEST(HostPathsTest, AFolderHoldsANameAsTheHostComparesThem) {
  // カ is 83 4A and ニ is 83 6A in code page 932: their trail bytes differ as J and j do. 갂 is
  // 81 41 and 갵 is 81 61 in code page 949, as A and a.
  struct Row {
    const char* what;
    const HostPaths* paths;
    std::string name;
    std::string folder;
    std::size_t length;
  };
  const std::string plan = kPlan932;
  const Row rows[] = {
      {"the folder itself", &kWindowsPaths, "C:\\BBS\\", "C:\\BBS\\", 7},
      {"below it, in another case", &kWindowsPaths, "c:\\bbs\\Vorn\\", "C:\\BBS\\", 7},
      {"a folder ends at a separator", &kWindowsPaths, "C:\\BBSX\\", "C:\\BBS\\", 0},
      {"posix tells case apart", &kPosixPaths, "/SRV/x/", "/srv/", 0},
      {"posix", &kPosixPaths, "/srv/x/", "/srv/", 5},
      {"932: a trail byte that folds", &kWindowsPathsIn<932>, "C:\\CP932M\\\x83\x6a\\BTQ\\",
       "C:\\CP932M\\\x83\x4a\\", 0},
      {"932: the same character", &kWindowsPathsIn<932>, "c:\\cp932m\\\x83\x4a\\BTQ\\",
       "C:\\CP932M\\\x83\x4a\\", 13},
      {"932: a folder ending in a trail byte 5C is no folder", &kWindowsPathsIn<932>,
       "C:\\JP\\" + plan + "BTQ\\", "C:\\JP\\" + plan, 0},
      {"932: a folder ending in a 5C-trail character", &kWindowsPathsIn<932>,
       "C:\\JP\\" + plan + "\\BTQ\\", "C:\\JP\\" + plan + "\\", 13},
      {"949: a trail byte that folds", &kWindowsPathsIn<949>, "C:\\K\\\x81\x61\\",
       "C:\\K\\\x81\x41\\", 0},
      {"949: the same character", &kWindowsPathsIn<949>, "C:\\K\\\x81\x41\\x\\",
       "c:\\k\\\x81\x41\\", 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(FolderPrefixLength(row.name, row.folder, *row.paths), row.length);
  }
}

TEST(HostPathsTest, ThePagesTableWalksCharacters) {
  // Every lead byte takes the byte after it, whatever it is; no other byte does.
  for (const LeadBytes& page : kDoubleBytePages) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      SCOPED_TRACE(std::to_string(page.code_page) + ": " + std::to_string(byte));
      const std::string character{static_cast<char>(byte), '\\'};
      const HostPaths* paths = page.code_page == 932   ? &kWindowsPathsIn<932>
                               : page.code_page == 936 ? &kWindowsPathsIn<936>
                               : page.code_page == 949 ? &kWindowsPathsIn<949>
                                                       : &kWindowsPathsIn<950>;
      EXPECT_EQ(EndsWithCharacter(character, '\\', *paths),
                !IsLeadByte(page, static_cast<unsigned char>(byte)));
    }
  }
}

TEST(HostPathsTest, AbsoluteHostDirTakesRelativeNamesFromTheCurrentDirectory) {
  struct Row {
    std::string path;
    std::string current_dir;
    const HostPaths* paths;
    std::string dir;
  };
  const Row rows[] = {
      {"/srv/bbs/vorn", "/srv/bbs/btq", &kPosixPaths, "/srv/bbs/vorn/"},
      {"/srv/bbs/vorn/", "/", &kPosixPaths, "/srv/bbs/vorn/"},
      {"../vorn", "/srv/bbs/btq", &kPosixPaths, "/srv/bbs/vorn/"},
      {"vorn", "/srv/bbs/btq/", &kPosixPaths, "/srv/bbs/btq/vorn/"},
      {"", "/srv/bbs/btq", &kPosixPaths, "/srv/bbs/btq/"},
      {".", "/srv/bbs/btq", &kPosixPaths, "/srv/bbs/btq/"},
      {"/../../x//y/./", "/", &kPosixPaths, "/x/y/"},
      {"/", "/srv", &kPosixPaths, "/"},
      {"C:\\BBS\\VORN", "C:\\BBS\\BTQ", &kWindowsPaths, "C:\\BBS\\VORN\\"},
      {"c:/bbs/vorn/", "C:\\BBS\\BTQ", &kWindowsPaths, "C:\\bbs\\vorn\\"},
      {"..\\VORN", "C:\\BBS\\BTQ", &kWindowsPaths, "C:\\BBS\\VORN\\"},
      {"\\GAMES", "D:\\BBS", &kWindowsPaths, "D:\\GAMES\\"},
      {"\\\\srv\\share\\vorn", "C:\\", &kWindowsPaths, "\\\\srv\\share\\vorn\\"},
      {"\\\\\\x", "D:\\BBS", &kWindowsPaths, "D:\\x\\"},  // no server: from the root
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path + " from " + row.current_dir);
    EXPECT_EQ(AbsoluteHostDir(row.path, row.current_dir, *row.paths), row.dir);
  }
}

TEST(HostPathsTest, AbsoluteHostDirKeepsTheTrailBytesOfTwoByteCharacters) {
  // In code page 932 表 is 95 5C, 予 97 5C and ソ 83 5C; in 950 功 is A5 5C: the 5C is no
  // separator.
  struct Row {
    const char* what;
    const HostPaths* paths;
    std::string path;
    std::string current_dir;
    std::string dir;
  };
  const Row rows[] = {
      {"932: absolute", &kWindowsPathsIn<932>, "C:\\JP\\\x97\x5c\x92\xe8\x95\x5c", "C:\\BBS",
       "C:\\JP\\\x97\x5c\x92\xe8\x95\x5c\\"},
      {"932: relative, from a directory ending in one", &kWindowsPathsIn<932>, "..\\\x83\x5c",
       "C:\\JP\\\x95\x5c", "C:\\JP\\\x83\x5c\\"},
      {"932: a server named with one", &kWindowsPathsIn<932>, "\\\\\x95\x5c\\bbs\\vorn", "C:\\",
       "\\\\\x95\x5c\\bbs\\vorn\\"},
      {"950", &kWindowsPathsIn<950>, "\\\xa5\x5c\\\xb3\x5c", "D:\\BBS", "D:\\\xa5\x5c\\\xb3\x5c\\"},
      // In a page of one byte each the 5C is a separator.
      {"one byte each", &kWindowsPaths, "C:\\JP\\\x95\x5c", "C:\\", "C:\\JP\\\x95\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(AbsoluteHostDir(row.path, row.current_dir, *row.paths), row.dir);
  }
}

}  // namespace
}  // namespace btq::testing
