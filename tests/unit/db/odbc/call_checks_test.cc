/*
 * Checks that a procedure name and a parameter count become ODBC call escape text, and that a name
 * which is not a plain identifier, optionally qualified with a dot, throws DatabaseFailure
 * instead.
 */
#include "db/odbc/call_checks.h"

#include <gtest/gtest.h>

#include "db/db_error.h"

namespace kestrel::db::odbc {
namespace {

TEST(CallEscapeTextTest, HasOneMarkerPerParameter) {
  EXPECT_EQ(CallEscapeText("_GetCustomerID", 0), "{call _GetCustomerID()}");
  EXPECT_EQ(CallEscapeText("_GetCustomerID", 1), "{call _GetCustomerID(?)}");
  EXPECT_EQ(CallEscapeText("dbo._ZEMConnect", 3), "{call dbo._ZEMConnect(?,?,?)}");
}

TEST(CallEscapeTextTest, RefusesNamesThatAreNotPlainIdentifiers) {
  for (const char* name :
       {"", "x(?)}; drop table t; --", "a b", "p'", "[p]", ".p", "p.", "a..b", "p;", "p}"}) {
    try {
      CallEscapeText(name, 1);
      ADD_FAILURE() << "accepted: " << name;
    } catch (const DatabaseFailure& failure) {
      // The assertion leaves the test here, so the next line cannot index an empty list.
      ASSERT_EQ(failure.records().size(), 1u);
      EXPECT_EQ(failure.records()[0].source, kOwnSource);
    }
  }
}

}  // namespace
}  // namespace kestrel::db::odbc
