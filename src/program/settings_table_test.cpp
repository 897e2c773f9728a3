/*
 * Guards the settings table against rows that contradict each other or the file layout, and checks
 * that one setting can be copied and written without touching its neighbours. The checks loop over
 * kSettings, so they reach a new row without being edited.
 */
#include "program/settings_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/sample_settings.h"

namespace btq {
namespace {

// A row added with a line already taken, or one left out, would write a settings file the module
// misreads: every line of the file is filled once, by a setting or by the fixed line.
TEST(SettingsTableTest, EveryLineOfTheFileIsFilledOnce) {
  // There are as many fillers as lines, four settings and the fixed line for five lines, so a line
  // taken twice also leaves another one empty.
  for (std::size_t line = 1; line <= kSettingsFileLineCount; ++line) {
    SCOPED_TRACE("line " + std::to_string(line));
    int fillers = line == kFixedSettingsLine.line ? 1 : 0;
    for (const Setting& setting : kSettings) fillers += setting.line == line ? 1 : 0;
    EXPECT_EQ(fillers, 1);
  }
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.option));
    EXPECT_GE(setting.line, 1u);
    EXPECT_LE(setting.line, kSettingsFileLineCount);
    // Comparing addresses shows that the lookup returns the table's own row, not just an equal
    // one.
    EXPECT_EQ(SettingOnLine(setting.line), &setting);
  }
  EXPECT_EQ(SettingOnLine(kFixedSettingsLine.line), nullptr);
}

TEST(SettingsTableTest, EachSettingIsATextOrANumberWithItsOwnOption) {
  std::set<std::string> options;
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.option));
    // Two booleans that differ mean exactly one pointer is set; a row with both or with neither
    // fails.
    EXPECT_NE(setting.IsText(), setting.number != nullptr);
    if (setting.IsText()) {
      EXPECT_GT(setting.most_bytes, 0u);
    } else {
      EXPECT_LE(setting.fewest, setting.most);
    }
    EXPECT_TRUE(setting.option.starts_with("--"));
    EXPECT_FALSE(setting.prompt.empty());
    EXPECT_TRUE(options.insert(std::string(setting.option)).second) << "option given twice";
  }
}

TEST(SettingsTableTest, ValuesAreCopiedAndWrittenAsTheFileHoldsThem) {
  const testing::SampleSettings sample;
  const SettingsRecord from = sample.Record();
  for (std::size_t index = 0; index < kSettingCount; ++index) {
    SCOPED_TRACE(sample.Of(kSettings[index]));
    SettingsRecord to;
    CopySetting(kSettings[index], from, to);
    EXPECT_EQ(SettingValue(kSettings[index], to), sample.Of(kSettings[index]));
    for (std::size_t other = 0; other < kSettingCount; ++other) {
      if (other != index) {
        // The other fields must still equal those of an empty record, which catches a copy that
        // takes more than its own field.
        EXPECT_EQ(SettingValue(kSettings[other], to), SettingValue(kSettings[other], {}));
      }
    }
  }
}

}  // namespace
}  // namespace btq
