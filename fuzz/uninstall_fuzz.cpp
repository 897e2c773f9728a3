// Fuzz target: the Uninstall command's filter on arbitrary list contents.
//
// Input: one byte of flags (bits 0 to 3: how short the pieces are that the file system hands out
// per read, 0 for whole reads; bit 4: a program directory so long that the entry line is cut at
// 255 characters), then the list's bytes, in which each 0xFE stands for this module's entry
// command line (without its line end), so that entries come up often, and bytes after it spell
// its game directory otherwise. The real UninstallModule runs on a scripted console over files in
// memory. When the list holds an entry for the game directory, in any spelling, the new list must
// be exactly the model's: every line that is not a dropped entry (an entry line and the line after
// it) comes out whole and in order, ending with CR LF, and nothing from a Ctrl-Z on. When it
// does not, the list must be untouched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "console/console.h"
#include "fuzz_check.h"
#include "line_model.h"
#include "modlist/uninstall.h"
#include "program/program.h"
#include "support/memory_file_system.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

constexpr char kGameDir[] = "/game/";
constexpr std::uint8_t kEntryMark = 0xFE;

// Whether a line, by its first 255 characters `head`, is this module's entry for the game
// directory: the entry line itself, or one whose first word is the module's program and whose
// last word names the game directory in any spelling: relative to the program directory, with
// "." and ".." parts or doubled separators, with or without one at its end.
bool IsEntry(const std::string& head, const std::string& program_dir, const Text& entry) {
  if (head == entry) return true;
  const std::string program = program_dir + "BTQ.EXE";
  const std::size_t space = head.find(' ');
  if (space == std::string::npos || head.substr(0, space) != program) return false;
  const std::size_t end = head.find_last_not_of(' ');
  const std::size_t start = head.rfind(' ', end) + 1;
  const std::string word = head.substr(start, end + 1 - start);
  if (word == program) return false;
  const std::string path = word.starts_with('/') ? word : program_dir + word;
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  return parts == std::vector<std::string>{"game"};
}

std::string ExpectedList(const std::vector<std::string>& lines, const std::string& program_dir,
                         const Text& entry, bool* found) {
  std::string kept;
  *found = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IsEntry(lines[i].substr(0, kMaxTextLength), program_dir, entry)) {
      *found = true;
      ++i;  // the line after an entry line goes with it, whatever it holds
      continue;
    }
    kept += lines[i] + "\r\n";
  }
  return kept;
}

}  // namespace
}  // namespace btq

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t read_piece = data[0] & 0x0F;
  const bool long_program_dir = (data[0] & 0x10) != 0;
  const std::string program_dir =
      long_program_dir ? "/" + std::string(250, 'p') + "/" : std::string("/btq/");
  const std::string entry_line = program_dir + "BTQ.EXE * " + btq::kGameDir;
  const btq::Text entry = btq::CutText(entry_line);

  std::string list;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == btq::kEntryMark) {
      list += entry_line;
    } else {
      list.push_back(static_cast<char>(data[i]));
    }
  }

  btq::testing::MemoryFileSystem files;
  files.SetReadPiece(read_piece);
  const std::string list_name = std::string(btq::kGameDir) + "3rdparty.dat";
  files.Put(list_name, list);
  btq::testing::ScriptedTerminal terminal;
  terminal.Type(std::string(btq::kGameDir) + "\r");
  btq::Console console(terminal);
  btq::Program program{console, files, btq::OnTheHost(program_dir), {}};
  btq::UninstallModule(program);
  console.Shutdown("");

  bool found = false;
  const std::string expected = btq::ExpectedList(btq::ModelLines(list), program_dir, entry, &found);
  const std::string& shown = terminal.screen();
  if (found) {
    FUZZ_CHECK(files.Get(list_name) == expected);
    FUZZ_CHECK(shown.find("Beyond the Quarry has been removed!") != std::string::npos);
  } else {
    FUZZ_CHECK(files.Get(list_name) == list);
    FUZZ_CHECK(shown.find("Beyond the quarry was not installed!") != std::string::npos);
  }
  // Nothing but the list: the copy is gone.
  FUZZ_CHECK(files.FileCount() == 1);
  FUZZ_CHECK(files.OpenCount() == 0);
  return 0;
}
