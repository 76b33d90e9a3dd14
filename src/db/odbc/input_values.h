#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/db_value.h"

namespace kestrel::db::odbc {

// The value an input parameter sends; nullopt sends SQL NULL (a Null or
// Empty value). Numbers and date-times given to a text parameter are sent in
// their text form; text given to an integer parameter is converted as request
// values are (RunError 13 or 6 when it is not a 32-bit integer).
std::optional<std::string> TextInputValue(const DbValue& value);
std::optional<int32_t> IntegerInputValue(const DbValue& value);

}  // namespace kestrel::db::odbc
