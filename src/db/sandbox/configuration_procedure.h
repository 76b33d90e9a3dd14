#pragma once

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// _GetSystemConfiguration (@in1 cid, @in2 id, @in3 group varchar(255)): one
// result set (GroupName, Position, Name, Value, Description) of the group's
// entries in position order; empty for an unknown group. The entry's name and
// value are the third and fourth columns.
ProcedureDefinition ConfigurationProcedure();

}  // namespace kestrel::db::sandbox
