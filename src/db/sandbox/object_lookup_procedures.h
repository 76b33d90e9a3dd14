#pragma once

#include <vector>

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// Lookups for the object named by @in1 (cid) and @in2 (id). Each answers the
// empty text for an object (or item) the desk does not know, and NULL when
// the desk knows it but holds no value for it.
//
// _GetCustomerID (@out1 customer id varchar(255) OUTPUT): first one result
//   set (ObjectCID, ObjectID, ObjectName, CustomerID, CustomerName) of the
//   object's row, then the output.
// _GetObjectPath (@out1 path varchar(255) OUTPUT).
// _GetZEMSCIM (@in3 item varchar(50), @out1 value varchar(50) OUTPUT).
std::vector<ProcedureDefinition> ObjectLookupProcedures();

}  // namespace kestrel::db::sandbox
