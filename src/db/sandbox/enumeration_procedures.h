#pragma once

#include <vector>

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// _ZEMGetEnumerations (@in1 cid, @in2 id, @out1 status OUTPUT): status 0 and
//   one result set (Enumeration, Value, Description) of every enumeration
//   value, grouped by enumeration in the desk's sort order.
// _GetZEMNotSupportedValues (@in1 cid, @in2 id, @in3 enumeration varchar(50)):
//   one result set (Enumeration, Value, Reason) of the values of that
//   enumeration the back end does not support.
std::vector<ProcedureDefinition> EnumerationProcedures();

}  // namespace kestrel::db::sandbox
