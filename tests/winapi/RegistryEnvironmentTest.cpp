// Its own program: the environment is read at the registry's first use in the process.
#include "platform/winapi/RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// The variable must be set before the first registry call; setting it afterwards would have no
// effect in this process.
TEST(RegistryEnvironment, TheFileComesFromOrbiskRegistry) {
  const fs::path file =
      fs::temp_directory_path() / ("orbisk-env-" + std::to_string(getpid()) + ".reg");
  {
    // The inner block closes the stream, so the text is on disk before the registry reads it.
    std::ofstream out(file);
    out << "[HKEY_LOCAL_MACHINE\\Software\\Brenvo]\n@=\"from file\"\n";
  }
  // The last argument replaces a value the variable may already have.
  ASSERT_EQ(setenv("ORBISK_REGISTRY", file.c_str(), 1), 0);

  EXPECT_EQ(GetRegistryFile(), file.string());
  HKEY key = 0;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Brenvo", &key), ERROR_SUCCESS);
  char buffer[32];
  DWORD size = sizeof buffer;
  // An empty name asks for the key's default value, written as @ in the file.
  EXPECT_EQ(RegQueryValueEx(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "from file");
  RegCloseKey(key);
  fs::remove(file);
}
