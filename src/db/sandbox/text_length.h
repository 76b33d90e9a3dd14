#pragma once

#include <cstddef>
#include <string_view>

namespace kestrel::db::sandbox {

// Lengths as SQL Server counts them for UTF-8 text held by the desk:
// varchar in bytes (narrow text passes as bytes), nvarchar in UTF-16 code
// units (a character beyond the Basic Multilingual Plane counts twice).
size_t NarrowLength(std::string_view text);
size_t WideLength(std::string_view text);

}  // namespace kestrel::db::sandbox
