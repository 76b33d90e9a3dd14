#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrel {

// A JSON value as read: null, true/false, a number, a string (UTF-8), an
// array or an object (members by name; a repeated name keeps its last value).
struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue, std::less<>>;
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value = nullptr;

  // The member `name` of an object; null for anything else or a missing one.
  const JsonValue* Member(std::string_view name) const;
  // The value as one kind, or nullopt when it is another.
  std::optional<bool> Bool() const;
  std::optional<int64_t> Integer() const;  // a number without a fraction part
  const std::string* Text() const;
  const Array* Items() const;
};

// Reads one JSON text (RFC 8259) whole, nothing but blanks around it.
// Nullopt for anything that is not one: a torn line, a foreign one. Nesting
// deeper than 64 levels is refused, so no text can exhaust the stack.
std::optional<JsonValue> ReadJson(std::string_view text);

}  // namespace kestrel
