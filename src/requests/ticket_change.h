#pragma once

#include <string_view>

namespace kestrel {

struct RunState;

// Ticket update and ticket close differ only in their procedure, the
// solution text that close passes last, and their messages.
struct TicketChange {
  std::string_view routine;         // the handler's name, the source of its errors
  std::string_view procedure;       // "_ZEMUpdateRequest" or "_ZEMCloseRequest"
  bool passes_solution;             // close passes REQUEST_PROBLEM_SOLUTION last
  std::string_view success_message;
  std::string_view failure_message;
};

// Logs in to the application server and, with a live session, runs the change:
// the leading inputs, the ticket id, the nine ticket fields (32-bit severity)
// and, for close, the solution; answers by the procedure's status. Writes no
// log line of its own; every trapped error is answered in the response.
void RunTicketChange(RunState& state, const TicketChange& change);

}  // namespace kestrel
