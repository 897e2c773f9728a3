/*
 * Reduces the output's kind and the environment's values to two flags: without a usable screen
 * both stay false, otherwise clearing is on and NO_COLOR can take away only colours.
 */
#include "console/screen_abilities.h"

#include <string_view>

namespace btq {
namespace {

bool NoColourAsked(const char* no_color) { return no_color != nullptr && *no_color != '\0'; }

}  // namespace

ScreenAbilities EscapeSequenceAbilities(bool output_is_terminal, const char* term,
                                        const char* no_color) {
  // The null test must come first, since a string_view cannot be built from nullptr.
  const bool cursor_control = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
  if (!output_is_terminal || !cursor_control) return {};
  return {.colours = !NoColourAsked(no_color), .clearing = true};
}

ScreenAbilities ConsoleCallAbilities(bool output_is_console, const char* no_color) {
  if (!output_is_console) return {};
  return {.colours = !NoColourAsked(no_color), .clearing = true};
}

}  // namespace btq
