#pragma once

#include <cstdint>

#include "base/text.h"

namespace btq {

// The add-on module's four settings, as the Configure command last took them.
struct SettingsRecord {
  Text BbsName;
  Text PawnShopOwner;
  std::int16_t MaxTurns = 0;
  Text GhettoName;
};

}  // namespace btq
