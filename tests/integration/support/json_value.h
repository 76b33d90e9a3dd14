#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel::testing {

// A parsed JSON value, enough to read the test peer's log lines.
class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue>;

  JsonValue() = default;  // null
  explicit JsonValue(bool b) : value_(b) {}
  explicit JsonValue(double d) : value_(d) {}
  explicit JsonValue(std::string s) : value_(std::move(s)) {}
  explicit JsonValue(Array a) : value_(std::make_shared<Array>(std::move(a))) {}
  explicit JsonValue(Object o) : value_(std::make_shared<Object>(std::move(o))) {}

  // Parses one JSON text; throws std::runtime_error on malformed input.
  static JsonValue Parse(std::string_view text);

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool Bool() const { return std::get<bool>(value_); }
  double Number() const { return std::get<double>(value_); }
  const std::string& String() const { return std::get<std::string>(value_); }
  const Array& Items() const { return *std::get<std::shared_ptr<Array>>(value_); }
  const Object& Members() const { return *std::get<std::shared_ptr<Object>>(value_); }

  // A member of an object; throws std::out_of_range when it is missing.
  const JsonValue& operator[](const std::string& key) const { return Members().at(key); }
  const JsonValue& operator[](size_t index) const { return Items().at(index); }

 private:
  std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>,
               std::shared_ptr<Object>>
      value_;
};

}  // namespace kestrel::testing
