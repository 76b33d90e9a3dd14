// The rules every registry layer shares (registry.h): the predefined keys by
// name and number, and the handles handed out for open keys.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <string>

namespace kestrel {
namespace {

TEST(RegistryRulesTest, PredefinedKeysByLongOrShortNameInAnyCase) {
  const std::pair<const char*, std::optional<RegistryKey>> cases[] = {
      {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine}, {"hklm", kHkeyLocalMachine},
      {"HKEY_CURRENT_USER", kHkeyCurrentUser},   {"HKCU", kHkeyCurrentUser},
      {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},   {"HKU", kHkeyUsers},
      {"HKEY_DYN_DATA", kHkeyDynData},           {"HKCC", kHkeyCurrentConfig},
      {"HKEY_LOCAL_MACHINE ", std::nullopt},     {"HKLM\\Software", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(PredefinedKeyByName(name), key) << name;
  EXPECT_TRUE(IsPredefinedKey(kHkeyClassesRoot) && IsPredefinedKey(kHkeyDynData));
  EXPECT_FALSE(IsPredefinedKey(0) || IsPredefinedKey(1) || IsPredefinedKey(kHkeyDynData + 1));
}

TEST(RegistryRulesTest, HandlesCountFromOneAndNeverCollide) {
  OpenRegistryKeys<std::string> keys;
  const RegistryKey first = keys.Add("a");
  const RegistryKey second = keys.Add("b");
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(*keys.Find(second), "b");
  EXPECT_EQ(keys.Find(0), nullptr);
  EXPECT_EQ(keys.Find(kHkeyLocalMachine), nullptr);  // predefined keys are the layer's
  EXPECT_TRUE(keys.Remove(first));
  EXPECT_FALSE(keys.Remove(first));
  EXPECT_EQ(keys.Find(first), nullptr);
  EXPECT_EQ(keys.Add("c"), 3u);  // a closed handle is not handed out again at once
}

}  // namespace
}  // namespace kestrel
