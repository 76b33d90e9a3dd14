#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The text routines for names, keywords and numbers that people type: ASCII
// rules only (no locale), so "Ä" and "ä" stay different and a Turkish locale
// changes nothing.

// `text` without the leading and trailing characters that `blanks` holds
// (by default the space alone, as request lines and arguments are trimmed).
std::string_view Trim(std::string_view text, std::string_view blanks = " ");

// `text` with A-Z as a-z; every other byte as it is.
std::string AsciiLower(std::string_view text);

// Whether `a` and `b` are equal when A-Z and a-z are taken as the same.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Whether `text` begins with `prefix`, A-Z and a-z taken as the same.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// `text` between double quotes, as the program's plain-words reports (the
// self-check, the log-in hints) show a name or a value.
std::string Quoted(std::string_view text);

// A decimal whole number: an optional '+' or '-', then one or more digits,
// nothing else (no blanks). Nullopt for any other text. A number beyond the
// range of int64_t gives the nearest limit, so callers that check a smaller
// range report it as too large rather than as no number.
std::optional<int64_t> ParseDecimalInteger(std::string_view text);

}  // namespace kestrel
