#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "program/settings_record.h"
#include "program/settings_table.h"

namespace btq {

// A record as a failed check shows it: each setting by its option, in the table's order.
void PrintTo(const SettingsRecord& settings, std::ostream* out);

}  // namespace btq

namespace btq::testing {

// The row of the settings table that keeps `field`.
constexpr const Setting& SettingOf(Text SettingsRecord::*field) {
  for (const Setting& setting : kSettings) {
    if (setting.text == field) return setting;
  }
  std::abort();  // a field without a row
}
constexpr const Setting& SettingOf(std::int16_t SettingsRecord::*field) {
  for (const Setting& setting : kSettings) {
    if (setting.number == field) return setting;
  }
  std::abort();
}

// The question after the settings, which a key answers alone.
inline constexpr char kSavePrompt[] = "Save this? (y/N) -> ";

// A prompt of a dialogue and the keys typed once it shows.
struct Answer {
  std::string prompt;
  std::string keys;
};
using Dialogue = std::vector<Answer>;

// The settings the tests give and expect, one value for each row of the settings table, in its
// order: built from the table, so that a setting added to it is given and expected everywhere
// without a test spelling it. Each value is held as it is typed, at its prompt or after its
// option; the record and the file take it as it is, so for them a number is in decimal. A copy
// with one value changed is how a test varies the one setting it is about.
class SampleSettings {
 public:
  // "Night Owl BBS", "Sal", 25 turns, "Eastside"; a setting without one of these takes a value
  // made from its row: its name in the JSON for a text, the least value but 0 for a number.
  SampleSettings();
  // Settings an earlier run left, unlike the sample in every value: "Old BBS", "Old Owner", 99
  // turns, "Old Ghetto"; for a setting without one of these, "old " and its name in the JSON, or
  // the greatest value.
  static SampleSettings Earlier();

  // A copy with `value` for the setting of `field`.
  SampleSettings With(Text SettingsRecord::*field, std::string value) const;
  SampleSettings With(std::int16_t SettingsRecord::*field, std::string value) const;
  // A copy with `value` for every text setting.
  SampleSettings WithEveryText(const std::string& value) const;

  const std::string& Of(const Setting& setting) const;

  // The record that holds the values.
  SettingsRecord Record() const;
  // The lines of the settings file that holds them, without their ends.
  std::vector<std::string> FileLines() const;
  // That file, each line ended by `line_end`.
  std::string File(std::string_view line_end = "\r\n") const;
  // configure and its options that give them: "configure", "--bbs-name", "Night Owl BBS", ...
  std::vector<std::string> ConfigureCommand() const;
  // Configure's prompts, each with its value and `enter`, then the save question with
  // `save_key`.
  Dialogue Answers(std::string_view save_key = "y", std::string_view enter = "\r") const;
  // The keys of that dialogue typed ahead.
  std::string Keys(std::string_view save_key = "y", std::string_view enter = "\r") const;
  // What the dialogue shows for the settings: each prompt with its value echoed and CR LF.
  std::string Screen() const;
  // What show prints: a line each, the option and the value, a text quoted for a shell; or, for
  // an option that `stated` names, the line it gives.
  std::string ShowLines(const std::map<std::string_view, std::string>& stated = {}) const;
  // The settings object of a JSON report, its texts as they are, which suits texts that need no
  // escaping; or, for an option that `stated` names, the JSON value it gives.
  std::string Json(const std::map<std::string_view, std::string>& stated = {}) const;

 private:
  std::vector<std::string> values_;  // by the index of the setting in the table
};

// The answers of `dialogue` before the one at `prompt`, and those after it: for a test that types
// its own keys at that prompt.
Dialogue AnswersBefore(const Dialogue& dialogue, std::string_view prompt);
Dialogue AnswersAfter(const Dialogue& dialogue, std::string_view prompt);

// The keys of the answers, one after another, as typed ahead.
std::string KeysOf(const Dialogue& dialogue);

}  // namespace btq::testing
