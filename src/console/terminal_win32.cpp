#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/code_page_win32.h"
#include "console/keys.h"
#include "console/pc_keys.h"
#include "console/terminal.h"
#include "console/utf8.h"
#include "console/windows_console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace btq {
namespace {

// Set by the console's control handler, which runs on a thread of its own and does nothing else
// but wake the main thread where it waits for a key.
std::atomic<bool> break_requested{false};
HANDLE wake_event = nullptr;
HANDLE main_thread = nullptr;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:  // only when sent by another program: typed, Ctrl-C is a key
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      break_requested = true;
      if (wake_event != nullptr) SetEvent(wake_event);
      // A read of piped input does not wait on the event; cancel it instead.
      if (main_thread != nullptr) CancelSynchronousIo(main_thread);
      // The system ends the program when the handler of a closed console returns; waiting here
      // gives the main thread the time to write "^C" and exit with its own status.
      if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

struct ScanCodeOf {
  WORD virtual_key;
  std::uint8_t scan_code;
};

// The keys without a character, named by their virtual key so that the scan code does not
// depend on the keyboard or on how the console learned of the key.
constexpr ScanCodeOf kExtendedKeys[] = {
    {VK_UP, scan::kUp},         {VK_DOWN, scan::kDown},     {VK_LEFT, scan::kLeft},
    {VK_RIGHT, scan::kRight},   {VK_HOME, scan::kHome},     {VK_END, scan::kEnd},
    {VK_PRIOR, scan::kPageUp},  {VK_NEXT, scan::kPageDown}, {VK_INSERT, scan::kInsert},
    {VK_DELETE, scan::kDelete}, {VK_F1, scan::kF1},         {VK_F2, scan::kF1 + 1},
    {VK_F3, scan::kF1 + 2},     {VK_F4, scan::kF1 + 3},     {VK_F5, scan::kF1 + 4},
    {VK_F6, scan::kF1 + 5},     {VK_F7, scan::kF1 + 6},     {VK_F8, scan::kF1 + 7},
    {VK_F9, scan::kF1 + 8},     {VK_F10, scan::kF1 + 9},    {VK_F11, scan::kF11},
    {VK_F12, scan::kF12},
};

// Keys that only change other keys, and make none of their own.
bool IsModifier(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// A standard handle the program was started without (none, or one that names nothing open) is
// replaced by the null device, so that a handle of the program's own files can never be taken
// for it: a missing input then reads as the end of input, and a missing output takes what is
// written and loses it.
HANDLE ClaimStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetLastError(NO_ERROR);
    if (GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR) return handle;
  }
  const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
  const HANDLE null_device = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (null_device == INVALID_HANDLE_VALUE) return handle;
  SetStdHandle(which, null_device);
  return null_device;
}

// The bytes of a character in the program's code page make one key.
Key CharacterKey(std::string_view bytes) {
  Key key{static_cast<std::uint8_t>(bytes[0]), 0};
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    key.more_bytes[i - 1] = static_cast<std::uint8_t>(bytes[i]);
  }
  key.more_count = static_cast<std::uint8_t>(bytes.size() - 1);
  return key;
}

// How many bytes the character at the start of `bytes` takes in `code_page`.
std::size_t CharacterLengthIn(std::string_view bytes, unsigned code_page) {
  if (code_page == CP_UTF8) return Utf8CharacterLength(bytes);
  return CharacterLengthInPage(bytes, code_page);
}

// The same in the program's code page.
std::size_t CodePageCharacterLength(std::string_view bytes) {
  return CharacterLengthIn(bytes, ProgramCodePage());
}

// The page of the bytes of input that is no console: the console's input code page, or the OEM
// code page without a console.
unsigned InputBytesCodePage() {
  const UINT console = GetConsoleCP();
  return console != 0 ? console : GetOEMCP();
}

}  // namespace

// Converted a piece at a time, whole characters each, in a buffer of its own: the stop path
// writes its last words here and asks for no memory. Without the strict flag, a byte that is
// no character of the page is shown as the system's replacement rather than not at all.
bool WriteToConsole(void* console, std::string_view bytes, unsigned code_page) {
  constexpr std::size_t kPiece = 512;  // no character of a page is more UTF-16 than bytes
  wchar_t wide[kPiece];
  while (!bytes.empty()) {
    std::size_t piece = 0;
    while (piece < bytes.size()) {
      const std::size_t next = CharacterLengthIn(bytes.substr(piece), code_page);
      if (piece + next > kPiece) break;
      piece += next;
    }
    const int units =
        MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(piece), wide, kPiece);
    bytes.remove_prefix(piece);
    for (DWORD done = 0; done < static_cast<DWORD>(units);) {
      DWORD written = 0;
      if (!WriteConsoleW(console, wide + done, units - done, &written, nullptr) || written == 0) {
        return false;
      }
      done += written;
    }
  }
  return true;
}

namespace {

// The PC key of a key press with `character`, the bytes of its character in the program's code
// page (none for a key without one): its character code, or 0 and the scan code; Shift, Ctrl
// and Alt give the PC's codes for the combination. AltGr (reported as Ctrl and Alt together)
// makes characters, which stay as they are.
std::optional<Key> KeyOfPress(const KEY_EVENT_RECORD& press, std::string_view character) {
  const WORD virtual_key = press.wVirtualKeyCode;
  const DWORD state = press.dwControlKeyState;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  unsigned modifiers = 0;
  if ((state & SHIFT_PRESSED) != 0) modifiers |= modifier::kShift;
  if (ctrl) modifiers |= modifier::kCtrl;
  if (alt) modifiers |= modifier::kAlt;
  if (!character.empty()) {
    const Key key = CharacterKey(character);
    const bool control_character = key.code < 32 || key.code == 127;
    if (ctrl && alt && !control_character) return key;
    // Ctrl-Backspace gives DEL; with Alt held too it is Alt-Backspace (wine reports a
    // terminal's Esc DEL so).
    if (alt && virtual_key == VK_BACK) return WithModifiers(Key{kBackspaceCode, 0}, modifiers);
    return WithModifiers(key, modifiers);
  }
  // Some consoles (wine's among them) give Esc no character code.
  if (virtual_key == VK_ESCAPE) return WithModifiers(Key{kEscCode, 0}, modifiers);
  if (IsModifier(virtual_key)) return std::nullopt;
  for (const ScanCodeOf& key : kExtendedKeys) {
    if (key.virtual_key == virtual_key) return WithModifiers(Extended(key.scan_code), modifiers);
  }
  if (virtual_key == '2' && ctrl) return Extended(scan::kCtrlAt);
  if (press.wVirtualScanCode != 0 && press.wVirtualScanCode < 256) {
    return Extended(static_cast<std::uint8_t>(press.wVirtualScanCode));
  }
  return std::nullopt;
}

// The Windows console. Keys come from ReadConsoleInput as PC keys; colours and clearing go
// through the console calls. When the input is not a console (a pipe or a file), its bytes are
// read through the KeyReader as on POSIX; when the output is not one, only text is written.
class Win32Terminal final : public Terminal, private ByteSource {
 public:
  Win32Terminal()
      : input_(ClaimStandardHandle(STD_INPUT_HANDLE)),
        output_(ClaimStandardHandle(STD_OUTPUT_HANDLE)) {
    ClaimStandardHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    input_is_console_ = GetConsoleMode(input_, &mode) != 0;
    CONSOLE_SCREEN_BUFFER_INFO screen;
    output_is_console_ = GetConsoleScreenBufferInfo(output_, &screen) != 0;
    if (output_is_console_) found_attributes_ = screen.wAttributes;
    abilities_ = ConsoleCallAbilities(output_is_console_, std::getenv("NO_COLOR"));
    wake_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
  }

  std::optional<Key> ReadKey() override {
    if (!input_is_console_) return InProgramCodePage(keys_.Next());
    for (;;) {
      if (break_requested) return std::nullopt;
      if (repeats_ > 0) {
        --repeats_;
        return repeated_;
      }
      HANDLE waits[2] = {input_, wake_event};
      const DWORD ready =
          WaitForMultipleObjects(wake_event != nullptr ? 2 : 1, waits, FALSE, INFINITE);
      if (break_requested) return std::nullopt;
      if (ready == WAIT_OBJECT_0 + 1) continue;
      if (ready != WAIT_OBJECT_0) return std::nullopt;
      INPUT_RECORD record;
      DWORD got = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &got)) return std::nullopt;
      if (got == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      std::optional<Key> key = KeyOf(record.Event.KeyEvent);
      if (!key) continue;
      if (record.Event.KeyEvent.wRepeatCount > 1) {
        repeated_ = *key;
        repeats_ = record.Event.KeyEvent.wRepeatCount - 1;
      }
      return key;
    }
  }

  // On a console the bytes are shown as the characters they are in the program's code page,
  // whatever the console's output code page: the echo of a key is the character typed. The
  // program writes whole characters, so a write is converted on its own.
  void Write(std::string_view bytes) override {
    if (output_is_console_) {
      WriteToConsole(output_, bytes, ProgramCodePage());
      return;
    }
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
      if (!WriteFile(output_, bytes.data(), chunk, &written, nullptr) || written == 0) return;
      bytes.remove_prefix(written);
    }
  }

  void SetForeground(int pc_colour) override {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(output_, &screen)) return;
    SetConsoleTextAttribute(output_,
                            static_cast<WORD>((screen.wAttributes & ~0x0F) | (pc_colour & 0x0F)));
  }

  void ResetForeground() override { SetConsoleTextAttribute(output_, found_attributes_); }

  void ClearScreen() override {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(output_, &screen)) return;
    const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    const COORD home = {0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_, L' ', cells, home, &done);
    FillConsoleOutputAttribute(output_, screen.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(output_, home);
  }

  bool BreakPending() override { return break_requested; }

  // The console's break event sets the wake event.
  bool WaitForBreak(int milliseconds) override {
    if (break_requested) return true;
    if (wake_event != nullptr) {
      WaitForSingleObject(wake_event, static_cast<DWORD>(milliseconds));
    } else {
      Sleep(static_cast<DWORD>(milliseconds));
    }
    return break_requested;
  }

  void DiscardInput() override {
    repeats_ = 0;
    if (input_is_console_) FlushConsoleInputBuffer(input_);
  }

  bool OutputIsTerminal() const override { return output_is_console_; }
  ScreenAbilities Abilities() const override { return abilities_; }

  CharacterLength Characters() const override { return CodePageCharacterLength; }

  // Keys one at a time and unechoed; Ctrl-C arrives as the key 3 instead of a signal.
  void EnterRawMode() override {
    if (raw_ || !input_is_console_ || !GetConsoleMode(input_, &found_mode_)) return;
    const DWORD raw =
        found_mode_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                          ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    if (SetConsoleMode(input_, raw)) raw_ = true;
  }

  void LeaveRawMode() override {
    if (!raw_) return;
    SetConsoleMode(input_, found_mode_);
    raw_ = false;
  }

 private:
  // The bytes of input that is not a console. The short wait that tells Esc from a sequence
  // is kept for a pipe by looking into it; any other file has its bytes at once.
  Input ReadByte(std::uint8_t* byte, int timeout_ms) override {
    if (break_requested) return Input::kBreak;
    if (timeout_ms >= 0) {
      for (int waited = 0;; waited += 5) {
        DWORD available = 0;
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) break;
        if (available > 0) break;
        if (waited >= timeout_ms) return Input::kTimeout;
        Sleep(5);
      }
    }
    DWORD got = 0;
    const BOOL read = ReadFile(input_, byte, 1, &got, nullptr);
    if (break_requested) return Input::kBreak;
    return read && got == 1 ? Input::kByte : Input::kEnd;
  }

  bool InputIsTerminal() const override { return input_is_console_; }

  // A key read from bytes of the input's page with its character spelt in the program's, where
  // the two differ (a console in UTF-8 has the OEM code page for the program); one the program's
  // page has no bytes for is a key without a character code, as a typed one is.
  std::optional<Key> InProgramCodePage(std::optional<Key> key) const {
    if (!key || key->code < 0x80 || input_page_ == ProgramCodePage()) return key;
    const std::optional<std::wstring> character = ToUtf16(key->Character(), input_page_);
    const std::optional<std::string> bytes = character ? FromUtf16(*character) : std::nullopt;
    if (!bytes || bytes->empty() || bytes->size() > 4) return Extended(scan::kUnknown);
    return CharacterKey(*bytes);
  }

  // The key of a press, its character spelt in the program's code page. A character that the
  // page has no bytes for is typed as no look-alike and no "?": it is a key without a character
  // code (scan::kUnknown), which a line ignores. A character beyond the first 65536 comes as two
  // presses, the surrogates of its UTF-16 form.
  std::optional<Key> KeyOf(const KEY_EVENT_RECORD& press) {
    const wchar_t unit = press.uChar.UnicodeChar;
    if (IS_HIGH_SURROGATE(unit)) {
      high_surrogate_ = unit;
      return std::nullopt;
    }
    std::wstring character;
    if (IS_LOW_SURROGATE(unit)) {
      if (high_surrogate_ == 0) return Extended(scan::kUnknown);
      character = {high_surrogate_, unit};
    } else if (unit != 0) {
      character.push_back(unit);
    }
    high_surrogate_ = 0;
    if (character.empty()) return KeyOfPress(press, {});
    const std::optional<std::string> bytes = FromUtf16(character);
    if (!bytes || bytes->empty() || bytes->size() > 4) return Extended(scan::kUnknown);
    return KeyOfPress(press, *bytes);
  }

  const HANDLE input_;
  const HANDLE output_;
  bool input_is_console_ = false;
  bool output_is_console_ = false;
  ScreenAbilities abilities_;
  WORD found_attributes_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  DWORD found_mode_ = 0;
  bool raw_ = false;
  Key repeated_;
  int repeats_ = 0;
  wchar_t high_surrogate_ = 0;
  const unsigned input_page_ = InputBytesCodePage();
  KeyReader keys_{*this, input_page_ == CP_UTF8};
};

}  // namespace

Terminal& SystemTerminal() {
  static Win32Terminal terminal;
  return terminal;
}

}  // namespace btq
