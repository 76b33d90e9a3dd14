/*
 * Refuses values that do not fit their column by throwing, without cutting or wrapping them; a
 * value exactly at the limit passes.
 */
#include "db/sandbox/column_checks.h"

#include <limits>

#include "db/sandbox/sql_server_errors.h"
#include "platform/utf16.h"

namespace kestrel::db::sandbox {

void CheckVarCharColumn(std::string_view text, size_t length) {
  if (text.size() > length) ThrowStringTruncated();
}

void CheckNVarCharColumn(std::string_view text, size_t length) {
  if (Utf16Length(text) > length) ThrowStringTruncated();
}

// Hands the value back, so the check can stand inside an expression: 32767 is returned, 32768
// throws.
int64_t CheckSmallIntColumn(int64_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    ThrowArithmeticOverflow("smallint");
  }
  return value;
}

}  // namespace kestrel::db::sandbox
