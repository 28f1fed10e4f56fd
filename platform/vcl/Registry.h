// Registry access through one current key.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/RegistryStore.h"

class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

class TRegistry : public TObject {
public:
  TRegistry() = default;
  // Closes the current key.
  ~TRegistry() override;

  HKEY RootKey() const { return FRootKey; }
  // Closes the current key first.
  void SetRootKey(HKEY value);
  // Off: closing the key flushes it first.
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool value) { FLazyWrite = value; }
  // 0 while no key is open.
  HKEY CurrentKey() const { return FCurrentKey; }
  const AnsiString& CurrentPath() const { return FCurrentPath; }

  // Makes Key the current key, creating it when CanCreate. A key that starts with a backslash is
  // taken from the root, any other one from the current key (or the root when none is open).
  // False when it cannot be opened or created; the current key then stays.
  bool OpenKey(const AnsiString& key, bool canCreate);
  bool OpenKeyReadOnly(const AnsiString& key);
  void CloseKey();
  bool KeyExists(const AnsiString& key);

  bool ValueExists(const AnsiString& name) const;
  // Raises ERegistryException "Failed to set data for '<name>'".
  void WriteString(const AnsiString& name, const AnsiString& value);
  // Empty for a value that does not exist; raises ERegistryException "Failed to get data for
  // '<name>'" when it cannot be read.
  AnsiString ReadString(const AnsiString& name) const;
  // The names of the current key's subkeys and values.
  void GetKeyNames(TStrings& strings) const;
  void GetValueNames(TStrings& strings) const;

private:
  // The key the path starts from, and the path with its leading backslash removed.
  HKEY BaseKey(const AnsiString& key, AnsiString& relative) const;
  void ChangeKey(HKEY key, const AnsiString& path);

  HKEY FRootKey = HKEY_LOCAL_MACHINE;
  HKEY FCurrentKey = 0;
  AnsiString FCurrentPath;
  bool FLazyWrite = true;
};
