#pragma once

#include <string>
#include <utility>
#include <vector>

namespace btq {

// A JSON value that a command builds for its answer, and the report writes as it is: a string,
// a whole number, true or false, null, an array, or an object whose members keep the order in
// which they were added.
class JsonValue {
 public:
  enum class Kind { kString, kNumber, kBool, kNull, kArray, kObject };

  static JsonValue String(std::string text) {
    JsonValue value(Kind::kString);
    value.text_ = std::move(text);
    return value;
  }
  static JsonValue Number(long long number) {
    JsonValue value(Kind::kNumber);
    value.number_ = number;
    return value;
  }
  static JsonValue Bool(bool truth) {
    JsonValue value(Kind::kBool);
    value.number_ = truth ? 1 : 0;
    return value;
  }
  static JsonValue Null() { return JsonValue(Kind::kNull); }
  static JsonValue Array() { return JsonValue(Kind::kArray); }
  static JsonValue Object() { return JsonValue(Kind::kObject); }

  // Adds an item at the end of an array.
  JsonValue& Append(JsonValue item) {
    values_.push_back(std::move(item));
    return *this;
  }
  // Adds a member at the end of an object.
  JsonValue& Add(std::string key, JsonValue value) {
    keys_.push_back(std::move(key));
    values_.push_back(std::move(value));
    return *this;
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  long long number() const { return number_; }
  bool truth() const { return number_ != 0; }
  // An array's items, or an object's members' values, in their order.
  const std::vector<JsonValue>& values() const { return values_; }
  // An object's members' keys, one for each of values().
  const std::vector<std::string>& keys() const { return keys_; }

 private:
  explicit JsonValue(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string text_;
  long long number_ = 0;
  std::vector<std::string> keys_;
  std::vector<JsonValue> values_;
};

}  // namespace btq
