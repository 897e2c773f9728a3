#include "files/path_win32.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_page_win32.h"
#include "base/failure_note.h"
#include "base/text.h"
#include "files/path.h"

namespace btq {

namespace {

std::size_t ProgramPageCharacterLength(std::string_view bytes) {
  return CharacterLengthInPage(bytes);
}

bool SameProgramPageName(std::string_view a, std::string_view b) {
  return SameNameIgnoringCase(a, b);
}

}  // namespace

const HostPaths kHostPaths{'\\', true, true, ProgramPageCharacterLength, SameProgramPageName};

namespace {

// A name the system writes into a buffer: `fill` returns the name's length, the size the buffer
// must have when it is too small, or 0 when it fails.
template <typename Fill>
std::optional<std::wstring> Filled(Fill fill) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::nullopt;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

// The name without a prefix that asks the system to take it as it stands ("\\?\C:\x",
// "\\.\C:\x", "\\?\UNC\server\share"), which names the same directory.
std::wstring WithoutPrefix(const std::wstring& name) {
  for (std::wstring_view prefix : {L"\\\\?\\UNC\\", L"\\\\.\\UNC\\"}) {
    if (name.starts_with(prefix)) return L"\\\\" + name.substr(prefix.size());
  }
  for (std::wstring_view prefix : {L"\\\\?\\", L"\\\\.\\"}) {
    if (name.starts_with(prefix)) return name.substr(prefix.size());
  }
  return name;
}

// Whether the name starts from a root or names a drive: "\bbs", "Z:bbs", "Z:\bbs",
// "\\server\share"; any other name is relative to the module directory.
bool FromARootOrDrive(std::wstring_view name) {
  return name.starts_with(L'\\') || (name.size() >= 2 && name[1] == L':');
}

// Where the parts of a whole name begin: after "Z:\" or after "\\server\share\".
std::size_t RootLength(const std::wstring& full) {
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return 3;
  if (!full.starts_with(L"\\\\")) return 0;
  const std::size_t server_end = full.find(L'\\', 2);
  if (server_end == std::wstring::npos) return full.size();
  const std::size_t share_end = full.find(L'\\', server_end + 1);
  return share_end == std::wstring::npos ? full.size() : share_end + 1;
}

// The whole name with each of its parts as the directory that holds it stores it (the case of
// its letters, and the long name for a short one), as far as the parts exist; the parts after
// the first that does not stay as given. A link or a junction is a part like any other, not
// followed. (Wine's GetLongPathNameW leaves the case of some parts as given.)
std::wstring AsStored(const std::wstring& full) {
  std::size_t at = RootLength(full);
  std::wstring stored = full.substr(0, at);
  while (at < full.size()) {
    std::size_t end = full.find(L'\\', at);
    if (end == std::wstring::npos) end = full.size();
    std::wstring part = full.substr(at, end - at);
    // A part with a wildcard would find another name.
    bool found = false;
    if (!part.empty() && part.find_first_of(L"*?") == std::wstring::npos) {
      WIN32_FIND_DATAW data;
      const HANDLE listing = FindFirstFileW((stored + part).c_str(), &data);
      if (listing != INVALID_HANDLE_VALUE) {
        FindClose(listing);
        part = data.cFileName;
        found = true;
      }
    }
    if (!found) return stored + full.substr(at);
    stored += part;
    if (end < full.size()) stored.push_back(L'\\');
    at = end + 1;
  }
  return stored;
}

// Whether the part, before its first dot and without the spaces that end that, is the name of a
// device: the system opens the device for such a name in any folder.
bool IsDeviceName(std::wstring_view part) {
  std::wstring_view base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (SameNameIgnoringCase(base, device)) return true;
  }
  if (base.size() != 4 || base[3] < L'1' || base[3] > L'9') return false;
  return SameNameIgnoringCase(base.substr(0, 3), L"COM") ||
         SameNameIgnoringCase(base.substr(0, 3), L"LPT");
}

// What keeps the part from being a name of a file or folder, or nothing.
std::optional<std::string> PartProblem(std::wstring_view part) {
  const std::string named = Quoted(Described(part));
  for (const wchar_t c : part) {
    if (c < 32) return named + " holds a control character, which no name may hold";
    if (std::wstring_view(L"\"*:<>?|").find(c) != std::wstring_view::npos) {
      return named + " holds the character " + Quoted(Described(std::wstring_view(&c, 1))) +
             ", which no name may hold";
    }
  }
  if (IsDeviceName(part)) return named + " is the name of a device, not of a folder";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TrimmedPartProblem(std::wstring_view name) {
  for (std::size_t at = 0; at < name.size();) {
    std::size_t end = name.find_first_of(L"\\/", at);
    if (end == std::wstring_view::npos) end = name.size();
    const std::wstring_view part = name.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == L"." || part == L".." || part == L"?") continue;
    if (part.back() != L'.' && part.back() != L' ') continue;
    std::wstring_view kept = part;
    while (!kept.empty() && (kept.back() == L'.' || kept.back() == L' ')) kept.remove_suffix(1);
    return Quoted(Described(part)) + " ends with " + (part.back() == L'.' ? "a dot" : "a space") +
           ", which the system takes off: it would open " + Quoted(Described(kept));
  }
  return std::nullopt;
}

std::optional<std::string> DirectoryNameProblem(std::string_view directory) {
  const std::optional<std::wstring> wide = ToUtf16(directory);
  if (!wide) return std::nullopt;  // the spelling tells
  std::wstring name = WithoutPrefix(*wide);
  std::size_t at = name.size() >= 2 && name[1] == L':' ? 2 : 0;
  while (at < name.size()) {
    std::size_t end = name.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = name.size();
    const std::wstring_view part = std::wstring_view(name).substr(at, end - at);
    if (std::optional<std::string> problem = PartProblem(part)) return problem;
    at = end + 1;
  }
  return std::nullopt;
}

// The name is made whole by the system (GetFullPathNameW), which takes a name from the root of
// the current drive or relative to a drive ("\bbs\vorn", "Z:..\vorn") from its current
// directories, and drops "." and ".." parts, doubled separators and the dots and spaces that end
// a part, as it does for every name it opens. Empty, with the failure noted, for a name the
// system cannot take or one the program's code page cannot spell once it is whole.
std::string DirectorySpelling(std::string_view base, std::string_view directory) {
  const std::string given(directory);
  std::optional<std::wstring> name = ToUtf16(given);
  const std::optional<std::wstring> module_dir = ToUtf16(base);
  if (!name || !module_dir) {
    NoteFailure(kPathNotFound, name ? base : given, "not a name in the console's code page");
    return std::string();
  }
  std::replace(name->begin(), name->end(), L'/', L'\\');
  // Such a name is opened as it stands, and would be another one without its prefix.
  if (name->starts_with(L"\\\\?\\")) {
    if (std::optional<std::string> trimmed = TrimmedPartProblem(*name)) {
      NoteRefusal(kPathNotFound, given, *trimmed);
      return std::string();
    }
  }
  std::wstring unprefixed = WithoutPrefix(*name);
  if (!FromARootOrDrive(unprefixed)) unprefixed.insert(0, *module_dir);
  const std::optional<std::wstring> full = Filled([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(unprefixed.c_str(), size, buffer, nullptr);
  });
  if (!full) {
    NoteFailure(kPathNotFound, given, "a name the system cannot take");
    return std::string();
  }
  std::wstring spelling = AsStored(*full);
  if (spelling.size() >= 2 && spelling[1] == L':' && spelling[0] >= L'a' && spelling[0] <= L'z') {
    spelling[0] = static_cast<wchar_t>(spelling[0] - L'a' + L'A');
  }
  // The system keeps no case of a server's or a share's name: in lower case, so that every node
  // names one share alike.
  if (spelling.starts_with(L"\\\\")) {
    const int root = static_cast<int>(RootLength(spelling));
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, spelling.data(), root, spelling.data(),
                  root, nullptr, nullptr, 0);
  }
  if (spelling.empty() || spelling.back() != L'\\') spelling.push_back(L'\\');
  std::optional<std::string> spelt = FromUtf16(spelling);
  if (!spelt) {
    NoteFailure(kPathNotFound, Described(spelling),
                "code page " + std::to_string(ProgramCodePage()) + " cannot hold the name");
    return std::string();
  }
  return *spelt;
}

}  // namespace btq
