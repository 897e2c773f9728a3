#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/stop.h"
#include "console/ansi_screen.h"
#include "console/keys.h"
#include "console/terminal.h"

namespace btq {
namespace {

// ===== The process's standard descriptors =====

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no file or pipe of the
// program takes one of them: a closed input then reads as its end, a closed output takes what is
// written and loses it. Runs before anything else opens a descriptor.
void FillClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, which is this one: those below it are open.
    const int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // Without /dev/null the descriptor cannot be kept from the program's files; a run without
    // its input cannot do anything anyway, so it ends as at the end of input.
    if (null_fd != fd) _exit(kBreakExitStatus);
  }
}

// ===== Break signals =====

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

// ===== Job control =====

// What the stop and continue signals need to give the terminal back and take it again. Changed
// only while those signals are held (JobControlHold), so a handler never sees it half written.
struct JobControlState {
  struct termios found {};
  struct termios raw {};
  volatile sig_atomic_t raw_set = 0;     // the terminal is in `raw` now
  volatile sig_atomic_t given_back = 0;  // a stop gave it back, and it has not been taken again
  // The colour sequence last written to the screen, to write again after a stop.
  char colour[16] = {};
  volatile sig_atomic_t colour_size = 0;
};
JobControlState job;

void WriteAllToScreen(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone: the next read ends the program
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe, as they run in the handlers.
void GiveTerminalBack() {
  if (job.raw_set) tcsetattr(STDIN_FILENO, TCSANOW, &job.found);
  if (job.colour_size > 0) {
    WriteAllToScreen(kAnsiDefaultForeground.data(), kAnsiDefaultForeground.size());
  }
  job.given_back = 1;
}

void TakeTerminalAgain() {
  // Also after a stop the program did not see (SIGSTOP), as the shell may have set its own modes.
  if (job.raw_set) tcsetattr(STDIN_FILENO, TCSANOW, &job.raw);
  if (job.given_back && job.colour_size > 0) {
    WriteAllToScreen(job.colour, static_cast<std::size_t>(job.colour_size));
  }
  job.given_back = 0;
}

void OnStopSignal(int);

void HandleStopSignal() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The continue handler runs after this one has taken the terminal back.
  sigaddset(&action.sa_mask, SIGCONT);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

// Gives the terminal back as it was found and stops the program as the signal would have; once
// continued, takes the terminal again. The screen is left as it is, not drawn anew.
void OnStopSignal(int) {
  const int saved = errno;
  GiveTerminalBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Stops here, unless the system discards the stop (a process group without a shell to
  // continue it); either way the program goes on from here.
  raise(SIGTSTP);
  HandleStopSignal();
  TakeTerminalAgain();
  errno = saved;
}

void OnContinueSignal(int) {
  const int saved = errno;
  TakeTerminalAgain();
  errno = saved;
}

// Holds the stop and continue signals while the terminal's modes or the screen are changed, so
// that a stop does not come between a mode and what the program knows of it, or split an escape
// sequence.
class JobControlHold {
 public:
  JobControlHold() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~JobControlHold() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  JobControlHold(const JobControlHold&) = delete;
  JobControlHold& operator=(const JobControlHold&) = delete;

 private:
  sigset_t before_;
};

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a break ends a waiting read at once
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
  HandleStopSignal();
  struct sigaction resume {};
  resume.sa_handler = OnContinueSignal;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, nullptr);
  // A closed output shows as the end of input at the next read instead of killing the program.
  signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails as a full disk does, cut back and reported, instead
  // of killing the program in the middle of the write with the terminal raw.
  signal(SIGXFSZ, SIG_IGN);
}

// ===== The terminal =====

// Keys arrive as bytes, escape sequences for the keys without a character; the KeyReader makes
// PC keys of them.
class PosixTerminal final : public Terminal, private ByteSource {
 public:
  PosixTerminal()
      : input_is_terminal_(isatty(STDIN_FILENO) == 1),
        output_is_terminal_(isatty(STDOUT_FILENO) == 1),
        abilities_(EscapeSequenceAbilities(output_is_terminal_, std::getenv("TERM"),
                                           std::getenv("NO_COLOR"))) {
    // Room for several screens, asked for once: writing to the screen never asks for memory,
    // so the last words still reach it when none is left.
    screen_.reserve(kScreenCapacity);
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    InstallSignalHandlers();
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
        if (job.raw_set && quit_key_ != _POSIX_VDISABLE && *byte == quit_key_) {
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
  void Write(std::string_view bytes) override {
    if (screen_.size() + bytes.size() > kScreenCapacity) WriteOut();
    if (bytes.size() > kScreenCapacity) {
      JobControlHold hold;
      WriteAllToScreen(bytes.data(), bytes.size());
      return;
    }
    screen_.append(bytes);
  }
  void SetForeground(int pc_colour) override {
    const std::string sequence = AnsiForeground(pc_colour);
    Write(sequence);
    colour_ = sequence;
  }
  void ResetForeground() override {
    Write(kAnsiDefaultForeground);
    colour_.clear();
  }
  void ClearScreen() override { Write(kAnsiClearScreen); }

  bool BreakPending() override { return break_requested != 0; }

  // The break signals write to the wake pipe, and interrupt the wait even without it.
  bool WaitForBreak(int milliseconds) override {
    if (break_requested) return true;
    struct pollfd wake = {wake_pipe[0], POLLIN, 0};
    poll(&wake, wake_pipe[0] >= 0 ? 1 : 0, milliseconds);
    return break_requested != 0;
  }

  void DiscardInput() override {
    if (input_is_terminal_) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  bool InputIsTerminal() const override { return input_is_terminal_; }
  bool OutputIsTerminal() const override { return output_is_terminal_; }
  ScreenAbilities Abilities() const override { return abilities_; }

  void EnterRawMode() override {
    JobControlHold hold;
    if (job.raw_set || !input_is_terminal_ || tcgetattr(STDIN_FILENO, &job.found) != 0) return;
    struct termios raw = job.found;
    // Keys one at a time and unechoed; Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys; Enter
    // stays CR; eight-bit characters pass whole; output goes out as written, as the program
    // writes its own CR LF.
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    quit_key_ = job.found.c_cc[VQUIT];
    job.raw = raw;
    // At once, not after draining: keys typed ahead are kept.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) job.raw_set = 1;
  }

  void LeaveRawMode() override {
    WriteOut();
    JobControlHold hold;
    if (!job.raw_set) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &job.found);
    job.raw_set = 0;
  }

 private:
  static constexpr std::size_t kScreenCapacity = 8192;

  void WriteOut() {
    if (screen_.empty()) return;
    JobControlHold hold;
    WriteAllToScreen(screen_.data(), screen_.size());
    screen_.clear();
    // The colour the screen now shows, for a stop to put back.
    const std::size_t size = std::min(colour_.size(), sizeof job.colour);
    std::memcpy(job.colour, colour_.data(), size);
    job.colour_size = static_cast<sig_atomic_t>(size);
  }

  KeyReader keys_{*this};
  std::string screen_;
  // The colour sequence last written into `screen_`; empty for the terminal's own.
  std::string colour_;
  const bool input_is_terminal_;
  const bool output_is_terminal_;
  const ScreenAbilities abilities_;
  cc_t quit_key_ = _POSIX_VDISABLE;
};

}  // namespace

Terminal& SystemTerminal() {
  static const bool descriptors_filled = (FillClosedStandardDescriptors(), true);
  static PosixTerminal terminal;
  static_cast<void>(descriptors_filled);
  return terminal;
}

}  // namespace btq
