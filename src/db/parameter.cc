/*
 * Converts parameter values to the text or integer to send, and checks a call's inputs by running
 * those same conversions. A value that converts to nullopt passes the check whatever its declared
 * size.
 */
#include "db/parameter.h"

#include <algorithm>

#include "db/db_error.h"
#include "db/value_conversion.h"
#include "platform/utf16.h"

namespace kestrel::db {

namespace {

bool SendsNull(const DbValue& value) {
  return std::holds_alternative<DbNull>(value) || std::holds_alternative<DbEmpty>(value);
}

}  // namespace

std::optional<std::string> SentText(const DbValue& value) {
  if (SendsNull(value)) return std::nullopt;
  return ColumnToText(value);
}

std::optional<int32_t> SentInteger(const DbValue& value) {
  if (SendsNull(value)) return std::nullopt;
  return OutputToInteger32(value);
}

void CheckCallerParameters(const std::vector<Parameter>& parameters) {
  for (const Parameter& parameter : parameters) {
    if (parameter.direction != Direction::kInput) continue;
    if (parameter.type == DataType::kInteger) {
      // Called only for the exception it throws when the value does not convert; the result is
      // dropped.
      SentInteger(parameter.value);
      continue;
    }
    const std::optional<std::string> text = SentText(parameter.value);
    if (!text) continue;
    const size_t length = parameter.type == DataType::kVarWChar ? Utf16Length(*text) : text->size();
    // A negative size is raised to 0 first, as the cast to size_t would turn it into a huge limit.
    // With size 3, "abc" passes and "abcd" throws.
    if (length > static_cast<size_t>(std::max(parameter.size, 0))) {
      throw DatabaseFailure(
          {OwnError(kHresultTruncation, "String data, right truncation", "22001")});
    }
  }
}

}  // namespace kestrel::db
