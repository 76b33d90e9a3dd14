#pragma once

#include <string>
#include <vector>

#include "db/parameter.h"

namespace kestrel::testing {

// One recorded parameter as one comparable line:
//   "in1 adVarChar input 4 'PRB'", "in2 adInteger input 4 12",
//   "out1 adInteger output 4 (none)".
// Texts are quoted; integers bare; a double shows as "double 1.5", NULL as
// "NULL" and a parameter created without a value as "(none)", so a wrong value
// kind is visible in a failure message.
std::string ParameterText(const db::Parameter& parameter);
std::vector<std::string> ParameterTexts(const std::vector<db::Parameter>& parameters);

}  // namespace kestrel::testing
