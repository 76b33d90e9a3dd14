#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sandbox/procedure.h"

namespace kestrel::db::sandbox {

// Result codes of the ticket procedures (their status output).
inline constexpr int kTicketOk = 0;
inline constexpr int kTicketSessionNotLive = 101;
inline constexpr int kTicketNotFound = 102;
inline constexpr int kTicketClosed = 103;

// The nine ticket fields, in the order every ticket procedure receives them.
struct TicketFields {
  std::string user_id;
  std::string system;
  std::string component;
  std::string item;
  std::string module;
  std::optional<int64_t> severity;
  std::string problem_code;
  std::string description;
  std::string problem_type;
};

// The nine fields as a procedure declares them: parameters @in<first>,
// @in<first+1>, ... in the order above.
std::vector<DeclaredParameter> TicketFieldParameters(int first);

// Reads the nine fields from the call's parameters @in<first> on.
TicketFields ReadTicketFields(const ProcedureCall& call, int first);

// Checks each field against its column in the tickets table: 8152 for text
// longer than the column, 8115 for a severity outside smallint.
void CheckTicketColumns(const TicketFields& fields);

}  // namespace kestrel::db::sandbox
