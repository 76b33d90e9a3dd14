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
  int length = 0;  // characters, for text types
  bool output = false;
};

// One call of a desk procedure, its arguments already checked and converted to
// the declared types: each is int64_t, std::string or DbNull. A body names
// each parameter as the procedure declares it ("@in3", "@out1"); a name the
// procedure does not declare (or an input named as an output) is a mistake in
// the body and throws std::logic_error, never a silent no-op.
class ProcedureCall {
 public:
  // `declared` is the procedure's parameter list, which outlives the call;
  // `arguments` holds one value per declared parameter, in its order.
  ProcedureCall(const std::vector<DeclaredParameter>& declared, std::vector<DbValue> arguments)
      : declared_(declared),
        arguments_(std::move(arguments)),
        outputs_(arguments_.size(), DbNull{}) {}

  // An int argument; nullopt for NULL.
  std::optional<int64_t> Integer(std::string_view name) const;
  // A text argument; NULL reads as the empty text.
  std::string Text(std::string_view name) const;

  // Sets the OUTPUT parameter `name`; an output never set returns NULL.
  void SetOutput(std::string_view name, DbValue value);
  // The output of the parameter at `position`: the caller's parameters meet
  // the declared ones by position, as SQL Server matches a call's arguments.
  const DbValue& OutputAt(size_t position) const { return outputs_.at(position); }

 private:
  size_t PositionOf(std::string_view name) const;

  const std::vector<DeclaredParameter>& declared_;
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
inline DeclaredParameter IntIn(std::string name) {
  return {std::move(name), SqlType::kInt, 0, false};
}
inline DeclaredParameter IntOut(std::string name) {
  return {std::move(name), SqlType::kInt, 0, true};
}
inline DeclaredParameter TextIn(std::string name, int length) {
  return {std::move(name), SqlType::kVarChar, length, false};
}
inline DeclaredParameter WideTextIn(std::string name, int length) {
  return {std::move(name), SqlType::kNVarChar, length, false};
}
inline DeclaredParameter TextOut(std::string name, int length) {
  return {std::move(name), SqlType::kVarChar, length, true};
}

}  // namespace kestrel::db::sandbox
