#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/db_value.h"

namespace kestrel::db {

// Text to integer, as request values are passed to integer parameters:
// surrounding blanks are ignored; an optional sign, digits and an optional
// decimal fraction are accepted; a fraction is rounded to the nearest whole
// number, a half to the even neighbour. Empty or non-numeric text throws
// RunError 13 (type mismatch); a result outside the width's signed range
// throws RunError 6 (overflow).
int32_t TextToInteger32(std::string_view text);
int16_t TextToInteger16(std::string_view text);

// An output value read as a 32-bit integer: Empty gives 0, NULL throws
// RunError 94 (invalid use of Null), text is converted as above.
int32_t OutputToInteger32(const DbValue& value);

// An output value read as text: Empty gives "", NULL throws RunError 94.
std::string OutputToText(const DbValue& value);

// A column value as text: NULL and Empty give "", numbers their plain decimal
// form, date-times the general date form.
std::string ColumnToText(const DbValue& value);
// The same without copying text: a text value is viewed as it stands, any
// other is formatted into `buffer`. Valid while both stay unchanged.
std::string_view ColumnText(const DbValue& value, std::string& buffer);

}  // namespace kestrel::db
