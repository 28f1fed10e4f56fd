// COM interfaces of the class-factory protocol and the byte stream.
#pragma once

#include "platform/com/Com.h"
#include "platform/winapi/WinTypes.h"

constexpr GUID IID_IClassFactory = GUIDFromText("{00000001-0000-0000-C000-000000000046}");

// Makes the objects of one COM class.
class IClassFactory : public IUnknown {
public:
  // Obj receives IID of a new object, nil on failure. Aggregation (an outer object) is refused
  // with CLASS_E_NOAGGREGATION by every factory of this system.
  virtual HRESULT CreateInstance(IUnknown* unkOuter, const GUID& iid, void** obj) = 0;
  // While locked, the server must stay loaded.
  virtual HRESULT LockServer(BOOL lock) = 0;

protected:
  ~IClassFactory() = default;
};

constexpr GUID IID_IStream = GUIDFromText("{0000000C-0000-0000-C000-000000000046}");

// A sequential byte stream with a position, as hosts hand streams to add-ons.
class IStream : public IUnknown {
public:
  // A nil Read or Written pointer means the caller does not want the count.
  virtual HRESULT Read(void* data, uint32_t count, uint32_t* read) = 0;           // 3
  virtual HRESULT Write(const void* data, uint32_t count, uint32_t* written) = 0; // 4
  // Origin: STREAM_SEEK_SET, STREAM_SEEK_CUR or STREAM_SEEK_END. A nil NewPosition is allowed.
  virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0; // 5
  virtual HRESULT SetSize(uint64_t size) = 0;                                     // 6
  // CopyTo, Commit, Revert, LockRegion, UnlockRegion, Stat and Clone keep their slots.
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Reserved10() = 0;
  virtual HRESULT Reserved11() = 0;
  virtual HRESULT Reserved12() = 0;
  virtual HRESULT Reserved13() = 0;

protected:
  ~IStream() = default;
};

constexpr uint32_t STREAM_SEEK_SET = 0;
constexpr uint32_t STREAM_SEEK_CUR = 1;
constexpr uint32_t STREAM_SEEK_END = 2;
