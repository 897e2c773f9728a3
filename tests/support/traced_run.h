#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace btq::testing {

// Whether strace is there and may trace a process here (ptrace can be forbidden in a container).
inline bool StraceAvailable() { return std::system("strace -V >/dev/null 2>&1") == 0; }
inline bool StraceCanTrace() {
  return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

// The real program started under strace with `strace_options` (a fault or a delay injected at a
// chosen call), in `directory`, its keys typed through a pipe, which it reads like a terminal but
// with LF as a line end, and what it writes kept in `output` (a file's name). The run goes on in
// the background until Wait.
class TracedRun {
 public:
  TracedRun(const std::string& program, const std::vector<std::string>& strace_options,
            const std::string& directory, const std::string& keys,
            const std::string& output = "/dev/null") {
    int input[2];
    if (pipe(input) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input[0], STDIN_FILENO);
      close(input[0]);
      close(input[1]);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_WRONLY);
      dup2(out, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (chdir(directory.c_str()) != 0) _exit(125);
      // LeakSanitizer cannot work under a tracer; the sanitizer build's program would fail.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      std::vector<std::string> words = {"strace", "-f", "-qq"};
      words.insert(words.end(), strace_options.begin(), strace_options.end());
      words.push_back("--");
      words.push_back(program);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp("strace", argv.data());
      _exit(127);
    }
    close(input[0]);
    // The program may die before it has read everything; a broken pipe is no failure here.
    signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] ssize_t written = write(input[1], keys.data(), keys.size());
    close(input[1]);
  }
  ~TracedRun() {
    if (status_ == kRunning && pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  TracedRun(const TracedRun&) = delete;
  TracedRun& operator=(const TracedRun&) = delete;

  // Waits for the run to end; the wait status, which is strace's: it ends as the program did.
  int Wait() {
    if (status_ == kRunning && pid_ > 0) {
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
    }
    return status_;
  }
  // Whether the run has ended, without waiting.
  bool Ended() {
    if (status_ != kRunning || pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = status;
    return true;
  }

 private:
  static constexpr int kRunning = -1;
  pid_t pid_ = -1;
  int status_ = kRunning;
};

}  // namespace btq::testing
