/*
 * Checks text before it goes into an ODBC call or connection string. A procedure name is spliced
 * into the call as it stands, so only plain dotted names pass, while parameter values are left to
 * placeholders. Either refusal throws DatabaseFailure with a single record.
 */
#include "db/odbc/call_checks.h"

#include <string>
#include <utility>

#include "db/db_error.h"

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
    // A dot fails only after another dot: "dbo.p_1" passes, "a..b" and "a b" do not.
    if (c == '.' ? previous == '.' : !IsIdentifierCharacter(c)) return false;
    previous = c;
  }
  return true;
}

}  // namespace

std::string CallEscapeText(std::string_view procedure, size_t parameter_count) {
  if (!IsPlainName(procedure)) {
    throw DatabaseFailure(
        {OwnError(kHresultFail,
                  "The procedure name '" + std::string(procedure) + "' is not a plain identifier.",
                  "42000")});
  }
  std::string text = "{call " + std::string(procedure) + "(";
  // Two parameters for dbo.p give {call dbo.p(?,?)}, none gives {call dbo.p()}.
  for (size_t i = 0; i < parameter_count; ++i) text += i == 0 ? "?" : ",?";
  return text + ")}";
}

void CheckLoginSettingsArePassable(const ConnectionString& connection_string) {
  // The driver is left out, since its default value is itself wrapped in braces.
  const std::pair<const char*, const std::string*> settings[] = {
      {"user id", &connection_string.uid},
      {"password", &connection_string.password},
      {"server", &connection_string.server},
      {"database", &connection_string.database},
  };
  for (const auto& [name, value] : settings) {
    if (value->find('}') != std::string::npos) {
      // The message names the setting but not its value, which keeps the password out of the error
      // records.
      throw DatabaseFailure(
          {OwnError(kHresultFail,
                    std::string("The ") + name +
                        " setting contains '}', which cannot be passed to the ODBC driver safely.",
                    "HY000")});
    }
  }
}

}  // namespace kestrel::db::odbc
