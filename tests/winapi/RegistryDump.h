// Test support: a registry file of its own for a test, and the whole registry as text lines.
#pragma once

#include "platform/winapi/RegistryStore.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Points the registry at a fresh file in a directory of its own, writable; removes both after.
class TScopedRegistryFile {
public:
  explicit TScopedRegistryFile(const std::string& name) {
    Dir = std::filesystem::temp_directory_path() /
          ("orbisk-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    File = (Dir / "registry.reg").string();
    SetRegistryFile(File);
    SetRegistryReadOnly(false);
  }
  ~TScopedRegistryFile() {
    SetRegistryReadOnly(false);
    SetRegistryFile("");
    std::filesystem::remove_all(Dir);
  }
  TScopedRegistryFile(const TScopedRegistryFile&) = delete;
  TScopedRegistryFile& operator=(const TScopedRegistryFile&) = delete;

  std::filesystem::path Dir;
  std::string File;
};

// Every key under Root as "Key\Sub" and each of its values as "Key\Sub|Name=Data" (@ for the
// default value), keys in order with their values after them.
inline void DumpRegistryKey(HKEY key, const std::string& path, std::vector<std::string>& lines) {
  char name[1024];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    DWORD nameSize = sizeof name;
    DWORD dataSize = sizeof data;
    if (RegEnumValue(key, i, name, &nameSize, nullptr, nullptr, data, &dataSize) != ERROR_SUCCESS)
      break;
    lines.push_back(path + "|" + (nameSize == 0 ? "@" : name) + "=" +
                    reinterpret_cast<const char*>(data));
  }
  for (DWORD i = 0; RegEnumKey(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    const std::string sub = path.empty() ? name : path + "\\" + name;
    lines.push_back(sub);
    HKEY subKey = 0;
    if (RegOpenKey(key, name, &subKey) == ERROR_SUCCESS) {
      DumpRegistryKey(subKey, sub, lines);
      RegCloseKey(subKey);
    }
  }
}

inline std::vector<std::string> DumpRegistry(HKEY root) {
  std::vector<std::string> lines;
  DumpRegistryKey(root, "", lines);
  return lines;
}
