#include "platform/text_encoding.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>

namespace kestrel::testing {
namespace {

// Sets the locale variables for one case and puts the process's character
// type back afterwards.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* lc_all, const char* lang)
      : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    Set("LC_ALL", lc_all);
    Set("LC_CTYPE", nullptr);
    Set("LANG", lang);
  }
  ~LocaleEnvironment() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  std::string saved_;
};

TEST(UseUtf8CharacterTypeTest, EveryEnvironmentEndsInUtf8) {
  struct Case {
    const char* lc_all;
    const char* lang;
    const char* replaced;  // what the environment asked for, when it was not kept
  };
  const Case cases[] = {
      {"C", nullptr, "C"},
      {"POSIX", nullptr, "POSIX"},
      {nullptr, nullptr, "C"},                            // env -i
      {nullptr, "xx_NOWHERE.UTF-8", "xx_NOWHERE.UTF-8"},  // not installed
      {"C.UTF-8", nullptr, ""},
      {nullptr, "C.UTF-8", ""},
      {"", "C.UTF-8", ""},  // an empty variable does not count
  };
  for (const Case& c : cases) {
    LocaleEnvironment environment(c.lc_all, c.lang);
    const TextEncoding encoding = UseUtf8CharacterType();
    const std::string label =
        std::string(c.lc_all ? c.lc_all : "-") + "/" + (c.lang ? c.lang : "-");
    EXPECT_EQ(encoding.codeset, "UTF-8") << label;
    EXPECT_EQ(encoding.replaced, c.replaced) << label;
    EXPECT_TRUE(encoding.locale.find("UTF-8") != std::string::npos ||
                encoding.locale.find("utf8") != std::string::npos)
        << label << ": " << encoding.locale;
    // Only the character type changes: numbers and messages stay "C".
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << label;
  }
}

}  // namespace
}  // namespace kestrel::testing
