/*
 * Checks how the file name calls fill a caller's buffer, above all when it is too small, since the
 * two calls differ there.
 */
#include "platform/winapi/FileNames.h"
#include "platform/winapi/Handles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

TEST(FileNames, AShortPathNameIsThePathUnchanged) {
  const char* path = "/opt/My Programs/orbisk.so";
  char buffer[64];
  EXPECT_EQ(GetShortPathName(path, buffer, sizeof buffer), std::strlen(path));
  EXPECT_STREQ(buffer, path);
  // The buffer is too small for the 26 characters, so the answer is the size needed with the zero,
  // 27, and nothing is written.
  char small[8] = "untouch";
  EXPECT_EQ(GetShortPathName(path, small, sizeof small), std::strlen(path) + 1);
  EXPECT_STREQ(small, "untouch");
  EXPECT_EQ(GetShortPathName(nullptr, buffer, sizeof buffer), 0u);
}

TEST(FileNames, ModuleFileNames) {
  char buffer[PATH_MAX];
  ASSERT_GT(GetModuleFileName(nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(std::string(buffer), std::filesystem::canonical("/proc/self/exe").string());

  // The operating system's own library holds its calls.
  const HMODULE winapi = GetModuleFromAddress(reinterpret_cast<const void*>(&CreateWindow));
  ASSERT_NE(winapi, nullptr);
  const DWORD length = GetModuleFileName(winapi, buffer, sizeof buffer);
  ASSERT_GT(length, 0u);
  const std::string path(buffer);
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(std::filesystem::path(path).filename(), "libwinapi.so");

  // Here a short buffer is filled: four characters and a zero, with the answer equal to the buffer
  // size, 5, as the sign of a cut.
  char small[5];
  EXPECT_EQ(GetModuleFileName(winapi, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), path.substr(0, 4));
  // A handle that names no module answers 0.
  EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(1), buffer, sizeof buffer), 0u);
}
