// Measures the release btqcfg against floors for the same work and prints a table with the
// targets: start-up to the menu against a minimal C program, Install and Uninstall of large
// lists, each of which copies the list, against a dd copy of the same bytes in 1 MiB blocks (and,
// for comparison, in 128-byte blocks), peak memory after those commands, a list of one 64 MiB
// line among them, and a crowd of Installs waiting for one list against the same Installs run
// one after another.
//
// Usage: btqcfg_bench BTQCFG MINIMAL_MENU WORK_DIR [--quick | --startup-only | --crowd-only]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "large_list.h"
#include "support/pty_session.h"

namespace btq::bench {
namespace {

constexpr double kStartupTarget = 1.2;       // btqcfg / minimal C program
constexpr double kCopyTarget = 1.5;          // btqcfg / dd bs=1M, at a million lines
constexpr double kLinearTarget = 1.25;       // time per line at 1M / at 100k lines, 10M / 1M
constexpr long kMemoryTargetKiB = 4 * 1024;  // peak resident memory after an Uninstall
constexpr long kMemoryGrowthTargetKiB = 64;  // against 10k lines: no growth
constexpr std::uint64_t kLongLineBytes = 64 << 20;
constexpr long kTenMillion = 10'000'000;
constexpr double kCrowdTarget = 1.5;  // twenty Installs at once / the same twenty in a row
constexpr int kCrowd = 20;
constexpr long kCrowdLines = 100'000;

struct Settings {
  std::string btqcfg;
  std::string minimal_menu;
  std::filesystem::path work;
  int startup_runs = 201;
  int command_runs = 5;
  bool startup_only = false;
  bool crowd_only = false;
  bool ten_million = true;  // the 10M-line list, in the full run only
};

// The directories of one command: the program runs in program_dir, the list is in game_dir.
struct Layout {
  std::string program_dir;  // with the final '/', as the program forms it
  std::string game_dir;     // as typed, with the final '/'
  std::string list;
  std::string dd_copy;
  std::string entry_command;  // the module's entry line for these directories
};

using testing::PtySession;
using Clock = PtySession::Clock;

// Starts the program in `directory`.
PtySession Start(const std::string& program, const std::string& directory) {
  return PtySession(program, {.directory = directory});
}

// Waits for `text` and returns the moment it showed; a benchmark cannot go on past a screen
// that never shows.
Clock::time_point Await(PtySession& run, std::string_view text) {
  if (!run.WaitFor(text)) {
    throw std::runtime_error("the program did not show \"" + std::string(text) +
                             "\"; it showed: " + run.text());
  }
  return run.matched_at();
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One start, from just before the fork to "Pick one -> " shown; then "5" ends the program.
double StartupOnce(const std::string& program, const std::string& directory) {
  PtySession run = Start(program, directory);
  const Clock::time_point shown = Await(run, "Pick one -> ");
  run.Type("5");
  if (run.WaitForExit() != 0) throw std::runtime_error(program + " did not end with status 0");
  return Milliseconds(shown - run.started());
}

// Install or Uninstall, as the menu runs it, and what it does to the list's size.
struct Command {
  const char* name;
  const char* key;
  const char* prompt;
  const char* done;
  bool adds;  // Install adds the entry's two lines, Uninstall takes them out
};
constexpr Command kInstall = {"Install", "1", "Path to VORN? -> ",
                              "Beyond the quarry is now installed!", true};
constexpr Command kUninstall = {"Uninstall", "2", "Path to VORN -> ",
                                "Beyond the Quarry has been removed!", false};

struct CommandResult {
  double milliseconds;
  long peak_kib;
};

// One run of the command on a fresh copy of `master`, timed from Enter after the game directory
// to "<hit a key>"; the peak memory is read while the program waits at that pause.
CommandResult CommandOnce(const Settings& settings, const Layout& layout, const Command& command,
                          const std::string& master) {
  CopyFile(master, layout.list);
  sync();  // nothing of the copy left to write out behind the measurement
  PtySession run = Start(settings.btqcfg, layout.program_dir);
  Await(run, "Pick one -> ");
  run.Type(command.key);
  Await(run, command.prompt);
  run.Type(layout.game_dir);
  Await(run, layout.game_dir);
  const Clock::time_point enter = Clock::now();
  run.Type("\r");
  Await(run, command.done);
  const Clock::time_point done = Await(run, "<hit a key>");
  const long peak_kib = run.PeakResidentKiB();
  run.Type("5");
  if (run.WaitForExit() != 0) throw std::runtime_error("btqcfg did not end with status 0");
  const std::uint64_t entry_bytes = layout.entry_command.size() + kEntryTitle.size() + 4;
  const std::uint64_t expected =
      command.adds ? FileSize(master) + entry_bytes : FileSize(master) - entry_bytes;
  if (FileSize(layout.list) != expected) {
    throw std::runtime_error(std::string("the list after ") + command.name +
                             " is not the old one with or without the entry");
  }
  return {Milliseconds(done - enter), peak_kib};
}

struct DdResult {
  double copy_ms;    // dd itself
  double remove_ms;  // removing the synced copy afterwards, as replacing a list frees the old one
};

// The floor: dd copying a fresh copy of `master` in blocks of `block` ("1M", "128"), synced at
// the end; then the copy is removed.
DdResult DdOnce(const Layout& layout, const std::string& master, const std::string& block) {
  CopyFile(master, layout.list);
  sync();
  const std::string from = "if=" + layout.list;
  const std::string to = "of=" + layout.dd_copy;
  const std::string block_size = "bs=" + block;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execlp("dd", "dd", from.c_str(), to.c_str(), block_size.c_str(), "conv=fsync", "status=none",
           nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("dd failed");
  std::filesystem::remove(layout.dd_copy);
  const Clock::time_point removed = Clock::now();
  return {Milliseconds(end - start), Milliseconds(removed - end)};
}

// A module's directory, with the module's program, which the commands look for there.
void MakeModuleDir(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::FILE* program = std::fopen((dir / "BTQ.EXE").c_str(), "wb");
  if (program == nullptr || std::fclose(program) != 0) {
    throw std::runtime_error("cannot make " + (dir / "BTQ.EXE").string());
  }
}

Layout MakeLayout(const std::filesystem::path& work) {
  const std::filesystem::path root = std::filesystem::canonical(work);
  MakeModuleDir(root / "btq");
  std::filesystem::create_directories(root / "vorn");
  Layout layout;
  layout.program_dir = (root / "btq").string() + "/";
  layout.game_dir = (root / "vorn").string() + "/";
  layout.list = layout.game_dir + "3rdparty.dat";
  layout.dd_copy = layout.game_dir + "3rdparty.dd";
  layout.entry_command = layout.program_dir + "BTQ.EXE * " + layout.game_dir;
  return layout;
}

std::string Grouped(long n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

void PrintRow(const std::string& what, const std::string& program, const std::string& floor,
              const std::string& ratio, const std::string& target, const std::string& holds) {
  std::printf("%-36s %12s %12s %7s %10s  %s\n", what.c_str(), program.c_str(), floor.c_str(),
              ratio.c_str(), target.c_str(), holds.c_str());
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char* Holds(bool holds) { return holds ? "yes" : "NO"; }

// The medians of one list's runs: the program, its floors, its peak memory.
struct ListFigures {
  double program_ms = 0;
  double dd_1m_ms = 0;
  double dd_128_ms = 0;  // 0 where not measured
  double remove_ms = 0;  // removing a file of the list's size
  long peak_kib = 0;
};

// Runs the command on a fresh copy of `master` `runs` times, each followed by the floors' copies
// of it.
ListFigures MeasureList(const Settings& settings, const Layout& layout, const Command& command,
                        const std::string& master, int runs, bool with_dd_128) {
  std::vector<double> program, dd_1m, dd_128, remove, peak;
  for (int i = 0; i < runs; ++i) {
    const CommandResult result = CommandOnce(settings, layout, command, master);
    program.push_back(result.milliseconds);
    peak.push_back(static_cast<double>(result.peak_kib));
    const DdResult dd = DdOnce(layout, master, "1M");
    dd_1m.push_back(dd.copy_ms);
    remove.push_back(dd.remove_ms);
    if (with_dd_128) dd_128.push_back(DdOnce(layout, master, "128").copy_ms);
  }
  std::filesystem::remove(master);
  return {Median(program), Median(dd_1m), with_dd_128 ? Median(dd_128) : 0, Median(remove),
          static_cast<long>(Median(peak))};
}

// Prints a list's time against the large-block floor, judged when `judged`; against that floor
// with the removal of a file of the list's size added, as replacing the list frees the old one;
// and against the 128-byte floor where it was measured.
bool PrintCommand(const std::string& what, const ListFigures& figures, bool judged) {
  const double ratio = figures.program_ms / figures.dd_1m_ms;
  const bool holds = !judged || ratio <= kCopyTarget;
  PrintRow(what, Format("%.1f ms", figures.program_ms), Format("%.1f ms", figures.dd_1m_ms),
           Format("%.2f", ratio), judged ? Format("<= %.2f", kCopyTarget) : "",
           judged ? Holds(holds) : "");
  const double with_removal = figures.dd_1m_ms + figures.remove_ms;
  PrintRow("  against dd bs=1M, then rm", "", Format("%.1f ms", with_removal),
           Format("%.2f", figures.program_ms / with_removal), "", "");
  if (figures.dd_128_ms > 0) {
    PrintRow("  against dd bs=128", "", Format("%.1f ms", figures.dd_128_ms),
             Format("%.2f", figures.program_ms / figures.dd_128_ms), "", "");
  }
  return holds;
}

bool PrintLinear(const std::string& what, double small_ms, long small_lines, double large_ms,
                 long large_lines) {
  const double growth =
      (large_ms / static_cast<double>(large_lines)) / (small_ms / static_cast<double>(small_lines));
  const bool holds = growth <= kLinearTarget;
  PrintRow(what, "", "", Format("%.2f", growth), Format("<= %.2f", kLinearTarget), Holds(holds));
  return holds;
}

bool PrintPeak(const std::string& what, long peak_kib) {
  const bool holds = peak_kib < kMemoryTargetKiB;
  PrintRow(what, Format("%.0f KiB", static_cast<double>(peak_kib)), "", "",
           Format("< %.0f KiB", kMemoryTargetKiB), Holds(holds));
  return holds;
}

bool PrintGrowth(const std::string& what, long growth_kib) {
  const bool holds = growth_kib <= kMemoryGrowthTargetKiB;
  PrintRow(what, Format("%+.0f KiB", static_cast<double>(growth_kib)), "", "",
           Format("<= %.0f KiB", kMemoryGrowthTargetKiB), Holds(holds));
  return holds;
}

// Measures the command on lists of each size and on one 64 MiB line, and prints its rows: time,
// linear growth, peak memory and its growth; whether all targets hold.
bool MeasureCommand(const Settings& settings, const Layout& layout, const Command& command,
                    const std::vector<long>& sizes) {
  bool all_hold = true;
  // Install's lists are without the entry, Uninstall's with it.
  const std::string entry = command.adds ? "" : layout.entry_command;
  const std::string name = command.name;
  std::vector<ListFigures> figures;
  for (long lines : sizes) {
    const std::string master =
        (settings.work / ("list-" + std::to_string(lines) + ".dat")).string();
    WriteLargeList(master, lines, entry);
    // The largest list in fewer runs, and without the 128-byte copy that takes seconds each.
    const bool largest = lines == kTenMillion;
    figures.push_back(MeasureList(
        settings, layout, command, master,
        largest ? std::min(3, settings.command_runs) : settings.command_runs, !largest));
    all_hold &=
        PrintCommand(name + ", " + Grouped(lines) + " lines", figures.back(), lines == 1'000'000);
  }
  const std::string long_master = (settings.work / "list-long-line.dat").string();
  WriteLongLineList(long_master, kLongLineBytes, entry);
  const ListFigures long_line =
      MeasureList(settings, layout, command, long_master, settings.command_runs, false);
  PrintCommand(name + ", one 64 MiB line", long_line, false);

  // Linear: the time per line does not rise from 100,000 to 1,000,000 lines, nor to 10,000,000.
  all_hold &= PrintLinear(name + " per line, 1M / 100k", figures[1].program_ms, sizes[1],
                          figures[2].program_ms, sizes[2]);
  if (settings.ten_million) {
    all_hold &= PrintLinear(name + " per line, 10M / 1M", figures[2].program_ms, sizes[2],
                            figures[3].program_ms, sizes[3]);
  }

  const std::string memory = name + " memory, ";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    all_hold &= PrintPeak(memory + Grouped(sizes[i]) + " lines", figures[i].peak_kib);
  }
  all_hold &= PrintPeak(memory + "one 64 MiB line", long_line.peak_kib);
  const long base_kib = figures.front().peak_kib;
  all_hold &= PrintGrowth(memory + "1M - 10k lines", figures[2].peak_kib - base_kib);
  if (settings.ten_million) {
    all_hold &= PrintGrowth(memory + "10M - 10k lines", figures[3].peak_kib - base_kib);
  }
  all_hold &= PrintGrowth(memory + "64 MiB line - 10k", long_line.peak_kib - base_kib);
  return all_hold;
}

// ---- A crowd of runs waiting for one list

// The module directories of the crowd, one for each run, each with its program: every run adds
// an entry of its own.
std::vector<std::string> CrowdModuleDirs(const Settings& settings) {
  std::vector<std::string> dirs;
  for (int i = 0; i < kCrowd; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "btq-%02d", i);
    const std::filesystem::path dir = std::filesystem::canonical(settings.work) / "crowd" / name;
    MakeModuleDir(dir);
    dirs.push_back(dir.string() + "/");
  }
  return dirs;
}

// Starts `btqcfg -C DIR install --wait=60 GAME_DIR` from a script, its output thrown away.
pid_t StartInstall(const Settings& settings, const std::string& module_dir,
                   const std::string& game_dir) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
        dup2(null, STDERR_FILENO) < 0) {
      _exit(127);
    }
    execl(settings.btqcfg.c_str(), settings.btqcfg.c_str(), "-C", module_dir.c_str(), "install",
          "--wait=60", game_dir.c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

void AwaitInstall(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("an Install of the crowd did not end with status 0");
  }
}

// The crowd's Installs into a fresh copy of `master`, all started at once or each once the one
// before has ended; from the first start to the last end. Every entry must be in the list.
double CrowdOnce(const Settings& settings, const Layout& layout, const std::string& master,
                 const std::vector<std::string>& module_dirs, bool at_once) {
  CopyFile(master, layout.list);
  sync();
  const Clock::time_point start = Clock::now();
  std::vector<pid_t> runs;
  for (const std::string& module_dir : module_dirs) {
    runs.push_back(StartInstall(settings, module_dir, layout.game_dir));
    if (!at_once) AwaitInstall(runs.back());
  }
  if (at_once) {
    for (pid_t pid : runs) AwaitInstall(pid);
  }
  const Clock::time_point end = Clock::now();
  std::uint64_t entries_bytes = 0;
  for (const std::string& module_dir : module_dirs) {
    entries_bytes += module_dir.size() + std::string("BTQ.EXE * ").size() + layout.game_dir.size() +
                     kEntryTitle.size() + 4;
  }
  if (FileSize(layout.list) != FileSize(master) + entries_bytes) {
    throw std::runtime_error("the list after the crowd does not hold every entry once");
  }
  return Milliseconds(end - start);
}

// Twenty Installs waiting for one list of 100,000 lines, each from another module directory,
// against the same twenty one after another, the two taking turns: the lock is to go from one
// to the next as soon as it is let go.
bool MeasureCrowd(const Settings& settings, const Layout& layout) {
  const std::vector<std::string> module_dirs = CrowdModuleDirs(settings);
  const std::string master = (settings.work / "list-crowd.dat").string();
  WriteLargeList(master, kCrowdLines, "");
  std::vector<double> at_once, in_a_row;
  for (int i = 0; i < settings.command_runs; ++i) {
    const bool crowd_first = i % 2 == 0;
    if (crowd_first) at_once.push_back(CrowdOnce(settings, layout, master, module_dirs, true));
    in_a_row.push_back(CrowdOnce(settings, layout, master, module_dirs, false));
    if (!crowd_first) at_once.push_back(CrowdOnce(settings, layout, master, module_dirs, true));
  }
  std::filesystem::remove(master);
  const double ratio = Median(at_once) / Median(in_a_row);
  const bool holds = ratio <= kCrowdTarget;
  PrintRow(std::to_string(kCrowd) + " Installs at once, " + Grouped(kCrowdLines),
           Format("%.1f ms", Median(at_once)), Format("%.1f ms", Median(in_a_row)),
           Format("%.2f", ratio), Format("<= %.2f", kCrowdTarget), Holds(holds));
  return holds;
}

int Run(const Settings& settings) {
  const Layout layout = MakeLayout(settings.work);
  bool all_hold = true;
  std::printf(
      "btqcfg benchmark: medians of %d start-ups and of %d Installs and Uninstalls per list\n\n",
      settings.startup_runs, settings.command_runs);
  PrintRow("", "btqcfg", "floor", "ratio", "target", "holds");

  if (settings.crowd_only) {
    all_hold &= MeasureCrowd(settings, layout);
    std::filesystem::remove(layout.list);
    return all_hold ? 0 : 1;
  }

  // Start-up, the two programs taking turns, each first in every other pair, so that a change in
  // the machine's load, or what one run leaves warm for the next, hits both alike.
  std::vector<double> program_ms, minimal_ms;
  for (int i = -4; i < settings.startup_runs; ++i) {  // four warm-up runs each
    double program = 0;
    double minimal = 0;
    if (i % 2 == 0) {
      program = StartupOnce(settings.btqcfg, layout.program_dir);
      minimal = StartupOnce(settings.minimal_menu, layout.program_dir);
    } else {
      minimal = StartupOnce(settings.minimal_menu, layout.program_dir);
      program = StartupOnce(settings.btqcfg, layout.program_dir);
    }
    if (i < 0) continue;
    program_ms.push_back(program);
    minimal_ms.push_back(minimal);
  }
  const double startup_ratio = Median(program_ms) / Median(minimal_ms);
  all_hold &= startup_ratio <= kStartupTarget;
  PrintRow("Start-up to the menu", Format("%.3f ms", Median(program_ms)),
           Format("%.3f ms", Median(minimal_ms)), Format("%.2f", startup_ratio),
           Format("<= %.2f", kStartupTarget), Holds(startup_ratio <= kStartupTarget));

  if (settings.startup_only) return all_hold ? 0 : 1;

  std::vector<long> sizes = {10'000, 100'000, 1'000'000};
  if (settings.ten_million) sizes.push_back(kTenMillion);
  for (const Command& command : {kInstall, kUninstall}) {
    all_hold &= MeasureCommand(settings, layout, command, sizes);
  }
  all_hold &= MeasureCrowd(settings, layout);
  std::filesystem::remove(layout.list);

  std::printf(
      "\nFloors: start-up, a minimal C program doing the same terminal work (bench/minimal_menu.c);"
      "\nInstall and Uninstall, dd bs=1M conv=fsync copying the same list; beside it, that copy and"
      "\nthen the removal of a file of the list's size, which replacing a list costs; and dd"
      "\nbs=128. The crowd: its twenty Installs with --wait from scripts, one after another."
      "\n%s\n",
      all_hold ? "All targets hold." : "Some targets do NOT hold.");
  return all_hold ? 0 : 1;
}

}  // namespace
}  // namespace btq::bench

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s BTQCFG MINIMAL_MENU WORK_DIR [--quick | --startup-only | "
                 "--crowd-only]\n",
                 argv[0]);
    return 2;
  }
  btq::bench::Settings settings;
  // Absolute, as the programs start in another directory.
  settings.btqcfg = std::filesystem::absolute(argv[1]).string();
  settings.minimal_menu = std::filesystem::absolute(argv[2]).string();
  settings.work = argv[3];
  const std::string option = argc > 4 ? argv[4] : "";
  if (option == "--quick") {
    settings.startup_runs = 51;
    settings.command_runs = 3;
    settings.ten_million = false;
  }
  settings.startup_only = option == "--startup-only";
  settings.crowd_only = option == "--crowd-only";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows show as they are measured
  try {
    std::filesystem::create_directories(settings.work);
    return btq::bench::Run(settings);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    return 2;
  }
}
