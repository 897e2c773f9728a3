#include "emulator/dosbox_conf.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.h"
#include "emulator/dosbox_own_drive.h"

namespace btq {
namespace {

// ===== Words =====

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool StartsWithWord(std::string_view text, std::string_view lower_word) {
  return text.size() >= lower_word.size() && Lower(text.substr(0, lower_word.size())) == lower_word;
}

// The sections DOSBox 0.74 has; a header naming another one leaves the section as it was.
constexpr std::string_view kSections[] = {"sdl",    "dosbox",   "render", "cpu",     "mixer",
                                          "midi",   "sblaster", "gus",    "speaker", "joystick",
                                          "serial", "dos",      "ipx",    "autoexec"};

bool IsSection(std::string_view name) {
  return std::find(std::begin(kSections), std::end(kSections), Lower(name)) != std::end(kSections);
}

// ===== A line as DOSBox's shell takes it apart =====

// `line` without its redirections ("<FILE", ">FILE", ">>FILE", the name ending at a space) and
// without what follows a "|", as the shell drops them outside double quotes.
std::string WithoutRedirections(std::string_view line) {
  std::string kept;
  bool quoted = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      kept.push_back(c);
      continue;
    }
    if (c == '|') break;
    if (c == '>' && at < line.size() && line[at] == '>') ++at;
    while (at < line.size() && IsSpace(line[at])) ++at;
    const std::string_view name_ends = c == '>' ? " <|" : " >|";
    while (at < line.size() && name_ends.find(line[at]) == std::string_view::npos) ++at;
  }
  return kept;
}

// A command as the shell splits it: its name, which ends at a space, a TAB, "/" or "=", and the
// rest of the line, handed to the program.
struct ShellCommand {
  std::string name;  // in lower case
  std::string_view tail;
};

ShellCommand SplitCommand(std::string_view line) {
  const std::size_t end = std::min(line.find_first_of(" \t/="), line.size());
  return {Lower(line.substr(0, end)), line.substr(end)};
}

// The words of a program's command tail as DOSBox gives them to its own programs: split at
// spaces alone; a word that starts with a double quote runs to the next one, without them.
std::vector<std::string> WordsOf(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (char c : tail) {
    if (quoted) {
      if (c != '"') {
        word.push_back(c);
        continue;
      }
      quoted = false;
      words.push_back(word);
      word.clear();
    } else if (in_word) {
      if (c != ' ') {
        word.push_back(c);
        continue;
      }
      in_word = false;
      words.push_back(word);
      word.clear();
    } else if (c == '"') {
      quoted = true;
    } else if (c != ' ') {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word || quoted) words.push_back(word);
  return words;
}

// Whether the command `name` runs DOSBox's own program `program`, which lies in the root of its
// drive Z:, on the path.
bool RunsProgram(std::string_view name, std::string_view program) {
  if (name.starts_with("z:")) name.remove_prefix(2);
  if (name.starts_with('\\')) name.remove_prefix(1);
  if (name.ends_with(".com")) name.remove_suffix(4);
  return name == program;
}

// The rest of `text` after its first word, as `if` takes the word it tests: a word that starts
// with a double quote runs to the next one.
std::string_view AfterWord(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (text.starts_with('"')) {
    const std::size_t quote = text.find('"', 1);
    if (quote != std::string_view::npos) return text.substr(quote + 1);
  }
  const std::size_t space = std::find_if(text.begin(), text.end(), IsSpace) - text.begin();
  return text.substr(std::min(space + 1, text.size()));
}

// The command that `if` runs when its condition holds, after "not", "errorlevel N", "exist NAME"
// or "A==B"; nothing when the condition is malformed.
std::optional<std::string_view> CommandBehindIf(std::string_view args) {
  auto skip = [&args](bool equals) {
    while (!args.empty() && (IsSpace(args.front()) || (equals && args.front() == '='))) {
      args.remove_prefix(1);
    }
  };
  skip(true);
  while (args.size() > 3 && StartsWithWord(args, "not") && (IsSpace(args[3]) || args[3] == '=')) {
    args.remove_prefix(3);
    skip(true);
  }
  if (StartsWithWord(args, "errorlevel")) {
    args.remove_prefix(10);
    skip(true);
    return AfterWord(args);
  }
  if (StartsWithWord(args, "exist ")) return AfterWord(args.substr(6));
  auto word_end = [&args] {
    return std::find_if(args.begin(), args.end(), [](char c) { return IsSpace(c) || c == '='; }) -
           args.begin();
  };
  args.remove_prefix(word_end());
  const std::size_t equals = args.find('=');
  if (equals == std::string_view::npos || !args.substr(equals).starts_with("==")) {
    return std::nullopt;
  }
  args.remove_prefix(equals + 2);
  skip(true);
  args.remove_prefix(word_end());
  if (args.empty()) return std::nullopt;
  args.remove_prefix(1);
  skip(true);
  return args;
}

// ===== What a line does to the drives =====

enum class Effect {
  kNone,
  kMount,       // `folder` on `letter`, if DOSBox finds a folder there and the letter is free
  kCdRom,       // a CD-ROM drive of `folder`, on the same terms
  kMaybeMount,  // something that cannot be followed here on `letter`, if it is free
  kUnmount,     // `letter` made free
  kGoto,
};

struct LineEffect {
  Effect effect = Effect::kNone;
  char letter = 0;
  std::string folder;
  // Why the line is passed over, when it is; a line passed over that has an effect may have it.
  std::string passed_over;
};

LineEffect PassedOver(std::string why, Effect effect = Effect::kNone, char letter = 0) {
  return {effect, letter, "", std::move(why)};
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The drive letter of a word as mount takes it ("d" or "d:"), or 0.
char DriveLetter(std::string_view word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return 0;
  return IsLetter(word[0]) ? DosUpperCase(word[0]) : 0;
}

// The value after the first word that is `option` (in any case), that word and the value taken
// out of `words` when `remove`; nothing when the option is not there or is the last word.
std::optional<std::string> TakeOption(std::vector<std::string>& words, std::string_view option,
                                      bool remove) {
  const auto found = std::find_if(words.begin(), words.end(), [option](const std::string& word) {
    return Lower(word) == option;
  });
  if (found == words.end() || found + 1 == words.end()) return std::nullopt;
  std::string value = *(found + 1);
  if (remove) words.erase(found, found + 2);
  return value;
}

// "-u X", which mount and imgmount check first.
std::optional<LineEffect> Unmount(std::vector<std::string>& words) {
  const std::optional<std::string> drive = TakeOption(words, "-u", false);
  if (!drive) return std::nullopt;
  // The first character names the drive, whatever follows it.
  if (drive->empty() || !IsLetter(drive->front())) return LineEffect{};
  return LineEffect{Effect::kUnmount, DosUpperCase(drive->front()), "", ""};
}

// Whether `folder` is an absolute host name.
bool IsAbsolute(std::string_view folder, const HostPaths& paths) {
  if (!paths.drive_letters) return folder.starts_with(paths.separator);
  if (folder.starts_with("\\\\") || folder.starts_with("//")) return true;
  return folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
}

// A mount line's words, in the order in which DOSBox's mount looks at them.
LineEffect ReadMount(std::vector<std::string> words, std::string_view home,
                     const HostPaths& paths) {
  if (std::optional<LineEffect> unmount = Unmount(words)) return *unmount;
  if (std::optional<std::string> drive = TakeOption(words, "-z", false)) {
    return PassedOver(
        "it moves DOSBox's own drive Z:", Effect::kMaybeMount,
        !drive->empty() && IsLetter(drive->front()) ? DosUpperCase(drive->front()) : 0);
  }
  if (std::find_if(words.begin(), words.end(),
                   [](const std::string& word) { return Lower(word) == "-cd"; }) != words.end()) {
    return PassedOver("it lists the CD-ROM drives and mounts none");
  }
  const std::string type = TakeOption(words, "-t", true).value_or("dir");
  if (type != "dir" && type != "floppy" && type != "cdrom") {
    return PassedOver("DOSBox mounts no drive of type " + Quoted(type));
  }
  TakeOption(words, "-freesize", true);
  TakeOption(words, "-size", true);
  if (words.size() < 2 || words[1].empty()) return PassedOver("it names no folder");
  const char letter = DriveLetter(words[0]);
  if (letter == 0) return PassedOver(Quoted(words[0]) + " is no drive letter");
  std::string folder = words[1];
  if (folder == "~" || folder.starts_with("~/")) folder = std::string(home) + folder.substr(1);
  if (!IsAbsolute(folder, paths)) {
    return PassedOver("its folder " + Quoted(words[1]) + " is relative", Effect::kMaybeMount,
                      letter);
  }
  return {type == "cdrom" ? Effect::kCdRom : Effect::kMount, letter, folder, ""};
}

LineEffect ReadImageMount(std::vector<std::string> words) {
  if (std::optional<LineEffect> unmount = Unmount(words)) return *unmount;
  for (const char* option : {"-t", "-fs", "-size"}) TakeOption(words, option, true);
  return PassedOver("it mounts an image", Effect::kMaybeMount,
                    words.empty() ? 0 : DriveLetter(words[0]));
}

bool ChangesDrives(Effect effect) { return effect != Effect::kNone && effect != Effect::kGoto; }

// What running the command line `line` does to the drives.
LineEffect ReadCommand(std::string_view line, std::string_view home, const HostPaths& paths) {
  line = Trimmed(line);
  const ShellCommand command = SplitCommand(line);
  // Commands that run the rest of the line as a command of its own.
  if (command.name == "call" || command.name == "lh" || command.name == "loadhigh") {
    return ReadCommand(command.tail, home, paths);
  }
  if (command.name == "if") {
    const std::optional<std::string_view> behind = CommandBehindIf(command.tail);
    if (!behind) return {};
    LineEffect effect = ReadCommand(*behind, home, paths);
    if (ChangesDrives(effect.effect)) effect.passed_over = "it is behind an if";
    return effect;
  }
  if (command.name == "goto") return {Effect::kGoto, 0, "", ""};
  const bool mount = RunsProgram(command.name, "mount");
  if (!mount && !RunsProgram(command.name, "imgmount")) return {};
  const std::vector<std::string> words = WordsOf(command.tail);
  LineEffect effect = mount ? ReadMount(words, home, paths) : ReadImageMount(words);
  if (mount && command.tail.find('%') != std::string_view::npos) {
    // The batch puts the variable's value in, which is not known here.
    if (effect.effect == Effect::kMount || effect.effect == Effect::kCdRom) {
      effect.effect = Effect::kMaybeMount;
    }
    effect.passed_over = "it holds a variable";
  }
  return effect;
}

// ===== The drives as the lines leave them =====

struct Drive {
  enum class State {
    kFree,
    kFolder,
    kOther,  // mounted, but not with a folder: a CD-ROM, or DOSBox's own drive
    kHeld,   // perhaps mounted: by a line that may run or not, or that cannot be followed here
  } state = State::kFree;
  std::string folder;
  std::size_t line = 0;  // the line that mounted it; 0 for DOSBox's own drive Z:
  bool operator==(const Drive&) const = default;
};

class Drives {
 public:
  Drives() { drives_[kDosBoxOwnDrive - 'A'] = {Drive::State::kOther, "", 0}; }

  // Runs the line `number`: what it does to the drives, and the note for it, if any.
  void Run(const LineEffect& effect, std::size_t number, const LookUpFolder& look_up,
           std::vector<std::string>* notes) {
    const std::string where = "line " + std::to_string(number) + ": passed over, as ";
    if (!effect.passed_over.empty()) {
      notes->push_back(where + effect.passed_over);
      if (effect.letter == 0) return;
      // It may run or not, or do what cannot be followed here: a letter it could change is held.
      Drives run = *this;
      std::string refused;
      run.Apply(effect, number, look_up, &refused);
      Drive& drive = drives_[effect.letter - 'A'];
      if (run.drives_[effect.letter - 'A'] != drive) drive = {Drive::State::kHeld, "", number};
      return;
    }
    std::string refused;
    Apply(effect, number, look_up, &refused);
    if (!refused.empty()) notes->push_back(where + refused);
  }

  // The letters mounted with a folder, in the order of their lines.
  std::vector<DosBoxMount> Mounts() const {
    std::vector<std::pair<std::size_t, DosBoxMount>> mounted;
    for (std::size_t at = 0; at < drives_.size(); ++at) {
      if (drives_[at].state != Drive::State::kFolder) continue;
      mounted.push_back({drives_[at].line, {static_cast<char>('A' + at), drives_[at].folder}});
    }
    std::sort(mounted.begin(), mounted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DosBoxMount> mounts;
    for (const auto& [line, mount] : mounted) mounts.push_back(mount);
    return mounts;
  }

 private:
  // What the line does when it runs; why DOSBox refuses it, if it does.
  void Apply(const LineEffect& effect, std::size_t number, const LookUpFolder& look_up,
             std::string* refused) {
    if (effect.letter == 0) return;
    Drive& drive = drives_[effect.letter - 'A'];
    const std::string letter = std::string(1, effect.letter) + ":";
    switch (effect.effect) {
      case Effect::kUnmount:
        // DOSBox's own drive stays.
        if (drive.line != 0) drive = {};
        return;
      case Effect::kMaybeMount:
        if (drive.state == Drive::State::kFree) drive = {Drive::State::kHeld, "", number};
        return;
      case Effect::kMount:
      case Effect::kCdRom:
        break;
      case Effect::kNone:
      case Effect::kGoto:
        return;
    }
    if (drive.state != Drive::State::kFree) {
      if (drive.line == 0) {
        *refused = letter + " is DOSBox's own drive";
      } else {
        *refused = "line " + std::to_string(drive.line) +
                   (drive.state == Drive::State::kHeld ? " may have mounted " : " mounted ") +
                   letter + " already";
      }
      return;
    }
    switch (look_up(effect.folder)) {
      case HostFolder::kMissing:
        *refused = "its folder " + Quoted(effect.folder) + " is not there";
        return;
      case HostFolder::kNotAFolder:
        *refused = Quoted(effect.folder) + " is not a folder";
        return;
      case HostFolder::kFolder:
        break;
    }
    if (effect.effect == Effect::kCdRom) {
      drive = {Drive::State::kOther, "", number};
      *refused = "it mounts a drive of type 'cdrom', no folder";
      return;
    }
    drive = {Drive::State::kFolder, effect.folder, number};
  }

  std::array<Drive, 26> drives_;
};

}  // namespace

DosBoxDrives ReadDosBoxMounts(std::string_view conf, std::string_view home,
                              const LookUpFolder& look_up, const HostPaths& paths) {
  DosBoxDrives result;
  Drives drives;
  bool in_autoexec = false;
  // Why the lines from here on may run or not: they follow a goto or a label.
  std::string uncertain;
  std::size_t number = 0;
  while (!conf.empty()) {
    ++number;
    const std::size_t end = conf.find('\n');
    std::string_view line = Trimmed(conf.substr(0, end));
    conf.remove_prefix(end == std::string_view::npos ? conf.size() : end + 1);
    if (line.empty() || line.front() == '#' || line.front() == '%') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      const std::string_view name = line.substr(1, close - 1);
      if (IsSection(name)) in_autoexec = Lower(name) == "autoexec";
      continue;
    }
    if (!in_autoexec) continue;
    const std::string at_line = " on line " + std::to_string(number);
    if (line.front() == ':') {
      // A line of two colons is a comment, which no goto names.
      if (!line.starts_with("::") && uncertain.empty())
        uncertain = "it follows the label" + at_line;
      continue;
    }
    if (line.front() == '@') line.remove_prefix(1);
    LineEffect effect = ReadCommand(WithoutRedirections(line), home, paths);
    if (effect.effect == Effect::kGoto) {
      if (uncertain.empty()) uncertain = "it follows the goto" + at_line;
      continue;
    }
    if (!uncertain.empty() && ChangesDrives(effect.effect)) effect.passed_over = uncertain;
    drives.Run(effect, number, look_up, &result.notes);
  }
  result.mounts = drives.Mounts();
  return result;
}

}  // namespace btq
