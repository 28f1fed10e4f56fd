// A host style for the checks tests: a list of elements that the test fills, and a failure it can
// arm, answered through the host interface the way a host would.
#pragma once

#include "addon/R7Addon.h"

#include <cstdint>
#include <vector>

class TFakeStyle : public IR7Style {
public:
  HRESULT QueryInterface(const GUID&, void** obj) override {
    if (obj != nullptr)
      *obj = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the test's stack: the count is kept only to see that every reference went back.
  uint32_t AddRef() override { return static_cast<uint32_t>(++RefCount); }
  uint32_t Release() override { return static_cast<uint32_t>(--RefCount); }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT GetInfo(TR7StyleInfo& info) override {
    info = TR7StyleInfo{};
    return S_OK;
  }
  HRESULT GetElementCount(int32_t& count) override {
    ++Calls;
    count = static_cast<int32_t>(Elements.size());
    return S_OK;
  }
  HRESULT GetElement(int32_t index, TR7StyleElement& element) override {
    ++Calls;
    if (FailElements || index < 0 || index >= static_cast<int32_t>(Elements.size()))
      return E_FAIL;
    element = Elements[static_cast<size_t>(index)];
    return S_OK;
  }

  // An element with the two fields the check reads.
  void AddElement(int32_t field84, int32_t field88) {
    TR7StyleElement element{};
    element.Field84 = field84;
    element.Field88 = field88;
    Elements.push_back(element);
  }

  std::vector<TR7StyleElement> Elements;
  bool FailElements = false;
  int32_t Calls = 0;
  int32_t RefCount = 0;
};
