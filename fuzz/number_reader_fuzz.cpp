// Fuzz target: the number reader on arbitrary typed lines.
//
// The input is one typed line. The pure reader (FindNumberRun and ParseNumber) and the console's
// AskNumber, fed the line through a scripted terminal, must both give exactly what the model
// below gives: a value, or runtime error 106, and nothing else.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/number_reader.h"
#include "fuzz_check.h"
#include "support/scripted_terminal.h"

namespace btq {
namespace {

// What reading the line gives: no run at all, a value, or not a number (runtime error 106).
struct ModelResult {
  bool has_run = false;
  std::optional<std::int32_t> value;
};

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The rules, by comparing digit strings rather than by arithmetic that could overflow: skip
// characters up to space, take the run of characters above space, keep its first 32, an optional
// sign, then decimal digits within -2147483648..2147483647, or '$' and hexadecimal digits that
// fit 32 bits (negated as a 32-bit pattern after '-').
ModelResult Model(std::string_view line) {
  ModelResult result;
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32) ++start;
  if (start == line.size()) return result;
  result.has_run = true;
  std::string run;
  for (std::size_t i = start; i < line.size() && static_cast<unsigned char>(line[i]) > 32; ++i) {
    run.push_back(line[i]);
  }
  run = run.substr(0, 32);

  bool negative = false;
  std::string_view body = run;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  const bool hex = !body.empty() && body[0] == '$';
  if (hex) body.remove_prefix(1);
  if (body.empty()) return result;
  for (char c : body) {
    if (hex ? !IsHex(c) : !IsDecimal(c)) return result;
  }
  const std::size_t first_significant = body.find_first_not_of('0');
  const std::string_view digits =
      first_significant == std::string_view::npos ? "" : body.substr(first_significant);

  if (hex) {
    if (digits.size() > 8) return result;
    std::uint32_t bits = 0;
    for (char c : digits) {
      const unsigned digit = IsDecimal(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      bits = bits << 4 | digit;
    }
    if (negative) bits = ~bits + 1;
    result.value = static_cast<std::int32_t>(bits);
    return result;
  }
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) {
    return result;
  }
  std::int64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + (c - '0');
  result.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return result;
}

void CheckPureReader(std::string_view line, const ModelResult& model) {
  const std::optional<std::string_view> run = FindNumberRun(line);
  FUZZ_CHECK(run.has_value() == model.has_run);
  if (!run) return;
  FUZZ_CHECK(!run->empty() && run->size() <= kMaxNumberRun);
  FUZZ_CHECK(ParseNumber(*run) == model.value);
}

// The line as typed keys: only what the line editor keeps (characters from space up, but not
// DEL, which the keyboard reads as Backspace), cut where the editor stops taking characters.
std::string AsTypedLine(std::string_view bytes) {
  std::string line;
  for (char c : bytes) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 32 && code != 127 && line.size() < 126) line.push_back(c);
  }
  return line;
}

void CheckConsole(const std::string& typed) {
  const ModelResult model = Model(typed);
  // A line without a run is passed over; the next line holds a plain 7.
  testing::ScriptedTerminal terminal;
  terminal.Type(typed).Type("\r7\r");
  Console console(terminal);
  std::int32_t number = 0;
  const IoError error = console.AskNumber(&number);
  if (!model.has_run) {
    FUZZ_CHECK(error == kIoOk && number == 7);
  } else if (model.value) {
    FUZZ_CHECK(error == kIoOk && number == *model.value);
  } else {
    FUZZ_CHECK(error == kInvalidNumber);
  }
}

}  // namespace
}  // namespace btq

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  btq::CheckPureReader(line, btq::Model(line));
  btq::CheckConsole(btq::AsTypedLine(line));
  return 0;
}
