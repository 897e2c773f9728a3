#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace btq {

// What the system would open in place of `name` (in UTF-16, whole): the system takes the dots
// and spaces that end a part off every name it is given, unless the name starts with "\\?\",
// so a part such as "BTQ." names the folder "BTQ" beside it. The reason, naming the first such
// part, or nothing when no part ends so ("." and ".." are no such parts).
std::optional<std::string> TrimmedPartProblem(std::wstring_view name);

}  // namespace btq
