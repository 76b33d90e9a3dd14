#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The value an input parameter sends, the one conversion every back end uses;
// nullopt sends SQL NULL (a Null or Empty value). Numbers and date-times given
// to a text parameter are sent in their text form (ColumnToText); text given
// to an integer parameter is converted as request values are (RunError 13 or
// 6 when it is not a 32-bit integer).
std::optional<std::string> SentText(const DbValue& value);
std::optional<int32_t> SentInteger(const DbValue& value);

// The caller's own check of a call's inputs, made by the connection before any
// back end sees them, as ADO's provider makes it: each input must convert to
// its declared type (the RunError of SentInteger), and text must fit its
// declared size, counted in bytes for adVarChar and in UTF-16 code units for
// adVarWChar (a size of 0 or less holds no text at all). Text that does not
// fit throws DatabaseFailure with the one record -2147217833 "String data,
// right truncation" (22001) from kOwnSource; nothing is cut.
void CheckCallerParameters(const std::vector<Parameter>& parameters);

}  // namespace kestrel::db
