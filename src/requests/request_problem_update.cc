/*
 * Updates a ticket through RunTicketChange; the false means that no solution text is read or
 * passed.
 */
#include "requests/request_handlers.h"
#include "requests/ticket_change.h"

namespace kestrel {

void RequestProblemUpdate(RunState& state) {
  RunTicketChange(state, TicketChange{"RequestProblemUpdate", "_ZEMUpdateRequest", false,
                                      "Problem Ticked Updated.", "RequestProblemUpdate failed."});
}

}  // namespace kestrel
