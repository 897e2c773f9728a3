/*
 * Checks, cuts and spells DOS names and paths, keeping no state between calls. ReadDosPathFrom
 * sends each name through DosCutName before DosNameProblem, so a name too long is shortened while
 * a bad character refuses the whole path; DosSpelling turns the result back into text. An empty
 * optional means success from the two functions that look for a problem, but failure from
 * ReadDosPathFrom.
 */
#include "emulator/dos_names.h"

#include <algorithm>

#include "base/text.h"
#include "files/host_paths.h"

namespace btq {
namespace {

constexpr std::size_t kMaxDosBaseName = 8;
constexpr std::size_t kMaxDosExtension = 3;
// Besides control characters, spaces and characters above 126, which DOS names never hold.
constexpr std::string_view kRefusedInDosNames = "\"*+,/:;<=>?[\\]|";

}  // namespace

char DosUpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first fault found is the one reported, and characters come before lengths: "A B.TEXT" is
// told of its space, not of its extension.
std::optional<std::string> DosNameProblem(std::string_view name) {
  const std::string not_dos = Quoted(name) + " is no DOS name: ";
  if (name.empty()) return not_dos + "it is empty";
  for (char c : name) {
    // Where char is signed, a byte such as C3 is negative and would pass for a control character
    // in the test below 32.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return not_dos + "it holds a control character";
    if (byte > 127) return not_dos + "it holds a character outside ASCII";
    if (c == ' ') return not_dos + "it holds a space";
    if (kRefusedInDosNames.find(c) != std::string_view::npos) {
      return not_dos + "it holds the character " + Quoted(std::string_view(&c, 1));
    }
  }
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty()) return not_dos + "it has nothing before the dot";
  if (base.size() > kMaxDosBaseName) {
    return not_dos + "more than " + std::to_string(kMaxDosBaseName) + " characters" +
           (dot == std::string_view::npos ? "" : " before the dot");
  }
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return not_dos + "it holds two dots";
  if (extension.empty()) return not_dos + "it has nothing after the dot";
  if (extension.size() > kMaxDosExtension) {
    return not_dos + "more than " + std::to_string(kMaxDosExtension) + " characters after the dot";
  }
  return std::nullopt;
}

bool SameDosName(std::string_view a, std::string_view b) { return SameIgnoringAsciiCase(a, b); }

std::string DosCutName(std::string_view name) {
  if (name == "." || name == "..") return std::string(name);
  const std::size_t dot = name.find('.');
  // Without a dot, npos is the larger of the two, so "othermodule" is still cut at 8.
  std::string cut(name.substr(0, std::min(dot, kMaxDosBaseName)));
  if (dot == std::string_view::npos) return cut;
  // A second dot makes no DOS name, and is left for DosNameProblem to find.
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty()) return cut;
  const bool one_dot = extension.find('.') == std::string_view::npos;
  return cut + "." + std::string(one_dot ? extension.substr(0, kMaxDosExtension) : extension);
}

std::optional<std::string> DosFileNameProblem(std::string_view dos_dir, std::string_view name) {
  // The lengths are simply added, so the directory must bring its closing separator: "D:\VORN\"
  // and "3rdparty.dat" give 8 + 12 = 20.
  const std::size_t length = dos_dir.size() + name.size();
  if (length <= kMaxDosFileName) return std::nullopt;
  return "the full DOS name of " + std::string(name) + " here has " + std::to_string(length) +
         " characters, more than the " + std::to_string(kMaxDosFileName) + " DOS takes";
}

std::string DosSpelling(const DosPath& path) {
  std::string dir = std::string(1, path.drive) + ":\\";
  for (const std::string& part : path.parts) {
    for (char c : part) dir.push_back(DosUpperCase(c));
    dir.push_back('\\');
  }
  return dir;
}

bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

std::optional<DosPath> ReadDosPathFrom(const DosPath& current, std::string_view path) {
  DosPath read = current;
  if (StartsWithDriveLetter(path)) {
    // The comparison below is exact, so current.drive must be in upper case too, or "d:data" would
    // lose the current directory.
    read.drive = DosUpperCase(path[0]);
    path.remove_prefix(2);
    // A drive the program was not started on is at its root.
    if (read.drive != current.drive) read.parts.clear();
  }
  if (!path.empty() && IsDosSeparator(path[0])) {
    read.parts.clear();
    path.remove_prefix(1);
  }
  while (!path.empty()) {
    std::size_t end = 0;
    while (end < path.size() && !IsDosSeparator(path[end])) ++end;
    // Each name takes the separator after it along, so one at the front here is the second in a
    // row.
    if (end == 0) return std::nullopt;
    const std::string name = DosCutName(path.substr(0, end));
    if (name != "." && name != ".." && DosNameProblem(name)) return std::nullopt;
    read.parts.push_back(name);
    path.remove_prefix(end == path.size() ? end : end + 1);
  }
  // Dot parts go only now, over the current directory and the typed names together: VORN, "..",
  // OTHER becomes OTHER. A bad name is thus refused even when ".." follows it.
  read.parts = WithoutDotParts(std::move(read.parts));
  return read;
}

std::string WithDosSeparators(std::string_view typed) {
  std::string path(typed);
  for (char& c : path) {
    if (IsDosSeparator(c)) c = '\\';
  }
  return path;
}

}  // namespace btq
