/*
 * Prepares a procedure call without touching the driver: one part builds the call text from a name
 * and a marker count, the other measures text inputs against their declared sizes. Neither keeps
 * state or calls the other, so a caller needs both before executing, and each refuses by throwing
 * DatabaseFailure.
 */
#include "db/odbc/call_preparation.h"

#include <algorithm>

#include "db/db_error.h"
#include "db/odbc/diagnostic_message.h"
#include "db/odbc/input_values.h"
#include "db/odbc/wide_text.h"

namespace kestrel::db::odbc {

namespace {

bool IsIdentifierCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Parts of letters, digits and '_', joined by single dots.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.back() == '.') return false;
  char previous = '\0';
  for (char c : name) {
    // The NUL start value never matches, as a leading dot is already refused; "dbo..p" fails at
    // its second dot, where `previous` is '.'.
    if (c == '.' ? previous == '.' : !IsIdentifierCharacter(c)) return false;
    previous = c;
  }
  return true;
}

size_t LengthInDeclaredUnits(DataType type, const std::string& text) {
  return type == DataType::kVarWChar ? LocaleToUtf16(text).size() : text.size();
}

}  // namespace

std::string CallEscapeText(std::string_view procedure, size_t parameter_count) {
  if (!IsPlainName(procedure)) {
    throw DatabaseFailure({OwnError(kHresultFail,
                                    "The procedure name '" + std::string(procedure) +
                                        "' is not a plain identifier.",
                                    "42000")});
  }
  std::string text = "{call " + std::string(procedure) + "(";
  for (size_t i = 0; i < parameter_count; ++i) text += i == 0 ? "?" : ",?";
  return text + ")}";
}

void CheckDeclaredSizes(const std::vector<Parameter>& parameters) {
  for (const Parameter& parameter : parameters) {
    if (parameter.direction != Direction::kInput || parameter.type == DataType::kInteger) continue;
    const std::optional<std::string> text = TextInputValue(parameter.value);
    if (!text) continue;
    // A negative size is raised to 0 first, because -1 cast to size_t would become the largest
    // value and let every text through. Text exactly as long as its size passes.
    if (LengthInDeclaredUnits(parameter.type, *text) > static_cast<size_t>(std::max(parameter.size, 0))) {
      throw DatabaseFailure(
          {OwnError(kHresultTruncation, "String data, right truncation", "22001")});
    }
  }
}

}  // namespace kestrel::db::odbc
