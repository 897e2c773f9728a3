/*
 * Runs a program in a detached tmux session and works it through shell commands that send keys and
 * read the pane back as text. The socket path, built from the process id and the object's address,
 * is the only state: it ties each command to the server that the constructor starts and the
 * destructor ends. Waiting means capturing the screen again and again until the text shows.
 */
#include "tmux_screen.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace btq::testing {
namespace {

// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

// Gives an empty string when the command cannot be started; the command's exit status is dropped.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

bool TmuxScreen::Available() { return system("tmux -V >/dev/null 2>&1") == 0; }

TmuxScreen::TmuxScreen(const std::string& program, const std::string& directory) {
  socket_ = (std::filesystem::temp_directory_path() /
             ("btqcfg-tmux-" + std::to_string(getpid()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                .string();
  // The pane stays after the program ends, so that its last screen can still be read. The
  // program gets no NO_COLOR from the tests' own environment, which would take its colours.
  Run("tmux -S " + Quoted(socket_) + " -f /dev/null new-session -d -x 80 -y 25 -c " +
      Quoted(directory) + " " + Quoted("env -u NO_COLOR " + Quoted(program)) +
      " \\; set-option remain-on-exit on");
}

TmuxScreen::~TmuxScreen() {
  Run("tmux -S " + Quoted(socket_) + " kill-server >/dev/null 2>&1");
  unlink(socket_.c_str());
}

void TmuxScreen::Type(std::string_view keys) {
  Run("tmux -S " + Quoted(socket_) + " send-keys -l " + Quoted(keys));
}

std::string TmuxScreen::Capture(bool colours) const {
  return Run("tmux -S " + Quoted(socket_) + " capture-pane -p" + (colours ? " -e" : ""));
}

bool TmuxScreen::WaitFor(std::string_view text) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // The plain capture is searched, as colour sequences could split the text.
    if (Capture(false).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace btq::testing
