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

// The full name of `command` as the shell would find it on PATH; the bare name if not found.
inline std::string FindOnPath(const std::string& command) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/" + command;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return command;
}

// The real program started under strace with `strace_options` (a fault or a delay injected at a
// chosen call), in `directory`, its keys typed through a pipe, which it reads like a terminal but
// with LF as a line end, and what it writes kept in `output` (a file's name); given `arguments`,
// a run from the command line. The run goes on in the background until Wait.
class TracedRun {
 public:
  TracedRun(const std::string& program, const std::vector<std::string>& strace_options,
            const std::string& directory, const std::string& keys,
            const std::string& output = "/dev/null",
            const std::vector<std::string>& arguments = {}) {
    // Everything the child needs is made before the fork: a test's other threads may hold the
    // allocator's lock at that moment, so the child asks for no memory before strace starts.
    const std::string strace = FindOnPath("strace");
    std::vector<std::string> words = {"strace", "-f", "-qq"};
    words.insert(words.end(), strace_options.begin(), strace_options.end());
    words.push_back("--");
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // LeakSanitizer cannot work under a tracer; the sanitizer build's program would fail.
    std::vector<std::string> variables = {"ASAN_OPTIONS=detect_leaks=0"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) != 0) variables.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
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
      execve(strace.c_str(), argv.data(), envp.data());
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
