// The COM types the module and the host share across the binary boundary: result codes,
// GUIDs and the root interface.
#pragma once

#include "platform/rtl/System.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

using HRESULT = int32_t;

// Windows' own values: the host compares them bit for bit.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

// Success and failure are told by the sign bit alone: S_FALSE is a success.
constexpr bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
  return hr < 0;
}

// The 16-byte identifier of interfaces and classes, in the Windows memory layout. Written as an
// aggregate (`GUID{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}`) or from its
// text with GUIDFromText, both usable in constant expressions.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);
static_assert(offsetof(GUID, Data1) == 0 && offsetof(GUID, Data2) == 4 &&
              offsetof(GUID, Data3) == 6 && offsetof(GUID, Data4) == 8);

namespace com_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Reads Digits hex digits at Pos; false when any of them is not a hex digit.
constexpr bool ReadHex(std::string_view text, size_t pos, size_t digits, uint32_t& value) {
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    int d = HexDigit(text[pos + i]);
    if (d < 0)
      return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}
} // namespace com_detail

// Reads the braced form "{E5CD1C11-453B-11D1-B5E9-00C058207692}" (hex digits of either case).
// Anything else, surrounding blanks included, is rejected and leaves Guid unchanged.
constexpr bool TryStringToGUID(std::string_view text, GUID& guid) {
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  GUID g{};
  uint32_t v = 0;
  if (!com_detail::ReadHex(text, 1, 8, v))
    return false;
  g.Data1 = v;
  if (!com_detail::ReadHex(text, 10, 4, v))
    return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!com_detail::ReadHex(text, 15, 4, v))
    return false;
  g.Data3 = static_cast<uint16_t>(v);
  constexpr size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!com_detail::ReadHex(text, bytePos[i], 2, v))
      return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  guid = g;
  return true;
}

// For identifiers written in the source as text: a malformed text fails to compile.
consteval GUID GUIDFromText(std::string_view text) {
  GUID g{};
  if (!TryStringToGUID(text, g))
    throw "malformed GUID text"; // not a constant expression: compilation stops here
  return g;
}

// The braced upper-case form, as the registry keys of COM classes are named.
inline AnsiString GUIDToString(const GUID& guid) {
  constexpr char digits[] = "0123456789ABCDEF";
  AnsiString s;
  s.reserve(38);
  auto put = [&](uint32_t value, int count) {
    for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
      s += digits[(value >> shift) & 0xF];
  };
  s += '{';
  put(guid.Data1, 8);
  s += '-';
  put(guid.Data2, 4);
  s += '-';
  put(guid.Data3, 4);
  s += '-';
  put(guid.Data4[0], 2);
  put(guid.Data4[1], 2);
  s += '-';
  for (int i = 2; i < 8; ++i)
    put(guid.Data4[i], 2);
  s += '}';
  return s;
}

// The root of every COM interface. Interfaces are pure virtual slot tables: no data and no
// virtual destructor, so the layout is the one the other side of the boundary expects; objects
// are freed by their own Release, never through an interface pointer.
class IUnknown {
public:
  virtual HRESULT QueryInterface(const GUID& iid, void** obj) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  ~IUnknown() = default;
};

constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The run-time library's name for the root interface.
using IInterface = IUnknown;

// The run-time library's reference-counted object: freed by the release that brings its count
// to zero. A class that implements further interfaces answers them in GetInterface.
class TInterfacedObject : public TObject, public IUnknown {
public:
  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    if (obj == nullptr)
      return E_POINTER;
    *obj = nullptr;
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++FRefCount); }
  uint32_t Release() override {
    const int32_t count = --FRefCount;
    if (count == 0)
      delete this;
    return static_cast<uint32_t>(count);
  }
  int32_t RefCount() const { return FRefCount; }

protected:
  // Sets Obj to the interface for IID with one reference taken; false when there is none.
  virtual bool GetInterface(const GUID& iid, void** obj) {
    if (iid != IID_IUnknown)
      return false;
    *obj = static_cast<IUnknown*>(this);
    AddRef();
    return true;
  }

private:
  int32_t FRefCount = 0;
};

// The one guard of every method and export that the host calls: nothing leaves it. Runs Body and
// answers what Body answers. An exception out of Body runs OnFailure inside the handler (so it
// can rethrow the exception to read it and report it), which answers the method's failure
// result; an exception out of OnFailure itself (the reporting failed: no memory for its texts,
// a host that raises from its error interface) is swallowed and Failure answered.
template <class Body, class OnFailure>
HRESULT GuardedCall(Body&& body, OnFailure&& onFailure, HRESULT failure) noexcept {
  try {
    return body();
  } catch (...) {
    try {
      return onFailure();
    } catch (...) {
      return failure;
    }
  }
}

// Without reporting: any exception out of Body answers Failure.
template <class Body> HRESULT GuardedCall(Body&& body, HRESULT failure) noexcept {
  return GuardedCall(
      std::forward<Body>(body), [failure] { return failure; }, failure);
}
