/*
 * Checks how DOS names are matched to host names and back, against small trees held in memory, so
 * no real disk is touched. Each test passes its path rules explicitly instead of taking the host
 * default, which keeps the expected results the same on any build platform. The tables pair an
 * input with the expected result and problem text, where an empty problem means success. The drive
 * tests first map D: to a folder, then resolve paths through that map.
 */
#include "emulator/host_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"

namespace btq::testing {
namespace {

// With three spellings present, "vorn" matches none exactly and comes back as given, while the
// problem names the first two in byte order: 'VORN', then 'Vorn', leaving out 'vOrN'. That order
// does not depend on which spelling was asked for.
TEST(HostLookupTest, FindHostNameFindsANameAsTheEmulatorDoes) {
  MemoryFileSystem files;
  files.Put("/bbs/3RDPARTY.DAT", "");
  files.Put("/bbs/btq.cfg", "");
  files.Put("/bbs/BTQ.CFG", "");
  files.Put("/bbs/Vorn/x", "");
  files.Put("/bbs/VORN/x", "");
  files.Put("/bbs/vOrN/x", "");
  struct Row {
    std::string dir;
    std::string name;
    std::string found;
    std::string problem;
  };
  const Row rows[] = {
      {"/bbs/", "3rdparty.dat", "3RDPARTY.DAT", ""},
      // The name itself, beside another spelling: the emulator may show either.
      {"/bbs/", "BTQ.CFG", "BTQ.CFG", "the game cannot tell 'BTQ.CFG' from 'btq.cfg'"},
      {"/bbs/", "btq.cfg", "btq.cfg", "the game cannot tell 'BTQ.CFG' from 'btq.cfg'"},
      {"/bbs/", "3rdparty.tmp", "3rdparty.tmp", ""},
      {"/bbs/", "vorn", "vorn", "the game cannot tell 'VORN' from 'Vorn'"},
      {"/gone/", "VORN", "VORN", ""},  // a directory that cannot be listed
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dir + row.name);
    // Fresh for each row, so text left by an earlier row cannot reach a later one.
    std::string problem;
    EXPECT_EQ(FindHostName(files, row.dir, row.name, &problem, kPosixPaths), row.found);
    EXPECT_EQ(problem, row.problem);
  }
}

TEST(HostLookupTest, AHostThatIgnoresCaseIsNotListed) {
  MemoryFileSystem files;
  files.Put("/bbs/3RDPARTY.DAT", "");
  std::string problem;
  // The stored spelling differs in case, so getting the name back unchanged shows that no match
  // from the listing replaced it.
  EXPECT_EQ(FindHostName(files, "/bbs/", "3rdparty.dat", &problem, kWindowsPaths), "3rdparty.dat");
  EXPECT_EQ(problem, "");
}

TEST(HostLookupTest, HostDirOfLooksUpEachPartBelowTheDrivesFolder) {
  MemoryFileSystem files;
  files.Put("/srv/bbs/Vorn/Data/3rdparty.dat", "");
  files.Put("/srv/bbs/btq/BTQ.EXE", "");
  DriveMap map;
  // The folder is given without a separator at its end, yet the directories expected below end
  // with one.
  ASSERT_EQ(map.Add("D:=/srv/bbs", kPosixPaths), std::nullopt);
  struct Row {
    DosPath path;
    std::string dir;
  };
  const Row rows[] = {
      {{'D', {"VORN", "DATA"}}, "/srv/bbs/Vorn/Data/"},
      {{'D', {"vorn"}}, "/srv/bbs/Vorn/"},
      {{'D', {"BTQ"}}, "/srv/bbs/btq/"},
      {{'D', {}}, "/srv/bbs/"},
      {{'D', {"NEW", "VORN"}}, "/srv/bbs/NEW/VORN/"},  // not there: as given
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dir);
    const DirResult host = HostDirOf(files, map, row.path, kPosixPaths);
    EXPECT_EQ(host.dir, row.dir);
    EXPECT_EQ(host.problem, "");
  }
  EXPECT_EQ(HostDirOf(files, map, {'E', {"VORN"}}, kPosixPaths).problem,
            "no folder is mapped to drive E:");
}

// Only the parts on the path itself count: Vorn passes although it holds both Data and DATA, and
// is refused only once the path goes down into one of them.
TEST(HostLookupTest, SeenDosFormRefusesEveryPartWithATwin) {
  MemoryFileSystem files;
  files.Put("/srv/bbs/Vorn/Data/3rdparty.dat", "");
  files.Put("/srv/bbs/Vorn/DATA/x", "");
  files.Put("/srv/bbs/btq/BTQ.EXE", "");
  files.Put("/srv/bbs/BTQ/x", "");
  DriveMap map;
  ASSERT_EQ(map.Add("D:=/srv/bbs", kPosixPaths), std::nullopt);
  struct Row {
    std::string host_dir;
    std::string dir;
    std::string problem;
  };
  const Row rows[] = {
      {"/srv/bbs/Vorn/", "D:\\VORN\\", ""},
      {"/srv/bbs/Vorn/Data/", "", "the game cannot tell 'DATA' from 'Data'"},
      {"/srv/bbs/btq/", "", "the game cannot tell 'BTQ' from 'btq'"},
      {"/srv/bbs/BTQ/", "", "the game cannot tell 'BTQ' from 'btq'"},
      {"/srv/bbs/new/", "D:\\NEW\\", ""},  // not there yet
      {"/srv/other/", "", "outside every folder of the drive map"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host_dir);
    const DirResult seen = SeenDosForm(files, map, row.host_dir, kPosixPaths);
    EXPECT_EQ(seen.dir, row.dir);
    EXPECT_EQ(seen.problem, row.problem);
  }
}

}  // namespace
}  // namespace btq::testing
