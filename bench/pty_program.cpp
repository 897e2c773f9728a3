/*
 * Runs a program on the far side of a pseudo-terminal and drives it through the master end. Both
 * waits go through Pump, which appends what it reads to one growing buffer, while a mark in that
 * buffer keeps each text search behind the previous match.
 */
#include "pty_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace btq::bench {
namespace {

// Long enough for an Uninstall of a million lines on a slow disk.
constexpr std::chrono::seconds kPatience{120};

[[noreturn]] void ExecInChild(int slave, const std::string& path, const std::string& directory) {
  // Only a session leader can take a controlling terminal, so this comes before TIOCSCTTY.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  if (chdir(directory.c_str()) != 0) _exit(125);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  char term[] = "TERM=xterm";
  char* const envp[] = {term, nullptr};
  execve(path.c_str(), argv, envp);
  // Leaves without running the exit handlers or flushing the stdio buffers copied from the parent.
  _exit(127);
}

}  // namespace

PtyProgram::PtyProgram(const std::string& path, const std::string& directory) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) ExecInChild(slave, path, directory);
  // While the parent held this end open, the master would never report the program's closing, and
  // WaitForExit would time out.
  close(slave);
}

PtyProgram::~PtyProgram() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyProgram::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot type into the terminal");
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtyProgram::Pump(Clock::time_point deadline) {
  if (closed_) return false;
  // Rounded up, so 0.3 ms left waits 1 ms instead of timing out early; the clamp below matters
  // because a negative timeout makes poll wait forever.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  struct pollfd ready {
    master_, POLLIN, 0
  };
  const int got = poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0)));
  if (got < 0 && errno == EINTR) return true;
  if (got == 0) throw std::runtime_error("timed out waiting for the program");
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  closed_ = true;  // EIO: the program's side of the terminal is closed
  return false;
}

Clock::time_point PtyProgram::WaitFor(std::string_view text) {
  const Clock::time_point deadline = Clock::now() + kPatience;
  // Only the new bytes, and the text's length before them, need looking at after each read.
  std::size_t from = matched_;
  for (;;) {
    const std::size_t at = output_.find(text, from);
    if (at != std::string::npos) {
      matched_ = at + text.size();
      return Clock::now();
    }
    // Backs up by the text's length to catch a match split between reads: 100 bytes held and a
    // 13-byte text resume at 87, but never before the last match.
    from = std::max(matched_, output_.size() - std::min(output_.size(), text.size()));
    if (!Pump(deadline)) {
      throw std::runtime_error("the program ended before showing \"" + std::string(text) +
                               "\"; it showed: " + output_.substr(matched_));
    }
  }
}

int PtyProgram::WaitForExit() {
  const Clock::time_point deadline = Clock::now() + kPatience;
  // Draining first keeps the program from blocking on a full terminal buffer before it can exit.
  while (Pump(deadline)) {
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  exited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Call before the program ends: an exited process has no VmHWM line, and this then throws.
long PtyProgram::PeakResidentKiB() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  throw std::runtime_error("no VmHWM in /proc/" + std::to_string(pid_) + "/status");
}

}  // namespace btq::bench
