/*
 * Runs a program in a pseudo-terminal so that a test can type to it and read what it shows. The
 * constructor opens the terminal and forks; afterwards output arrives only through Pump, which the
 * waits call repeatedly and which appends to one buffer. WaitForExit reads to the end before
 * reaping the child, and the destructor kills a child not yet reaped.
 */
#include "support/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace btq::testing {
namespace {

constexpr uid_t kNobody = 65534;

// Runs in the forked child, where only calls that ask for no memory are safe: another thread of
// the test may have held the allocator's lock at the fork. `argv` and `envp` are made before it.
[[noreturn]] void ExecInChild(int slave, const std::string& program,
                              const PtySession::Options& options, char* const* argv,
                              char* const* envp) {
  // Only a session leader can take a controlling terminal, so the new session comes first.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  // Signals the test runner ignores would otherwise stay ignored in the program.
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) {
    signal(signal_number, SIG_DFL);
  }
  // Groups change before the user, because giving up root gives up the right to change them.
  if (options.as_unprivileged) {
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(126);
    }
  }
  if (chdir(options.directory.c_str()) != 0) _exit(125);
  if (options.before_exec) options.before_exec();
  execve(program.c_str(), argv, envp);
  _exit(127);
}

}  // namespace

// A sequence cut off at the end adds nothing, so the text only grows as the output does, which
// WaitFor's offset needs. In ESC[31mHi the inner loop skips 31, the outer one m, and Hi remains.
std::string StripEscapes(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text.push_back(bytes[i]);
      continue;
    }
    if (i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      const bool csi = bytes[i + 1] == '[';
      i += 2;
      if (csi) {
        while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
      }
      // i is now at the final byte, which the loop steps over.
    }
  }
  return text;
}

PtySession::PtySession(const std::string& program, const Options& options) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave, &modes_at_start_);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Completed before envp takes pointers into it, since growing it later could move the strings.
  std::vector<std::string> environment = options.environment;
  if (options.term) environment.push_back("TERM=" + *options.term);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    ExecInChild(slave, program, options, argv.data(), envp.data());
  }
  // With this copy open, reading the master would never report the program's end.
  close(slave);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  // A reaped pid may already belong to another process.
  if (exit_status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

// True means not known to be closed rather than bytes read: a timeout or an interrupted call gives
// it too.
bool PtySession::Pump(std::chrono::milliseconds wait) {
  if (closed_) return false;
  struct pollfd ready {
    master_, POLLIN, 0
  };
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  closed_ = true;  // EIO: every copy of the terminal's other side is closed
  return false;
}

// Searches before checking the deadline and closed_, so what the last Pump read still counts.
// Waiting twice for "ab" in "ab ab" moves matched_ to 2, then 5; a miss leaves it alone.
bool PtySession::WaitFor(std::string_view wanted) {
  const Clock::time_point deadline = Clock::now() + kPatience;
  for (;;) {
    const std::size_t at = text().find(wanted, matched_);
    if (at != std::string::npos) {
      matched_ = at + wanted.size();
      matched_at_ = Clock::now();
      return true;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (closed_ || left.count() <= 0) return false;
    Pump(std::min(left, std::chrono::milliseconds(200)));
  }
}

// `from` is an offset into output(), not text(), and matched_ stays as it was.
bool PtySession::WaitForBytes(std::string_view bytes, std::size_t from) {
  const Clock::time_point deadline = Clock::now() + kPatience;
  for (;;) {
    if (output_.find(bytes, from) != std::string::npos) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (closed_ || left.count() <= 0) return false;
    Pump(std::min(left, std::chrono::milliseconds(200)));
  }
}

// Reads until the terminal closes, so that a program is not stuck writing to a full buffer. Past
// the deadline it is killed, giving 128 + 9 = 137. The status is kept because a child can be
// reaped only once.
int PtySession::WaitForExit() {
  if (exit_status_ >= 0) return exit_status_;
  const Clock::time_point deadline = Clock::now() + kPatience;
  while (Pump(std::chrono::milliseconds(200))) {
    if (Clock::now() > deadline) kill(pid_, SIGKILL);
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exit_status_;
}

void PtySession::Signal(int signal_number) { kill(pid_, signal_number); }

// Gives -1 after WaitForExit, when the reaped process has no entry in /proc.
long PtySession::PeakResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

std::string PtySession::text() const { return StripEscapes(output_); }

void PtySession::SetModes(const struct termios& modes) { tcsetattr(master_, TCSANOW, &modes); }

pid_t PtySession::ForegroundGroup() const { return tcgetpgrp(master_); }

struct termios PtySession::ModesNow() const {
  struct termios modes {};
  tcgetattr(master_, &modes);
  return modes;
}

}  // namespace btq::testing
