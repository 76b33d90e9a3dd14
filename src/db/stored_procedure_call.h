#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/execution.h"
#include "db/parameter.h"
#include "db/record_set.h"

namespace kestrel::db {

// The declared size of the object CID, the first input of every service-desk
// procedure.
inline constexpr int32_t kObjectCidSize = 4;

// One stored-procedure call on the run's connection: parameters are appended
// in order and named in1, in2, ... and out1, out2, ... as they come; the
// procedure receives them by position. Integer inputs are converted by the
// caller (TextToInteger32 / TextToInteger16) right before they are appended,
// so a conversion failure stops the call before anything runs.
class StoredProcedureCall {
 public:
  StoredProcedureCall(Connection& connection, std::string procedure)
      : connection_(connection), procedure_(std::move(procedure)) {}

  // Appends in1 and in2, which every service-desk procedure takes first: the
  // object's CID (text of kObjectCidSize) and its id converted to a 32-bit
  // integer.
  void AddObjectInputs(std::string object_cid, std::string_view object_id);

  void AddTextInput(int32_t size, std::string value);      // adVarChar
  void AddWideTextInput(int32_t size, std::string value);  // adVarWChar
  void AddIntegerInput(int32_t value);                     // adInteger, size 4
  void AddIntegerOutput();                                 // adInteger, size 4
  void AddTextOutput(int32_t size);                        // adVarChar

  // Executes the call; every failure throws RunError (see Connection). The
  // record set reads the rows as the back end delivers them.
  RecordSet Execute();

  // The value of output `name` ("out1", ...) after execution. Outputs come
  // after the last result set: what is left of the results is read first
  // (into memory, where the record set still finds it). Throws RunError.
  const DbValue& Output(std::string_view name);

 private:
  void Add(DataType type, Direction direction, int32_t size, DbValue value);

  Connection& connection_;
  std::string procedure_;
  std::vector<Parameter> parameters_;
  std::shared_ptr<Execution> execution_;  // the latest execution, shared with its record set
  int inputs_ = 0;
  int outputs_ = 0;
};

}  // namespace kestrel::db
