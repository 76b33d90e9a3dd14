#pragma once

#include <vector>

#include "db/parameter.h"
#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// Matches the supplied parameters to the procedure's declaration by position,
// as SQL Server does for a procedure call, and converts each value to the
// declared type. Throws DatabaseFailure: 8144 too many arguments, 201 a
// parameter not supplied, 8162 output asked of a non-OUTPUT parameter, 8114 a
// value that does not convert, 8115 an integer outside int, 8152 text longer
// than the declared parameter (the desk refuses it rather than cutting it).
ProcedureCall BindArguments(const ProcedureDefinition& procedure,
                            const std::vector<Parameter>& supplied);

// Copies the procedure's OUTPUT values into the supplied output parameters,
// converted to each parameter's own type (NULL stays NULL). Throws 8114 when
// a value does not convert.
void ReturnOutputs(const ProcedureCall& call, std::vector<Parameter>& supplied);

}  // namespace kestrel::db::sandbox
