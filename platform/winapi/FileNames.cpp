/*
 * Answers queries for path and module file names through the dynamic loader, with /proc/self/exe
 * naming the program itself.
 */
#include "platform/winapi/FileNames.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

DWORD CopyPath(const std::string& path, char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0)
    return 0;
  // Strictly less leaves room for the zero: a path of 4 characters fits a size of 5, while size 4
  // gets 3 characters and answers 4.
  if (path.size() < size) {
    std::memcpy(buffer, path.data(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  return size;
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminating zero, so the length comes from its result.
  return n <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

} // namespace

DWORD GetShortPathName(const char* longPath, char* shortPath, DWORD size) {
  if (longPath == nullptr)
    return 0;
  const size_t length = std::strlen(longPath);
  if (shortPath == nullptr || length >= size)
    return static_cast<DWORD>(length + 1);
  // memmove allows both pointers to name the same buffer.
  std::memmove(shortPath, longPath, length + 1);
  return static_cast<DWORD>(length);
}

HMODULE GetModuleFromAddress(const void* address) {
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0)
    return nullptr;
  return info.dli_fbase;
}

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
  if (module == nullptr)
    return CopyPath(ProgramPath(), fileName, size);
  Dl_info info;
  // dladdr accepts an address anywhere in a module, so the base is compared to take only a
  // module's own handle.
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr)
    return 0;
  // The loader keeps the name it was given, which may be relative, and none for the program.
  std::string path = info.dli_fname;
  if (path.empty())
    path = ProgramPath();
  char resolved[PATH_MAX];
  // When this fails, the path found so far is kept as it is.
  if (realpath(path.c_str(), resolved) != nullptr)
    path = resolved;
  return CopyPath(path, fileName, size);
}
