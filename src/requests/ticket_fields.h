#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

struct RunState;
namespace db {
class StoredProcedureCall;
}

// The nine request values that describe a ticket, in the order the ticket
// procedures take them.
struct TicketFields {
  std::string user_id;
  std::string system;
  std::string component;
  std::string item;
  std::string module;
  std::string severity;
  std::string problem_code;
  std::string description;
  std::string problem_type;
};

// Looks the nine ticket fields up, in their order.
TicketFields ReadTicketFields(RunState& state);

// Appends the three inputs every ticket procedure takes first: ObjectCid (text
// 4), ObjectId as a 32-bit integer, and the API handle.
void AddLeadingInputs(db::StoredProcedureCall& call, const RunState& state, int32_t api_handle);

// The width the severity is converted to: ticket create takes a 16-bit value,
// update and close a 32-bit one.
enum class SeverityWidth { k16Bit, k32Bit };

// Appends the nine ticket fields as inputs (texts of 100, the severity as an
// integer, the description as wide text of 255).
void AddTicketFieldInputs(db::StoredProcedureCall& call, const TicketFields& fields,
                          SeverityWidth width);

}  // namespace kestrel
