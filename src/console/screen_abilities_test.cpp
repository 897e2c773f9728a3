/*
 * Runs both ability functions over tables of inputs and expected flags, one table and one test for
 * each function. The tables share a row type, and each test loops over its own, passing on the
 * fields its function takes. The checks do not end the loop, so rows after a failing one still
 * run.
 */
#include "console/screen_abilities.h"

#include <gtest/gtest.h>

namespace btq {
namespace {

struct Row {
  const char* name;
  // Handed over as output_is_console in the console rows.
  bool output_is_terminal;
  const char* term;      // nullptr: unset
  const char* no_color;  // nullptr: unset
  bool colours;
  bool clearing;
};

// The value "0" is not empty, so it turns colours off and leaves clearing on; "dumber" differs
// from "dumb" when compared whole, so it keeps both.
const Row kEscapeSequenceRows[] = {
    {"xterm", true, "xterm", nullptr, true, true},
    {"the Linux console", true, "linux", nullptr, true, true},
    {"NO_COLOR=1", true, "xterm", "1", false, true},
    {"NO_COLOR=0 asks all the same", true, "xterm", "0", false, true},
    {"NO_COLOR empty asks nothing", true, "xterm", "", true, true},
    {"TERM=dumb", true, "dumb", nullptr, false, false},
    {"TERM=dumb and NO_COLOR", true, "dumb", "1", false, false},
    {"TERM unset", true, nullptr, nullptr, false, false},
    {"TERM empty", true, "", nullptr, false, false},
    {"a TERM that only begins with dumb", true, "dumber", nullptr, true, true},
    {"output no terminal", false, "xterm", nullptr, false, false},
};

TEST(ScreenAbilitiesTest, EscapeSequences) {
  for (const Row& row : kEscapeSequenceRows) {
    SCOPED_TRACE(row.name);
    const ScreenAbilities abilities =
        EscapeSequenceAbilities(row.output_is_terminal, row.term, row.no_color);
    EXPECT_EQ(abilities.colours, row.colours);
    EXPECT_EQ(abilities.clearing, row.clearing);
  }
}

// The third value is nullptr throughout, as ConsoleCallAbilities takes no TERM.
const Row kConsoleCallRows[] = {
    {"a console", true, nullptr, nullptr, true, true},
    {"NO_COLOR=1", true, nullptr, "1", false, true},
    {"NO_COLOR empty", true, nullptr, "", true, true},
    {"output no console", false, nullptr, nullptr, false, false},
};

TEST(ScreenAbilitiesTest, ConsoleCalls) {
  for (const Row& row : kConsoleCallRows) {
    SCOPED_TRACE(row.name);
    const ScreenAbilities abilities = ConsoleCallAbilities(row.output_is_terminal, row.no_color);
    EXPECT_EQ(abilities.colours, row.colours);
    EXPECT_EQ(abilities.clearing, row.clearing);
  }
}

}  // namespace
}  // namespace btq
