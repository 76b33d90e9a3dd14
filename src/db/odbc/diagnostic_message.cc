#include "db/odbc/diagnostic_message.h"

namespace kestrel::db::odbc {

namespace {

// The component that names the data source itself: what follows it is the
// server's own text.
constexpr std::string_view kServerComponent = "[SQL Server]";

// Server names FreeTDS gives to records it makes up itself.
bool IsDriverOrigin(std::string_view origin) { return origin == "OpenClient" || origin == "DRIVER"; }

}  // namespace

SplitMessage SplitComponentPrefixes(std::string_view message) {
  SplitMessage split;
  size_t end = 0;
  while (end < message.size() && message[end] == '[') {
    const size_t close = message.find(']', end);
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

DbError ToDbError(std::string_view sql_state, int32_t native_error, std::string_view message,
                  std::string_view origin) {
  SplitMessage split = SplitComponentPrefixes(message);
  const std::string state(sql_state);
  const bool from_server = split.from_server && !IsDriverOrigin(origin);
  return DbError{HresultFor(state, native_error, from_server), std::move(split.description),
                 std::move(split.source), state, native_error};
}

DbError OwnError(int32_t number, std::string description, std::string sql_state) {
  return DbError{number, std::move(description), kOwnSource, std::move(sql_state), 0};
}

}  // namespace kestrel::db::odbc
