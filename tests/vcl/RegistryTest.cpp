/*
 * Runs TRegistry against a registry set up for each test by TScopedRegistryFile, first through key
 * paths and values, then with writing switched off. One TRegistry object carries its current key
 * from call to call, so each expectation depends on the opens before it. Results are read back
 * through that object and, for the refused writes, through DumpRegistry.
 */
#include "platform/vcl/Registry.h"
#include "tests/winapi/RegistryDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const TStrings& strings) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < strings.Count(); ++i)
    lines.push_back(strings.Get(i));
  return lines;
}

TEST(Registry, KeysOpenFromTheRootOrFromTheCurrentKey) {
  TScopedRegistryFile file("vcl-paths");
  TRegistry registry;
  EXPECT_EQ(registry.RootKey(), HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey("\\Software\\Brenvo", true));
  EXPECT_EQ(registry.CurrentPath(), "Software\\Brenvo");
  ASSERT_TRUE(registry.OpenKey("GIS", true)); // relative to the current key
  EXPECT_EQ(registry.CurrentPath(), "Software\\Brenvo\\GIS");
  // The empty name addresses the key's default value, which GetValueNames lists further down as an
  // empty string.
  registry.WriteString("", "default");
  registry.WriteString("Active", "1");
  ASSERT_TRUE(registry.OpenKey("\\Software", false)); // absolute again
  EXPECT_EQ(registry.CurrentPath(), "Software");
  EXPECT_FALSE(registry.OpenKey("Missing", false));
  EXPECT_EQ(registry.CurrentPath(), "Software"); // a failed open keeps the current key
  EXPECT_TRUE(registry.KeyExists("Brenvo\\GIS"));
  EXPECT_FALSE(registry.KeyExists("Brenvo\\Other"));
  TStringList names;
  registry.GetKeyNames(names);
  EXPECT_EQ(Lines(names), std::vector<std::string>{"Brenvo"});

  registry.CloseKey();
  EXPECT_EQ(registry.CurrentKey(), 0u);
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Brenvo\\GIS"));
  EXPECT_EQ(registry.ReadString(""), "default");
  EXPECT_EQ(registry.ReadString("Active"), "1");
  // A missing value reads as empty text without an exception, so ValueExists is needed to tell
  // that it is absent.
  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_TRUE(registry.ValueExists("Active"));
  EXPECT_FALSE(registry.ValueExists("Missing"));
  registry.GetValueNames(names);
  EXPECT_EQ(Lines(names), (std::vector<std::string>{"", "Active"}));
}

TEST(Registry, WithoutTheRightToWrite) {
  TScopedRegistryFile file("vcl-readonly");
  TRegistry registry;
  registry.SetLazyWrite(false);
  ASSERT_TRUE(registry.OpenKey("\\Key", true));
  // The key is created before writing is switched off, because the steps below need an existing
  // key to refuse and to reopen.
  SetRegistryReadOnly(true);
  EXPECT_FALSE(registry.OpenKey("\\Other", true));
  EXPECT_FALSE(registry.OpenKey("\\Key", true)); // even a key that exists cannot be written
  try {
    registry.WriteString("Name", "x");
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to set data for 'Name'");
  }
  EXPECT_TRUE(registry.OpenKey("\\Key", false));
  // The refused open left no key named Other behind.
  EXPECT_EQ(DumpRegistry(HKEY_LOCAL_MACHINE), std::vector<std::string>{"Key"});
}

} // namespace
