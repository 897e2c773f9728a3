#pragma once

namespace btq {

// What the program is asked to do by its arguments.
enum class Request {
  kMenu,  // no command: the interactive menu
  kHelp,
  kVersion,
  kInstall,
  kUninstall,
  kStatus,
  kShow,
  kConfigure,
  kCheck,
  kUsageError,
};

}  // namespace btq
