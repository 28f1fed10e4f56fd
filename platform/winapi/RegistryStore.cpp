#include "platform/winapi/RegistryStore.h"

#include "platform/winapi/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Decides which names are the same: "Foo" and "FOO" are one, as neither is less than the other.
// Lengths are passed along, so the names need no closing zero.
struct TNameLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                         b.data(), static_cast<int>(b.size())) == CSTR_LESS_THAN;
  }
};

struct TPath {
  HKEY Root;
  // Empty for the root itself.
  std::vector<std::string> Names;
};

// Root first, then name by name: a key's descendants follow it directly.
struct TPathLess {
  bool operator()(const TPath& a, const TPath& b) const {
    if (a.Root != b.Root)
      return a.Root < b.Root;
    TNameLess less;
    // A list that is the start of a longer one sorts first, which gives A, A\B, AB. SubKeyNames
    // depends on this order.
    return std::lexicographical_compare(a.Names.begin(), a.Names.end(), b.Names.begin(),
                                        b.Names.end(), less);
  }
};

struct TValue {
  // The spelling that is written and enumerated; empty for the default value.
  std::string Name;
  std::string Data;
};

using TValues = std::map<std::string, TValue, TNameLess>;
// Every key, roots excluded, intermediate keys included.
using TKeys = std::map<TPath, TValues, TPathLess>;

struct TRegistryState {
  bool FileChosen = false;
  std::string FileName;
  bool Loaded = false;
  bool Broken = false;
  bool ReadOnly = false;
  // Why the file could not be read or written the last time that failed.
  std::string Problem;
  TKeys Keys;
  // Several handles may hold the same path. Entries leave only through RegCloseKey, so a handle
  // stays here after its key is deleted.
  std::map<HKEY, TPath> Handles;
  HKEY LastHandle = 0;
  // The roots keep their values here, as a root is no entry of Keys.
  std::map<HKEY, TValues> RootValues;
};

TRegistryState& State() {
  static TRegistryState state;
  return state;
}

// Entry r here names entry r of kRoots, and the loops over both count to 2. A further root has to
// go into both arrays, IsRoot and those loops.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE"};
constexpr HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE};

bool IsRoot(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE;
}

// --- The file -------------------------------------------------------------------------------
// One line per key, "[ROOT\Name\Name]", followed by its values, "@=" for the default value or
// "\"Name\"=", then the data in double quotes. Bytes below 0x20, 0x7F, '%', '"' and, in key
// names, ']' are written as %HH, so any single-byte text survives.

std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    // The percent sign is escaped too, or a literal "%41" would read back as "A"; "50%" is written
    // as "50%25". Line ends fall under the control characters, which keeps a value on one line.
    if (c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == ']') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The strict inverse of Escape: "%41" gives 4 * 16 + 1 = 65, "A". Lower-case hex digits are
// refused.
std::optional<std::string> Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be there: in "%4" the second would be at index 2, which is the size.
    if (i + 2 >= s.size())
      return std::nullopt;
    int value = 0;
    for (size_t k = 1; k <= 2; ++k) {
      const char c = s[i + k];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0)
        return std::nullopt;
      value = value * 16 + d;
    }
    out += static_cast<char>(value);
    // Skips the two digits; the loop's own step skips the percent sign.
    i += 2;
  }
  return out;
}

void WriteValues(std::ostringstream& out, const TValues& values) {
  for (const auto& [folded, value] : values) {
    // The default value has this one form, as Parse refuses an empty name in quotes.
    if (value.Name.empty())
      out << '@';
    else
      out << '"' << Escape(value.Name) << '"';
    out << "=\"" << Escape(value.Data) << "\"\n";
  }
}

std::string Serialize(const TKeys& keys, const std::map<HKEY, TValues>& rootValues) {
  std::ostringstream out;
  out << "; orbisk registry\n";
  for (size_t r = 0; r < 2; ++r) {
    auto rv = rootValues.find(kRoots[r]);
    // A root gets a line only for its own values; its keys carry the root's name themselves.
    if (rv != rootValues.end() && !rv->second.empty()) {
      out << '[' << kRootNames[r] << "]\n";
      WriteValues(out, rv->second);
    }
    for (const auto& [path, values] : keys) {
      if (path.Root != kRoots[r])
        continue;
      out << '[' << kRootNames[r];
      for (const auto& name : path.Names)
        out << '\\' << Escape(name);
      out << "]\n";
      WriteValues(out, values);
    }
  }
  return out.str();
}

// Splits a quoted text at Pos; Pos moves past the closing quote.
std::optional<std::string> ReadQuoted(const std::string& line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"')
    return std::nullopt;
  // The next quote is the closing one, since Escape writes a quote inside the text as %22.
  const size_t end = line.find('"', pos + 1);
  if (end == std::string::npos)
    return std::nullopt;
  auto text = Unescape(line.substr(pos + 1, end - pos - 1));
  pos = end + 1;
  return text;
}

// A key name holds neither a backslash (it would split the path) nor a zero byte (the name
// would be read as shorter, "" for "%00"); a value name holds no zero byte.
bool ValidKeyName(const std::string& name) {
  return !name.empty() && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool ValidValueName(const std::string& name) {
  return name.find('\0') == std::string::npos;
}

// A file is refused whole, as one that is not in the format is, when it holds a key name that
// is not valid or two keys or two values of one key whose names are equal but for case (the
// registry keeps one of them, and the others would be lost at the next write).
bool Parse(const std::string& text, TKeys& keys, std::map<HKEY, TValues>& rootValues) {
  std::istringstream in(text);
  std::string line;
  // The values of the key line read last. Until there is one, a value line has no owner and the
  // file is refused.
  TValues* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';')
      continue;
    if (line[0] == '[') {
      // A lone "[" fails here too, so the size() - 2 below cannot go under zero.
      if (line.back() != ']')
        return false;
      std::vector<std::string> parts;
      const std::string body = line.substr(1, line.size() - 2);
      // Splits before unescaping, so a %5C stays inside its name and ValidKeyName refuses it. A
      // doubled or trailing backslash gives an empty part, refused there as well.
      size_t start = 0;
      while (true) {
        const size_t sep = body.find('\\', start);
        parts.push_back(body.substr(start, sep == std::string::npos ? sep : sep - start));
        if (sep == std::string::npos)
          break;
        start = sep + 1;
      }
      TPath path{0, {}};
      for (size_t r = 0; r < 2; ++r)
        if (parts[0] == kRootNames[r])
          path.Root = kRoots[r];
      if (path.Root == 0)
        return false;
      if (parts.size() == 1) {
        current = &rootValues[path.Root];
        continue;
      }
      for (size_t i = 1; i < parts.size(); ++i) {
        auto name = Unescape(parts[i]);
        if (!name || !ValidKeyName(*name))
          return false;
        path.Names.push_back(*name);
        // The keys above it exist too; one already there must be spelt the same.
        const auto [it, added] = keys.try_emplace(path);
        // The look-up ignores case, so a key found may be spelt otherwise, as Foo after FOO. The
        // last name is enough to compare: those above it were checked in the earlier rounds.
        if (!added && it->first.Names.back() != *name)
          return false;
      }
      current = &keys[path];
      continue;
    }
    if (current == nullptr)
      return false;
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
      pos = 1;
    } else {
      auto quoted = ReadQuoted(line, pos);
      if (!quoted || quoted->empty())
        return false;
      name = *quoted;
    }
    if (pos >= line.size() || line[pos] != '=')
      return false;
    ++pos;
    auto data = ReadQuoted(line, pos);
    // Nothing may follow the closing quote, not even a blank.
    if (!data || pos != line.size() || !ValidValueName(name))
      return false;
    // A value given twice, in whatever case, is refused.
    if (!current->emplace(name, TValue{name, *data}).second)
      return false;
  }
  return true;
}

void ChooseFile() {
  auto& s = State();
  // A name set by SetRegistryFile wins, and the environment is asked only once.
  if (s.FileChosen)
    return;
  const char* env = std::getenv("ORBISK_REGISTRY");
  s.FileName = env ? env : "";
  s.FileChosen = true;
}

// Reads the whole file; false with errno set when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // EnsureLoaded tells a missing file from an unreadable one by errno, and close may change
      // it.
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (n == 0)
      break;
    content.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Loads the file at first use after it was chosen. False: the registry cannot be used.
bool EnsureLoaded() {
  ChooseFile();
  auto& s = State();
  if (s.Loaded)
    return !s.Broken;
  s.Loaded = true;
  s.Broken = false;
  s.Keys.clear();
  s.RootValues.clear();
  if (s.FileName.empty())
    return true;
  // Only a file that is not there yet is an empty registry: one that exists but cannot be read
  // must not be overwritten by the next change.
  std::string content;
  if (!ReadWholeFile(s.FileName, content)) {
    if (errno == ENOENT)
      return true;
    s.Problem = std::string("cannot be read: ") + std::strerror(errno);
    s.Broken = true;
    return false;
  }
  TKeys keys;
  std::map<HKEY, TValues> rootValues;
  if (!Parse(content, keys, rootValues)) {
    s.Problem = "is not a registry file";
    s.Broken = true;
    return false;
  }
  s.Keys = std::move(keys);
  s.RootValues = std::move(rootValues);
  return true;
}

// Both maps sort alike, so equal ones match pair by pair; differing counts make std::equal fail.
// Names are compared by byte, as the map's own order would overlook a change of case.
bool SameValues(const TValues& a, const TValues& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.second.Name == y.second.Name && x.second.Data == y.second.Data;
  });
}

// The same tree, names compared byte for byte; a root without values is no entry of the file.
bool SameTree(const TKeys& keys, const std::map<HKEY, TValues>& rootValues, const TKeys& otherKeys,
              const std::map<HKEY, TValues>& otherRootValues) {
  for (HKEY root : kRoots) {
    static const TValues none;
    const auto a = rootValues.find(root);
    const auto b = otherRootValues.find(root);
    if (!SameValues(a == rootValues.end() ? none : a->second,
                    b == otherRootValues.end() ? none : b->second))
      return false;
  }
  return std::equal(keys.begin(), keys.end(), otherKeys.begin(), otherKeys.end(),
                    [](const auto& x, const auto& y) {
                      return x.first.Root == y.first.Root && x.first.Names == y.first.Names &&
                             SameValues(x.second, y.second);
                    });
}

// Replaces the file by the whole registry. A text that would not read back as the same tree is
// not written: the file stays readable whatever the change.
bool Save(const TKeys& keys, const std::map<HKEY, TValues>& rootValues) {
  auto& s = State();
  if (s.FileName.empty())
    return true;
  const std::string text = Serialize(keys, rootValues);
  TKeys backKeys;
  std::map<HKEY, TValues> backRootValues;
  if (!Parse(text, backKeys, backRootValues) ||
      !SameTree(keys, rootValues, backKeys, backRootValues)) {
    s.Problem = "would not read back the same";
    return false;
  }
  const TFileReplaceResult written = ReplaceFileContents(s.FileName, text);
  if (written.Failed()) {
    s.Problem = written.Problem();
    return false;
  }
  return true;
}

// Makes a change on a copy and keeps it only once it is on disk.
template <class Change> LONG Modify(Change change) {
  // Does not load the file itself: callers must have resolved their key first. Change works on the
  // copies, sets changed if it altered something and returns its own error otherwise.
  auto& s = State();
  // Tested before the change runs, so even creating a key that already exists is refused while
  // read-only.
  if (s.ReadOnly)
    return ERROR_ACCESS_DENIED;
  TKeys keys = s.Keys;
  std::map<HKEY, TValues> rootValues = s.RootValues;
  bool changed = false;
  const LONG result = change(keys, rootValues, changed);
  // Nothing altered means nothing written.
  if (result != ERROR_SUCCESS || !changed)
    return result;
  // The copies are dropped on failure, so memory still agrees with the file.
  if (!Save(keys, rootValues))
    return ERROR_CANTWRITE;
  s.Keys = std::move(keys);
  s.RootValues = std::move(rootValues);
  return ERROR_SUCCESS;
}

// --- Paths and handles ----------------------------------------------------------------------

LONG ParseSubKey(const char* subKey, std::vector<std::string>& names) {
  names.clear();
  // No name stands for the key itself.
  if (subKey == nullptr || *subKey == '\0')
    return ERROR_SUCCESS;
  std::string rest(subKey);
  size_t start = 0;
  while (true) {
    const size_t sep = rest.find('\\', start);
    std::string name = rest.substr(start, sep == std::string::npos ? sep : sep - start);
    // Refuses a leading, doubled or trailing backslash: "A\B" gives A and B, while "A\\B" has an
    // empty name in the middle.
    if (name.empty())
      return ERROR_BAD_PATHNAME;
    names.push_back(std::move(name));
    if (sep == std::string::npos)
      return ERROR_SUCCESS;
    start = sep + 1;
  }
}

bool KeyExists(const TKeys& keys, const TPath& path) {
  // Roots are not in Keys and always exist.
  return path.Names.empty() ? IsRoot(path.Root) : keys.count(path) != 0;
}

// The path an open handle or a root names; checks that the key still exists.
LONG ResolveKey(HKEY key, TPath& path) {
  if (!EnsureLoaded())
    return ERROR_BADDB;
  auto& s = State();
  if (IsRoot(key)) {
    path = TPath{key, {}};
    return ERROR_SUCCESS;
  }
  auto it = s.Handles.find(key);
  if (it == s.Handles.end())
    return ERROR_INVALID_HANDLE;
  // The check goes by path, so a key deleted and then created again is reached by its old handle.
  if (!KeyExists(s.Keys, it->second))
    return ERROR_KEY_DELETED;
  path = it->second;
  return ERROR_SUCCESS;
}

LONG ResolveSubKey(HKEY key, const char* subKey, TPath& path) {
  LONG result = ResolveKey(key, path);
  if (result != ERROR_SUCCESS)
    return result;
  std::vector<std::string> names;
  result = ParseSubKey(subKey, names);
  if (result != ERROR_SUCCESS)
    return result;
  // Whether the joined path exists is left to the caller, since RegCreateKey needs paths that do
  // not exist yet.
  path.Names.insert(path.Names.end(), names.begin(), names.end());
  return ERROR_SUCCESS;
}

HKEY NewHandle(const TPath& path) {
  auto& s = State();
  const HKEY handle = ++s.LastHandle;
  s.Handles[handle] = path;
  return handle;
}

// For changes inside Modify; it works on the copies handed in. A root without an entry gets an
// empty one, which Serialize leaves out and SameTree takes for none.
TValues* ValuesOf(TKeys& keys, std::map<HKEY, TValues>& rootValues, const TPath& path) {
  if (path.Names.empty())
    return &rootValues[path.Root];
  auto it = keys.find(path);
  return it == keys.end() ? nullptr : &it->second;
}

// For reading the current tree. Null comes back only for a key that is not there, which ResolveKey
// rules out before the callers dereference the result.
const TValues* ValuesOf(const TPath& path) {
  auto& s = State();
  if (path.Names.empty()) {
    auto it = s.RootValues.find(path.Root);
    static const TValues none;
    return it == s.RootValues.end() ? &none : &it->second;
  }
  auto it = s.Keys.find(path);
  return it == s.Keys.end() ? nullptr : &it->second;
}

// Walks the keys that follow the parent and stops at the first one outside it. With A, A\B, A\B\C,
// A\D and E, the parent A gives B and D: A\B\C is passed over as too deep, and E ends the walk.
std::vector<std::string> SubKeyNames(const TPath& parent) {
  std::vector<std::string> names;
  auto& keys = State().Keys;
  for (auto it = keys.upper_bound(parent); it != keys.end(); ++it) {
    const TPath& path = it->first;
    if (path.Root != parent.Root || path.Names.size() <= parent.Names.size())
      break;
    bool below = true;
    // Names match when neither is less, the same rule as the map's; a plain comparison would stop
    // at a path that spells the parent in another case.
    for (size_t i = 0; i < parent.Names.size() && below; ++i)
      below = !TNameLess()(path.Names[i], parent.Names[i]) &&
              !TNameLess()(parent.Names[i], path.Names[i]);
    if (!below)
      break;
    if (path.Names.size() == parent.Names.size() + 1)
      names.push_back(path.Names.back());
  }
  return names;
}

// Copies Text and its zero into a buffer of Size bytes; false when it does not fit.
bool CopyOut(const std::string& text, char* buffer, DWORD size) {
  // The zero counts: "Name" needs 5 bytes. Nothing is written when it does not fit.
  if (buffer == nullptr || text.size() + 1 > size)
    return false;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

// Without a buffer it only reports the size, with too small a buffer it reports the size and
// ERROR_MORE_DATA, and otherwise it copies. For "abc" the size is 4, the zero included.
LONG CopyData(const std::string& data, DWORD* type, BYTE* buffer, DWORD* size) {
  if (type != nullptr)
    *type = REG_SZ;
  const DWORD needed = static_cast<DWORD>(data.size() + 1);
  if (buffer == nullptr) {
    if (size != nullptr)
      *size = needed;
    return ERROR_SUCCESS;
  }
  if (size == nullptr)
    return ERROR_INVALID_PARAMETER;
  // Read before the needed size overwrites it; the caller learns that size whether or not the data
  // fits.
  const DWORD available = *size;
  *size = needed;
  if (available < needed)
    return ERROR_MORE_DATA;
  std::memcpy(buffer, data.data(), data.size());
  buffer[data.size()] = 0;
  return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result) {
  if (result == nullptr)
    return ERROR_INVALID_PARAMETER;
  TPath path;
  LONG status = ResolveSubKey(key, subKey, path);
  if (status != ERROR_SUCCESS)
    return status;
  // Adds each missing level from the top: for A\B\C first A, then A\B, then A\B\C. Levels already
  // there keep their values, and if none is missing nothing is written.
  status = Modify([&](TKeys& keys, std::map<HKEY, TValues>&, bool& changed) {
    TPath prefix{path.Root, {}};
    for (const auto& name : path.Names) {
      prefix.Names.push_back(name);
      changed |= keys.try_emplace(prefix).second;
    }
    return ERROR_SUCCESS;
  });
  // A handle is made only after the change has been kept.
  if (status != ERROR_SUCCESS)
    return status;
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result) {
  if (result == nullptr)
    return ERROR_INVALID_PARAMETER;
  TPath path;
  const LONG status = ResolveSubKey(key, subKey, path);
  if (status != ERROR_SUCCESS)
    return status;
  if (!KeyExists(State().Keys, path))
    return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(path);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (IsRoot(key))
    return ERROR_SUCCESS;
  return State().Handles.erase(key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key) {
  TPath path;
  // Modify has written each change before its call returned, so only the handle is left to check.
  return ResolveKey(key, path);
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
  if (subKey == nullptr || *subKey == '\0')
    return ERROR_INVALID_PARAMETER;
  TPath path;
  const LONG status = ResolveSubKey(key, subKey, path);
  if (status != ERROR_SUCCESS)
    return status;
  if (!KeyExists(State().Keys, path))
    return ERROR_FILE_NOT_FOUND;
  // Only a key without subkeys may go, or its descendants would stay in Keys without a parent.
  if (!SubKeyNames(path).empty())
    return ERROR_ACCESS_DENIED;
  return Modify([&](TKeys& keys, std::map<HKEY, TValues>&, bool& changed) {
    changed = keys.erase(path) != 0;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
  TPath path;
  const LONG status = ResolveKey(key, path);
  if (status != ERROR_SUCCESS)
    return status;
  const std::string name = valueName ? valueName : "";
  // Asked before Modify, so a missing value is reported as such even when the registry is
  // read-only.
  if (ValuesOf(path)->count(name) == 0)
    return ERROR_FILE_NOT_FOUND;
  return Modify([&](TKeys& keys, std::map<HKEY, TValues>& rootValues, bool& changed) {
    changed = ValuesOf(keys, rootValues, path)->erase(name) != 0;
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD size) {
  if (type != REG_SZ || (data == nullptr && size != 0))
    return ERROR_INVALID_PARAMETER;
  TPath path;
  const LONG status = ResolveKey(key, path);
  if (status != ERROR_SUCCESS)
    return status;
  const char* bytes = reinterpret_cast<const char*>(data);
  // The text ends at the first zero or after size bytes, whichever comes first: "ab", a zero and
  // "c" with size 4 store "ab". At size 0 the data may be null and is not touched.
  const std::string text = size == 0 ? std::string() : std::string(bytes, strnlen(bytes, size));
  const std::string name = valueName ? valueName : "";
  return Modify([&](TKeys& keys, std::map<HKEY, TValues>& rootValues, bool& changed) {
    TValues& values = *ValuesOf(keys, rootValues, path);
    auto it = values.find(name);
    // The same text again leaves changed false, which spares the write.
    if (it != values.end() && it->second.Data == text)
      return ERROR_SUCCESS;
    // An existing value keeps its spelling: setting "PATH" where "Path" exists replaces only the
    // data.
    if (it == values.end())
      values.emplace(name, TValue{name, text});
    else
      it->second.Data = text;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* size) {
  TPath path;
  const LONG status = ResolveKey(key, path);
  if (status != ERROR_SUCCESS)
    return status;
  const TValues& values = *ValuesOf(path);
  auto it = values.find(valueName ? valueName : "");
  if (it == values.end())
    return ERROR_FILE_NOT_FOUND;
  return CopyData(it->second.Data, type, data, size);
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD nameSize) {
  TPath path;
  const LONG status = ResolveKey(key, path);
  if (status != ERROR_SUCCESS)
    return status;
  // Gathered anew at each call, so the index counts in the tree as it is now: after deleting
  // number 0 of A, B and C, number 1 is C.
  const auto names = SubKeyNames(path);
  if (index >= names.size())
    return ERROR_NO_MORE_ITEMS;
  return CopyOut(names[index], name, nameSize) ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type,
                  BYTE* data, DWORD* dataSize) {
  if (nameSize == nullptr)
    return ERROR_INVALID_PARAMETER;
  TPath path;
  const LONG status = ResolveKey(key, path);
  if (status != ERROR_SUCCESS)
    return status;
  const TValues& values = *ValuesOf(path);
  if (index >= values.size())
    return ERROR_NO_MORE_ITEMS;
  auto it = values.begin();
  std::advance(it, index);
  const TValue& value = it->second;
  // NameSize counts the zero on the way in but not on the way out: "Path" needs 5 and returns 4.
  // When the name does not fit, neither the sizes nor the data are touched.
  if (!CopyOut(value.Name, name, *nameSize))
    return ERROR_MORE_DATA;
  *nameSize = static_cast<DWORD>(value.Name.size());
  return CopyData(value.Data, type, data, dataSize);
}

void SetRegistryFile(const std::string& path) {
  auto& s = State();
  s.FileChosen = true;
  s.FileName = path;
  s.Loaded = false;
  s.Problem.clear();
}

std::string GetRegistryFile() {
  // Settles the name from the environment if none was set, without loading the file.
  ChooseFile();
  return State().FileName;
}

std::string GetRegistryFileProblem() {
  return State().Problem;
}

void SetRegistryReadOnly(bool readOnly) {
  // Takes effect in Modify alone, so loading and reading go on as before.
  State().ReadOnly = readOnly;
}

bool GetRegistryReadOnly() {
  return State().ReadOnly;
}
