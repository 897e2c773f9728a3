/*
 * Pins down the rules for DOS names and paths, mostly with tables of rows that each name an input
 * and the exact result, down to the wording of the refusals. The functions under test keep no
 * state, so rows and tests may stand in any order; SCOPED_TRACE tells which row failed. Paths are
 * read and then spelt again, so that one string covers both the drive and the parts.
 */
#include "emulator/dos_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace btq {
namespace {

TEST(DosNameTest, NamesDosCannotHoldAreRefusedWithTheReason) {
  struct Row {
    std::string name;
    std::optional<std::string> problem;  // after "'NAME' is no DOS name: "
  };
  // "ABCDEFGH.XYZ" fills both limits exactly, and the refused rows go past them on either side of
  // the dot. In "\x7fRN" the escape ends because R is no hex digit; a letter from A to F there
  // would be read into it.
  const Row rows[] = {
      {"VORN", std::nullopt},
      {"vorn", std::nullopt},
      {"BTQ.EXE", std::nullopt},
      {"3rdparty.dat", std::nullopt},
      {"ABCDEFGH.XYZ", std::nullopt},
      {"A", std::nullopt},
      {"A.B", std::nullopt},
      {"!#$%&'()", std::nullopt},
      {"-@^_`{}~", std::nullopt},
      {"", "it is empty"},
      {"ABCDEFGHI", "more than 8 characters"},
      {"ABCDEFGHI.TXT", "more than 8 characters before the dot"},
      {"A.TEXT", "more than 3 characters after the dot"},
      {"A.B.C", "it holds two dots"},
      {".profile", "it has nothing before the dot"},
      {"VORN.", "it has nothing after the dot"},
      {"VORN GM", "it holds a space"},
      {std::string("VO\tRN"), "it holds a control character"},
      {std::string("VO\x7fRN"), "it holds a control character"},
      {"CAF\xc3\xa9", "it holds a character outside ASCII"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> problem = DosNameProblem(row.name);
    if (row.problem) {
      EXPECT_EQ(problem, "'" + row.name + "' is no DOS name: " + *row.problem);
    } else {
      EXPECT_EQ(problem, std::nullopt);
    }
  }
  // The name is only three characters long and has no dot, so nothing but the character in the
  // middle can be at fault. The list is written out again here, so dropping a character from the
  // one in the code fails this loop.
  for (char refused : std::string("\"*+,/:;<=>?[\\]|")) {
    const std::string name = std::string("A") + refused + "B";
    SCOPED_TRACE(name);
    EXPECT_EQ(DosNameProblem(name),
              "'" + name + "' is no DOS name: it holds the character '" + refused + "'");
  }
}

TEST(DosNameTest, SameDosNameIgnoresOnlyTheCaseOfLetters) {
  EXPECT_TRUE(SameDosName("3rdparty.dat", "3RDPARTY.DAT"));
  EXPECT_TRUE(SameDosName("Vorn", "vORN"));
  // The comparison does not cut names first, so a closing dot still counts.
  EXPECT_FALSE(SameDosName("VORN", "VORN."));
  EXPECT_FALSE(SameDosName("[", "{"));  // 0x5B and 0x7B differ by the case bit, but are no letters
  // These bytes also differ by the case bit alone, but lie outside ASCII and are not folded.
  EXPECT_FALSE(SameDosName("\xc9", "\xe9"));
}

TEST(DosPathTest, WithDosSeparatorsTurnsEachSlashIntoABackslash) {
  EXPECT_EQ(WithDosSeparators("d:/vorn/Data/"), "d:\\vorn\\Data\\");
  EXPECT_EQ(WithDosSeparators("\\VORN/x"), "\\VORN\\x");
  EXPECT_EQ(WithDosSeparators("D:\\VORN"), "D:\\VORN");
}

TEST(DosNameTest, DosCutsANameToEightAndThreeCharacters) {
  struct Row {
    std::string name;
    std::string cut;
  };
  // With two dots only the part before the first is cut, so "LONGERNAME.B.C" keeps both dots and
  // DosNameProblem can still refuse it.
  const Row rows[] = {
      {"OTHERPRO.EXE", "OTHERPRO.EXE"},
      {"OTHERPROG.EXE", "OTHERPRO.EXE"},
      {"OTHER.EXEC", "OTHER.EXE"},
      {"othermodule", "othermod"},
      {"VORN.", "VORN"},
      {"VORN", "VORN"},
      {".", "."},
      {"..", ".."},
      {"A.B.C", "A.B.C"},
      {"LONGERNAME.B.C", "LONGERNA.B.C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DosCutName(row.name), row.cut);
  }
}

TEST(DosPathTest, APathIsReadFromTheCurrentDirectoryAsDosReadsIt) {
  // A current directory below the root makes "DATA", "\OTHER" and "..\OTHER\" take different
  // routes through the reader.
  const DosPath current{'D', {"VORN"}};
  struct Row {
    std::string path;
    std::optional<std::string> read;  // its one form
  };
  const Row rows[] = {
      {"", "D:\\VORN\\"},
      {"D:\\OTHER\\", "D:\\OTHER\\"},
      {"d:/other/", "D:\\OTHER\\"},
      {"\\OTHER", "D:\\OTHER\\"},
      {"..\\OTHER\\", "D:\\OTHER\\"},
      {"DATA", "D:\\VORN\\DATA\\"},
      {".\\DATA\\.", "D:\\VORN\\DATA\\"},
      // The current directory of its own drive, and the root of any other.
      {"D:", "D:\\VORN\\"},
      {"D:..\\OTHER\\", "D:\\OTHER\\"},
      {"d:data", "D:\\VORN\\DATA\\"},
      {"E:", "E:\\"},
      {"E:..\\OTHER", "E:\\OTHER\\"},
      {"Z:", "Z:\\"},
      {"\\..\\..", "D:\\"},
      {"D:\\OTHERDIRX\\", "D:\\OTHERDIR\\"},
      {"D:\\VORN.\\", "D:\\VORN\\"},
      {"D:\\OTHER\\\\X", std::nullopt},
      {"D:\\A B\\", std::nullopt},
      {"D:\\A.B.C\\", std::nullopt},
      {"D:\\A+B\\", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const std::optional<DosPath> read = ReadDosPathFrom(current, row.path);
    // A refused path becomes an empty optional before the comparison, so a wrong refusal fails its
    // row instead of dereferencing nothing.
    EXPECT_EQ(read ? std::optional<std::string>(DosSpelling(*read)) : std::nullopt, row.read);
  }
}

TEST(DosFileNameProblemTest, DosTakesFullNamesOfUpTo79Characters) {
  struct Row {
    std::size_t length;
    bool taken;
  };
  // 79 and 80 stand on either side of the limit, and 81 is the length that DOSBox alone would
  // still take.
  const Row rows[] = {{17, true}, {78, true}, {79, true}, {80, false}, {81, false}, {255, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    // The fixed characters are 3 for "D:\", 1 for the closing backslash and 12 for the file name,
    // 16 in all; a length of 79 leaves 63 letters. No row may go below 16, where the unsigned
    // subtraction would wrap.
    const std::string dir = "D:\\" + std::string(row.length - 16, 'A') + "\\";
    const std::optional<std::string> problem = DosFileNameProblem(dir, "3rdparty.dat");
    EXPECT_EQ(!problem, row.taken);
    if (problem) {
      EXPECT_EQ(*problem, "the full DOS name of 3rdparty.dat here has " +
                              std::to_string(row.length) +
                              " characters, more than the 79 DOS takes");
    }
  }
}

}  // namespace
}  // namespace btq
