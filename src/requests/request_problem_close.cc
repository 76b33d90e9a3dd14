/*
 * Closes a ticket through RunTicketChange; the true makes it read the solution text and pass it to
 * _ZEMCloseRequest.
 */
#include "requests/request_handlers.h"
#include "requests/ticket_change.h"

namespace kestrel {

void RequestProblemClose(RunState& state) {
  RunTicketChange(state, TicketChange{"RequestProblemClose", "_ZEMCloseRequest", true,
                                      "Problem Ticked Closed.", "RequestProblemClose failed."});
}

}  // namespace kestrel
