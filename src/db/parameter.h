#pragma once

#include <cstdint>
#include <string>

#include "db/db_value.h"

namespace kestrel::db {

// Parameter data types, numbered as the service desk's callers know them.
enum class DataType : int32_t {
  kInteger = 3,     // adInteger: 32-bit signed integer, declared size 4
  kVarChar = 200,   // adVarChar: narrow text of at most `size` characters
  kVarWChar = 202,  // adVarWChar: wide (UTF-16) text of at most `size` characters
};

enum class Direction : int32_t {
  kInput = 1,   // adParamInput
  kOutput = 2,  // adParamOutput
};

// One stored-procedure parameter. Inputs carry their value when appended; an
// output starts Empty and holds what the procedure returned after execution
// (DbNull when the procedure left it NULL).
struct Parameter {
  std::string name;
  DataType type = DataType::kVarChar;
  Direction direction = Direction::kInput;
  int32_t size = 0;
  DbValue value;
};

}  // namespace kestrel::db
