// A user agent that plays a script: at each wait of a modal window it runs the next step, and
// it answers message boxes from a list, keeping what they asked.
#pragma once

#include "platform/winapi/UserAgent.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class TScriptedAgent : public UserAgent {
public:
  struct TAsked {
    HWND Owner;
    std::string Text;
    std::string Caption;
    UINT Type;
  };

  // A step posts what the person does to the waiting window; no step left: nothing more.
  std::deque<std::function<void(HWND window)>> Steps;
  std::deque<int> Answers;
  std::vector<TAsked> Asked;
  std::vector<HWND> Waited;

  bool WaitModal(HWND window) override {
    Waited.push_back(window);
    if (Steps.empty())
      return false;
    auto step = std::move(Steps.front());
    Steps.pop_front();
    step(window);
    return true;
  }

  int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override {
    Asked.push_back(TAsked{owner, text, caption, type});
    if (Answers.empty())
      return DefaultMessageBoxButton(type);
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
};
