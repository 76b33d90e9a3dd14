// Failures answered as SQL Server answers them, through the error collection.
#include <gtest/gtest.h>

#include <vector>

#include "db/execution.h"
#include "db/sandbox/sandbox_desk_fixture.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox::testing {
namespace {

using SandboxFailureTest = SandboxDeskTest;

// The size is the declared one and is independent of the value's length, so a case can make the
// two disagree, as "00001" does with size 4.
Parameter Text(int32_t size, std::string value) {
  return {"in", DataType::kVarChar, Direction::kInput, size, std::move(value)};
}
// The same for wide text, whose size counts characters.
Parameter Wide(int32_t size, std::string value) {
  return {"in", DataType::kVarWChar, Direction::kInput, size, std::move(value)};
}
Parameter Int(int64_t value) { return {"in", DataType::kInteger, Direction::kInput, 4, value}; }
// Outputs start out as DbEmpty, so text or a number found in one after the call was put there by
// the call.
Parameter IntOut() { return {"out", DataType::kInteger, Direction::kOutput, 4, DbEmpty{}}; }
Parameter TextOut(int32_t size) {
  return {"out", DataType::kVarChar, Direction::kOutput, size, DbEmpty{}};
}

// Runs each faulty call and compares both views of the failure: the RunError that is thrown and
// the record left in the connection's error collection.
TEST_F(SandboxFailureTest, EachFailureIsOneRecordLikeSqlServers) {
  struct Case {
    const char* what;
    std::string procedure;
    std::vector<Parameter> parameters;
    DbError expected;
  };
  const std::string server = "[Kestrel Sandbox][SQL Server]";
  // The values are picked so that one particular check answers. "99999999999" fits its declared
  // size 12 but exceeds the int limit of 2147483647, so it is an overflow and not a conversion
  // error. The 51 letters fit the caller's size 80, pass the caller's check and are refused by the
  // desk, whereas "00001" already breaks the caller's own size 4. With three of its parameters
  // given, _ZEMCreateRequest names just the first one lacking, '@in4'.
  const Case cases[] = {
      {"unknown procedure",
       "_ZEMDeleteEverything",
       {Text(4, "0001"), Int(1)},
       {kHresultServerError, "Could not find stored procedure '_ZEMDeleteEverything'.", server,
        "42000", 2812}},
      {"too many arguments",
       "_GetObjectPath",
       {Text(4, "0001"), Int(1), TextOut(255), Int(5)},
       {kHresultServerError,
        "Procedure or function _GetObjectPath has too many arguments specified.", server, "42000",
        8144}},
      {"missing parameter",
       "_ZEMCreateRequest",
       {Text(4, "0001"), Int(1), Int(1001)},
       {kHresultServerError,
        "Procedure or function '_ZEMCreateRequest' expects parameter '@in4', which was not "
        "supplied.",
        server, "42000", 201}},
      {"missing output",
       "_GetZEMSCIM",
       {Text(4, "0001"), Int(1), Text(50, "SYSTEM")},
       {kHresultServerError,
        "Procedure or function '_GetZEMSCIM' expects parameter '@out1', which was not supplied.",
        server, "42000", 201}},
      {"text for an int",
       "_ZEMAutoConnect",
       {Text(4, "0001"), Text(10, "abc"), IntOut(), IntOut()},
       {kHresultServerError, "Error converting data type varchar to int.", server, "42000", 8114}},
      {"int out of range",
       "_ZEMAutoConnect",
       {Text(4, "0001"), Text(12, "99999999999"), IntOut(), IntOut()},
       {kHresultServerError, "Arithmetic overflow error converting expression to data type int.",
        server, "22003", 8115}},
      {"text longer than the procedure's parameter",
       "_GetZEMSCIM",
       {Text(4, "0001"), Int(1), Text(80, std::string(51, 'x')), TextOut(50)},
       {kHresultTruncation, "String or binary data would be truncated.", server, "22001", 8152}},
      {"output of an input parameter",
       "_GetObjectPath",
       {Text(4, "0001"), IntOut(), TextOut(255)},
       {kHresultServerError,
        "The formal parameter \"@in2\" was not declared as an OUTPUT parameter, but the actual "
        "parameter passed in requested output.",
        server, "42000", 8162}},
      // Refused by the caller's side before the desk sees the call (the cases of
      // that check: tests/common/caller_check_cases.h).
      {"cid longer than 4 even for an unknown procedure",
       "_Nothing",
       {Text(4, "00001")},
       {kHresultTruncation, "String data, right truncation", kOwnSource, "22001", 0}},
  };
  for (const Case& c : cases) {
    std::vector<Parameter> parameters = c.parameters;
    try {
      Db().Execute(c.procedure, parameters);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), c.expected.number) << c.what;
      EXPECT_EQ(e.description(), c.expected.description) << c.what;
    }
    // All cases share the connection of Db(), so a count of one also shows that a new failure
    // replaces the previous record and is not added to it.
    ASSERT_EQ(Db().Errors().size(), 1u) << c.what;
    // Compares the whole record, which covers the source, SQLSTATE and native error that the
    // checks on the exception leave out.
    EXPECT_EQ(Db().Errors()[0], c.expected) << c.what;
  }
}

TEST_F(SandboxFailureTest, WideTextCountsCharactersNotBytes) {
  // Three euro signs are nine bytes but three characters: they fit size 3.
  std::vector<Parameter> parameters = {
      Text(4, "0001"), Int(1), Wide(3, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"), TextOut(50)};
  // The empty text means the call went through and found no such item. Measured in bytes, 9
  // against 3 would have thrown a truncation failure. Index 3 is the output, the fourth parameter.
  EXPECT_EQ(Db().Execute("_GetZEMSCIM", parameters)->FinishedParameters()[3].value,
            DbValue(std::string()));
}

// In the first call the int 1 becomes the cid "1", without padding to "0001", and " 1 " becomes
// the id 1 despite its spaces. No object has that cid, so the path is empty, but the call
// succeeds.
TEST_F(SandboxFailureTest, ConvertibleValuesAreConvertedAsSqlServerDoes) {
  // Numeric text for an int and an int for a text, both implicit conversions.
  std::vector<Parameter> parameters = {Int(1), Text(4, " 1 "), TextOut(255)};
  // Names ignore letter case; object "1"/1 is unknown.
  EXPECT_EQ(Db().Execute("_getobjectpath", parameters)->FinishedParameters()[2].value,
            DbValue(std::string()));
  // With the right cid, the path found proves that the text "1" really arrived as the id 1 and was
  // not merely accepted.
  std::vector<Parameter> known = {Text(4, "0001"), Text(4, "1"), TextOut(255)};
  EXPECT_EQ(Db().Execute("_GetObjectPath", known)->FinishedParameters()[2].value,
            DbValue(std::string("/Harbourview/Production/Web/web-01")));
  // An int output read into a text parameter arrives as its decimal text.
  std::vector<Parameter> enums = {Text(4, "0001"), Int(1), TextOut(10)};
  EXPECT_EQ(Db().Execute("_ZEMGetEnumerations", enums)->FinishedParameters()[2].value,
            DbValue(std::string("0")));
}

// Code that reads Errors() must not take a non-empty collection as a sign that the latest call
// failed.
TEST_F(SandboxFailureTest, ErrorCollectionKeepsTheLastFailureAcrossSuccesses) {
  std::vector<Parameter> bad = {Text(4, "0001")};
  EXPECT_THROW(Db().Execute("_Nope", bad), RunError);
  ASSERT_EQ(Db().Errors().size(), 1u);
  // This log-in uses the same connection and succeeds; if a success cleared the collection, the
  // next check would find it empty.
  LogIn();
  ASSERT_EQ(Db().Errors().size(), 1u);
  EXPECT_EQ(Db().Errors()[0].native_error, 2812);
}

TEST_F(SandboxFailureTest, LogOutFormIsChosenByItsThreeParameters) {
  // Three parameters select the log-out form, whose third is an int.
  std::vector<Parameter> text_handle = {Text(4, "0001"), Int(1), Text(100, "demo")};
  // "demo" cannot become an int, which gives 8114. Had the log-in form been chosen, the answer
  // would have been 201 for the missing '@in4'.
  EXPECT_THROW(Db().Execute("_ZEMConnect", text_handle), RunError);
  EXPECT_EQ(Db().Errors()[0].native_error, 8114);
  // Five parameters: the log-in form misses its second output.
  std::vector<Parameter> five = {Text(4, "0001"), Int(1), Text(100, "demo"), Text(100, "x"),
                                 IntOut()};
  // Both the password and the first output were accepted, so the complaint about '@out2' shows
  // that the log-in form was matched.
  EXPECT_THROW(Db().Execute("_ZEMConnect", five), RunError);
  EXPECT_EQ(
      Db().Errors()[0].description,
      "Procedure or function '_ZEMConnect' expects parameter '@out2', which was not supplied.");
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
