/*
 * Searches four login settings for '}' and throws at the first one that has it;
 * OpenOdbcBackendWithTimeouts calls this before it loads the driver library.
 */
#include "db/odbc/login_settings_check.h"

#include <string>
#include <utility>

#include "db/db_error.h"
#include "db/odbc/diagnostic_message.h"

namespace kestrel::db::odbc {

void CheckLoginSettingsArePassable(const ConnectionString& connection_string) {
  const std::pair<const char*, const std::string*> settings[] = {
      {"user id", &connection_string.uid},
      {"password", &connection_string.password},
      {"server", &connection_string.server},
      {"database", &connection_string.database},
  };
  for (const auto& [name, value] : settings) {
    // Only '}' counts: "ab}c" is refused, while "ab{c" and an empty setting pass.
    if (value->find('}') != std::string::npos) {
      throw DatabaseFailure({OwnError(
          kHresultFail,
          std::string("The ") + name +
              " setting contains '}', which cannot be passed to the ODBC driver safely.",
          "HY000")});
    }
  }
}

}  // namespace kestrel::db::odbc
