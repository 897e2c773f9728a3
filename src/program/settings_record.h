#pragma once

#include <cstdint>

#include "base/text.h"

namespace btq {

// The add-on module's settings, as Configure or a run from the command line last took them. Each
// field has its row in the table of the settings (program/settings_table.h), which says where it
// is asked, written, read and checked.
struct SettingsRecord {
  Text BbsName;
  Text PawnShopOwner;
  std::int16_t MaxTurns = 0;
  Text GhettoName;

  // Every field, so that a field added is compared without another line.
  bool operator==(const SettingsRecord&) const = default;
};

}  // namespace btq
