#pragma once

// The request lines of a complete ticket request, for the ticket handler tests.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_run.h"

namespace kestrel::testing {

// Non-ASCII text: the description is the one wide-character field.
inline const std::string kDescription = "Drucker defekt \xE2\x80\x93 T\xC3\xBCr klemmt";

inline const std::vector<std::pair<std::string, std::string>> kTicketValues = {
    {"REQUEST_OBJECT_CID", "PRB"},        {"REQUEST_OBJECT_ID", "12"},
    {"REQUEST_USER_ID", "jdoe"},          {"REQUEST_PASSWORD", "pw"},
    {"REQUEST_PROBLEM_ID", "P-1001"},     {"REQUEST_SYSTEM", "SAP"},
    {"REQUEST_COMPONENT", "Printing"},    {"REQUEST_ITEM", "Toner"},
    {"REQUEST_MODULE", "Spool"},          {"REQUEST_SEVERITY", "3"},
    {"REQUEST_PROBLEM_CODE", "HW01"},     {"REQUEST_DESCRIPTION", kDescription},
    {"REQUEST_PROBLEM_TYPE", "Incident"}, {"REQUEST_PROBLEM_SOLUTION", "Replaced toner."},
};

// Request values to change, by NAME; std::nullopt leaves the NAME out.
using TicketChanges = std::map<std::string, std::optional<std::string>>;

// The ticket request with some values changed.
inline std::vector<std::string> TicketRequest(const TicketChanges& changes = {}) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : kTicketValues) {
    const auto change = changes.find(name);
    if (change == changes.end()) {
      lines.push_back(name + "|1|1|" + value);
    } else if (change->second) {
      lines.push_back(name + "|1|1|" + *change->second);
    }
  }
  return lines;
}

// A connected run holding a ticket request, with ObjectCid and ObjectId set
// from it as the required-values check leaves them.
struct TicketRun : TestRun {
  explicit TicketRun(const TicketChanges& changes = {}) {
    Connect();
    Request(TicketRequest(changes));
    state.ObjectCid = "PRB";
    state.ObjectId = "12";
    if (const auto id = changes.find("REQUEST_OBJECT_ID"); id != changes.end()) {
      state.ObjectId = id->second.value_or("");
    }
  }
};

}  // namespace kestrel::testing
