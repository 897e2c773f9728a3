/*
 * Builds one set of settings values and renders it as a record, file lines, a command, typed
 * answers, a screen, shown lines or JSON. The values are strings in values_, one per kSettings row
 * in the same order, so a row added to the table reaches these forms by itself. The With methods
 * return changed copies and leave their source alone.
 */
#include "support/sample_settings.h"

#include <string_view>

namespace btq {

// GoogleTest finds a PrintTo by the value's type when it shows a failed comparison. The result
// looks like {--bbs-name="Night Owl BBS", ...}.
void PrintTo(const SettingsRecord& settings, std::ostream* out) {
  *out << "{";
  for (const Setting& setting : kSettings) {
    if (&setting != &kSettings[0]) *out << ", ";
    *out << setting.option << "=\"" << SettingValue(setting, settings) << "\"";
  }
  *out << "}";
}

}  // namespace btq

namespace btq::testing {
namespace {

// The values the tests were first written with, the sample's and the earlier ones. A row added to
// the table later needs none here.
struct WrittenWith {
  std::string_view option;
  std::string_view sample;
  std::string_view earlier;
};
constexpr WrittenWith kWrittenWith[] = {
    {"--bbs-name", "Night Owl BBS", "Old BBS"},
    {"--pawn-shop-owner", "Sal", "Old Owner"},
    {"--max-turns", "25", "99"},
    {"--ghetto-name", "Eastside", "Old Ghetto"},
};

// Null when the option has no row, which sends the callers to their derived values.
const WrittenWith* WrittenFor(const Setting& setting) {
  for (const WrittenWith& written : kWrittenWith) {
    if (written.option == setting.option) return &written;
  }
  return nullptr;
}

// Without a written row, a text takes its JSON key as value and a number its lower bound: fewest 5
// gives "5", fewest 0 gives "1".
std::string SampleValue(const Setting& setting) {
  if (const WrittenWith* written = WrittenFor(setting)) return std::string(written->sample);
  if (setting.IsText()) return std::string(setting.json_key);
  // Not the empty record's 0, so that a number left unset shows.
  return std::to_string(setting.fewest != 0 ? setting.fewest : setting.fewest + 1);
}

// A derived number is the upper bound here, the lower in SampleValue.
std::string EarlierValue(const Setting& setting) {
  if (const WrittenWith* written = WrittenFor(setting)) return std::string(written->earlier);
  if (setting.IsText()) return "old " + std::string(setting.json_key);
  return std::to_string(setting.most);
}

// Works by address, so the setting must be a kSettings element itself; a copy has no index.
std::size_t IndexOf(const Setting& setting) {
  return static_cast<std::size_t>(&setting - kSettings);
}

// Never returns end(), so callers may step past the result; the first exact match wins.
Dialogue::const_iterator AnswerAt(const Dialogue& dialogue, std::string_view prompt) {
  for (auto answer = dialogue.begin(); answer != dialogue.end(); ++answer) {
    if (answer->prompt == prompt) return answer;
  }
  std::abort();  // a prompt the dialogue does not ask
}

// A text quoted as a POSIX shell reads it back: in single quotes, a quote within as '\''.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  // Sal's becomes 'Sal'\''s': the quote closes, an escaped one follows, and a new quote opens.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

SampleSettings::SampleSettings() {
  for (const Setting& setting : kSettings) values_.push_back(SampleValue(setting));
}

SampleSettings SampleSettings::Earlier() {
  SampleSettings earlier;
  for (const Setting& setting : kSettings) {
    earlier.values_[IndexOf(setting)] = EarlierValue(setting);
  }
  return earlier;
}

SampleSettings SampleSettings::With(Text SettingsRecord::*field, std::string value) const {
  SampleSettings copy = *this;
  copy.values_[IndexOf(SettingOf(field))] = std::move(value);
  return copy;
}

// The value is stored unchecked, though it stands for a number; only Record converts it.
SampleSettings SampleSettings::With(std::int16_t SettingsRecord::*field, std::string value) const {
  SampleSettings copy = *this;
  copy.values_[IndexOf(SettingOf(field))] = std::move(value);
  return copy;
}

SampleSettings SampleSettings::WithEveryText(const std::string& value) const {
  SampleSettings copy = *this;
  for (const Setting& setting : kSettings) {
    if (setting.IsText()) copy.values_[IndexOf(setting)] = value;
  }
  return copy;
}

const std::string& SampleSettings::Of(const Setting& setting) const {
  return values_[IndexOf(setting)];
}

// std::stoi throws on a value such as "abc", so this suits only sets whose numbers can be read.
SettingsRecord SampleSettings::Record() const {
  SettingsRecord settings;
  for (const Setting& setting : kSettings) {
    if (setting.IsText()) {
      settings.*setting.text = Of(setting);
    } else {
      settings.*setting.number = static_cast<std::int16_t>(std::stoi(Of(setting)));
    }
  }
  return settings;
}

// Lines count from 1; one that belongs to no setting holds the fixed text.
std::vector<std::string> SampleSettings::FileLines() const {
  std::vector<std::string> lines;
  for (std::size_t line = 1; line <= kSettingsFileLineCount; ++line) {
    const Setting* setting = SettingOnLine(line);
    lines.push_back(setting != nullptr ? Of(*setting) : std::string(kFixedSettingsLine.text));
  }
  return lines;
}

std::string SampleSettings::File(std::string_view line_end) const {
  std::string file;
  for (const std::string& line : FileLines()) file += line + std::string(line_end);
  return file;
}

// Option and value are separate arguments, so Night Owl BBS needs no quoting.
std::vector<std::string> SampleSettings::ConfigureCommand() const {
  std::vector<std::string> command = {"configure"};
  for (const Setting& setting : kSettings) {
    command.emplace_back(setting.option);
    command.push_back(Of(setting));
  }
  return command;
}

// `enter` ends every setting's answer but not save_key, which is sent as given.
Dialogue SampleSettings::Answers(std::string_view save_key, std::string_view enter) const {
  Dialogue dialogue;
  for (const Setting& setting : kSettings) {
    dialogue.push_back({std::string(setting.prompt), Of(setting) + std::string(enter)});
  }
  dialogue.push_back({kSavePrompt, std::string(save_key)});
  return dialogue;
}

std::string SampleSettings::Keys(std::string_view save_key, std::string_view enter) const {
  return KeysOf(Answers(save_key, enter));
}

// Stops after the last setting; the save prompt is not part of it.
std::string SampleSettings::Screen() const {
  std::string screen;
  for (const Setting& setting : kSettings) {
    screen += std::string(setting.prompt) + Of(setting) + "\r\n";
  }
  return screen;
}

// `stated` maps an option to its whole line, name included, which replaces the built one; only the
// newline is added.
std::string SampleSettings::ShowLines(const std::map<std::string_view, std::string>& stated) const {
  std::string lines;
  for (const Setting& setting : kSettings) {
    if (const auto line = stated.find(setting.option); line != stated.end()) {
      lines += line->second + "\n";
      continue;
    }
    lines += std::string(setting.option) + " " +
             (setting.IsText() ? ShellQuoted(Of(setting)) : Of(setting)) + "\n";
  }
  return lines;
}

// `stated` is keyed by option, not JSON key, and holds a finished JSON value. Other texts are
// quoted without escaping, so one with a quote or backslash has to come in through it.
std::string SampleSettings::Json(const std::map<std::string_view, std::string>& stated) const {
  std::string json = "{";
  for (const Setting& setting : kSettings) {
    if (json.size() > 1) json += ",";
    json += "\"" + std::string(setting.json_key) + "\":";
    if (const auto value = stated.find(setting.option); value != stated.end()) {
      json += value->second;
    } else {
      json += setting.IsText() ? "\"" + Of(setting) + "\"" : Of(setting);
    }
  }
  return json + "}";
}

// Leaves out the prompt itself, as AnswersAfter does, so a test can put its own answer between the
// two.
Dialogue AnswersBefore(const Dialogue& dialogue, std::string_view prompt) {
  return Dialogue(dialogue.begin(), AnswerAt(dialogue, prompt));
}

Dialogue AnswersAfter(const Dialogue& dialogue, std::string_view prompt) {
  return Dialogue(AnswerAt(dialogue, prompt) + 1, dialogue.end());
}

std::string KeysOf(const Dialogue& dialogue) {
  std::string keys;
  for (const Answer& answer : dialogue) keys += answer.keys;
  return keys;
}

}  // namespace btq::testing
