#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace btq {

// On Windows every text the program reads or writes, typed or given as an argument, and every
// name it hands to the system is spelt in one code page, the one a DOS game reads its files in:
// the console's input code page, or the OEM code page when the program has no console or the
// console's page is UTF-8 (65001), which no DOS program reads, and 437 where the OEM code page is
// UTF-8 too. The texts keep these bytes as they are; the system's calls take names in UTF-16,
// converted at the call, and keys arrive in UTF-16 whatever the console's page. The page is fixed
// at the first call.
unsigned ProgramCodePage();

// The text in UTF-16; nothing when its bytes are no text of the code page (a lead byte without
// its trail byte, a sequence the page does not define).
std::optional<std::wstring> ToUtf16(std::string_view text, unsigned code_page = ProgramCodePage());

// The text spelt in the code page; nothing when the page has no bytes for one of its characters.
// No character is replaced by a look-alike ("best fit") or by "?": either would name another
// file, or write a name that is no one's.
std::optional<std::string> FromUtf16(std::wstring_view text,
                                     unsigned code_page = ProgramCodePage());

// How many bytes the character at the start of `bytes` (which is not empty) takes in the code
// page: two for a lead byte of a page of two-byte characters with its trail byte, otherwise one.
// In UTF-8 no byte of a longer character is one of ASCII, so a walk by bytes finds the same
// separators there.
std::size_t CharacterLengthInPage(std::string_view bytes, unsigned code_page = ProgramCodePage());

// Whether two names in the program's code page are the same to the file system: equal in UTF-16
// but for case, as the system folds it. Bytes that are no text of the page are compared as bytes.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b);

// The text for a message: its characters in the program's code page, and those the page lacks
// as their code points ("<U+0416>"), so that the message itself writes no "?".
std::string Described(std::wstring_view text);

}  // namespace btq
