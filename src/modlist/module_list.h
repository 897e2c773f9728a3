#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/text_file.h"
#include "modlist/module_entry.h"
#include "program/program.h"

namespace btq {

// Whether the file can be opened for reading; a failed open is not reported.
bool FileExists(Program& program, const std::string& name);

// For a run from the command line, where FileExists found no file: stops with access denied if
// the file is there all the same, a regular file that cannot be opened (the user may not read
// it, or another program holds it open without sharing), or one that cannot be told from none
// (the user may not look into its directory), the failure noted with its file and cause, so that
// a script does not take it for a missing one. A name taken by what is no regular file (a
// directory, a pipe, a device) stops so too, noted as "not a regular file"; a link that leads
// nowhere is no file, as for the menu.
void StopIfThereButNotOpenable(Program& program, const std::string& name);

// Why the list is missing, as the line before its report names it: "no such file", and, where the
// game directory `typed` was given without a drive map and looks like a DOS path
// (LooksLikeDosPath), that the emulator's drives are wanted and how to give them. `*hinted` tells
// whether it says that too: the menu names a missing list only then.
std::string MissingListReason(const GameView& view, std::string_view typed, bool* hinted = nullptr);

// The menu's line before the report of a missing list: what MissingListReason says of the game
// directory as typed, where it says more than that there is no such file; nothing otherwise.
void SayWhyListMissing(Program& program);

// One of this module's entries as the list holds it: the number of its line (from 1, counted from
// where the list was read) and its lines by their first 255 characters, the command line and,
// where a line follows it, that line, which is its title whatever it holds.
struct HeldEntry {
  std::size_t line;
  std::vector<Text> lines;
};

// Takes this module's entries (EntryMatch) from the lines of a list handed in one after another
// from where it was read (TextFile::ScanLines), into `*held`; the line after an entry is its
// title, and no entry of its own. Wants no more lines after the first entry's where `first_only`.
class HeldEntriesScan final : public LineVisitor {
 public:
  HeldEntriesScan(const EntryMatch& entry, bool first_only, std::vector<HeldEntry>* held)
      : entry_(entry), first_only_(first_only), held_(held) {}
  bool Visit(std::string_view head, const LineShape& shape) override;

 private:
  const EntryMatch& entry_;
  const bool first_only_;
  std::vector<HeldEntry>* held_;
  std::size_t line_ = 0;
  bool title_next_ = false;
};

// This module's entries (EntryMatch) in the list, read from where `list` stands to the end of the
// data, or to the first where `first_only`.
IoError ReadHeldEntries(Program& program, TextFile& list, bool first_only,
                        std::vector<HeldEntry>* held);

// Keeps the lines of the entries `held` in `program.entry_lines_held`; whether there are any.
bool KeepHeldLines(Program& program, const std::vector<HeldEntry>& held);

// Whether the list, read from where `list` stands, holds this module's entry (EntryMatch), up to
// the end of its data (a Ctrl-Z ends it); keeps the lines of every one it holds in
// `program.entry_lines_held`, or of the first where `first_only`.
bool IsInstalled(Program& program, TextFile& list, bool first_only = false);

}  // namespace btq
