/*
 * Runs stored procedures over a real ODBC connection against a peer whose answers are scripted in
 * JSON, and checks both directions: the parameters the peer received and the values the caller
 * reads back. The fixture connects before each test with the same scenario, in which long texts
 * replace two markers. A test adds its parameters in order, executes the call, then reads rows
 * through the record set and outputs by name from the call. Outputs are named out1, out2 and so
 * on, counting outputs alone and not inputs.
 */
#include <gtest/gtest.h>

#include "db/record_set.h"
#include "db/stored_procedure_call.h"
#include "db/value_conversion.h"
#include "platform/run_error.h"
#include "support/odbc_peer_test.h"

namespace kestrel::testing {
namespace {

using db::DbNull;
using db::DbValue;

constexpr char kScenario[] = R"({
  "procedures": {
    "_ZEMCreateRequest": {"outputs": ["P-1001", "3/5/2024 2:30:00 PM", 0]},
    "_ZEMGetEnumerations": {
      "result_sets": [{"columns": [{"name": "code", "type": "int"},
                                   {"name": "label", "type": "varchar", "size": 50}],
                       "rows": [[1, "Open"], [2, "Closed"], [3, "Pending"]]}],
      "outputs": [17]},
    "_ZEMProblemList": {
      "result_sets": [{"columns": [{"name": "ticket", "type": "int"},
                                   {"name": "summary", "type": "varchar", "size": 100},
                                   {"name": "owner", "type": "nvarchar", "size": 50},
                                   {"name": "opened", "type": "datetime"},
                                   {"name": "effort", "type": "float"}],
                       "rows": [[7, "Caf\u00e9 cr\u00e8me", "\u6771\u4eac Gr\u00fc\u00dfe",
                                 "2024-03-05T14:30:15", 2.5],
                                [null, null, null, null, null]]},
                      {"columns": [{"name": "total", "type": "bigint"}], "rows": [[2]]}]},
    "_GetCustomerID": {
      "result_sets": [{"columns": [{"name": "found", "type": "int"}], "rows": [[1]]}],
      "outputs": ["CUST-77"]},
    "_GetObjectPath": {"outputs": [null]},
    "_GetSystemConfiguration": {"result_sets": [{"columns": [
        {"name": "narrow", "type": "varchar", "size": 8000},
        {"name": "wide", "type": "nvarchar", "size": 4000}], "rows": [["LONG-NARROW", "LONG-WIDE"]]}]},
    "_ZEMUpdateRequest": {"outputs": [null]}
  }
})";

// Text longer than one read of the driver: 7000 letters; 1500 times "é東".
std::string LongNarrowText() {
  std::string text;
  // The running alphabet makes a lost or repeated piece visible, since the letters after it would
  // shift. The 7000 letters fit the varchar(8000) column and end in 'f' (6999 % 26 = 5).
  for (int i = 0; i < 7000; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}
std::string LongWideText() {
  std::string text;
  // Each round adds two characters in five UTF-8 bytes, so the text is 3000 characters, within
  // nvarchar(4000), but 7500 bytes long. Byte and character counts therefore differ when the
  // pieces are joined.
  for (int i = 0; i < 1500; ++i) text += "\xC3\xA9\xE6\x9D\xB1";
  return text;
}

// The scenario with the long values in place of their markers.
std::string Scenario() {
  std::string scenario = kScenario;
  std::string wide_json;
  // The doubled backslashes put JSON escapes into the scenario, not the characters themselves;
  // after parsing, the value equals LongWideText().
  for (int i = 0; i < 1500; ++i) wide_json += "\\u00e9\\u6771";
  // 11 and 9 are the lengths of the markers and must change with them. A marker missing from the
  // scenario would make find return npos and replace throw std::out_of_range.
  scenario.replace(scenario.find("LONG-NARROW"), 11, LongNarrowText());
  scenario.replace(scenario.find("LONG-WIDE"), 9, wide_json);
  return scenario;
}

class OdbcProcedureCallTest : public OdbcPeerTest {
 protected:
  void SetUp() override { StartPeerAndConnect(Scenario()); }

  // The one RPC the peer received for `procedure`.
  JsonValue OnlyCall(const std::string& procedure) {
    const std::vector<JsonValue> calls = peer().Calls(procedure);
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    // The test goes on after a failure, so the empty case has to be handled before front() is
    // called.
    EXPECT_EQ(calls.size(), 1u) << procedure;
    return calls.empty() ? JsonValue() : calls.front();
  }
};

// "Grüße aus 東京 😀": Latin, CJK and a character outside the basic plane.
const std::string kWideText =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80";

TEST_F(OdbcProcedureCallTest, IntegerAndTextInputsAndOutputs) {
  db::StoredProcedureCall call(connection(), "_ZEMCreateRequest");
  call.AddTextInput(4, "PROB");
  call.AddIntegerInput(42);
  call.AddTextInput(100, "Printer on fire");
  call.AddWideTextInput(255, "plain");
  call.AddTextOutput(20);
  call.AddTextOutput(50);
  call.AddIntegerOutput();
  call.Execute();

  // The first output is the call's fifth parameter, yet its name is out1 because the four inputs
  // before it are not counted.
  EXPECT_EQ(db::OutputToText(call.Output("out1")), "P-1001");
  EXPECT_EQ(db::OutputToText(call.Output("out2")), "3/5/2024 2:30:00 PM");
  EXPECT_EQ(db::OutputToInteger32(call.Output("out3")), 0);
  EXPECT_TRUE(connection().Errors().empty());
}

TEST_F(OdbcProcedureCallTest, ServerReceivesParametersInOrderWithTypesSizesAndValues) {
  db::StoredProcedureCall call(connection(), "_ZEMCreateRequest");
  call.AddTextInput(4, "PROB");
  call.AddIntegerInput(-12345);
  call.AddTextInput(100, "");
  call.AddWideTextInput(255, "wide");
  call.AddTextOutput(20);
  call.AddTextOutput(50);
  call.AddIntegerOutput();
  call.Execute();

  const JsonValue rpc = OnlyCall("_ZEMCreateRequest");
  struct Expected {
    const char* type;
    double size;
    bool output;
  };
  // Sizes are the declared ones, not the lengths of the values: the empty third input still
  // arrives as varchar(100). The nvarchar size is 255 as declared, not its 510 bytes.
  const Expected expected[] = {{"varchar", 4, false},   {"int", 4, false},
                               {"varchar", 100, false}, {"nvarchar", 255, false},
                               {"varchar", 20, true},   {"varchar", 50, true},
                               {"int", 4, true}};
  const auto& parameters = rpc.at("parameters");
  // Fatal, because the loop below indexes the expected array by the number of parameters received.
  ASSERT_EQ(parameters.size(), std::size(expected));
  for (size_t i = 0; i < parameters.size(); ++i) {
    SCOPED_TRACE("parameter " + std::to_string(i + 1));
    EXPECT_EQ(parameters.at(i).at("type").get<std::string>(), expected[i].type);
    EXPECT_EQ(parameters.at(i).at("size").get<double>(), expected[i].size);
    EXPECT_EQ(parameters.at(i).at("output").get<bool>(), expected[i].output);
  }
  EXPECT_EQ(parameters.at(0).at("value").get<std::string>(), "PROB");
  EXPECT_EQ(parameters.at(1).at("value").get<double>(), -12345);
  EXPECT_EQ(parameters.at(2).at("value").get<std::string>(), "");
  EXPECT_EQ(parameters.at(3).at("value").get<std::string>(), "wide");
}

TEST_F(OdbcProcedureCallTest, NonAsciiTextArrivesIntact) {
  db::StoredProcedureCall call = ProblemCall("_ZEMCreateRequest");
  call.AddTextInput(100, "Caf\xC3\xA9 cr\xC3\xA8me");  // narrow: the server's code page has it
  call.AddWideTextInput(255, kWideText);
  call.AddTextOutput(20);
  call.Execute();

  const JsonValue rpc = OnlyCall("_ZEMCreateRequest");
  const auto& parameters = rpc.at("parameters");
  // ProblemCall has already added two inputs, so the two texts sit at indexes 2 and 3 and the
  // output makes five.
  ASSERT_EQ(parameters.size(), 5u);
  EXPECT_EQ(parameters.at(2).at("value").get<std::string>(), "Caf\xC3\xA9 cr\xC3\xA8me");
  EXPECT_EQ(parameters.at(3).at("value").get<std::string>(), kWideText);
}

TEST_F(OdbcProcedureCallTest, RowsInOrderAndOutputValueBothVisible) {
  db::StoredProcedureCall call(connection(), "_ZEMGetEnumerations");
  call.AddTextInput(4, "ENUM");
  call.AddIntegerInput(0);
  call.AddIntegerOutput();
  db::RecordSet records = call.Execute();

  // The output is read while the rows are still unread. SQL Server sends output values after the
  // result sets, so reaching out1 must not cost the caller the rows collected below.
  EXPECT_EQ(db::OutputToInteger32(call.Output("out1")), 17);
  std::vector<std::pair<std::string, std::string>> rows;
  for (; !records.Eof(); records.MoveNext()) {
    // The int column is converted as well, so code 1 is compared as the text "1".
    rows.emplace_back(db::ColumnToText(records.Field(0)), db::ColumnToText(records.Field(1)));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1", "Open"}, {"2", "Closed"}, {"3", "Pending"}};
  EXPECT_EQ(rows, expected);
}

TEST_F(OdbcProcedureCallTest, ColumnsAreTypedAndNamed) {
  db::StoredProcedureCall call(connection(), "_ZEMProblemList");
  call.AddTextInput(4, "PROB");
  call.AddIntegerInput(0);
  db::RecordSet records = call.Execute();

  ASSERT_EQ(records.FieldCount(), 5);
  EXPECT_EQ(records.FieldName(0), "ticket");
  EXPECT_EQ(records.FieldName(4), "effort");
  ASSERT_FALSE(records.Eof());
  // Comparing whole DbValues checks the stored type along with the value: an int column comes back
  // as int64_t, just like the bigint total further down.
  EXPECT_EQ(records.Field(0), DbValue(int64_t{7}));
  EXPECT_EQ(records.Field(1), DbValue(std::string("Caf\xC3\xA9 cr\xC3\xA8me")));
  EXPECT_EQ(records.Field(2), DbValue(std::string("\xE6\x9D\xB1\xE4\xBA\xAC Gr\xC3\xBC\xC3\x9F"
                                                  "e")));
  EXPECT_EQ(records.Field(3), DbValue(DateTime{2024, 3, 5, 14, 30, 15}));
  EXPECT_EQ(records.Field(4), DbValue(2.5));
  records.MoveNext();
  // In the second row each column must be DbNull whatever its declared type, not an empty string
  // or a zero.
  for (int16_t column = 0; column < 5; ++column) {
    EXPECT_EQ(records.Field(column), DbValue(DbNull{})) << "column " << column;
  }
  records.MoveNext();
  EXPECT_TRUE(records.Eof());

  records.NextRecordSet();  // the second result set
  ASSERT_TRUE(records.IsOpen());
  EXPECT_EQ(records.FieldName(0), "total");
  // The new record set already stands on its first row, so the field is read without a MoveNext.
  EXPECT_EQ(records.Field(0), DbValue(int64_t{2}));
}

// Values longer than one read of the driver are read whole, in pieces.
TEST_F(OdbcProcedureCallTest, LongTextColumnsAreReadWhole) {
  db::StoredProcedureCall call(connection(), "_GetSystemConfiguration");
  call.AddTextInput(4, "CONF");
  call.AddIntegerInput(0);
  db::RecordSet records = call.Execute();
  ASSERT_FALSE(records.Eof());
  EXPECT_EQ(records.Field(0), DbValue(LongNarrowText()));
  // The expected text is UTF-8, so the wide column must be converted without damaging a character
  // where two pieces meet.
  EXPECT_EQ(records.Field(1), DbValue(LongWideText()));
}

TEST_F(OdbcProcedureCallTest, OutputReadableAfterSkippingTheRecordSetBeforeIt) {
  db::StoredProcedureCall call(connection(), "_GetCustomerID");
  call.AddTextInput(4, "CUST");
  call.AddIntegerInput(9);
  call.AddTextOutput(255);
  db::RecordSet records = call.Execute();
  ASSERT_TRUE(records.IsOpen());
  records.NextRecordSet();
  // Stepping past the last result set closes the record set and does not throw; the output remains
  // readable through the call.
  EXPECT_FALSE(records.IsOpen());
  EXPECT_EQ(db::OutputToText(call.Output("out1")), "CUST-77");
}

TEST_F(OdbcProcedureCallTest, NullOutputIsInvalidUseOfNullWhenRead) {
  struct Case {
    const char* procedure;
    bool text;
  };
  // Both procedures answer with a null output, one read as text and one as an integer, so both
  // conversions are covered.
  for (const Case& c : {Case{"_GetObjectPath", true}, Case{"_ZEMUpdateRequest", false}}) {
    SCOPED_TRACE(c.procedure);
    db::StoredProcedureCall call = ProblemCall(c.procedure);
    if (c.text) {
      call.AddTextOutput(255);
    } else {
      call.AddIntegerOutput();
    }
    call.Execute();  // the procedure ran
    // Reading the raw output succeeds and yields DbNull; the error arises only in the conversion
    // to text or integer below.
    EXPECT_EQ(call.Output("out1"), DbValue(DbNull{}));
    try {
      if (c.text) {
        db::OutputToText(call.Output("out1"));
      } else {
        db::OutputToInteger32(call.Output("out1"));
      }
      ADD_FAILURE() << "a NULL output was read";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), kInvalidUseOfNull);
    }
    // The failed conversion happens on the client after a successful call, so it adds nothing to
    // the connection's error collection.
    EXPECT_TRUE(connection().Errors().empty());
  }
}

}  // namespace
}  // namespace kestrel::testing
