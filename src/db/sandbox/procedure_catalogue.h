#pragma once

#include <cstddef>
#include <string_view>

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// The desk's procedure matching `name` (ignoring letter case, as SQL Server's
// default collation does), or nullptr when there is none. A name with two
// forms (_ZEMConnect) gives the form with `argument_count` parameters, or
// else its longest form, whose checks then report what is wrong.
const ProcedureDefinition* FindProcedure(std::string_view name, size_t argument_count);

}  // namespace kestrel::db::sandbox
