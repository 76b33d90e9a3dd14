// A procedure body names its parameters as the procedure declares them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "db/sandbox/procedure.h"
#include "db/sandbox/procedure_arguments.h"
#include "db/sandbox/procedure_catalogue.h"

namespace kestrel::db::sandbox::testing {
namespace {

// _GetZEMSCIM (@in1 cid, @in2 id, @in3 item, @out1 value), called as the
// request handler calls it.
class ProcedureCallTest : public ::testing::Test {
 protected:
  const ProcedureDefinition& scim = *FindProcedure("_GetZEMSCIM", 4);
  std::vector<Parameter> supplied = {
      {"cid", DataType::kVarChar, Direction::kInput, 4, std::string("0001")},
      {"id", DataType::kInteger, Direction::kInput, 4, int64_t{7}},
      {"item", DataType::kVarChar, Direction::kInput, 50, DbNull{}},
      {"value", DataType::kVarChar, Direction::kOutput, 50, DbEmpty{}},
  };
  ProcedureCall call = BindArguments(scim, supplied);
};

TEST_F(ProcedureCallTest, ArgumentsAndOutputsAreFoundByTheirDeclaredNames) {
  EXPECT_EQ(call.Text("@in1"), "0001");
  EXPECT_EQ(call.Integer("@in2"), 7);
  EXPECT_EQ(call.Text("@in3"), "");  // NULL reads as the empty text
  EXPECT_EQ(call.Integer("@in3"), std::nullopt);

  call.SetOutput("@out1", std::string("WEBSHOP"));
  ReturnOutputs(call, supplied);
  EXPECT_EQ(supplied[3].value, DbValue(std::string("WEBSHOP")));
  EXPECT_EQ(supplied[2].value, DbValue(DbNull{}));  // inputs are left as sent
}

TEST_F(ProcedureCallTest, ANameTheProcedureDoesNotDeclareIsAMistakeInTheBody) {
  EXPECT_THROW(call.SetOutput("@out2", int64_t{0}), std::logic_error);
  EXPECT_THROW(call.SetOutput("@in3", std::string("x")), std::logic_error);  // not an output
  EXPECT_THROW(call.SetOutput("@OUT1", std::string("x")), std::logic_error);
  EXPECT_THROW(call.Text("@in4"), std::logic_error);
  EXPECT_THROW(call.Integer("in2"), std::logic_error);
}

}  // namespace
}  // namespace kestrel::db::sandbox::testing
