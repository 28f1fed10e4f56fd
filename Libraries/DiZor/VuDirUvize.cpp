/*
 * Byte, list, path and command-line helpers that keep no state between calls. Each freeing routine
 * that also deletes its list first empties it through its partner, so nil passes through both
 * steps. The two string routines build their result in the caller's variable, which they clear
 * first, so it must not be one of their inputs.
 */
#include "Libraries/DiZor/VuDirUvize.h"

#include "platform/rtl/CommandLine.h"
#include "platform/winapi/Windows.h"

#include <utility>

// On little-endian integers this is not numeric order: 256 (bytes 00 01) comes before 1 (bytes 01
// 00).
int32_t CompareBytes(const void* p1, const void* p2, int32_t len) {
  const auto* a = static_cast<const uint8_t*>(p1);
  const auto* b = static_cast<const uint8_t*>(p2);
  for (int32_t i = 0; i < len; ++i) {
    if (a[i] != b[i])
      return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void SwapBytes(void* p1, void* p2, int32_t len) {
  auto* a = static_cast<uint8_t*>(p1);
  auto* b = static_cast<uint8_t*>(p2);
  for (int32_t i = 0; i < len; ++i)
    std::swap(a[i], b[i]);
}

void FreeListObjects(TList* list) {
  if (list == nullptr)
    return;
  // The item leaves the list first, so a destructor that looks at the list no longer sees it.
  while (list->Count() > 0) {
    const int32_t last = list->Count() - 1;
    auto* item = static_cast<TObject*>(list->Get(last));
    list->Delete(last);
    delete item;
  }
}

void FreeListAndObjects(TList* list) {
  FreeListObjects(list);
  delete list;
}

void FreeStringsObjects(TStrings* list) {
  if (list == nullptr)
    return;
  while (list->Count() > 0) {
    const int32_t last = list->Count() - 1;
    // Read before the line goes, as Delete takes the object reference away with it.
    TObject* obj = list->GetObject(last);
    list->Delete(last);
    delete obj;
  }
}

void FreeStringsAndObjects(TStrings* list) {
  FreeStringsObjects(list);
  delete list;
}

void JoinRegistryPath(const std::vector<AnsiString>& parts, AnsiString& path) {
  path.clear();
  for (const AnsiString& part : parts) {
    if (part.empty())
      continue;
    if (path.empty()) {
      path = part;
    } else if (path.back() == '\\') {
      // Both sides bring a backslash, so one is dropped: "A\" and "\B" give "A\B".
      if (part.front() == '\\')
        path.pop_back();
      path += part;
    } else {
      if (part.front() != '\\')
        path += '\\';
      path += part;
    }
  }
}

bool FindCmdLineSwitchValue(const AnsiString& name, AnsiString& value) {
  value.clear();
  // The switch mark takes position 0 and the name starts at 1: for "log" the colon must be at 4,
  // and "-log:c:\x" yields "c:\x".
  const size_t colon = name.size() + 1;
  for (int32_t i = 1; i <= ParamCount(); ++i) {
    const AnsiString arg = ParamStr(i);
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/'))
      continue;
    // An argument too short to hold the colon after the name cannot be the switch.
    if (arg.size() <= colon || arg[colon] != ':')
      continue;
    const int len = static_cast<int>(name.size());
    if (CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, arg.data() + 1, len, name.data(),
                      len) != CSTR_EQUAL)
      continue;
    value = arg.substr(colon + 1);
    return true;
  }
  return false;
}
