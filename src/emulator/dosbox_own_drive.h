#pragma once

#include <string_view>

#include "emulator/dos_names.h"

namespace btq {

// DOSBox's own drive, which shows no host folder but the programs DOSBox brings, where the drive
// map names no folder for it.
inline constexpr char kDosBoxOwnDrive = 'Z';

// Whether DOSBox 0.74's own drive holds the file `name` in the directory `dir`: a name of its
// programs, in any case, in the root of that drive ("Z:\COMMAND.COM").
bool OnDosBoxOwnDrive(const DosPath& dir, std::string_view name);

}  // namespace btq
