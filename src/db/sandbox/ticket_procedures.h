#pragma once

#include <vector>

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// The ticket-changing procedures; all three need a live session (@in3) and
// answer with a status (see ticket_fields.h for the codes).
//
// _ZEMCreateRequest (cid, id, handle, the nine ticket fields; @out1 problem id
//   varchar(20), @out2 creation date varchar(50), @out3 status): stores a new
//   open ticket "PRBnnnnnnn"; a dead session gives an empty id and status 101.
// _ZEMUpdateRequest (cid, id, handle, problem id varchar(20), the nine fields;
//   @out1 status): changes an open ticket; an empty text field and a NULL
//   severity leave that field as it was. 102 unknown ticket, 103 closed.
// _ZEMCloseRequest (as update, then the solution varchar(100); @out1 status):
//   as update, then stores the solution and closes the ticket.
std::vector<ProcedureDefinition> TicketProcedures();

}  // namespace kestrel::db::sandbox
