#pragma once

// One session handle the log-in answers, as a case for the tests of how a
// ticket handler treats it: whether the handler goes on to its ticket
// procedure, and what the log-in itself writes to the response before the
// handler's own lines.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kestrel::testing {

struct HandleCase {
  int64_t handle;
  int64_t connect_error;
  bool goes_on;  // the handler calls its ticket procedure
  std::vector<std::string> login_answer;
};

// What the log-in answers for a refused session (handle -1): the server is
// unavailable (connect error 32), or any other connect error.
inline const std::vector<std::string> kServerUnavailableAnswer = {
    "REQUEST_RETURN_CODE|1|1|600",
    "REQUEST_ERROR_MSG|1|1|Could NOT connect to ZEM Application Server. ZEM Server may not be "
    "available."};
inline const std::vector<std::string> kUnknownConnectErrorAnswer = {
    "REQUEST_RETURN_CODE|1|1|600",
    "REQUEST_ERROR_MSG|1|1|Unknown ZEM Application Server connect error."};

inline void PrintTo(const HandleCase& c, std::ostream* os) {
  *os << "handle " << c.handle << ", connect error " << c.connect_error;
}

}  // namespace kestrel::testing
