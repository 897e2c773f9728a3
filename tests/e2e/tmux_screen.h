#pragma once

#include <string>
#include <string_view>

namespace btq::testing {

// The real program in a tmux pane of 80 by 25: a real terminal emulator, so that the test sees
// the colours a user sees. Each screen has its own tmux server.
class TmuxScreen {
 public:
  // Whether tmux is there to run.
  static bool Available();

  TmuxScreen(const std::string& program, const std::string& directory);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // Types keys, taken literally.
  void Type(std::string_view keys);
  // The screen's lines; with `colours`, with the escape sequences of their colours.
  std::string Capture(bool colours) const;
  // Waits until the plain screen shows the text; false if it does not within a few seconds.
  bool WaitFor(std::string_view text) const;

 private:
  std::string socket_;
};

}  // namespace btq::testing
