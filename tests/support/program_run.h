#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace btq::testing {

// What a program run without a terminal wrote and how it ended.
struct ProgramRun {
  int status = -1;  // the exit status, 128 + the signal when killed, -1 when it could not run
  std::string out;  // standard output
  std::string err;  // standard error
};

// What standard output is to the program run.
enum class OutputTo {
  kCaptured,
  kClosedPipe,  // a pipe whose reader has gone, as after "| head -0": every write fails
};

// Runs `program` with `arguments` in `directory`, its standard input empty, its standard output
// and error captured apart, with nothing in its environment but PATH and `environment`
// ("NAME=value"), as a script would run it.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& directory,
                             const std::vector<std::string>& environment = {},
                             OutputTo output = OutputTo::kCaptured) {
  ProgramRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return run;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  // Closed before the program starts, so that its first write already finds no reader.
  if (output == OutputTo::kClosedPipe) close(out_pipe[0]);
  // Made before the fork: a test's other threads may hold the allocator's lock at that moment,
  // so the child asks for no memory before it starts the program.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> variables;
  char path[] = "PATH=/usr/bin:/bin";
  variables.push_back(path);
  for (const std::string& variable : environment) {
    variables.push_back(const_cast<char*>(variable.c_str()));
  }
  variables.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(out_pipe[1], STDOUT_FILENO) < 0 ||
        dup2(err_pipe[1], STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0) {
      _exit(127);
    }
    execve(program.c_str(), argv.data(), variables.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  const int out_read = output == OutputTo::kClosedPipe ? -1 : out_pipe[0];
  if (pid < 0) {
    if (out_read >= 0) close(out_read);
    close(err_pipe[0]);
    return run;
  }
  struct pollfd streams[2] = {{out_read, POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  int open_streams = out_read >= 0 ? 2 : 1;
  while (open_streams > 0) {
    if (poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace btq::testing
