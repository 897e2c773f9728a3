// Measures the release btqcfg against floors for the same work and prints a table with the
// targets: start-up to the menu against a minimal C program, Uninstall of large lists against a
// dd copy of the same bytes through 128-byte writes, and peak memory after those Uninstalls.
//
// Usage: btqcfg_bench BTQCFG MINIMAL_MENU WORK_DIR [--quick | --startup-only]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
constexpr double kUninstallTarget = 1.3;     // btqcfg / dd, at a million lines
constexpr double kLinearTarget = 1.25;       // time per line at 1M / at 100k lines
constexpr long kMemoryTargetKiB = 4 * 1024;  // peak resident memory after an Uninstall
constexpr long kMemoryGrowthTargetKiB = 64;  // 1M lines against 10k lines: no growth
constexpr long kListSizes[] = {10'000, 100'000, 1'000'000};

struct Settings {
  std::string btqcfg;
  std::string minimal_menu;
  std::filesystem::path work;
  int startup_runs = 201;
  int uninstall_runs = 5;
  bool startup_only = false;
};

// The directories of one Uninstall: the program runs in program_dir, the list is in game_dir.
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

struct UninstallResult {
  double milliseconds;
  long peak_kib;
};

// One Uninstall of a fresh copy of `master`, timed from Enter after the game directory to
// "<hit a key>"; the peak memory is read while the program waits at that pause.
UninstallResult UninstallOnce(const Settings& settings, const Layout& layout,
                              const std::string& master) {
  CopyFile(master, layout.list);
  sync();  // nothing of the copy left to write out behind the measurement
  PtySession run = Start(settings.btqcfg, layout.program_dir);
  Await(run, "Pick one -> ");
  run.Type("2");
  Await(run, "Path to VORN -> ");
  run.Type(layout.game_dir);
  Await(run, layout.game_dir);
  const Clock::time_point enter = Clock::now();
  run.Type("\r");
  Await(run, "Beyond the Quarry has been removed!");
  const Clock::time_point done = Await(run, "<hit a key>");
  const long peak_kib = run.PeakResidentKiB();
  run.Type("5");
  if (run.WaitForExit() != 0) throw std::runtime_error("btqcfg did not end with status 0");
  const std::uint64_t entry_bytes = layout.entry_command.size() + kEntryTitle.size() + 4;
  if (FileSize(layout.list) + entry_bytes != FileSize(master)) {
    throw std::runtime_error("the list after Uninstall is not the old one less the entry");
  }
  return {Milliseconds(done - enter), peak_kib};
}

// The floor: dd copying a fresh copy of `master` in 128-byte blocks, synced at the end.
double DdOnce(const Layout& layout, const std::string& master) {
  CopyFile(master, layout.list);
  sync();
  const std::string from = "if=" + layout.list;
  const std::string to = "of=" + layout.dd_copy;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execlp("dd", "dd", from.c_str(), to.c_str(), "bs=128", "conv=fsync", "status=none", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("dd failed");
  std::filesystem::remove(layout.dd_copy);
  return Milliseconds(end - start);
}

Layout MakeLayout(const std::filesystem::path& work) {
  const std::filesystem::path root = std::filesystem::canonical(work);
  std::filesystem::create_directories(root / "btq");
  std::filesystem::create_directories(root / "vorn");
  std::filesystem::remove(root / "btq" / "3rdparty.tmp");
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
  std::printf("%-30s %12s %12s %7s %10s  %s\n", what.c_str(), program.c_str(), floor.c_str(),
              ratio.c_str(), target.c_str(), holds.c_str());
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char* Holds(bool holds) { return holds ? "yes" : "NO"; }

int Run(const Settings& settings) {
  const Layout layout = MakeLayout(settings.work);
  bool all_hold = true;
  std::printf("btqcfg benchmark: medians of %d start-ups and of %d Uninstalls per list size\n\n",
              settings.startup_runs, settings.uninstall_runs);
  PrintRow("", "btqcfg", "floor", "ratio", "target", "holds");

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

  std::vector<double> uninstall_ms;
  std::vector<long> peak_kib;
  for (long lines : kListSizes) {
    const std::string master =
        (settings.work / ("list-" + std::to_string(lines) + ".dat")).string();
    WriteLargeList(master, lines, layout.entry_command);
    std::vector<double> program, floor, peak;
    for (int i = 0; i < settings.uninstall_runs; ++i) {
      const UninstallResult result = UninstallOnce(settings, layout, master);
      program.push_back(result.milliseconds);
      peak.push_back(static_cast<double>(result.peak_kib));
      floor.push_back(DdOnce(layout, master));
    }
    std::filesystem::remove(master);
    const double ratio = Median(program) / Median(floor);
    const bool judged = lines == kListSizes[std::size(kListSizes) - 1];
    if (judged) all_hold &= ratio <= kUninstallTarget;
    PrintRow("Uninstall, " + Grouped(lines) + " lines", Format("%.1f ms", Median(program)),
             Format("%.1f ms", Median(floor)), Format("%.2f", ratio),
             judged ? Format("<= %.2f", kUninstallTarget) : "",
             judged ? Holds(ratio <= kUninstallTarget) : "");
    uninstall_ms.push_back(Median(program));
    peak_kib.push_back(static_cast<long>(Median(peak)));
  }
  std::filesystem::remove(layout.list);

  // Linear: the time per line does not rise from 100,000 to 1,000,000 lines.
  const double per_line_growth = (uninstall_ms[2] / 1'000'000) / (uninstall_ms[1] / 100'000);
  all_hold &= per_line_growth <= kLinearTarget;
  PrintRow("Uninstall per line, 1M / 100k", "", "", Format("%.2f", per_line_growth),
           Format("<= %.2f", kLinearTarget), Holds(per_line_growth <= kLinearTarget));

  for (std::size_t i = 0; i < peak_kib.size(); ++i) {
    const bool holds = peak_kib[i] < kMemoryTargetKiB;
    all_hold &= holds;
    PrintRow("Peak memory, " + Grouped(kListSizes[i]) + " lines",
             Format("%.0f KiB", static_cast<double>(peak_kib[i])), "", "",
             Format("< %.0f KiB", kMemoryTargetKiB), Holds(holds));
  }
  const long growth = peak_kib.back() - peak_kib.front();
  all_hold &= growth <= kMemoryGrowthTargetKiB;
  PrintRow("Peak memory, 1M - 10k lines", Format("%+.0f KiB", static_cast<double>(growth)), "", "",
           Format("<= %.0f KiB", kMemoryGrowthTargetKiB), Holds(growth <= kMemoryGrowthTargetKiB));

  std::printf(
      "\nFloors: start-up, a minimal C program doing the same terminal work (bench/minimal_menu.c);"
      "\nUninstall, dd bs=128 conv=fsync copying the same list.\n%s\n",
      all_hold ? "All targets hold." : "Some targets do NOT hold.");
  return all_hold ? 0 : 1;
}

}  // namespace
}  // namespace btq::bench

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BTQCFG MINIMAL_MENU WORK_DIR [--quick | --startup-only]\n",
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
    settings.uninstall_runs = 3;
  }
  settings.startup_only = option == "--startup-only";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows show as they are measured
  try {
    std::filesystem::create_directories(settings.work);
    return btq::bench::Run(settings);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark failed: %s\n", error.what());
    return 2;
  }
}
