/*
 * Reads and writes the registry relative to one open key, falling back on the root key while none
 * is open. Opening a key resolves the path against the root or the current key, and only a
 * successful open replaces the current key. The object owns that handle, and a change of key or
 * root goes through CloseKey, which also resets the path.
 */
#include "platform/vcl/Registry.h"

#include <vector>

TRegistry::~TRegistry() {
  CloseKey();
}

void TRegistry::SetRootKey(HKEY value) {
  CloseKey();
  FRootKey = value;
}

HKEY TRegistry::BaseKey(const AnsiString& key, AnsiString& relative) const {
  if (!key.empty() && key[0] == '\\') {
    relative = key.substr(1);
    return FRootKey;
  }
  relative = key;
  return FCurrentKey != 0 ? FCurrentKey : FRootKey;
}

void TRegistry::ChangeKey(HKEY key, const AnsiString& path) {
  CloseKey();
  FCurrentKey = key;
  FCurrentPath = path;
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  AnsiString relative;
  const HKEY base = BaseKey(key, relative);
  HKEY opened = 0;
  // An empty path names the base key itself, so there is nothing to create and it is opened.
  const LONG status = canCreate && !relative.empty() ? RegCreateKey(base, relative.c_str(), &opened)
                                                     : RegOpenKey(base, relative.c_str(), &opened);
  if (status != ERROR_SUCCESS)
    return false;
  AnsiString path = relative;
  // Only a key taken from the current one extends its path: from Software, App gives Software\App,
  // while \App gives App. The path is built before ChangeKey, which clears FCurrentPath.
  if (base == FCurrentKey && FCurrentKey != 0)
    path = relative.empty() ? FCurrentPath : FCurrentPath + "\\" + relative;
  ChangeKey(opened, path);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  return OpenKey(key, false);
}

void TRegistry::CloseKey() {
  if (FCurrentKey == 0)
    return;
  if (!FLazyWrite)
    RegFlushKey(FCurrentKey);
  RegCloseKey(FCurrentKey);
  FCurrentKey = 0;
  FCurrentPath.clear();
}

bool TRegistry::KeyExists(const AnsiString& key) {
  AnsiString relative;
  const HKEY base = BaseKey(key, relative);
  // A handle of its own, closed below, so the current key stays as it is.
  HKEY opened = 0;
  if (RegOpenKey(base, relative.c_str(), &opened) != ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  return true;
}

bool TRegistry::ValueExists(const AnsiString& name) const {
  const HKEY key = FCurrentKey != 0 ? FCurrentKey : FRootKey;
  return RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  const HKEY key = FCurrentKey != 0 ? FCurrentKey : FRootKey;
  // The size counts the terminating zero, which ReadString takes off again.
  if (RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    throw ERegistryException(Format("Failed to set data for '%s'", {name}));
}

AnsiString TRegistry::ReadString(const AnsiString& name) const {
  const HKEY key = FCurrentKey != 0 ? FCurrentKey : FRootKey;
  DWORD size = 0;
  // Without a buffer the call only reports the size in bytes, which sizes the buffer for the
  // second call.
  LONG status = RegQueryValueEx(key, name.c_str(), nullptr, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND)
    return AnsiString();
  std::vector<BYTE> buffer(size);
  if (status == ERROR_SUCCESS)
    status = RegQueryValueEx(key, name.c_str(), nullptr, nullptr, buffer.data(), &size);
  // A size of 0 has to stop here, since size - 1 below would wrap round.
  if (status != ERROR_SUCCESS || size == 0)
    throw ERegistryException(Format("Failed to get data for '%s'", {name}));
  return AnsiString(reinterpret_cast<const char*>(buffer.data()), size - 1);
}

void TRegistry::GetKeyNames(TStrings& strings) const {
  strings.Clear();
  const HKEY key = FCurrentKey != 0 ? FCurrentKey : FRootKey;
  std::vector<char> name(256);
  for (DWORD i = 0;;) {
    const LONG status = RegEnumKey(key, i, name.data(), static_cast<DWORD>(name.size()));
    // The index stays, so the same name is read again into a buffer twice as large, 512 after 256.
    if (status == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      continue;
    }
    if (status != ERROR_SUCCESS)
      return;
    strings.Add(name.data());
    ++i;
  }
}

void TRegistry::GetValueNames(TStrings& strings) const {
  strings.Clear();
  const HKEY key = FCurrentKey != 0 ? FCurrentKey : FRootKey;
  std::vector<char> name(256);
  for (DWORD i = 0;;) {
    // Set anew each round, because the call replaces the buffer size with the length of the name.
    DWORD nameSize = static_cast<DWORD>(name.size());
    const LONG status =
        RegEnumValue(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      continue;
    }
    if (status != ERROR_SUCCESS)
      return;
    strings.Add(AnsiString(name.data(), nameSize));
    ++i;
  }
}
