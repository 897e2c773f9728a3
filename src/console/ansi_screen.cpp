#include "console/ansi_screen.h"

namespace btq {
namespace {

// ANSI colour numbers of the PC palette's first eight colours, in PC order: black, blue, green,
// cyan, red, magenta, brown, light grey. Colours 8 to 15 are their bright forms.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string AnsiForeground(int pc_colour) {
  const int ansi = kAnsiColour[pc_colour & 7];
  if (pc_colour & 8) return "\x1b[" + std::to_string(90 + ansi) + "m";
  return "\x1b[22;" + std::to_string(30 + ansi) + "m";
}

}  // namespace btq
