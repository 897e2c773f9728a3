#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "program/settings_record.h"

namespace btq {

// One of the module's settings: where it is kept, asked for, written and read, and what a value
// must be. Configure asks for them, the settings file holds them, `show` prints them and
// configure's options take them, all in the order of the table. A setting is a text that a typed
// line can hold (at most `most_bytes` bytes, none below 32, as the line editor takes them), or a
// whole number from `fewest` to `most`.
struct Setting {
  std::string_view option;    // configure's option, "--bbs-name"
  std::string_view what;      // the help's words for it, which also name its line in the file
  std::string_view prompt;    // Configure's prompt
  std::string_view json_key;  // its name in the settings of --json
  std::size_t line;           // its line in the settings file, counted from 1
  Text SettingsRecord::*text = nullptr;            // a text, or
  std::int16_t SettingsRecord::*number = nullptr;  // a number
  std::int32_t fewest = 0;
  std::int32_t most = 0;
  std::size_t most_bytes = 0;

  bool IsText() const { return text != nullptr; }
  // The value's argument in the help and the usage: "TEXT" or "N".
  std::string_view ValueName() const { return IsText() ? "TEXT" : "N"; }
};

// The line of the settings file that no setting fills: the module's file always holds "0" there.
struct FixedSettingsLine {
  std::size_t line;
  std::string_view text;
  std::string_view what;
};

// The most bytes a line typed at a prompt holds, the line editor's limit.
inline constexpr std::size_t kTypedLineBytes = 126;

// The settings, in the order in which Configure asks for them, `show` prints them and the help
// names their options. The turns are stored in 16 bits; a value that does not fit is refused
// rather than cut to its low 16 bits, which would silently store another number.
inline constexpr Setting kSettings[] = {
    {.option = "--bbs-name",
     .what = "the name of the BBS",
     .prompt = "Name of BBS? -> ",
     .json_key = "bbs_name",
     .line = 1,
     .text = &SettingsRecord::BbsName,
     .most_bytes = kTypedLineBytes},
    {.option = "--pawn-shop-owner",
     .what = "the pawn shop owner's name",
     .prompt = "Pawn Shop Owner's name? -> ",
     .json_key = "pawn_shop_owner",
     .line = 2,
     .text = &SettingsRecord::PawnShopOwner,
     .most_bytes = kTypedLineBytes},
    {.option = "--max-turns",
     .what = "the maximum number of turns",
     .prompt = "Max turns in game? -> ",
     .json_key = "max_turns",
     .line = 3,
     .number = &SettingsRecord::MaxTurns,
     .fewest = 1,
     .most = std::numeric_limits<std::int16_t>::max()},
    {.option = "--ghetto-name",
     .what = "the name of the ghetto",
     .prompt = "Name the Ghetto -> ",
     .json_key = "ghetto_name",
     .line = 5,
     .text = &SettingsRecord::GhettoName,
     .most_bytes = kTypedLineBytes},
};
inline constexpr std::size_t kSettingCount = std::size(kSettings);

inline constexpr FixedSettingsLine kFixedSettingsLine = {
    .line = 4, .text = "0", .what = "always 0"};
inline constexpr std::size_t kSettingsFileLineCount = kSettingCount + 1;

// The value of `setting` in `settings` as its line of the settings file holds it: a text as it
// is, a number in decimal.
std::string SettingValue(const Setting& setting, const SettingsRecord& settings);

// Copies the value of `setting` from one record to another.
void CopySetting(const Setting& setting, const SettingsRecord& from, SettingsRecord& to);

// Sets a number setting to `value`, which must lie in its range (InRange).
void SetNumber(const Setting& setting, std::int32_t value, SettingsRecord& settings);
bool InRange(const Setting& setting, std::int32_t value);

// Whether `text` holds a byte below 32, which a text setting may not hold.
bool HoldsControlByte(std::string_view text);

// The setting the settings file holds on `line` (from 1); nullptr for the fixed line.
const Setting* SettingOnLine(std::size_t line);

// A small count in words ("four", "five"), as messages name the settings and the file's lines.
std::string CountInWords(std::size_t count);

}  // namespace btq
