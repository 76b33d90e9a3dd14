/*
 * Checks how the registry file's path is chosen: the environment variable's value if it is set and
 * not empty, otherwise the program's folder and name with ".reg" added.
 */
#include "platform/posix/registry_file_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace kestrel {
namespace {

// Sets or clears the variable for one test and restores it afterwards.
class RegistryFilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied at once, because setenv and unsetenv may invalidate getenv's pointer. An unset
    // variable leaves saved_ without a value, which TearDown tells from one set to an empty
    // string.
    if (const char* value = getenv(kRegistryFileVariable)) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      setenv(kRegistryFileVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kRegistryFileVariable);
    }
  }

  std::optional<std::string> saved_;
};

TEST_F(RegistryFilePathTest, DefaultsToTheProgramsOwnRegFile) {
  unsetenv(kRegistryFileVariable);
  EXPECT_EQ(RegistryFilePath("/opt/kestrel/bin", "Kestrelbatch"),
            "/opt/kestrel/bin/Kestrelbatch.reg");
  // The root folder already ends in a slash, so no second one is added.
  EXPECT_EQ(RegistryFilePath("/", "Kestrelbatch"), "/Kestrelbatch.reg");
}

TEST_F(RegistryFilePathTest, VariableOverridesUnlessEmpty) {
  setenv(kRegistryFileVariable, "/etc/kestrel/machine.reg", 1);
  EXPECT_EQ(RegistryFilePath("/opt/kestrel/bin", "Kestrelbatch"), "/etc/kestrel/machine.reg");
  setenv(kRegistryFileVariable, "", 1);
  EXPECT_EQ(RegistryFilePath("/opt/kestrel/bin", "Kestrelbatch"),
            "/opt/kestrel/bin/Kestrelbatch.reg");
}

}  // namespace
}  // namespace kestrel
