#pragma once

// The caller's own check of a procedure call's inputs, as one table of cases
// that every back end (the sandbox desk, ODBC against the TDS test server,
// the scripted fake) must answer alike: the check runs in the connection
// before any back end sees the call.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/execution.h"
#include "db/parameter.h"
#include "platform/run_error.h"

namespace kestrel::testing::caller_check {

// The procedure every case calls: cid (text of 4), id (integer), item (text
// of 50) on the desk; the test server takes any inputs.
inline constexpr char kProcedure[] = "_GetZEMNotSupportedValues";

inline db::Parameter Text(int32_t size, db::DbValue value) {
  return {"in", db::DataType::kVarChar, db::Direction::kInput, size, std::move(value)};
}
inline db::Parameter Wide(int32_t size, db::DbValue value) {
  return {"in", db::DataType::kVarWChar, db::Direction::kInput, size, std::move(value)};
}
inline db::Parameter Int(db::DbValue value) {
  return {"in", db::DataType::kInteger, db::Direction::kInput, 4, std::move(value)};
}

struct Case {
  const char* what;
  std::vector<db::Parameter> parameters;
  int32_t refusal;  // 0: the call reaches the back end; else the RunError number
};

inline std::vector<Case> Cases() {
  using db::DbEmpty;
  using db::DbNull;
  const std::string four_bytes_two_letters = "\xC3\xA9\xC3\xA9";     // "éé"
  const std::string five_units_seven_bytes = "\xC3\xA9t\xC3\xA9s!";  // "étés!"
  const std::string one_character_two_units = "\xF0\x9F\x98\x80";    // U+1F600
  constexpr int32_t kTruncated = db::kHresultTruncation;
  return {
      {"narrow text of exactly its size",
       {Text(4, "PROB"), Int(1), Text(50, std::string(50, 'x'))},
       0},
      {"narrow text one byte over",
       {Text(4, "PROB"), Int(1), Text(50, std::string(51, 'x'))},
       kTruncated},
      {"narrow text counts bytes",
       {Text(4, "PROB"), Int(1), Text(3, four_bytes_two_letters)},
       kTruncated},
      {"narrow text of its size in bytes",
       {Text(4, "PROB"), Int(1), Text(4, four_bytes_two_letters)},
       0},
      {"a cid one over", {Text(4, "PROBL"), Int(1), Text(50, "x")}, kTruncated},
      {"wide text counts UTF-16 units",
       {Text(4, "PROB"), Int(1), Wide(5, five_units_seven_bytes)},
       0},
      {"wide text one unit over",
       {Text(4, "PROB"), Int(1), Wide(4, five_units_seven_bytes)},
       kTruncated},
      {"a character beyond the basic plane is two units",
       {Text(4, "PROB"), Int(1), Wide(1, one_character_two_units)},
       kTruncated},
      {"two units fit two", {Text(4, "PROB"), Int(1), Wide(2, one_character_two_units)}, 0},
      {"a byte that is no UTF-8 is one unit",
       {Text(4, "PROB"), Int(1), Wide(2, std::string("a\xFF"))},
       0},
      {"...and counts", {Text(4, "PROB"), Int(1), Wide(1, std::string("a\xFF"))}, kTruncated},
      {"size 0 holds no text", {Text(4, "PROB"), Int(1), Text(0, "x")}, kTruncated},
      {"size 0 holds empty text", {Text(4, "PROB"), Int(1), Text(0, "")}, 0},
      {"a negative size holds no text", {Text(4, "PROB"), Int(1), Wide(-1, "x")}, kTruncated},
      {"Null fits any size", {Text(4, "PROB"), Int(1), Text(0, DbNull{})}, 0},
      {"Empty fits any size", {Text(4, "PROB"), Int(1), Wide(0, DbEmpty{})}, 0},
      {"a number for text is measured as its text",
       {Text(4, "PROB"), Int(1), Text(3, int64_t{1234})},
       kTruncated},
      {"...which fits its size", {Text(4, "PROB"), Int(1), Text(4, int64_t{-123})}, 0},
      {"a real for text is measured as its text",
       {Text(4, "PROB"), Int(1), Text(4, 1e20)},
       kTruncated},
      {"...\"1E+20\" fits 5", {Text(4, "PROB"), Int(1), Text(5, 1e20)}, 0},
      {"numeric text for an integer",
       {Text(4, "PROB"), Int(std::string(" 12 ")), Text(50, "x")},
       0},
      {"other text for an integer",
       {Text(4, "PROB"), Int(std::string("1x")), Text(50, "x")},
       kTypeMismatch},
      {"an integer outside 32 bits",
       {Text(4, "PROB"), Int(int64_t{1} << 33), Text(50, "x")},
       kOverflow},
      {"integer text outside 32 bits",
       {Text(4, "PROB"), Int(std::string("2147483648")), Text(50, "x")},
       kOverflow},
      {"Null for an integer", {Text(4, "PROB"), Int(DbNull{}), Text(50, "x")}, 0},
  };
}

// Runs every case on `connection`; `calls_reached` counts the calls of
// kProcedure the back end has seen so far.
inline void RunCases(db::Connection& connection, const std::function<size_t()>& calls_reached) {
  const db::DbError truncation{db::kHresultTruncation, "String data, right truncation",
                               db::kOwnSource, "22001", 0};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<db::DbError> errors_before = connection.Errors();
    const size_t reached_before = calls_reached();
    int32_t refusal = 0;
    try {
      connection.Execute(kProcedure, c.parameters)->FinishedParameters();
    } catch (const RunError& error) {
      refusal = error.number();
    }
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(calls_reached() - reached_before, c.refusal == 0 ? 1u : 0u);
    if (c.refusal == db::kHresultTruncation) {
      EXPECT_EQ(connection.Errors(), std::vector<db::DbError>{truncation});
    } else {
      EXPECT_EQ(connection.Errors(), errors_before);  // a conversion error is not a database one
    }
  }
}

}  // namespace kestrel::testing::caller_check
