/*
 * Checks the module list in two passes. ReadListAsTheGame runs the lines through a ListPairing,
 * which finds where the pairs slip, and collects the lines that fall in a command line's place;
 * CheckEntries then judges those commands by what they name. CheckList joins both sets of findings
 * in line order.
 */
#include "modlist/list_check.h"

#include <algorithm>
#include <optional>

#include "base/stop.h"
#include "base/text.h"
#include "files/text_file.h"
#include "modlist/list_reading.h"
#include "modlist/module_entry.h"

namespace btq {
namespace {

// The most of a list that is read; a list the game reads is far shorter.
constexpr std::uint64_t kMostListBytes = std::uint64_t{1} << 26;

// The scan of ReadListAsTheGame: every line to the pairing, each command line kept.
class GameReadingScan final : public LineVisitor {
 public:
  GameReadingScan(ListPairing& pairing, ListReading& reading)
      : pairing_(pairing), reading_(reading) {}

  // NextIsCommandLine and NextLine speak of the line about to be taken, so both are asked before
  // Take moves the pairing on. Returning true keeps the scan going to the end of the data.
  bool Visit(std::string_view head, const LineShape& shape) override {
    if (pairing_.NextIsCommandLine()) {
      reading_.commands.push_back({pairing_.NextLine(), std::string(head)});
    }
    pairing_.Take(head, shape);
    return true;
  }

 private:
  ListPairing& pairing_;
  ListReading& reading_;
};

}  // namespace

// Starts from an empty reading. Findings are filled in only after both reads succeed, so on an
// error the reading is not to be used.
IoError ReadListAsTheGame(TextFile& list, ListReading* reading) {
  *reading = ListReading();
  ListPairing pairing;
  GameReadingScan scan(pairing, *reading);
  if (IoError error = list.ScanLines(scan)) return error;
  bool data_after_ctrl_z = false;
  if (IoError error = list.DataAfterCtrlZ(&data_after_ctrl_z)) return error;
  pairing.End(data_after_ctrl_z);
  for (const LineMisread& misread : pairing.found()) {
    reading->findings.push_back({misread.line, MisreadWords(misread)});
  }
  return kIoOk;
}

std::vector<ListFinding> CheckEntries(const Program& program,
                                      const std::vector<ListCommand>& commands) {
  std::vector<ListFinding> findings;
  const GameView& view = program.View;
  const EntryMatch entry(program.files, view);
  const SeenDir module = ModuleDirOf(view);
  const SeenDir game = GameDirOf(view);
  std::optional<std::size_t> first;
  for (const ListCommand& command : commands) {
    // An empty line names no program, and the pairing deals with empty lines.
    if (command.text.empty()) continue;
    if (entry.NamesThisModule(command.text)) {
      if (first) {
        findings.push_back({command.line, "another entry of this module; the first is on line " +
                                              std::to_string(*first)});
      } else {
        first = command.line;
      }
      // Asked of the first entry too, so one line can draw several findings.
      if (!entry.NamesThisGame(command.text)) {
        findings.push_back({command.line, "an entry of this module for another game directory"});
      }
    }
    if (std::optional<ProgramDoubt> doubt = view.names().ProgramProblem(
            program.files, view.map, ProgramOf(command.text), module, game)) {
      findings.push_back({command.line, std::move(doubt->what), doubt->unchecked});
    }
  }
  return findings;
}

std::vector<ListFinding> CheckList(Program& program) {
  TextFile list(program.files);
  IoCheck(list.OpenRead(program.View.list));
  IoCheck(list.Rewind(kMostListBytes));
  ListReading reading;
  IoCheck(ReadListAsTheGame(list, &reading));
  IoCheck(list.Close());
  std::vector<ListFinding> findings = std::move(reading.findings);
  for (ListFinding& finding : CheckEntries(program, reading.commands)) {
    findings.push_back(std::move(finding));
  }
  // Stable, so that on one line the pairing's findings stay ahead of those of CheckEntries.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const ListFinding& a, const ListFinding& b) { return a.line < b.line; });
  return findings;
}

}  // namespace btq
