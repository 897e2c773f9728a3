// The drives of a DOSBox configuration as DOSBox itself shows them to a DOS program, held against
// the drives the program takes from the same configuration.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dosbox.h"
#include "e2e.h"
#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace btq::testing {
namespace {

// DOSBox stops at a start-up batch of 4096 bytes ("Autoexec.bat file overflow"); this leaves
// room for the lines of its own that DosBox::Run adds.
constexpr std::size_t kAutoexecRoom = 3500;

// The letters the rows mount and the probe looks at.
constexpr char kLetters[] = "CDEFG";

// What a configuration's lines give, in rows of the table below: each drive "D=name", where the
// name is what the folder's WHO file holds, with a space after each.
struct Row {
  const char* name;
  // Of [autoexec]: "{root}" is the folder of the candidates, "{row}" the row's number.
  std::vector<std::string> lines;
  std::string dosbox;              // the drives DOSBox shows
  std::string program;             // the drives the program takes, or "usage: ..." its error
  std::vector<std::string> notes;  // what it says on standard error of the lines passed over
};

const std::string kNoFolder = "usage: mounts no folder as a drive";

// The host folders the rows mount, each holding a file WHO that names it; "{root}/file" is a file
// and "{root}/gone" is not there. The emulator's home and working directory is "home".
const Row kRows[] = {
    {"unmounted and mounted again",
     {"mount d {root}/old", "mount -u d", "mount d {root}/new"},
     "D=new ",
     "D=new ",
     {}},
    {"unmounted",
     {"mount d {root}/old", "mount -u d", "mount e {root}/new"},
     "E=new ",
     "E=new ",
     {}},
    {"unmounted, and nothing else", {"mount d {root}/old", "mount -u d"}, "", kNoFolder, {}},
    {"a second mount of a letter",
     {"mount d {root}/old", "mount d {root}/new"},
     "D=old ",
     "D=old ",
     {"line 3: passed over, as line 2 mounted D: already"}},
    {"a folder that is not there, or a file",
     {"mount d {root}/gone", "mount d {root}/new", "mount e {root}/file", "mount e {root}/old"},
     "D=new E=old ",
     "D=new E=old ",
     {"line 2: passed over, as its folder '{root}/gone' is not there",
      "line 4: passed over, as '{root}/file' is not a folder"}},
    {"the program by its path, with .com, in any case",
     {"Z:\\MOUNT.COM c {root}/old", "z:mount d {root}/new", "mount.com e {root}/old",
      "\\Mount f {root}/new", "MOUNT g {root}/old"},
     "C=old D=new E=old F=new G=old ",
     "C=old D=new E=old F=new G=old ",
     {}},
    {"not the program",
     {"z:/mount d {root}/old", "mount.exe e {root}/old", "mount c {root}/new"},
     "C=new ",
     "C=new ",
     {}},
    {"behind call, lh and loadhigh",
     {"call mount c {root}/old", "LH z:\\mount d {root}/new", "loadhigh\tmount e {root}/old",
      "call @mount f {root}/old"},
     "C=old D=new E=old ",
     "C=old D=new E=old ",
     {}},
    {"a TAB between the words",
     {"mount\td {root}/old", "mount e\t{root}/old", "mount f {root}/old\t/x", "mount c {root}/new"},
     "C=new ",
     "C=new ",
     {"line 2: passed over, as '\td' is no drive letter",
      "line 3: passed over, as it names no folder",
      "line 4: passed over, as its folder '{root}/old\t/x' is not there"}},
    {"one @, then spaces",
     {"@mount d {root}/old", "@ mount e {root}/new", "@@mount f {root}/old"},
     "D=old E=new ",
     "D=old E=new ",
     {}},
    {"-u anywhere but last unmounts the letter its word starts with",
     {"mount c {root}/old", "mount d {root}/old", "mount e {root}/new", "mount -t dir -u c",
      "mount f {root}/new -u dog", "mount e {root}/old -u", "mount -U e:"},
     "",
     kNoFolder,
     {"line 7: passed over, as line 4 mounted E: already"}},
    {"quotes",
     {"mount c \"{root}/my dir\"", "mount d \"{root}/old", "mount e \"{root}\"/old",
      "mount f {root}/\"old\""},
     "C=my dir D=old E=root ",
     "C=my dir D=old E=root ",
     {"line 5: passed over, as its folder '{root}/\"old\"' is not there"}},
    {"redirections and a pipe",
     {"mount c {root}/old>nul", "mount d {root}/new > nul", "mount e {root}/old|more",
      "mount f \"{root}/a>b\""},
     "C=old D=new E=old F=a>b ",
     "C=old D=new E=old F=a>b ",
     {}},
    {"a dollar sign is no variable", {"mount d {root}/d$x"}, "D=dollar ", "D=dollar ", {}},
    {"home, and a folder relative to where DOSBox runs",
     {"mount d ~", "mount e ~/rel", "mount f rel", "mount f {root}/old"},
     "D=home E=rel F=rel ",
     "D=home E=rel ",
     {"line 4: passed over, as its folder 'rel' is relative",
      "line 5: passed over, as line 4 may have mounted F: already"}},
    {"a variable",
     {"set BBS={root}/old", "mount d %BBS%", "mount e {root}/new"},
     "D=old E=new ",
     "E=new ",
     {"line 3: passed over, as it holds a variable"}},
    {"comments",
     {"# mount c {root}/old", "rem mount d {root}/old", ":: mount e {root}/old",
      "echo mount f {root}/old", "mount g {root}/new"},
     "G=new ",
     "G=new ",
     {}},
    {"behind an if",
     {"mount c {root}/new", "if exist z:\\mount.com mount d {root}/old",
      "if not errorlevel 1 mount -u c", "if a == a mount e {root}/old"},
     "D=old E=old ",
     kNoFolder,
     {"line 3: passed over, as it is behind an if", "line 4: passed over, as it is behind an if",
      "line 5: passed over, as it is behind an if"}},
    {"after a goto",
     {"mount c {root}/new", "goto skip{row}", "mount d {root}/old", ":skip{row}",
      "mount e {root}/old"},
     "C=new E=old ",
     "C=new ",
     {"line 4: passed over, as it follows the goto on line 3",
      "line 6: passed over, as it follows the goto on line 3"}},
    {"after a label",
     {"mount c {root}/new", ":top{row}", "mount d {root}/old"},
     "C=new D=old ",
     "C=new ",
     {"line 4: passed over, as it follows the label on line 3"}},
    {"every autoexec section, and headers DOSBox does not have",
     {"mount c {root}/old", "[foo]", "mount d {root}/old", "[sdl]", "mount e {root}/old",
      "[ autoexec ]", "mount e {root}/new", "[AutoExec]", "mount f {root}/new"},
     "C=old D=old F=new ",
     "C=old D=old F=new ",
     {}},
    {"an image holds its letter",
     {"mount c {root}/old", "imgmount d {root}/file -t hdd", "mount d {root}/new"},
     "C=old D=new ",
     "C=old ",
     {"line 3: passed over, as it mounts an image",
      "line 4: passed over, as line 3 may have mounted D: already"}},
    {"a CD-ROM holds its letter",
     {"mount d {root}/old -t cdrom", "mount d {root}/new", "mount c {root}/new"},
     "C=new D=old ",
     "C=new ",
     {"line 2: passed over, as it mounts a drive of type 'cdrom', no folder",
      "line 3: passed over, as line 2 mounted D: already"}},
    {"-cd only lists the CD-ROM drives",
     {"mount d {root}/old -cd", "mount d {root}/new"},
     "D=new ",
     "D=new ",
     {"line 2: passed over, as it lists the CD-ROM drives and mounts none"}},
    {"the type in its case, the option in any",
     {"mount c {root}/old -t DIR", "mount d {root}/old -T floppy", "mount e {root}/old -t overlay"},
     "D=old ",
     "D=old ",
     {"line 2: passed over, as DOSBox mounts no drive of type 'DIR'",
      "line 4: passed over, as DOSBox mounts no drive of type 'overlay'"}},
    {"options before the letter",
     {"mount -freesize 10 c {root}/old", "mount -label X d {root}/old",
      "mount e {root}/new -label X"},
     "C=old E=new ",
     "C=old E=new ",
     {"line 3: passed over, as '-label' is no drive letter"}},
};

// Each drive's letter and the name in its folder's WHO.
using Drives = std::map<char, std::string>;

std::string Shown(const Drives& drives) {
  std::string shown;
  for (const auto& [letter, name] : drives) shown += letter + ("=" + name) + " ";
  return shown;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

class DosBoxConfE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = DosBoxMissing(); !missing.empty()) GTEST_SKIP() << missing;
    root_ = RealDir(scratch_.path());
    root_.pop_back();
    for (const char* folder :
         {"old", "new", "my dir", "a>b", "d$x", "home", "home/rel", "m", "m/btq"}) {
      mkdir(scratch_.File(folder).c_str(), 0755);
    }
    for (const auto& [folder, name] : std::map<std::string, std::string>{{"", "root"},
                                                                         {"old/", "old"},
                                                                         {"new/", "new"},
                                                                         {"my dir/", "my dir"},
                                                                         {"a>b/", "a>b"},
                                                                         {"d$x/", "dollar"},
                                                                         {"home/", "home"},
                                                                         {"home/rel/", "rel"}}) {
      scratch_.Write(folder + "WHO", name);
    }
    scratch_.Write("file", "a file\r\n");
  }

  std::string InRoot(const std::string& text, std::size_t row) const {
    return Replaced(Replaced(text, "{root}", root_), "{row}", std::to_string(row));
  }

  // A row's lines for the emulator, then the probe's and an unmount of each letter.
  std::vector<std::string> EmulatorLines(std::size_t row) const {
    std::vector<std::string> lines;
    for (const std::string& line : kRows[row].lines) lines.push_back(InRoot(line, row));
    lines.push_back("[autoexec]");  // after a row that leaves the section
    lines.push_back("T:\\DRIVES.COM " + std::string(kLetters) + " > R:\\" + std::to_string(row) +
                    ".TXT");
    for (const char* letter = kLetters; *letter != '\0'; ++letter) {
      lines.push_back(std::string("mount -u ") + *letter);
    }
    return lines;
  }

  // The drives DOSBox shows after each row's lines, as many rows in one start of the emulator as
  // its start-up batch has room for.
  std::vector<Drives> DosBoxDrives() const {
    std::vector<Drives> shown;
    for (std::size_t first = 0; first < std::size(kRows);) {
      std::vector<std::string> lines;
      std::size_t bytes = 0;
      std::size_t end = first;
      for (; end < std::size(kRows); ++end) {
        const std::vector<std::string> row_lines = EmulatorLines(end);
        std::size_t row_bytes = 0;
        for (const std::string& line : row_lines) row_bytes += line.size() + 1;
        if (end > first && bytes + row_bytes > kAutoexecRoom) break;
        lines.insert(lines.end(), row_lines.begin(), row_lines.end());
        bytes += row_bytes;
      }
      const DosBox::Results results = DosBox::Run({}, lines, {}, scratch_.File("home"));
      for (; first < end; ++first) {
        const auto found = results.find(std::to_string(first) + ".TXT");
        std::istringstream probe(found == results.end() ? "" : found->second);
        Drives drives;
        for (std::string line; std::getline(probe, line);) {
          if (line.ends_with('\r')) line.pop_back();
          if (line.size() > 2 && line.substr(2) != "NONE") drives[line[0]] = line.substr(2);
        }
        shown.push_back(drives);
      }
    }
    return shown;
  }

  // The drives the program takes from the row's configuration, found drive by drive through
  // where `status` looks for the list of the game directory "X:\", or its usage error; and its
  // notes.
  std::string ProgramDrives(std::size_t row, Drives* drives,
                            std::vector<std::string>* notes) const {
    const std::string conf = scratch_.File(std::to_string(row) + ".conf");
    std::string text = "[autoexec]\n";
    for (const std::string& line : kRows[row].lines) text += InRoot(line, row) + "\n";
    WriteHostFile(conf, text);
    const std::string note_start = "btqcfg: " + conf + ": ";
    for (const char* letter = kLetters; *letter != '\0'; ++letter) {
      // The module directory lies on a drive of its own.
      const ProgramRun run = RunProgram(ProgramPath(),
                                        {"--drive", "M:=" + root_ + "/m", "--dosbox-conf", conf,
                                         "status", "--json", std::string(1, *letter) + ":\\"},
                                        root_ + "/m/btq", {"HOME=" + scratch_.File("home")});
      if (letter == kLetters) {
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);) {
          if (line.starts_with(note_start)) notes->push_back(line.substr(note_start.size()));
        }
      }
      if (run.status == 64) {
        const std::string usage = "btqcfg: DOSBox configuration '" + conf + "' ";
        const std::size_t at = run.err.find(usage);
        if (at == std::string::npos) return run.err;
        const std::size_t start = at + usage.size();
        return "usage: " + run.err.substr(start, run.err.find('\n', start) - start);
      }
      const std::string path_start = "\"path\":\"";
      const std::string list = "/3rdparty.dat\"";
      const std::size_t path = run.out.find(path_start);
      const std::size_t list_at = run.out.find(list, path);
      if (path == std::string::npos || list_at == std::string::npos) continue;
      const std::size_t start = path + path_start.size();
      (*drives)[*letter] = ScratchDir::ReadFile(run.out.substr(start, list_at - start) + "/WHO");
    }
    return Shown(*drives);
  }

  ScratchDir scratch_;
  std::string root_;  // without a separator at its end
};

TEST_F(DosBoxConfE2eTest, TheProgramTakesTheDrivesDosBoxShowsOrSaysWhyNot) {
  const std::vector<Drives> shown = DosBoxDrives();
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    SCOPED_TRACE(kRows[row].name);
    EXPECT_EQ(Shown(shown[row]), kRows[row].dosbox);
    Drives taken;
    std::vector<std::string> notes;
    EXPECT_EQ(ProgramDrives(row, &taken, &notes), kRows[row].program);
    std::vector<std::string> expected_notes;
    for (const std::string& note : kRows[row].notes) expected_notes.push_back(InRoot(note, row));
    EXPECT_EQ(notes, expected_notes);
    // A drive the program takes is the one DOSBox shows.
    for (const auto& [letter, name] : taken) {
      const auto found = shown[row].find(letter);
      EXPECT_TRUE(found != shown[row].end() && found->second == name) << letter << "=" << name;
    }
  }
}

}  // namespace
}  // namespace btq::testing
