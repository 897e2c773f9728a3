#pragma once

#include <string>
#include <string_view>

#include "cli/command_result.h"
#include "cli/json_value.h"

namespace btq {

// Takes the pieces of a JSON object as they are written; asks for no memory of its own.
class JsonSink {
 public:
  virtual void Write(std::string_view piece) = 0;

 protected:
  ~JsonSink() = default;
};

// What a run with --json tells of its command besides the result: its name, and the game
// directory and entry when the command has one. Kept from where the command begins, so that a
// stop can write its object from it without asking for memory.
struct JsonCommand {
  bool active = false;  // a command with --json has begun, and its object is not written yet
  std::string_view command = {};
  bool has_game_dir = false;
  std::string game_dir = {};       // the one spelling
  std::string entry_command = {};  // the entry's two lines
  std::string entry_title = {};
};

// The one JsonCommand of the run, for the stop path.
JsonCommand& JsonCommandOfThisRun();

// Writes `text`, one of the program's texts, as a JSON string, which is UTF-8: in quotes, with
// '"', '\' and the bytes below 32 escaped, its characters in UTF-8 (JsonCharacterAt: on Windows
// those of the program's code page), and each byte that makes no character (on Linux a name in
// another encoding than UTF-8) as "\u00XX".
void WriteJsonString(JsonSink& sink, std::string_view text);

// Writes `value` as JSON, with no space between its parts; its strings as WriteJsonString.
void WriteJsonValue(JsonSink& sink, const JsonValue& value);

// The object of a command's result, on one line:
//   {"command":...,"changed":...,"outcome":...,"game_dir":...,"entry":[...],ANSWER,
//    "error":{"code":...,"path":...,"reason":...}}
// game_dir and entry where the command has a game directory, ANSWER the members of the result's
// answer, error for a refusal, its code the exit status.
void WriteResultObject(JsonSink& sink, const JsonCommand& command, const CommandResult& result);

// The object of a command that stopped: outcome "failed" with the runtime error's number, or
// "broken-off" with 255, and what the stop line names. An empty path is written as null.
void WriteStopObject(JsonSink& sink, const JsonCommand& command, std::string_view outcome, int code,
                     std::string_view path, std::string_view reason);

}  // namespace btq
