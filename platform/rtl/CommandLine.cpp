/*
 * Keeps one process-wide copy of the arguments in a function-local static, which SetCommandLine
 * replaces whole and the two query functions only read.
 */
#include "platform/rtl/CommandLine.h"

#include <vector>

namespace {

std::vector<AnsiString>& Arguments() {
  static std::vector<AnsiString> arguments;
  return arguments;
}

} // namespace

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<AnsiString> arguments;
  for (int i = 0; i < argc; ++i)
    arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  Arguments() = std::move(arguments);
}

int32_t ParamCount() {
  const auto& arguments = Arguments();
  // The emptiness test gives 0 instead of -1 as long as nothing has been handed over.
  return arguments.empty() ? 0 : static_cast<int32_t>(arguments.size()) - 1;
}

AnsiString ParamStr(int32_t index) {
  const auto& arguments = Arguments();
  if (index < 0 || static_cast<size_t>(index) >= arguments.size())
    return AnsiString();
  return arguments[static_cast<size_t>(index)];
}
