#pragma once

#include "base/stop.h"

namespace btq {

// The stop handler of a run from the command line: every stop is told on standard error, never
// on standard output, as a plain line of the platform: the runtime-error line after a line
// "btqcfg: PATH: what happened" that names the failure, or "^C" after a break. A command with
// --json writes its object on standard output first. It asks for no memory, so that running out
// of it is told as well. Set before anything else can stop the run.
StopHandler& ScriptedRunStops();

}  // namespace btq
