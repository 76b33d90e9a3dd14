#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/parameter.h"

namespace kestrel::db::odbc {

// The ODBC call escape for `procedure` with `parameter_count` markers:
// "{call name(?,?)}". A name that is not a plain identifier (letters, digits,
// '_', '.' between parts) is refused with DatabaseFailure, so no name can
// change what the statement does.
std::string CallEscapeText(std::string_view procedure, size_t parameter_count);

// Throws DatabaseFailure (-2147217833, "String data, right truncation", 22001)
// when a text input is longer than its declared size: bytes for adVarChar,
// UTF-16 code units for adVarWChar. Called before anything is sent.
void CheckDeclaredSizes(const std::vector<Parameter>& parameters);

}  // namespace kestrel::db::odbc
