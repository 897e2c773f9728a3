// Checks against a table, run under wine by tests/wine/run.sh, which names the program refuses
// as names the system would take for another: a part with a character no name may hold, a
// device's name, and a part whose ending dots and spaces the system would take off. Prints each
// failing row and exits 1 if any failed. Run without a console: the names are in code page 437.
#include <cstdio>
#include <optional>
#include <string>

#include "files/path.h"
#include "files/path_win32.h"

namespace {

struct Row {
  const char* name;
  std::optional<std::string> problem;
};

const Row kDirectoryNames[] = {
    {"C:\\BBS\\VORN", std::nullopt},
    {"C:\\BBS\\VORN\\", std::nullopt},
    {"C:VORN", std::nullopt},
    {"\\\\?\\C:\\BBS\\VORN", std::nullopt},
    {"\\\\?\\UNC\\server\\share\\VORN", std::nullopt},
    {"\\\\server\\share\\VORN", std::nullopt},
    {"C:\\BBS\\..\\VORN\\.", std::nullopt},
    {"C:/BBS/CONSOLE", std::nullopt},
    {"C:\\BBS\\COM0", std::nullopt},
    {"C:\\BBS\\LPT10", std::nullopt},
    {"C:\\BBS\\v\x94rn", std::nullopt},
    {"C:\\BBS\\CON", "'CON' is the name of a device, not of a folder"},
    {"C:\\BBS\\con.txt.bak\\x", "'con.txt.bak' is the name of a device, not of a folder"},
    {"C:\\BBS\\NUL  ", "'NUL  ' is the name of a device, not of a folder"},
    {"C:/BBS/aux", "'aux' is the name of a device, not of a folder"},
    {"C:\\BBS\\Com9", "'Com9' is the name of a device, not of a folder"},
    {"C:\\BBS\\LPT1.DAT", "'LPT1.DAT' is the name of a device, not of a folder"},
    {"C:\\BBS\\CONOUT$", "'CONOUT$' is the name of a device, not of a folder"},
    {"\\\\.\\PRN", "'PRN' is the name of a device, not of a folder"},
    {"C:\\BBS\\vo|rn", "'vo|rn' holds the character '|', which no name may hold"},
    {"C:\\BBS\\VORN\"", "'VORN\"' holds the character '\"', which no name may hold"},
    {"C:\\BBS\\VORN:x", "'VORN:x' holds the character ':', which no name may hold"},
    {"C:\\BBS\\*", "'*' holds the character '*', which no name may hold"},
    {"C:\\BBS\\V?RN", "'V?RN' holds the character '?', which no name may hold"},
    {"C:\\BBS\\<VORN>", "'<VORN>' holds the character '<', which no name may hold"},
    {"C:\\BBS\\VO\tRN", "'VO\tRN' holds a control character, which no name may hold"},
};

const Row kTrimmedNames[] = {
    {"C:\\BBS\\VORN", std::nullopt},
    {"C:\\BBS\\.\\..\\VORN\\", std::nullopt},
    {"\\\\?\\C:\\BBS\\VORN", std::nullopt},
    {"C:\\BBS\\VORN.GAM", std::nullopt},
    {"C:\\BBS\\VORN.", "'VORN.' ends with a dot, which the system takes off: it would open 'VORN'"},
    {"\\\\?\\C:\\BBS\\VORN \\x",
     "'VORN ' ends with a space, which the system takes off: it would open 'VORN'"},
    {"C:\\BBS. .\\VORN",
     "'BBS. .' ends with a dot, which the system takes off: it would open 'BBS'"},
};

}  // namespace

int main() {
  int failed = 0;
  for (const Row& row : kDirectoryNames) {
    const std::optional<std::string> problem = btq::DirectoryNameProblem(row.name);
    if (problem != row.problem) {
      std::printf("DirectoryNameProblem '%s': %s\n", row.name,
                  problem ? problem->c_str() : "no problem");
      ++failed;
    }
  }
  for (const Row& row : kTrimmedNames) {
    const std::string name(row.name);
    const std::optional<std::string> problem =
        btq::TrimmedPartProblem(std::wstring(name.begin(), name.end()));
    if (problem != row.problem) {
      std::printf("TrimmedPartProblem '%s': %s\n", row.name,
                  problem ? problem->c_str() : "no problem");
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
