/*
 * Turns one raw diagnostic record into a DbError. The message is first cut into prefixes and text,
 * then the prefix finding and the native number together decide whether the server is to blame,
 * and that decision feeds the choice of HRESULT.
 */
#include "db/odbc/diagnostic_message.h"

namespace kestrel::db::odbc {

namespace {

// The component that names the data source itself: what follows it is the
// server's own text.
constexpr std::string_view kServerComponent = "[SQL Server]";

}  // namespace

SplitMessage SplitComponentPrefixes(std::string_view message) {
  SplitMessage split;
  size_t end = 0;
  while (end < message.size() && message[end] == '[') {
    const size_t close = message.find(']', end);
    // An unclosed bracket starts no component: "[FreeTDS][oops" gives the source "[FreeTDS]" and
    // the description "[oops".
    if (close == std::string_view::npos) break;
    const std::string_view component = message.substr(end, close + 1 - end);
    end = close + 1;
    if (component == kServerComponent) {
      split.from_server = true;
      break;
    }
  }
  split.source = std::string(message.substr(0, end));
  split.description = std::string(message.substr(end));
  return split;
}

bool IsDriversOwnNumber(int32_t native_error) {
  return native_error == 0 || (native_error >= 2400 && native_error <= 2404) ||
         (native_error >= 20000 && native_error <= 20999);
}

DbError ToDbError(std::string_view sql_state, int32_t native_error, std::string_view message) {
  SplitMessage split = SplitComponentPrefixes(message);
  const std::string state(sql_state);
  // Both conditions are needed: a record marked "[SQL Server]" with number 20017 still counts as
  // the driver's.
  const bool from_server = split.from_server && !IsDriversOwnNumber(native_error);
  return DbError{HresultFor(state, native_error, from_server), std::move(split.description),
                 std::move(split.source), state, native_error};
}

}  // namespace kestrel::db::odbc
