// Power cuts: each command is run once on a file system that keeps what is durable apart from
// what is only written, and the power is cut at every one of its operations in turn. Every disk
// the cut may leave (what is durable, plus some of what was pending: the model's header says
// what) must hold the list and the settings file exactly old or new, byte for byte and with what
// they have beside their data, a linked list still a link to its file, and the lines other
// programs put in the list; a run of the same command on that disk must still do its job; and
// the worst of those disks are cut again at every operation of that run, the same checks on each.
// A list mounted on its name is written where it lies, and a cut may leave it torn: each disk is
// looked at as the next run sees it once it has finished what the cut left half done.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/console.h"
#include "files/in_place.h"
#include "files/locked_file.h"
#include "files/own_copy.h"
#include "files/path.h"
#include "files/text_file.h"
#include "modlist/install.h"
#include "modlist/uninstall.h"
#include "program/program.h"
#include "settings/configure.h"
#include "support/other_modules.h"
#include "support/power_loss_file_system.h"
#include "support/sample_settings.h"
#include "support/scripted_terminal.h"

namespace btq::testing {
namespace {

constexpr char kGameDir[] = "/vorn/";
constexpr char kListName[] = "3rdparty.dat";
constexpr char kTitle[] = "`0Beyond The Quarry";
const std::string kOldSettings = SampleSettings::Earlier().File();
// What the list and the settings file have beside their data, which the new ones must keep.
constexpr char kListAttributes[] = "owner 1001:bbs 0660, access list bbs-admins rw";
constexpr char kSettingsAttributes[] = "owner 1001:1001 0600";

// The lines of a text file as the game and the program read them: the data ends at the first
// Ctrl-Z; a line ends at a CR, and an LF right after it belongs to the line end.
std::vector<std::string> LinesOf(const std::string& bytes) {
  const std::string data = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t cr = data.find('\r', at);
    lines.push_back(data.substr(at, cr == std::string::npos ? std::string::npos : cr - at));
    if (cr == std::string::npos) break;
    at = cr + 1;
    if (at < data.size() && data[at] == '\n') ++at;
  }
  return lines;
}

// One command on one disk.
struct Scenario {
  std::string name;
  void (*command)(Program&);
  std::string keys;
  std::string program_dir = "/btq/";
  std::uint64_t program_device = 1;
  // The list's bytes before and after the command, and where they lie: "3rdparty.dat" in the
  // game directory, or behind it when it is a link to `link_target`.
  std::string old_list;
  std::string new_list;
  std::string link_target;
  // Whether the list is mounted on its name, as a file bind-mounted into a container.
  bool mounted = false;
  // The settings file before (none if missing) and after.
  std::optional<std::string> old_settings;
  std::string new_settings;
  // Lines other programs put in the list, which must be there on every disk.
  std::vector<std::string> others_lines;
  // What a run that did its job shows, or found it done.
  std::vector<std::string> done;
};

std::string EntryLines(const std::string& program_dir) {
  return program_dir + "BTQ.EXE * " + kGameDir + "\r\n" + kTitle + "\r\n";
}

std::string ListFile(const Scenario& scenario) {
  return scenario.link_target.empty() ? std::string(kGameDir) + kListName : scenario.link_target;
}

// Lays the scenario's disk out on `files`, all of it durable; the program directory holds the
// module's program, as the menu's Install and Configure want.
void LayOut(const Scenario& scenario, PowerLossFileSystem& files) {
  files.AddDirectory(scenario.program_dir, scenario.program_device);
  files.PutFile(scenario.program_dir + "BTQ.EXE", "MZ", kSettingsAttributes);
  files.AddDirectory(kGameDir);
  files.AddDirectory("/shared/");
  if (scenario.link_target.empty()) {
    files.PutFile(std::string(kGameDir) + kListName, scenario.old_list, kListAttributes);
  } else {
    files.PutFile(scenario.link_target, scenario.old_list, kListAttributes);
    files.PutLink(std::string(kGameDir) + kListName, scenario.link_target);
  }
  if (scenario.old_settings)
    files.PutFile(scenario.program_dir + "BTQ.CFG", *scenario.old_settings, kSettingsAttributes);
  if (scenario.mounted) files.MountOn(ListFile(scenario));
}

// Lays a disk a power cut left out on `files`, all of it durable, for the run after it.
void LayOut(const Scenario& scenario, const PowerLossFileSystem::Image& image,
            PowerLossFileSystem& files) {
  files.AddDirectory(scenario.program_dir, scenario.program_device);
  files.AddDirectory(kGameDir);
  files.AddDirectory("/shared/");
  files.PutImage(image);
  // The mount is no part of the disk: it is made again, as the container mounts the list again.
  if (scenario.mounted) files.MountOn(ListFile(scenario));
}

// A marker of a replace in place left beside the list; empty when there is none.
std::string MarkerLeft(const Scenario& scenario, const PowerLossFileSystem::Image& image) {
  const std::string directory = DirectoryOf(ListFile(scenario));
  for (const auto& [path, bytes] : image.files) {
    if (path.compare(0, directory.size(), directory) == 0 &&
        IsMarkerName(path.substr(directory.size()))) {
      return path;
    }
  }
  return "";
}

std::string AttributesOf(const PowerLossFileSystem::Image& image, const std::string& path) {
  auto found = image.attributes.find(path);
  return found == image.attributes.end() ? "" : found->second;
}

// Runs the command on `files` with its keys typed; what the screen showed.
std::string RunOn(const Scenario& scenario, FileSystem& files) {
  ScriptedTerminal terminal;
  terminal.Type(scenario.keys);
  Console console(terminal);
  Program program{console, files, OnTheHost(scenario.program_dir), {}};
  scenario.command(program);
  console.Shutdown("");
  return terminal.screen();
}

// Gives `recovered` the disk after a run on `image` has done what every run on a mounted list
// does first under the list's lock, and nothing else: finished a replace a cut left half done.
// What went wrong; empty when nothing did.
std::string Recover(const Scenario& scenario, const PowerLossFileSystem::Image& image,
                    PowerLossFileSystem::Image* recovered, bool* finished_one = nullptr) {
  PowerLossFileSystem files(scenario.program_dir.substr(0, scenario.program_dir.size() - 1));
  files.KeepSnapshots(false);
  LayOut(scenario, image, files);
  TextFile list(files);
  if (IoError error = OpenLocked(files, list, ListFile(scenario))) {
    return "the list cannot be locked: error " + std::to_string(error);
  }
  FileInfo info;
  if (list.file().Describe(&info) != kIoOk || !info.mount_point) return "the list is not mounted";
  bool finished = false;
  std::vector<std::string> notes;
  if (IoError error = FinishCutInPlace(files, ListFile(scenario), list.file(), &finished, &notes)) {
    return "finishing the cut replace failed: error " + std::to_string(error);
  }
  if (finished_one != nullptr) *finished_one = finished;
  *recovered = PowerLossFileSystem::AsWritten(files.Now());
  // A marker either stood for a replace, now finished, or was a leftover of this user's.
  const std::string marker = MarkerLeft(scenario, *recovered);
  return marker.empty() ? "" : "the next run left the marker " + marker;
}

// What is wrong with one disk a power cut left; empty when nothing is. A mounted list is looked
// at once a run has finished what the cut left half done; where it found nothing to finish, the
// list must be whole as the cut left it.
std::string CheckImage(const Scenario& scenario, const PowerLossFileSystem::Image& cut) {
  PowerLossFileSystem::Image recovered;
  if (scenario.mounted) {
    const std::string wrong = Recover(scenario, cut, &recovered);
    if (!wrong.empty()) return wrong;
  }
  const PowerLossFileSystem::Image& image = scenario.mounted ? recovered : cut;
  const std::string list_name = std::string(kGameDir) + kListName;
  std::string list_file = list_name;
  if (!scenario.link_target.empty()) {
    auto link = image.links.find(list_name);
    if (link == image.links.end() || link->second != scenario.link_target) {
      return "the list's link is gone or leads elsewhere";
    }
    list_file = scenario.link_target;
  }
  auto list = image.files.find(list_file);
  if (list == image.files.end()) return "the list is lost";
  if (list->second != scenario.old_list && list->second != scenario.new_list) {
    return std::string("the list is neither old nor new") +
           (scenario.mounted ? " once the next run has finished the replace: " : ": ") +
           ::testing::PrintToString(list->second);
  }
  if (AttributesOf(image, list_file) != kListAttributes) {
    return "the list's owner, mode or access list is lost: " +
           ::testing::PrintToString(AttributesOf(image, list_file));
  }
  // The list is the old or the new one by now: each is looked through once for each scenario.
  static std::map<std::string, std::string> lost_lines;
  const std::string key = scenario.name + '\0' + list->second;
  auto lost = lost_lines.find(key);
  if (lost == lost_lines.end()) {
    const std::vector<std::string> lines = LinesOf(list->second);
    const std::set<std::string> there(lines.begin(), lines.end());
    std::string first_lost;
    for (const std::string& line : scenario.others_lines) {
      if (there.count(line) == 0) {
        first_lost = line;
        break;
      }
    }
    lost = lost_lines.emplace(key, first_lost).first;
  }
  if (!lost->second.empty()) return "lost a line: " + lost->second;
  const std::string settings_file = scenario.program_dir + "BTQ.CFG";
  auto settings = image.files.find(settings_file);
  if (settings == image.files.end()) {
    if (scenario.old_settings) return "the settings file is lost";
  } else {
    const bool as_old = scenario.old_settings && settings->second == *scenario.old_settings;
    if (!as_old && settings->second != scenario.new_settings) {
      return "the settings file is neither old nor new: " +
             ::testing::PrintToString(settings->second);
    }
    // A new settings file beside no earlier one has the new file's own.
    const std::string attributes = scenario.old_settings ? kSettingsAttributes : "";
    if (AttributesOf(image, settings_file) != attributes) {
      return "the settings file's owner or mode is not kept: " +
             ::testing::PrintToString(AttributesOf(image, settings_file));
    }
  }
  return "";
}

// Runs of the command on disks power cuts left, each on its own, which must do the job: in a
// child for a batch of disks at a time, as a fork for each would cost more than the runs. The
// child tells on standard error which disk it runs on, so that a run that stops the program is
// known by the last disk told.
class LaterRuns {
 public:
  static constexpr std::size_t kBatch = 256;

  explicit LaterRuns(const Scenario& scenario) : scenario_(scenario) {}
  ~LaterRuns() { Flush(); }
  LaterRuns(const LaterRuns&) = delete;
  LaterRuns& operator=(const LaterRuns&) = delete;

  void Add(const PowerLossFileSystem::Image& image, std::string label) {
    batch_.push_back({image, std::move(label)});
    if (batch_.size() == kBatch) Flush();
  }
  void Flush() {
    if (batch_.empty()) return;
    EXPECT_EXIT(
        {
          for (const auto& [image, label] : batch_) {
            std::cerr << "a later run after " << label << ": ";
            const std::string wrong = RunAfter(image);
            if (!wrong.empty()) {
              std::cerr << wrong << "\n";
              std::_Exit(1);
            }
            std::cerr << "done\n";
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    batch_.clear();
  }

 private:
  // What is wrong after a run on `image`; empty when nothing is.
  std::string RunAfter(const PowerLossFileSystem::Image& image) const {
    PowerLossFileSystem files(scenario_.program_dir.substr(0, scenario_.program_dir.size() - 1));
    files.KeepSnapshots(false);
    LayOut(scenario_, image, files);
    const std::string shown = RunOn(scenario_, files);
    bool done = false;
    for (const std::string& message : scenario_.done) {
      done = done || shown.find(message) != std::string::npos;
    }
    if (!done) return "it showed: " + shown;
    PowerLossFileSystem::Image after = PowerLossFileSystem::AsWritten(files.Now());
    const std::string list_file = ListFile(scenario_);
    if (after.files[list_file] != scenario_.new_list) {
      return "the list holds " + ::testing::PrintToString(after.files[list_file]);
    }
    if (AttributesOf(after, list_file) != kListAttributes) {
      return "the list's owner, mode or access list is lost: " +
             ::testing::PrintToString(AttributesOf(after, list_file));
    }
    if (const std::string marker = MarkerLeft(scenario_, after); !marker.empty()) {
      return "it left the marker " + marker;
    }
    const std::string settings = after.files[scenario_.program_dir + "BTQ.CFG"];
    if (!scenario_.new_settings.empty() && settings != scenario_.new_settings) {
      return "the settings file holds " + ::testing::PrintToString(settings);
    }
    return "";
  }

  const Scenario& scenario_;
  std::vector<std::pair<PowerLossFileSystem::Image, std::string>> batch_;
};

// Once a run on a list mounted on its name has ended, no cut may leave a replace beside the list
// for the next run to finish: the run removed its copy and marker, and those of a replace it
// finished, and made that durable before it ended.
void ExpectNothingToFinish(const Scenario& scenario, const PowerLossFileSystem::State& ended) {
  if (!scenario.mounted) return;
  for (const PowerLossFileSystem::Image& image : PowerLossFileSystem::ImagesOf(ended)) {
    PowerLossFileSystem::Image recovered;
    bool finished = false;
    const std::string wrong = Recover(scenario, image, &recovered, &finished);
    EXPECT_EQ(wrong, "") << "after the run ended";
    EXPECT_FALSE(finished) << "after the run ended, a cut leaves a replace to finish beside the "
                              "list: its copy and marker were not removed for good";
  }
}

// The disk holds the command's new list and settings file.
void ExpectNew(const Scenario& scenario, const PowerLossFileSystem::Image& image) {
  auto list = image.files.find(ListFile(scenario));
  ASSERT_NE(list, image.files.end()) << "after the command ended, the list is lost";
  EXPECT_EQ(list->second, scenario.new_list)
      << "after the command ended, a power cut leaves the old list";
  if (scenario.new_settings.empty()) return;
  auto settings = image.files.find(scenario.program_dir + "BTQ.CFG");
  ASSERT_NE(settings, image.files.end()) << "after the command ended, the settings are lost";
  EXPECT_EQ(settings->second, scenario.new_settings)
      << "after the command ended, a power cut leaves the old settings";
}

class PowerLossTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

  // Runs the scenario once, then checks every disk a power cut before each of its operations,
  // and after the last, may leave; then cuts the run after the worst of those disks again.
  static void CutAtEveryOperation(const Scenario& scenario) {
    SCOPED_TRACE(scenario.name);
    PowerLossFileSystem files(scenario.program_dir.substr(0, scenario.program_dir.size() - 1));
    LayOut(scenario, files);
    const std::string shown = RunOn(scenario, files);
    ASSERT_NE(shown.find(scenario.done.front()), std::string::npos) << shown;
    // Once the command has said it did its job, no power cut may take that back.
    for (const PowerLossFileSystem::Image& image : PowerLossFileSystem::ImagesOf(files.Now())) {
      const std::string wrong = CheckImage(scenario, image);
      EXPECT_EQ(wrong, "") << "after the command ended";
      ExpectNew(scenario, image);
    }
    ExpectNothingToFinish(scenario, files.Now());
    Worst worst(scenario);
    Count first;
    {
      LaterRuns later(scenario);
      first = CutEach(scenario, files,
                      [&](const PowerLossFileSystem::Image& image, const std::string& label) {
                        later.Add(image, label);
                        worst.Offer(image);
                      });
    }
    // The run after a cut is cut again at each of its own operations, from the disks that leave
    // it the most to clear up.
    Count second;
    for (const PowerLossFileSystem::Image& image : worst.images()) {
      SCOPED_TRACE("a second cut, after a first that left " + Describe(image));
      PowerLossFileSystem after(scenario.program_dir.substr(0, scenario.program_dir.size() - 1));
      LayOut(scenario, image, after);
      RunOn(scenario, after);
      ExpectNothingToFinish(scenario, after.Now());
      LaterRuns later(scenario);
      const Count count = CutEach(
          scenario, after, [&](const PowerLossFileSystem::Image& cut, const std::string& label) {
            later.Add(cut, label + " of the run after a first cut");
          });
      second.cuts += count.cuts;
      second.formed += count.formed;
      second.different += count.different;
    }
    // What was checked, for the record; no figure here is held against a target.
    std::cout << "power loss: " << scenario.name << ": " << first.cuts << " cuts, " << first.formed
              << " disks formed, " << first.different << " of them different, each checked; "
              << "a second cut after " << worst.images().size() << " of them: " << second.cuts
              << " cuts, " << second.formed << " disks formed, " << second.different
              << " different, each checked\n";
  }

 private:
  struct Count {
    std::size_t cuts = 0;
    std::size_t formed = 0;     // each disk once for each cut that may leave it
    std::size_t different = 0;  // each disk once
  };

  // The disks that leave a later run the most to clear up: the most files beside the list and
  // the settings file, then the most zeros in them and the list, then the most bytes; the worst
  // with the old list, the worst with the new, and the worst with a list a cut tore where it lies.
  class Worst {
   public:
    explicit Worst(const Scenario& scenario) : scenario_(scenario) {}
    void Offer(const PowerLossFileSystem::Image& image) {
      const std::string& list = image.files.at(ListFile(scenario_));
      Slot& slot = list == scenario_.old_list ? old_ : list == scenario_.new_list ? new_ : torn_;
      const Rank rank = RankOf(image);
      if (!slot.image || slot.rank < rank) slot = {rank, image};
    }
    std::vector<PowerLossFileSystem::Image> images() const {
      std::vector<PowerLossFileSystem::Image> images;
      for (const Slot* slot : {&old_, &new_, &torn_}) {
        if (slot->image) images.push_back(*slot->image);
      }
      return images;
    }

   private:
    using Rank = std::tuple<std::size_t, std::size_t, std::size_t>;
    struct Slot {
      Rank rank;
      std::optional<PowerLossFileSystem::Image> image;
    };
    Rank RankOf(const PowerLossFileSystem::Image& image) const {
      Rank rank;
      for (const auto& [path, bytes] : image.files) {
        if (path == scenario_.program_dir + "BTQ.CFG") continue;
        if (path != ListFile(scenario_)) ++std::get<0>(rank);
        std::get<1>(rank) += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
        std::get<2>(rank) += bytes.size();
      }
      return rank;
    }
    const Scenario& scenario_;
    Slot old_;
    Slot new_;
    Slot torn_;
  };

  // What a disk holds beside the list, in brief.
  static std::string Describe(const PowerLossFileSystem::Image& image) {
    std::string described;
    for (const auto& [path, bytes] : image.files) {
      described +=
          (described.empty() ? "" : ", ") + path + " of " + std::to_string(bytes.size()) + " bytes";
    }
    return described;
  }

  // Checks every disk a cut before each operation of the run on `files`, and after its last, may
  // leave, and gives each one that is right, once, to `more` with the cut that left it.
  static Count CutEach(const Scenario& scenario, const PowerLossFileSystem& files,
                       const std::function<void(const PowerLossFileSystem::Image&,
                                                const std::string& label)>& more) {
    Count count;
    const std::vector<PowerLossFileSystem::State>& snapshots = files.Snapshots();
    count.cuts = snapshots.size() + 1;
    std::set<std::pair<std::size_t, std::size_t>> checked;
    for (std::size_t cut = 0; cut < count.cuts; ++cut) {
      const PowerLossFileSystem::State& state =
          cut < snapshots.size() ? snapshots[cut] : files.Now();
      std::set<std::pair<std::size_t, std::size_t>> formed;
      PowerLossFileSystem::ForEachImage(state, [&](const PowerLossFileSystem::Image& image) {
        const auto hash = HashOf(image);
        if (!formed.insert(hash).second) return;
        ++count.formed;
        if (!checked.insert(hash).second) return;
        ++count.different;
        const std::string label = "a power cut before operation " + std::to_string(cut + 1) +
                                  " of " + std::to_string(count.cuts - 1);
        SCOPED_TRACE(label);
        const std::string wrong = CheckImage(scenario, image);
        EXPECT_EQ(wrong, "");
        if (wrong.empty()) more(image, label);
      });
    }
    return count;
  }

  // Two hashes of everything on a disk, to tell disks apart without keeping them all.
  static std::pair<std::size_t, std::size_t> HashOf(const PowerLossFileSystem::Image& image) {
    std::string all;
    for (const auto* part : {&image.files, &image.links, &image.attributes}) {
      all += "\x01";
      for (const auto& [path, bytes] : *part) {
        all += path + '\x00' + std::to_string(bytes.size()) + '\x00' + bytes;
      }
    }
    const std::hash<std::string> hash;
    return {hash(all), hash("salt" + all)};
  }
};

void RunInstall(Program& program) { InstallModule(program); }
void RunUninstall(Program& program) { UninstallModule(program); }
void RunConfigure(Program& program) { ConfigureModule(program); }

const std::vector<std::string> kInstallDone = {"Beyond the quarry is now installed!",
                                               "Beyond the Quarry is already installed!"};
const std::vector<std::string> kUninstallDone = {"Beyond the Quarry has been removed!",
                                                 "Beyond the quarry was not installed!"};

// A program directory of 150 characters, which makes the entry some 200 characters long.
const std::string kLongProgramDir = "/btq/" + std::string(150, 'p') + "/";

Scenario Install(std::string name, const std::string& before, const std::string& kept,
                 const std::string& program_dir = "/btq/") {
  Scenario scenario;
  scenario.name = "install " + name;
  scenario.command = RunInstall;
  scenario.keys = std::string(kGameDir) + "\r";
  scenario.program_dir = program_dir;
  scenario.old_list = before;
  scenario.new_list = kept + EntryLines(program_dir);
  scenario.others_lines = LinesOf(kept);
  scenario.done = kInstallDone;
  return scenario;
}

Scenario Uninstall(std::string name, const std::string& before, const std::string& after,
                   const std::string& program_dir = "/btq/") {
  Scenario scenario;
  scenario.name = "uninstall " + name;
  scenario.command = RunUninstall;
  scenario.keys = std::string(kGameDir) + "\r";
  scenario.program_dir = program_dir;
  scenario.old_list = before;
  scenario.new_list = after;
  scenario.others_lines = LinesOf(after);
  scenario.done = kUninstallDone;
  return scenario;
}

TEST_F(PowerLossTest, Install) {
  // 500 bytes before the entry, so that the entry crosses the first sector boundary; the last
  // line, a title, without its line end.
  std::string before_a_boundary = OtherModules(7) + "/srv/x/LAST.EXE\r\n`0Last";
  before_a_boundary += std::string(498 - before_a_boundary.size(), 'x');
  const Scenario scenarios[] = {
      Install("of a short entry", OtherModules(3), OtherModules(3)),
      Install("of an entry from a long program directory", OtherModules(3), OtherModules(3),
              kLongProgramDir),
      Install("of an entry crossing a sector", before_a_boundary, before_a_boundary + "\r\n"),
      Install("where a Ctrl-Z stood", OtherModules(3) + "\x1a" + OtherModules(9, "junk"),
              OtherModules(3)),
      Install("into an empty list", "", ""),
      Install("after empty lines at the end, which go", OtherModules(3) + "\r\n\r\n",
              OtherModules(3)),
      // A copy written in several writes, each of which a cut may tear at any sector.
      Install("into a list larger than the buffers", OtherModules(1100), OtherModules(1100)),
  };
  for (const Scenario& scenario : scenarios) CutAtEveryOperation(scenario);
}

TEST_F(PowerLossTest, Uninstall) {
  const std::string entry = EntryLines("/btq/");
  const std::string long_entry = EntryLines(kLongProgramDir);
  std::string before_a_boundary = OtherModules(7) + "/srv/x/LAST.EXE";
  before_a_boundary += std::string(498 - before_a_boundary.size(), 'x') + "\r\n";
  Scenario across = Uninstall("from a program directory on another file system",
                              OtherModules(3) + entry + OtherModules(3, "late"),
                              OtherModules(3) + OtherModules(3, "late"));
  across.program_device = 2;
  Scenario linked = Uninstall("of a list behind a link", OtherModules(3) + entry, OtherModules(3));
  linked.link_target = "/shared/list.dat";
  const Scenario scenarios[] = {
      Uninstall("of a short entry", OtherModules(3) + entry + OtherModules(3, "late"),
                OtherModules(3) + OtherModules(3, "late")),
      Uninstall("of an entry from a long program directory", OtherModules(3) + long_entry,
                OtherModules(3), kLongProgramDir),
      Uninstall("of an entry crossing a sector", before_a_boundary + entry + OtherModules(8),
                before_a_boundary + OtherModules(8)),
      Uninstall("where a Ctrl-Z ends the list", OtherModules(3) + entry + "\x1a" + "junk\r\n",
                OtherModules(3)),
      Uninstall("of the only entry", entry, ""),
      Uninstall("of a list larger than the buffers",
                OtherModules(550) + entry + OtherModules(550, "late"),
                OtherModules(550) + OtherModules(550, "late")),
      across,
      linked,
  };
  for (const Scenario& scenario : scenarios) CutAtEveryOperation(scenario);
}

// The scenario on a list mounted on its name.
Scenario Mounted(Scenario scenario) {
  scenario.mounted = true;
  return scenario;
}

TEST_F(PowerLossTest, InstallIntoAListMountedOnItsName) {
  const Scenario scenarios[] = {
      Mounted(Install("into a mounted list", OtherModules(3), OtherModules(3))),
      // The new list is shorter than the old: the cut to its length may be lost.
      Mounted(Install("into a mounted list where a Ctrl-Z stood",
                      OtherModules(3) + "\x1a" + OtherModules(9, "junk"), OtherModules(3))),
  };
  for (const Scenario& scenario : scenarios) CutAtEveryOperation(scenario);
}

TEST_F(PowerLossTest, UninstallFromAListMountedOnItsName) {
  const std::string entry = EntryLines("/btq/");
  const Scenario scenarios[] = {
      Mounted(Uninstall("from a mounted list", OtherModules(3) + entry + OtherModules(3, "late"),
                        OtherModules(3) + OtherModules(3, "late"))),
      Mounted(Uninstall("of the only entry of a mounted list", entry, "")),
      // Every byte after the entry moves: the list is written over in more than one write and
      // cut to its length, steps a cut may keep in any order, one write torn.
      Mounted(Uninstall("from a mounted list larger than the buffers",
                        OtherModules(3) + entry + OtherModules(1100, "late"),
                        OtherModules(3) + OtherModules(1100, "late"))),
  };
  for (const Scenario& scenario : scenarios) CutAtEveryOperation(scenario);
}

TEST_F(PowerLossTest, InstallThroughALink) {
  Scenario linked = Install("into a list behind a link", OtherModules(3), OtherModules(3));
  linked.link_target = "/shared/list.dat";
  CutAtEveryOperation(linked);
}

TEST_F(PowerLossTest, Configure) {
  Scenario scenario;
  scenario.command = RunConfigure;
  scenario.keys = SampleSettings().Keys("y");
  scenario.old_list = scenario.new_list = OtherModules(2);
  scenario.new_settings = SampleSettings().File();
  scenario.done = {"Configuration file saved."};
  scenario.name = "configure without an earlier settings file";
  CutAtEveryOperation(scenario);
  scenario.name = "configure over an earlier settings file";
  scenario.old_settings = kOldSettings;
  CutAtEveryOperation(scenario);
}

}  // namespace
}  // namespace btq::testing
