// A stand-in for an installer of another module that edits the game's list carelessly, as some
// may: run in the game's directory, it makes "3rdparty.tmp" by create-or-empty without a lock,
// writes the list's lines into it in two halves and then its own line, erases the list and renames
// its copy over the list's name. A test holds it at any of these calls with strace.
//
// Its line is kLine. Exit status 0 when each step worked, 1 otherwise.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kLine[] = "OTHER.EXE * /srv/vorn/\r\n";

bool WriteAll(int fd, const std::string& bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

int main() {
  std::string list;
  const int in = open("3rdparty.dat", O_RDONLY);
  if (in < 0) return 1;
  char buffer[4096];
  for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
    list.append(buffer, static_cast<std::size_t>(n));
  close(in);
  const int copy = open("3rdparty.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (copy < 0) return 1;
  const std::size_t half = list.size() / 2;
  const bool written = WriteAll(copy, list.substr(0, half)) && WriteAll(copy, list.substr(half)) &&
                       WriteAll(copy, kLine);
  if (close(copy) != 0 || !written) return 1;
  if (unlink("3rdparty.dat") != 0) return 1;
  if (rename("3rdparty.tmp", "3rdparty.dat") != 0) {
    std::perror("rename");
    return 1;
  }
  return 0;
}
