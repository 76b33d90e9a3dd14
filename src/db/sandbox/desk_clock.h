#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace kestrel::db::sandbox {

// The desk keeps its dates as text "YYYY-MM-DD hh:mm:ss" in local time, the
// form SQL Server's CONVERT style 120 writes. DESK_NOW is the SQL expression
// for the current time in that form (a fixed text, pasted into fixed SQL).
#define DESK_NOW "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')"

// Reads a desk date text; nullopt when it is not in the desk's form.
std::optional<DateTime> ParseDeskDate(std::string_view text);

}  // namespace kestrel::db::sandbox
