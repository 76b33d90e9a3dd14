#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel::db::sandbox {

// What SQL Server checks when a value is stored into a column: text longer
// than a varchar (bytes) or nvarchar (UTF-16 units) column fails with 8152,
// a number outside a smallint column with 8115.
void CheckVarCharColumn(std::string_view text, size_t length);
void CheckNVarCharColumn(std::string_view text, size_t length);
int64_t CheckSmallIntColumn(int64_t value);

}  // namespace kestrel::db::sandbox
