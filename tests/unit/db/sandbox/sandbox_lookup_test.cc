// Enumerations, not-supported values, customer id, configuration, object path, SCIM.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "db/sandbox/sandbox_desk_fixture.h"
#include "db/sandbox/sqlite_statement.h"
#include "platform/run_error.h"

namespace kestrel::db::sandbox::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Adds helpers for the read-only lookups. They keep outputs as DbValue, because these procedures
// answer an unknown object with empty text and a known object lacking the value with NULL, and the
// tests must tell the two apart.
class SandboxLookupTest : public SandboxDeskTest {
 protected:
  // Columns `a` and `b` of every row, as text.
  static Pairs Read(RecordSet& rs, int16_t a, int16_t b) {
    // Reads from the current row to the end and leaves the record set there, so a second Read of
    // the same set gives nothing. Column numbers start at 0.
    Pairs rows;
    for (; !rs.Eof(); rs.MoveNext())
      rows.emplace_back(ColumnToText(rs.Field(a)), ColumnToText(rs.Field(b)));
    return rows;
  }

  // Ignores order and further rows, for tests that should survive additions to the seeded data.
  static bool Contains(const Pairs& rows, const std::pair<std::string, std::string>& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  }

  // An object lookup with an output: _GetObjectPath or _GetZEMSCIM.
  DbValue LookUp(const char* procedure, const std::string& cid, int32_t id,
                 const std::optional<std::string>& item = std::nullopt) {
    // A given item, even an empty one, makes this a call of four parameters with an output of 50;
    // without one it has three and an output of 255. The caller must pair the procedure with the
    // matching form.
    StoredProcedureCall call(Db(), procedure);
    call.AddTextInput(4, cid);
    call.AddIntegerInput(id);
    if (item) call.AddTextInput(50, *item);
    call.AddTextOutput(item ? 50 : 255);
    call.Execute();
    return call.Output("out1");
  }

  RecordSet Configuration(const std::string& group) {
    StoredProcedureCall call(Db(), "_GetSystemConfiguration");
    call.AddTextInput(4, "0001");
    call.AddIntegerInput(1);
    call.AddTextInput(255, group);
    return call.Execute();
  }
};

TEST_F(SandboxLookupTest, EnumerationsAnswerStatusZeroAndEnumerationValueRows) {
  StoredProcedureCall call(Db(), "_ZEMGetEnumerations");
  call.AddTextInput(4, "0001");
  call.AddIntegerInput(1);
  call.AddIntegerOutput();
  RecordSet rs = call.Execute();
  // The status can be read as soon as Execute returns, before any row has been fetched.
  EXPECT_EQ(call.Output("out1"), DbValue(int64_t{0}));
  const Pairs rows = Read(rs, 0, 1);
  EXPECT_TRUE(Contains(rows, {"PROBLEM_CODE", "HW01"}));
  EXPECT_TRUE(Contains(rows, {"SEVERITY", "3"}));
  EXPECT_TRUE(Contains(rows, {"PROBLEM_TYPE", "INCIDENT"}));
}

TEST_F(SandboxLookupTest, NotSupportedValuesCarryTheValueInTheSecondColumn) {
  StoredProcedureCall call(Db(), "_GetZEMNotSupportedValues");
  call.AddTextInput(4, "0001");
  call.AddIntegerInput(1);
  call.AddTextInput(50, "PROBLEM_CODE");
  RecordSet rs = call.Execute();
  // Compares the full list, so a changed order or an extra value fails. The first column repeats
  // the requested name in every row.
  EXPECT_EQ(
      Read(rs, 0, 1),
      (Pairs{{"PROBLEM_CODE", "NET01"}, {"PROBLEM_CODE", "NET02"}, {"PROBLEM_CODE", "SEC01"}}));
}

// The customer id handler moves past one record set before it reads the output.
TEST_F(SandboxLookupTest, CustomerIdComesAfterOneRecordSet) {
  struct Case {
    const char* cid;
    int32_t id;
    DbValue customer;
  };
  // The last two rows differ on purpose: an id that does not exist gives empty text, while an
  // object that exists without a customer gives NULL.
  const Case cases[] = {
      {"0001", 1, std::string("CUST-1001")},
      {"0002", 100, std::string("CUST-1002")},
      {"0001", 5, std::string()},  // unknown object: empty
      {"0009", 99, DbNull{}},      // retired object without a customer: NULL
  };
  for (const Case& c : cases) {
    StoredProcedureCall call(Db(), "_GetCustomerID");
    call.AddTextInput(4, c.cid);
    call.AddIntegerInput(c.id);
    call.AddTextOutput(255);
    RecordSet rs = call.Execute();
    ASSERT_TRUE(rs.IsOpen());
    // There is no second record set, so moving on closes this one; the output stays readable
    // afterwards.
    rs.NextRecordSet();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(call.Output("out1"), c.customer) << c.cid << " " << c.id;
  }
}

TEST_F(SandboxLookupTest, ConfigurationGroupGivesNameAndValueInColumnsThreeAndFour) {
  RecordSet rs = Configuration("NOTIFICATION");
  // Stops the test before Read asks for column index 3 of a narrower record set.
  ASSERT_GE(rs.FieldCount(), 4);
  EXPECT_EQ(Read(rs, 2, 3), (Pairs{{"SMTP_HOST", "mail.example.net"},
                                   {"FROM_ADDRESS", "servicedesk@example.net"},
                                   {"NOTIFY_ON_CLOSE", "YES"}}));
  // The group name is matched without regard to letter case.
  RecordSet lower = Configuration("zem");
  EXPECT_EQ(Read(lower, 2, 3).size(), 3u);
  // An unknown or empty group is no failure: the record set is open and has no rows, so a caller
  // can loop over it as usual.
  for (const char* group : {"NO_SUCH_GROUP", ""}) {
    RecordSet none = Configuration(group);
    EXPECT_TRUE(none.IsOpen());
    EXPECT_TRUE(none.Eof()) << group;
  }
}

TEST_F(SandboxLookupTest, ConfigurationEntryWithoutValueIsNull) {
  {
    // The inner block ends the direct access to the file before the configuration is read over the
    // fixture's connection.
    auto desk = OpenDesk();
    Statement(*desk,
              "INSERT INTO configuration (group_name, position, name, value) "
              "VALUES ('PARTIAL', 1, 'A', '1'), ('PARTIAL', 2, 'B', NULL)")
        .Run();
  }
  RecordSet rs = Configuration("PARTIAL");
  // Steps from 'A' at position 1 to 'B' at position 2, the entry stored with NULL. Index 3 is the
  // value column.
  rs.MoveNext();
  EXPECT_TRUE(IsNull(rs.Field(3)));
}

// Covers three outcomes: a stored path, empty text for the unknown id 404, and NULL for object 99
// of "0009", which exists but has no path.
TEST_F(SandboxLookupTest, ObjectPathIsTextEmptyOrNull) {
  EXPECT_EQ(LookUp("_GetObjectPath", "0001", 1),
            DbValue(std::string("/Harbourview/Production/Web/web-01")));
  EXPECT_EQ(LookUp("_GetObjectPath", "0003", 7),
            DbValue(std::string("/AlderFinch/Stores/POS/pos-cluster-7")));
  EXPECT_EQ(LookUp("_GetObjectPath", "0001", 404), DbValue(std::string()));
  EXPECT_EQ(LookUp("_GetObjectPath", "0009", 99), DbValue(DbNull{}));
}

// Item names ignore letter case, and an unknown or empty name gives empty text. Cid and id
// identify an object together: id 1 is known under "0001" but not under "0002", so that lookup is
// empty too. NULL again marks the retired object.
TEST_F(SandboxLookupTest, ScimItemIsTextEmptyOrNull) {
  EXPECT_EQ(LookUp("_GetZEMSCIM", "0001", 1, "SYSTEM"), DbValue(std::string("WEBSHOP")));
  EXPECT_EQ(LookUp("_GetZEMSCIM", "0001", 1, "component"), DbValue(std::string("HTTPD")));
  EXPECT_EQ(LookUp("_GetZEMSCIM", "0001", 1, "NO_ITEM"), DbValue(std::string()));
  EXPECT_EQ(LookUp("_GetZEMSCIM", "0001", 1, ""), DbValue(std::string()));
  EXPECT_EQ(LookUp("_GetZEMSCIM", "0002", 1, "SYSTEM"), DbValue(std::string()));
  EXPECT_EQ(LookUp("_GetZEMSCIM", "0009", 99, "SYSTEM"), DbValue(DbNull{}));
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
