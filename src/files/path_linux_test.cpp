/*
 * Compares DirectorySpelling with a table of spellings of a few directories, all purely by text:
 * none of the directories named has to exist on the machine that runs the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/path.h"

namespace btq {
namespace {

TEST(DirectorySpellingTest, OneDirectoryIsSpeltOneWay) {
  struct Row {
    const char* directory;
    const char* spelled;  // from the module directory /srv/bbs/btq/
  };
  const Row rows[] = {
      {"/srv/bbs/vorn", "/srv/bbs/vorn/"},
      {"/srv/bbs/vorn/", "/srv/bbs/vorn/"},
      {"/srv/bbs//vorn/.", "/srv/bbs/vorn/"},
      {"//srv///bbs/vorn//", "/srv/bbs/vorn/"},
      {"/srv/bbs/./vorn/./", "/srv/bbs/vorn/"},
      {"/srv/bbs/btq/../vorn", "/srv/bbs/vorn/"},
      {"../vorn", "/srv/bbs/vorn/"},
      {"../vorn/", "/srv/bbs/vorn/"},
      {"./../../bbs/vorn", "/srv/bbs/vorn/"},
      {"vorn", "/srv/bbs/btq/vorn/"},
      {".", "/srv/bbs/btq/"},
      {"..", "/srv/bbs/"},
      {"/", "/"},
      {"/..", "/"},
      {"../../../../..", "/"},
      {"/srv/../../x", "/x/"},
      // Names that only look like dots are names.
      {"/srv/.../vorn", "/srv/.../vorn/"},
      {"/srv/.vorn/..x", "/srv/.vorn/..x/"},
      // A backslash is an ordinary character of a name here.
      {"/srv/bbs\\vorn", "/srv/bbs\\vorn/"},
      {"/srv/sp\xe9l", "/srv/sp\xe9l/"},
  };
  // The base has three parts, so in "../../../../.." the first three ".." empty the path and the
  // last two stay at the root, giving "/".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.directory);
    EXPECT_EQ(DirectorySpelling("/srv/bbs/btq/", row.directory), row.spelled);
  }
}

// The base is nothing but a separator here: the result must not start with two, and ".." has no
// part to take back.
TEST(DirectorySpellingTest, AtTheRootRelativeNamesStartFromTheRoot) {
  EXPECT_EQ(DirectorySpelling("/", "vorn"), "/vorn/");
  EXPECT_EQ(DirectorySpelling("/", "../vorn"), "/vorn/");
}

}  // namespace
}  // namespace btq
