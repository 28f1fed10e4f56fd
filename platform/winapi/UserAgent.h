// The person at the keyboard. Tests and the host program install an agent that plays them;
// modal windows and message boxes ask it, and it acts by posting into the thread's queue what
// the person does (a click, a key, a text typed, a window closed).
#pragma once

#include "platform/winapi/WinDef.h"

class UserAgent {
public:
  // A modal window waits for the person: they post what they do and answer True, or answer
  // False when they do nothing more, and the window then ends as cancelled.
  virtual bool WaitModal(HWND window) = 0;
  // The button pressed: IDOK, IDCANCEL, IDYES, IDNO ...
  virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;

protected:
  ~UserAgent() = default;
};

// Not owned; nil: nobody is there.
void SetUserAgent(UserAgent* agent);
UserAgent* CurrentUserAgent();

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The default button of the set that Type names (the first unless MB_DEFBUTTON2 or 3 names
// another that the set has).
int DefaultMessageBoxButton(UINT type);

// Asks the agent; with no agent the answer is the default button, so nothing waits.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
