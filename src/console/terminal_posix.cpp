#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/ansi_screen.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace btq {
namespace {

// Set by the break signals; the handler does nothing else but wake a waiting read.
volatile sig_atomic_t break_requested = 0;
int wake_pipe[2] = {-1, -1};

void OnBreakSignal(int) {
  break_requested = 1;
  const int saved = errno;
  if (wake_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], "!", 1);
  }
  errno = saved;
}

// Keys arrive as bytes, escape sequences for the keys without a character; the KeyReader makes
// PC keys of them.
class PosixTerminal final : public Terminal, private ByteSource {
 public:
  PosixTerminal()
      : input_is_terminal_(isatty(STDIN_FILENO) == 1),
        output_is_terminal_(isatty(STDOUT_FILENO) == 1) {
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a break ends a waiting read at once
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      sigaction(signal_number, &action, nullptr);
    }
    // A closed output shows as the end of input at the next read instead of killing the program.
    signal(SIGPIPE, SIG_IGN);
  }

  std::optional<Key> ReadKey() override { return keys_.Next(); }

  Input ReadByte(std::uint8_t* byte, int timeout_ms) override {
    WriteOut();
    for (;;) {
      if (break_requested) return Input::kBreak;
      struct pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
      const int ready = poll(waits, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
      if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Input::kEnd;
      }
      if (ready == 0) return Input::kTimeout;
      if (break_requested) return Input::kBreak;
      if (waits[0].revents == 0) continue;
      const ssize_t n = read(STDIN_FILENO, byte, 1);
      if (n == 1) {
        if (raw_ && quit_key_ != _POSIX_VDISABLE && *byte == quit_key_) {
          break_requested = 1;
          return Input::kBreak;
        }
        return Input::kByte;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return Input::kEnd;  // end of file, a hang-up or a failed read
    }
  }

  // Text, colours and clearing collect into one screen's worth, written at once before the next
  // read (and on leaving), so that the screen is drawn in one write and does not flicker.
  void Write(std::string_view bytes) override { screen_.append(bytes); }
  void SetForeground(int pc_colour) override { screen_.append(AnsiForeground(pc_colour)); }
  void ResetForeground() override { screen_.append(kAnsiDefaultForeground); }
  void ClearScreen() override { screen_.append(kAnsiClearScreen); }

  bool BreakPending() override { return break_requested != 0; }

  void DiscardInput() override {
    if (input_is_terminal_) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  bool InputIsTerminal() const override { return input_is_terminal_; }
  bool OutputIsTerminal() const override { return output_is_terminal_; }

  void EnterRawMode() override {
    if (raw_ || !input_is_terminal_ || tcgetattr(STDIN_FILENO, &found_) != 0) return;
    struct termios raw = found_;
    // Keys one at a time and unechoed; Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys; Enter
    // stays CR; eight-bit characters pass whole; output goes out as written, as the program
    // writes its own CR LF.
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    quit_key_ = found_.c_cc[VQUIT];
    // At once, not after draining: keys typed ahead are kept.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) raw_ = true;
  }

  void LeaveRawMode() override {
    WriteOut();
    if (!raw_) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &found_);
    raw_ = false;
  }

 private:
  void WriteOut() {
    std::string_view bytes = screen_;
    while (!bytes.empty()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the terminal is gone: the next read ends the program
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    screen_.clear();
  }

  KeyReader keys_{*this};
  std::string screen_;
  const bool input_is_terminal_;
  const bool output_is_terminal_;
  bool raw_ = false;
  struct termios found_ {};
  cc_t quit_key_ = _POSIX_VDISABLE;
};

}  // namespace

Terminal& SystemTerminal() {
  static PosixTerminal terminal;
  return terminal;
}

}  // namespace btq
