#pragma once

#include <optional>
#include <string>

#include "base/dos_code_page.h"
#include "cli/given_settings.h"
#include "cli/request.h"
#include "emulator/drive_map.h"
#include "program/settings_record.h"

namespace btq {

// What the program is asked to do, as its arguments and the environment say it
// (ParseCommandLine).
struct CommandLine {
  Request request = Request::kMenu;
  std::string module_dir;  // -C DIR; empty for the current directory
  DriveMap drives;         // --drive, else the environment's BTQCFG_DRIVES; empty for none
  // --dosbox-conf, else the environment's BTQCFG_DOSBOX_CONF: a DOSBox configuration whose mount
  // lines give the drives --drive does not (TakeDosBoxConf); empty for none.
  std::string dosbox_conf;
  std::string home;  // the user's home directory, for "~" in a DOSBox configuration
  // The DOS code page of the settings file's texts: --code-page, else BTQCFG_CODE_PAGE, else 437;
  // nullptr where texts are kept as given (Windows, where both are usage errors).
  const DosCodePage* text_page = nullptr;
  std::string game_dir;     // install, uninstall and status: as typed
  SettingsRecord settings;  // configure: the settings given
  GivenSettings given;      // configure: which of them
  bool force = false;       // --force: go on without the module's program in the module directory
  std::optional<int> wait_seconds;  // --wait: how long to wait for a lock another run holds
  bool dry_run = false;             // --dry-run: everything up to the change, nothing written
  bool json = false;                // --json: the result as one JSON object
  bool in_place = false;            // --in-place: the list written where it lies
  std::string problem;              // kUsageError: one line that names what is wrong
};

}  // namespace btq
