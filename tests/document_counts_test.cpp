// The documents name the settings file's lines by their number in words: held against the
// settings table, so that a setting added cannot leave a page saying "five lines" of a file of
// six.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "program/settings_table.h"

namespace btq {
namespace {

std::string ReadDocument(const std::string& name) {
  std::ifstream in(std::string(BTQCFG_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DocumentCountsTest, TheSettingsFileHasAsManyLinesAsTheTableFills) {
  struct Row {
    const char* document;
    std::string before;  // the words before the count
  };
  const Row rows[] = {
      {"README.md", "is not what Configure writes (not "},
      {"doc/btqcfg.1", "is not what Configure writes (not "},
      {"doc/btqcfg.1", "The module's settings, in the module directory: "},
  };
  const std::string lines = CountInWords(kSettingsFileLineCount) + " lines";
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.document) + ": " + row.before);
    const std::string document = ReadDocument(row.document);
    ASSERT_FALSE(document.empty()) << "not found";
    const std::size_t at = document.find(row.before);
    ASSERT_NE(at, std::string::npos) << "the words before the count are not there";
    EXPECT_EQ(document.substr(at + row.before.size(), lines.size()), lines);
  }
}

}  // namespace
}  // namespace btq
