#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/connection_string.h"

namespace kestrel::db::odbc {

// What the ODBC back end refuses itself, before anything reaches the driver.

// The ODBC call escape for `procedure` with `parameter_count` markers:
// "{call name(?,?)}". A name that is not a plain identifier (letters, digits,
// '_', '.' between parts) is refused with DatabaseFailure, so no name can
// change what the statement does.
std::string CallEscapeText(std::string_view procedure, size_t parameter_count);

// Refuses (DatabaseFailure, before any connection is tried) login settings
// that the driver manager and driver cannot receive as the values they are.
// unixODBC with FreeTDS does not undo the doubling of '}' inside a
// brace-quoted value: it ends the value at the first "};", so a '}' in a
// setting would either be sent wrong or let the setting add keys of its own.
// The failure names the setting, never its value.
void CheckLoginSettingsArePassable(const ConnectionString& connection_string);

}  // namespace kestrel::db::odbc
