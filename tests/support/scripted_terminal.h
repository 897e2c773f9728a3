#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>

#include "console/ansi_screen.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace btq::testing {

// A terminal whose keys are scripted and whose screen is a string. The keys are typed as the
// bytes of an ANSI terminal and read through the KeyReader, and colours and clearing show as
// ANSI escape sequences. A pause in the script is what a lone Esc looks like: the wait for the
// next byte of a sequence runs out.
class ScriptedTerminal final : public Terminal, public ByteSource {
 public:
  explicit ScriptedTerminal(bool is_terminal = true)
      : is_terminal_(is_terminal), abilities_{.colours = is_terminal, .clearing = is_terminal} {}
  // A terminal that can do only what `abilities` says, as under NO_COLOR or TERM=dumb.
  explicit ScriptedTerminal(ScreenAbilities abilities)
      : is_terminal_(true), abilities_(abilities) {}

  // Queues bytes as typed.
  ScriptedTerminal& Type(std::string_view bytes) {
    for (char c : bytes) script_.push_back({Event::kByte, static_cast<std::uint8_t>(c)});
    return *this;
  }
  // Queues a pause longer than the wait that tells Esc from a sequence.
  ScriptedTerminal& Pause() {
    script_.push_back({Event::kPause, 0});
    return *this;
  }
  // Queues a Ctrl-Break.
  ScriptedTerminal& Break() {
    script_.push_back({Event::kBreak, 0});
    return *this;
  }

  // Also copies everything written to the screen to standard error, where a death test sees what
  // was shown before the program ended.
  ScriptedTerminal& MirrorScreenToStderr() {
    mirror_ = true;
    return *this;
  }

  const std::string& screen() const { return screen_; }
  bool raw() const { return raw_; }
  int discarded() const { return discarded_; }
  bool script_done() const { return script_.empty(); }

  std::optional<Key> ReadKey() override { return keys_.Next(); }

  Input ReadByte(std::uint8_t* byte, int timeout_ms) override {
    for (;;) {
      if (break_) return Input::kBreak;
      if (script_.empty()) return Input::kEnd;
      const Step step = script_.front();
      script_.pop_front();
      switch (step.event) {
        case Event::kByte:
          *byte = step.byte;
          return Input::kByte;
        case Event::kPause:
          if (timeout_ms >= 0) return Input::kTimeout;
          break;
        case Event::kBreak:
          break_ = true;
          return Input::kBreak;
      }
    }
  }
  void Write(std::string_view bytes) override {
    screen_.append(bytes);
    if (mirror_) std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
  void SetForeground(int pc_colour) override { Write(AnsiForeground(pc_colour)); }
  void ResetForeground() override { Write(kAnsiDefaultForeground); }
  void ClearScreen() override { Write(kAnsiClearScreen); }
  bool BreakPending() override {
    // A break queued right after the keys consumed so far counts as pressed now.
    if (!script_.empty() && script_.front().event == Event::kBreak) {
      script_.pop_front();
      break_ = true;
    }
    return break_;
  }
  // Nothing waits: a break queued next counts as coming within the wait.
  bool WaitForBreak(int) override {
    ++waits_;
    return BreakPending();
  }
  // How often the program waited for a break.
  int waits() const { return waits_; }
  void DiscardInput() override {
    ++discarded_;
    script_.clear();
  }
  bool InputIsTerminal() const override { return is_terminal_; }
  bool OutputIsTerminal() const override { return is_terminal_; }
  ScreenAbilities Abilities() const override { return abilities_; }
  void EnterRawMode() override { raw_ = true; }
  void LeaveRawMode() override { raw_ = false; }

 private:
  enum class Event { kByte, kPause, kBreak };
  struct Step {
    Event event;
    std::uint8_t byte;
  };
  KeyReader keys_{*this};
  const bool is_terminal_;
  const ScreenAbilities abilities_;
  std::deque<Step> script_;
  std::string screen_;
  bool break_ = false;
  bool raw_ = false;
  bool mirror_ = false;
  int discarded_ = 0;
  int waits_ = 0;
};

}  // namespace btq::testing
