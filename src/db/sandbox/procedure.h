#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/backend.h"
#include "db/db_value.h"

namespace kestrel::db::sandbox {

class DeskFile;

// The SQL types a desk procedure declares for its parameters.
enum class SqlType { kInt, kVarChar, kNVarChar };

// One parameter as the procedure declares it, e.g. "@in4 varchar(100)".
struct DeclaredParameter {
  std::string name;  // with its '@'
  SqlType type = SqlType::kVarChar;
  int length = 0;    // characters, for text types
  bool output = false;
};

// One call of a desk procedure, its arguments already checked and converted to
// the declared types: each is int64_t, std::string or DbNull, by position.
class ProcedureCall {
 public:
  explicit ProcedureCall(std::vector<DbValue> arguments)
      : arguments_(std::move(arguments)), outputs_(arguments_.size(), DbNull{}) {}

  bool IsNull(size_t index) const { return db::IsNull(arguments_.at(index)); }
  // An int argument; nullopt for NULL.
  std::optional<int64_t> Integer(size_t index) const;
  // A text argument; NULL reads as the empty text.
  std::string Text(size_t index) const;

  // Sets the OUTPUT parameter at `index`; an output never set returns NULL.
  void SetOutput(size_t index, DbValue value) { outputs_.at(index) = std::move(value); }
  const DbValue& Output(size_t index) const { return outputs_.at(index); }

 private:
  std::vector<DbValue> arguments_;
  std::vector<DbValue> outputs_;
};

// A procedure's body: reads the desk, sets outputs, returns its result sets.
// It may throw DatabaseFailure (a server error) or DeskFileError.
using ProcedureBody = std::function<std::vector<ResultSet>(DeskFile&, ProcedureCall&)>;

// A procedure's answer of one result set. Moved in: a braced list would copy,
// and a streamed result set cannot be copied.
std::vector<ResultSet> OneResultSet(ResultSet set);

struct ProcedureDefinition {
  std::string name;
  std::vector<DeclaredParameter> parameters;
  ProcedureBody body;
};

// Shorthands for declaring parameters.
inline DeclaredParameter IntIn(std::string name) { return {std::move(name), SqlType::kInt, 0, false}; }
inline DeclaredParameter IntOut(std::string name) { return {std::move(name), SqlType::kInt, 0, true}; }
inline DeclaredParameter TextIn(std::string name, int length) {
  return {std::move(name), SqlType::kVarChar, length, false};
}
inline DeclaredParameter WideTextIn(std::string name, int length) {
  return {std::move(name), SqlType::kNVarChar, length, false};
}
inline DeclaredParameter TextOut(std::string name, int length) {
  return {std::move(name), SqlType::kVarChar, length, true};
}

// The desk's procedure matching `name` (ignoring letter case, as SQL Server's
// default collation does), or nullptr when there is none. A name with two
// forms (_ZEMConnect) gives the form with `argument_count` parameters, or
// else its longest form, whose checks then report what is wrong.
const ProcedureDefinition* FindProcedure(std::string_view name, size_t argument_count);

}  // namespace kestrel::db::sandbox
