#include "emulator/dosbox_conf.h"

#include <optional>

#include "base/text.h"

namespace btq {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The words of a line as DOSBox's shell splits them: at spaces and tabs, a double-quoted run
// kept together without its quotes.
std::vector<std::string> WordsOf(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// Options of mount that take a value in the next word.
bool TakesValue(std::string_view option) {
  for (const char* name : {"-t", "-label", "-freesize", "-size", "-usecd"}) {
    if (option == name) return true;
  }
  return false;
}

// The drive of one mount line, or why it is passed over.
// Whether `folder` is an absolute host name.
bool IsAbsolute(std::string_view folder, const HostPaths& paths) {
  if (!paths.drive_letters) return folder.starts_with(paths.separator);
  if (folder.starts_with("\\\\") || folder.starts_with("//")) return true;
  return folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
}

std::optional<DosBoxMount> ReadMount(const std::vector<std::string>& words, std::string_view home,
                                     const HostPaths& paths, std::string* passed_over) {
  std::vector<std::string> plain;
  for (std::size_t at = 1; at < words.size(); ++at) {
    const std::string option = Lower(words[at]);
    if (option.size() < 2 || option[0] != '-') {
      plain.push_back(words[at]);
      continue;
    }
    if (option == "-u") {
      *passed_over = "it unmounts a drive";
      return std::nullopt;
    }
    if (option == "-cd") {
      *passed_over = "it mounts a CD-ROM";
      return std::nullopt;
    }
    if (!TakesValue(option)) continue;
    if (++at == words.size()) break;
    const std::string type = Lower(words[at]);
    if (option == "-t" && type != "dir" && type != "floppy") {
      *passed_over = "it mounts a drive of type " + Quoted(words[at]) + ", no folder";
      return std::nullopt;
    }
  }
  if (plain.size() < 2) {
    *passed_over = "it names no folder";
    return std::nullopt;
  }
  const std::string& letter = plain[0];
  const bool is_letter =
      (letter.size() == 1 || (letter.size() == 2 && letter[1] == ':')) &&
      ((letter[0] >= 'a' && letter[0] <= 'z') || (letter[0] >= 'A' && letter[0] <= 'Z'));
  if (!is_letter) {
    *passed_over = Quoted(letter) + " is no drive letter";
    return std::nullopt;
  }
  std::string folder = plain[1];
  if (folder == "~" || folder.starts_with("~/")) folder = std::string(home) + folder.substr(1);
  if (!IsAbsolute(folder, paths)) {
    *passed_over = "its folder " + Quoted(plain[1]) + " is relative";
    return std::nullopt;
  }
  const char upper = letter[0] >= 'a' ? static_cast<char>(letter[0] - 'a' + 'A') : letter[0];
  return DosBoxMount{upper, folder};
}

}  // namespace

DosBoxDrives ReadDosBoxMounts(std::string_view conf, std::string_view home,
                              const HostPaths& paths) {
  DosBoxDrives drives;
  bool in_autoexec = false;
  std::size_t number = 0;
  while (!conf.empty()) {
    ++number;
    const std::size_t end = conf.find('\n');
    std::string_view line = conf.substr(0, end);
    conf.remove_prefix(end == std::string_view::npos ? conf.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    line.remove_prefix(start);
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      in_autoexec =
          close != std::string_view::npos && Lower(line.substr(1, close - 1)) == "autoexec";
      continue;
    }
    if (!in_autoexec) continue;
    if (line.front() == '@') line.remove_prefix(1);
    const std::vector<std::string> words = WordsOf(line);
    if (words.empty()) continue;
    const std::string command = Lower(words[0]);
    const std::string where = "line " + std::to_string(number) + ": ";
    if (command == "imgmount") {
      drives.notes.push_back(where + "passed over, as it mounts an image");
      continue;
    }
    if (command != "mount") continue;
    if (line.find('%') != std::string_view::npos || line.find('$') != std::string_view::npos) {
      drives.notes.push_back(where + "passed over, as it holds a variable");
      continue;
    }
    std::string passed_over;
    if (std::optional<DosBoxMount> mount = ReadMount(words, home, paths, &passed_over)) {
      drives.mounts.push_back(*mount);
    } else {
      drives.notes.push_back(where + "passed over, as " + passed_over);
    }
  }
  return drives;
}

}  // namespace btq
