/*
 * Reads, copies, checks and finds settings through the rows of kSettings. A row holds a member
 * pointer to either a text or a number, and IsText decides which one may be followed, so callers
 * need not know the fields of the record.
 */
#include "program/settings_table.h"

#include "console/line_editor.h"

namespace btq {

static_assert(kTypedLineBytes == LineEditor::kMaxLineLength,
              "a text setting holds what a typed line holds");

std::string SettingValue(const Setting& setting, const SettingsRecord& settings) {
  return setting.IsText() ? settings.*setting.text : std::to_string(settings.*setting.number);
}

void CopySetting(const Setting& setting, const SettingsRecord& from, SettingsRecord& to) {
  if (setting.IsText()) {
    to.*setting.text = from.*setting.text;
  } else {
    to.*setting.number = from.*setting.number;
  }
}

void SetNumber(const Setting& setting, std::int32_t value, SettingsRecord& settings) {
  // The caller checks InRange first, on the full 32-bit value; unchecked, 70000 would be cut to
  // 4464 and look valid.
  settings.*setting.number = static_cast<std::int16_t>(value);
}

bool InRange(const Setting& setting, std::int32_t value) {
  return value >= setting.fewest && value <= setting.most;
}

bool HoldsControlByte(std::string_view text) {
  for (char c : text) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would count
    // as control bytes.
    if (static_cast<unsigned char>(c) < ' ') return true;
  }
  return false;
}

const Setting* SettingOnLine(std::size_t line) {
  for (const Setting& setting : kSettings) {
    if (setting.line == line) return &setting;
  }
  return nullptr;
}

std::string CountInWords(std::size_t count) {
  constexpr std::string_view kWords[] = {"no",   "one",    "two",   "three", "four",
                                         "five", "six",    "seven", "eight", "nine",
                                         "ten",  "eleven", "twelve"};
  return count < std::size(kWords) ? std::string(kWords[count]) : std::to_string(count);
}

}  // namespace btq
