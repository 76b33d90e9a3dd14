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

inline void PrintTo(const HandleCase& c, std::ostream* os) {
  *os << "handle " << c.handle << ", connect error " << c.connect_error;
}

}  // namespace kestrel::testing
