/*
 * Converts a DbValue into the text or integer an input parameter carries, sorting out Null and
 * Empty first so that the shared converters only ever see values with content.
 */
#include "db/odbc/input_values.h"

#include "db/value_conversion.h"

namespace kestrel::db::odbc {

namespace {

bool SendsNull(const DbValue& value) {
  return std::holds_alternative<DbNull>(value) || std::holds_alternative<DbEmpty>(value);
}

}  // namespace

std::optional<std::string> TextInputValue(const DbValue& value) {
  if (SendsNull(value)) return std::nullopt;
  return ColumnToText(value);
}

std::optional<int32_t> IntegerInputValue(const DbValue& value) {
  if (SendsNull(value)) return std::nullopt;
  return OutputToInteger32(value);
}

}  // namespace kestrel::db::odbc
