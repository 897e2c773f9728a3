/*
 * Holds the JSON writer to the exact text it produces. One test writes single values, the other a
 * whole result object, and both collect the writer's pieces in a string sink and compare the
 * joined text. The rows beyond ASCII expect the text to be read as UTF-8, as the Linux
 * JsonCharacterAt reads it.
 */
#include "cli/json_report.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/json_value.h"

namespace btq::testing {
namespace {

// Used as a local object, since JsonSink's protected destructor allows no deletion through the
// base.
struct StringSink final : JsonSink {
  // The bytes are copied at once, so a piece need not outlive the call.
  void Write(std::string_view piece) override { text.append(piece); }
  std::string text;
};

// A new sink for each value keeps one row's text out of the next.
std::string Written(const JsonValue& value) {
  StringSink sink;
  WriteJsonValue(sink, value);
  return sink.text;
}

TEST(JsonReportTest, WritesAValueAsItWasBuilt) {
  struct Row {
    const char* name;
    JsonValue value;
    std::string json;
  };
  const Row rows[] = {
      {"a plain string", JsonValue::String("Night Owl"), R"("Night Owl")"},
      {"quotes, backslashes and control bytes escaped", JsonValue::String("a\"b\\c\r\n\x1f"),
       R"("a\"b\\c\u000d\u000a\u001f")"},
      {"UTF-8 as it is", JsonValue::String("\xc3\xa9"), "\"\xc3\xa9\""},
      {"a byte that is no UTF-8", JsonValue::String("\x82st"), R"("\u0082st")"},
      {"UTF-8 after bytes that are none, and a lead byte cut short",
       JsonValue::String("\xe9\xc3\xa9\xf0\x9f\x98\x80\xe2\x82"),
       "\"\\u00e9\xc3\xa9\xf0\x9f\x98\x80\\u00e2\\u0082\""},
      {"an empty string", JsonValue::String(""), R"("")"},
      {"a number", JsonValue::Number(32767), "32767"},
      {"a negative number", JsonValue::Number(-9223372036854775807 - 1), "-9223372036854775808"},
      {"true", JsonValue::Bool(true), "true"},
      {"false", JsonValue::Bool(false), "false"},
      {"null", JsonValue::Null(), "null"},
      {"an empty array", JsonValue::Array(), "[]"},
      {"an empty object", JsonValue::Object(), "{}"},
      {"an array's items in their order",
       JsonValue::Array().Append(JsonValue::Number(2)).Append(JsonValue::String("x")),
       R"([2,"x"])"},
      {"an object's members in the order they were added",
       JsonValue::Object()
           .Add("zeta", JsonValue::Number(1))
           .Add("alpha", JsonValue::Bool(false))
           .Add("mid", JsonValue::String("m")),
       R"({"zeta":1,"alpha":false,"mid":"m"})"},
      {"a key escaped as a string", JsonValue::Object().Add("a\"b", JsonValue::Number(0)),
       R"({"a\"b":0})"},
      {"objects within an array within an object",
       JsonValue::Object().Add("problems",
                               JsonValue::Array()
                                   .Append(JsonValue::Object()
                                               .Add("line", JsonValue::Number(3))
                                               .Add("text", JsonValue::String("t")))
                                   .Append(JsonValue::Object().Add("line", JsonValue::Number(5)))),
       R"({"problems":[{"line":3,"text":"t"},{"line":5}]})"},
  };
  for (const Row& row : rows) {
    // Names the row in a failure message; EXPECT_EQ lets the remaining rows run after one fails.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Written(row.value), row.json);
  }
}

// A command's answer goes between what every object holds and the error, in its order, so that
// a new member needs nothing of the writer.
TEST(JsonReportTest, TheAnswerGoesBetweenTheHeadAndTheError) {
  const JsonCommand command = {.active = true,
                               .command = "check",
                               .has_game_dir = true,
                               .game_dir = "/srv/vorn/",
                               .entry_command = "/srv/btq/BTQ.EXE * /srv/vorn/",
                               .entry_title = "`0Beyond The Quarry"};
  // The result leaves `changed` unset, and the object still has to say false.
  CommandResult result = {.status = ExitStatus::kAnswerIsNo,
                          .outcome = "list-read-amiss",
                          .refused_path = "/srv/vorn/3rdparty.dat",
                          .refused_why = "why"};
  // Added against alphabetical order, so that a writer sorting the keys would fail here.
  result.answer.Add("second", JsonValue::Array()).Add("first", JsonValue::Number(1));
  StringSink sink;
  WriteResultObject(sink, command, result);
  // The two entry fields come out as one array, and the status kAnswerIsNo as the error's code 1.
  EXPECT_EQ(sink.text, R"({"command":"check","changed":false,"outcome":"list-read-amiss",)"
                       R"("game_dir":"/srv/vorn/","entry":["/srv/btq/BTQ.EXE * /srv/vorn/",)"
                       R"("`0Beyond The Quarry"],"second":[],"first":1,)"
                       R"("error":{"code":1,"path":"/srv/vorn/3rdparty.dat","reason":"why"}})");
}

}  // namespace
}  // namespace btq::testing
