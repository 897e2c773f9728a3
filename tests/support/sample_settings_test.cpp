#include "support/sample_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace btq::testing {
namespace {

// A sample value that a setting refuses would make every test that gives it fail for the
// sample's sake; one equal to the empty record's would let a field that is never set pass.
// The earlier settings must differ from the sample in every value, or a test that expects the
// sample's to replace them could not tell a setting left as it was.
TEST(SampleSettingsTest, EverySettingHasAValueItTakesAndNotTheEmptyRecords) {
  for (const SampleSettings& sample : {SampleSettings(), SampleSettings::Earlier()}) {
    const SettingsRecord settings = sample.Record();
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE(sample.Of(setting));
      const std::string value = SettingValue(setting, settings);
      EXPECT_EQ(value, sample.Of(setting));
      EXPECT_NE(value, SettingValue(setting, SettingsRecord{}));
      if (setting.IsText()) {
        EXPECT_LE(value.size(), setting.most_bytes);
        EXPECT_FALSE(HoldsControlByte(value));
      } else {
        EXPECT_TRUE(InRange(setting, settings.*setting.number));
      }
    }
  }
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.option));
    EXPECT_NE(SampleSettings().Of(setting), SampleSettings::Earlier().Of(setting));
  }
}

TEST(SampleSettingsTest, AValueChangedChangesThatSettingAlone) {
  const SettingsRecord sample = SampleSettings().Record();
  SettingsRecord expected = sample;
  expected.MaxTurns = 7;
  EXPECT_EQ(SampleSettings().With(&SettingsRecord::MaxTurns, "7").Record(), expected);
  expected = sample;
  expected.GhettoName = "West";
  EXPECT_EQ(SampleSettings().With(&SettingsRecord::GhettoName, "West").Record(), expected);
}

// The record is compared whole: a field that differs is a difference, whichever it is.
TEST(SampleSettingsTest, RecordsDifferInAnyOneField) {
  const SampleSettings sample;
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(std::string(setting.option));
    SettingsRecord other = sample.Record();
    CopySetting(setting, SettingsRecord{}, other);
    EXPECT_NE(other, sample.Record());
  }
}

}  // namespace
}  // namespace btq::testing
