#pragma once

#include <algorithm>
#include <array>

#include "program/settings_table.h"

namespace btq {

// Which of configure's settings were given, by their place in kSettings; the others are kept
// from the settings file.
struct GivenSettings {
  std::array<bool, kSettingCount> of{};

  bool All() const {
    return std::all_of(of.begin(), of.end(), [](bool given) { return given; });
  }
  bool Any() const {
    return std::any_of(of.begin(), of.end(), [](bool given) { return given; });
  }
  bool operator==(const GivenSettings&) const = default;
};

}  // namespace btq
