/*
 * Collects a stored procedure's parameters in call order, runs it on a borrowed connection and
 * gives access to rows and outputs. The typed methods go through Add, which names and stores the
 * parameter. Execute keeps the execution it shares with the returned record set, and Output
 * searches that execution's parameters.
 */
#include "db/stored_procedure_call.h"

#include "db/db_error.h"
#include "db/value_conversion.h"
#include "platform/run_error.h"

namespace kestrel::db {

void StoredProcedureCall::Add(DataType type, Direction direction, int32_t size, DbValue value) {
  const bool input = direction == Direction::kInput;
  // Each direction has its own counter: input, output, input become in1, out1, in2.
  std::string name = (input ? "in" : "out") + std::to_string(input ? ++inputs_ : ++outputs_);
  parameters_.push_back(Parameter{std::move(name), type, direction, size, std::move(value)});
}

void StoredProcedureCall::AddObjectInputs(std::string object_cid, std::string_view object_id) {
  AddTextInput(kObjectCidSize, std::move(object_cid));
  AddIntegerInput(TextToInteger32(object_id));
}

void StoredProcedureCall::AddTextInput(int32_t size, std::string value) {
  Add(DataType::kVarChar, Direction::kInput, size, std::move(value));
}

void StoredProcedureCall::AddWideTextInput(int32_t size, std::string value) {
  Add(DataType::kVarWChar, Direction::kInput, size, std::move(value));
}

void StoredProcedureCall::AddIntegerInput(int32_t value) {
  Add(DataType::kInteger, Direction::kInput, 4, int64_t{value});
}

void StoredProcedureCall::AddIntegerOutput() {
  Add(DataType::kInteger, Direction::kOutput, 4, DbEmpty{});
}

void StoredProcedureCall::AddTextOutput(int32_t size) {
  Add(DataType::kVarChar, Direction::kOutput, size, DbEmpty{});
}

RecordSet StoredProcedureCall::Execute() {
  execution_.reset();  // an earlier execution of this call is over
  // If this throws, execution_ stays null after the reset, so no earlier result can be mistaken
  // for this one.
  execution_ = connection_.Execute(procedure_, parameters_);
  return RecordSet(execution_);
}

const DbValue& StoredProcedureCall::Output(std::string_view name) {
  // Before an execution this searches the declared parameters, where outputs still hold DbEmpty.
  const std::vector<Parameter>& parameters =
      execution_ ? execution_->FinishedParameters() : parameters_;
  for (const Parameter& p : parameters) {
    if (p.direction == Direction::kOutput && p.name == name) return p.value;
  }
  ThrowItemNotFound();
}

}  // namespace kestrel::db
