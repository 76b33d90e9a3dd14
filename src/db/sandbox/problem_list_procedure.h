#pragma once

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// _ZEMProblemList (@in1 cid, @in2 id, @in3 handle, @in4 problem id
// varchar(20), @in5 system, @in6 component, @in7 item, @in8 module, @in9
// problem code, each varchar(100)): one result set of the tickets matching
// every non-empty search value (each compared whole, ignoring letter case),
// oldest first, with the columns ProblemID, User, System, Component, Item,
// Module, ProblemType, Severity (int), DateEntered, DateUpdated (date-times,
// DateUpdated NULL until the first change), Description, ProblemCode, then
// Status ("Open"/"Closed"), Solution and DateClosed. A handle that is not a
// live session raises error 50000.
ProcedureDefinition ProblemListProcedure();

}  // namespace kestrel::db::sandbox
