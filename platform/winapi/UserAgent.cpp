/*
 * Passes message boxes to the one installed agent, or answers with the default button when there
 * is none.
 */
#include "platform/winapi/UserAgent.h"

#include <cstddef>
#include <vector>

namespace {

UserAgent*& Agent() {
  static UserAgent* agent = nullptr;
  return agent;
}

std::vector<int> Buttons(UINT type) {
  // The low four bits choose the set, whatever the icon bits say; an unlisted value gets OK alone.
  switch (type & 0x0F) {
  case MB_OKCANCEL:
    return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE:
    return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL:
    return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO:
    return {IDYES, IDNO};
  case MB_RETRYCANCEL:
    return {IDRETRY, IDCANCEL};
  default:
    return {IDOK};
  }
}

} // namespace

void SetUserAgent(UserAgent* agent) {
  Agent() = agent;
}

UserAgent* CurrentUserAgent() {
  return Agent();
}

int DefaultMessageBoxButton(UINT type) {
  const std::vector<int> buttons = Buttons(type);
  // Bits 8 to 11 index the set in its listed order: MB_YESNO with MB_DEFBUTTON2 is 0x0104, index
  // 1, so IDNO.
  const size_t index = (type >> 8) & 0x0F;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  UserAgent* agent = Agent();
  if (agent == nullptr)
    return DefaultMessageBoxButton(type);
  return agent->MessageBox(owner, text ? text : "", caption ? caption : "", type);
}
