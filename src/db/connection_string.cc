#include "db/connection_string.h"

namespace kestrel::db {

std::string OdbcAttributeValue(const std::string& value) {
  const bool outer_blank = !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                              value.front() == '\t' || value.back() == '\t');
  const bool needs_quotes = outer_blank || value.find_first_of(";{}") != std::string::npos;
  if (!needs_quotes) return value;
  std::string quoted = "{";
  for (char c : value) {
    quoted += c;
    if (c == '}') quoted += '}';
  }
  quoted += '}';
  return quoted;
}

std::string ConnectionString::OdbcText() const {
  // The driver name is a fixed, already braced value; it is passed as it stands.
  return "DRIVER=" + driver + ";SERVER=" + OdbcAttributeValue(server) +
         ";DATABASE=" + OdbcAttributeValue(database) + ";UID=" + OdbcAttributeValue(uid) +
         ";PWD=" + OdbcAttributeValue(password) + ";";
}

}  // namespace kestrel::db
