#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// A calendar date and a time of day, as local time or as a database value.
struct DateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A local time to the millisecond with its offset from UTC.
struct ZonedDateTime {
  DateTime local;
  int millisecond = 0;
  int utc_offset_minutes = 0;  // east of Greenwich positive
};

// ISO 8601 with the offset: "2026-12-17T13:42:05.123+01:00" ("+00:00" for UTC).
std::string Iso8601Text(const ZonedDateTime& value);

// The text Iso8601Text writes, read back; nullopt for any other text.
std::optional<ZonedDateTime> ParseIso8601(std::string_view text);

// The moment as milliseconds since 1970-01-01T00:00:00Z (UTC epoch
// milliseconds), for records compared across time zones without string work.
int64_t UnixMilliseconds(const ZonedDateTime& value);

// The general date form in the United States layout: "M/D/YYYY h:mm:ss AM".
// At exactly midnight only the date is written; a value on the zero date
// (12/30/1899) is written as its time alone.
std::string GeneralDateText(const DateTime& value);
// The same, appended to `out`.
void AppendGeneralDateText(std::string& out, const DateTime& value);

// A length of time in seconds with `decimals` digits after the point, as an
// operator reads a wait: "1.25" (no unit; the caller writes it as its format
// needs).
std::string SecondsText(std::chrono::steady_clock::duration elapsed, int decimals);

}  // namespace kestrel
