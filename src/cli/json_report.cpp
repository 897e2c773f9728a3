/*
 * Writes what a command found, or why it stopped, as one JSON object, sent to the sink piece by
 * piece. WriteResultObject and WriteStopObject each open an ObjectWriter, let WriteHead put the
 * common members first, add their own and close the object with End. Texts pass through
 * WriteJsonString, which does the escaping, and the nested values of an answer through
 * WriteJsonValue, which calls itself. Since pieces go out at once, the order of the calls is the
 * order of the members.
 */
#include "cli/json_report.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/json_text.h"

namespace btq {
namespace {

void WriteNumber(JsonSink& sink, long long number) {
  // The longest long long takes 20 characters with its sign, so to_chars cannot run out of room
  // and its error is dropped.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  static_cast<void>(error);
  sink.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// Writes the members of an object one after the other, with the commas between them.
class ObjectWriter {
 public:
  // The brace is written on construction, but no destructor closes it: End must be called once,
  // after the last member.
  explicit ObjectWriter(JsonSink& sink) : sink_(sink) { sink_.Write("{"); }
  void End() { sink_.Write("}"); }

  // Exactly one value must be written after each key. The comma goes before every key but the
  // first, as in {"a":1,"b":2}.
  void Key(std::string_view key) {
    if (!first_) sink_.Write(",");
    first_ = false;
    WriteJsonString(sink_, key);
    sink_.Write(":");
  }
  void String(std::string_view key, std::string_view value) {
    Key(key);
    WriteJsonString(sink_, value);
  }
  void StringOrNull(std::string_view key, std::string_view value) {
    if (!value.empty()) return String(key, value);
    Key(key);
    sink_.Write("null");
  }
  void Bool(std::string_view key, bool value) {
    Key(key);
    sink_.Write(value ? "true" : "false");
  }
  void Number(std::string_view key, long long value) {
    Key(key);
    WriteNumber(sink_, value);
  }
  // For a value that no method here writes, such as an array or a nested object, put straight
  // after Key.
  JsonSink& sink() { return sink_; }

 private:
  JsonSink& sink_;
  bool first_ = true;
};

// The entry member is the entry formed, or `entry_found` where the command found it spelt
// otherwise.
void WriteHead(ObjectWriter& object, const JsonCommand& command, bool changed,
               std::string_view outcome, const std::vector<std::string>& entry_found = {}) {
  object.String("command", command.command);
  object.Bool("changed", changed);
  object.String("outcome", outcome);
  if (!command.has_game_dir) return;
  object.String("game_dir", command.game_dir);
  object.Key("entry");
  object.sink().Write("[");
  // With nothing found spelt otherwise, the array is the command and the title formed, and the
  // loop below adds nothing.
  if (entry_found.empty()) {
    WriteJsonString(object.sink(), command.entry_command);
    object.sink().Write(",");
    WriteJsonString(object.sink(), command.entry_title);
  }
  for (std::size_t index = 0; index < entry_found.size(); ++index) {
    if (index > 0) object.sink().Write(",");
    WriteJsonString(object.sink(), entry_found[index]);
  }
  object.sink().Write("]");
}

void WriteError(ObjectWriter& object, int code, std::string_view path, std::string_view reason) {
  object.Key("error");
  // The nested writer counts its own members, so its first key gets no comma whatever the outer
  // object already holds.
  ObjectWriter error(object.sink());
  error.Number("code", code);
  error.StringOrNull("path", path);
  error.String("reason", reason);
  error.End();
}

}  // namespace

JsonCommand& JsonCommandOfThisRun() {
  // Made at the first call and shared by the whole process: a change through the reference is seen
  // by every later caller.
  static JsonCommand command;
  return command;
}

// Each pass writes a run of plain bytes, then takes at least one byte more if text is left, so the
// loop ends on any input. An empty text gives "".
void WriteJsonString(JsonSink& sink, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  sink.Write("\"");
  while (!text.empty()) {
    // The longest run of ASCII that needs no escape goes as it is.
    std::size_t plain = 0;
    while (plain < text.size()) {
      const auto byte = static_cast<unsigned char>(text[plain]);
      if (byte >= 0x80 || byte < 0x20 || byte == '"' || byte == '\\') break;
      ++plain;
    }
    sink.Write(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) break;
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte >= 0x80) {
      const JsonCharacter character = JsonCharacterAt(text);
      // The length counts the bytes taken from the text, utf8_size those written. A length of 0
      // leaves the byte to be escaped by its number below.
      if (character.length > 0) {
        sink.Write(std::string_view(character.utf8, character.utf8_size));
        text.remove_prefix(character.length);
        continue;
      }
    }
    text.remove_prefix(1);
    if (byte == '"') {
      sink.Write("\\\"");
    } else if (byte == '\\') {
      sink.Write("\\\\");
    } else {
      const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xf]};
      sink.Write(std::string_view(escaped, sizeof escaped));
    }
  }
  sink.Write("\"");
}

void WriteJsonValue(JsonSink& sink, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::kString:
      WriteJsonString(sink, value.text());
      return;
    case JsonValue::Kind::kNumber:
      WriteNumber(sink, value.number());
      return;
    case JsonValue::Kind::kBool:
      sink.Write(value.truth() ? "true" : "false");
      return;
    case JsonValue::Kind::kNull:
      sink.Write("null");
      return;
    case JsonValue::Kind::kArray:
      sink.Write("[");
      for (std::size_t index = 0; index < value.values().size(); ++index) {
        if (index > 0) sink.Write(",");
        WriteJsonValue(sink, value.values()[index]);
      }
      sink.Write("]");
      return;
    case JsonValue::Kind::kObject: {
      ObjectWriter object(sink);
      // Keys and values are matched by index, so the members keep the order they are stored in.
      for (std::size_t index = 0; index < value.values().size(); ++index) {
        object.Key(value.keys()[index]);
        WriteJsonValue(sink, value.values()[index]);
      }
      object.End();
      return;
    }
  }
}

void WriteResultObject(JsonSink& sink, const JsonCommand& command, const CommandResult& result) {
  ObjectWriter object(sink);
  WriteHead(object, command, result.changed, result.outcome, result.entry_found);
  for (std::size_t index = 0; index < result.answer.values().size(); ++index) {
    object.Key(result.answer.keys()[index]);
    WriteJsonValue(sink, result.answer.values()[index]);
  }
  // The path alone decides whether there is an error member; a reason without a path is not
  // written. The code is the exit status, such as 65 for kDataError.
  if (!result.refused_path.empty()) {
    WriteError(object, ExitCode(result.status), result.refused_path, result.refused_why);
  }
  object.End();
}

void WriteStopObject(JsonSink& sink, const JsonCommand& command, std::string_view outcome, int code,
                     std::string_view path, std::string_view reason) {
  ObjectWriter object(sink);
  // A stop always reports changed as false, and gives the entry as formed, since no found lines
  // are passed.
  WriteHead(object, command, false, outcome);
  WriteError(object, code, path, reason);
  object.End();
}

}  // namespace btq
