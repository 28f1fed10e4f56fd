// The small objects that the substitute host hands out: id lists and enumerations, contours,
// shape lists, styles, notification parameters and a stream in memory. Each counts its own
// references (plainly: one thread) and is freed by its last release; each reports its calls to
// the host's shared record, so the log and the planned failures cover them too.
#pragma once

#include "addon/R7Addon.h"
#include "host/HostCalls.h"
#include "host/ProjectData.h"
#include "platform/com/ActiveX.h"
#include "platform/com/Com.h"

#include <cstdint>
#include <memory>
#include <vector>

// The IUnknown of an object with one interface I, whose identifier is IID.
template <class I> class THostInterface : public TObject, public I {
public:
  HRESULT QueryInterface(const GUID& iid, void** obj) override {
    if (obj == nullptr)
      return E_POINTER;
    if (iid == FIid || iid == IID_IUnknown) {
      *obj = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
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
  THostInterface(std::shared_ptr<THostCalls> calls, const GUID& iid)
      : FCalls(std::move(calls)), FIid(iid) {}

  THostCalls& Calls() const { return *FCalls; }
  const std::shared_ptr<THostCalls>& SharedCalls() const { return FCalls; }

private:
  std::shared_ptr<THostCalls> FCalls;
  GUID FIid;
  int32_t FRefCount = 0;
};

// Puts Obj into Out with one reference for the receiver; answers S_OK.
template <class I> HRESULT HandOut(I* obj, I** out) {
  obj->AddRef();
  *out = obj;
  return S_OK;
}

class THostIDsList : public THostInterface<IR7IDsList> {
public:
  THostIDsList(std::shared_ptr<THostCalls> calls, std::vector<AnsiString> ids);

  HRESULT Item(int32_t Index, TR7ID& Id) override;
  HRESULT GetCount(int32_t& Count) override;
  HRESULT Insert(int32_t Index, const TR7ID& Id) override;
  HRESULT Put(int32_t Index, const TR7ID& Id) override;
  HRESULT Delete(int32_t Index) override;
  HRESULT Clear() override;

  const std::vector<AnsiString>& Ids() const { return FIds; }

private:
  std::vector<AnsiString> FIds;
};

// Hands out the ids it was made with, then answers S_FALSE. The ids are copied, so that changes
// to the list meanwhile do not show, and packed into one text, as the host records hand them
// out (a length byte and at most 15 characters each): a layer may list millions.
class THostIDsEnum : public THostInterface<IR7IDsEnum> {
public:
  THostIDsEnum(std::shared_ptr<THostCalls> calls, const TLayerObjects& ids);

  HRESULT Next(TR7ID& Id) override;

private:
  std::string FText;
  // Where the next id's length byte stands in FText.
  size_t FNext = 0;
};

// The commands of one shape, or of a contour that belongs to no object. A command of a kind
// outside the host's six is refused.
class THostContour : public THostInterface<IR7Contour> {
public:
  THostContour(std::shared_ptr<THostCalls> calls, TCommandList commands = {});

  HRESULT Reserved3() override;
  // S_FALSE for no command.
  HRESULT First(TR7ContourCommand& Cmd) override;
  // The command after the one delivered last; S_FALSE after the last one.
  HRESULT Next(TR7ContourCommand& Cmd) override;
  HRESULT AddCommand(const TR7ContourCommand& Cmd) override;
  HRESULT Reserved7() override;
  HRESULT SetCommand(int32_t Index, const TR7ContourCommand& Cmd) override;
  HRESULT DeleteCommand(int32_t Index) override;
  HRESULT GetCommand(int32_t Index, TR7ContourCommand& Cmd) override;
  HRESULT GetCommandCount(int32_t& Count) override;

  const TCommandList& Commands() const { return FCommands; }

private:
  // Held as the map object holds them, so that handing out a shape copies one block.
  TCommandList FCommands;
  // Index of the command that First or Next will deliver.
  size_t FNext = 0;
};

// A copy of an object's shapes. Each shape's contour is one object for the list's life, so edits
// made through it stay in the list; the map object changes only when the list is written back.
class THostShapeList : public THostInterface<IR7ShapeList> {
public:
  THostShapeList(std::shared_ptr<THostCalls> calls, const std::vector<TShapeData>& shapes);

  HRESULT Reserved3() override;
  HRESULT Reserved4() override;
  HRESULT Reserved5() override;
  HRESULT Delete(int32_t Index) override;
  HRESULT GetCount(int32_t& Count) override;
  HRESULT GetContour(int32_t Index, IR7Contour** Contour) override;
  HRESULT GetStyleId(int32_t Index, TR7ID& Id) override;

  // The shapes as they stand now, edits included.
  std::vector<TShapeData> Shapes() const;

private:
  struct TShape {
    TR7InterfaceRef<THostContour> Contour;
    AnsiString StyleId;
  };

  std::vector<TShape> FShapes;
};

class THostStyle : public THostInterface<IR7Style> {
public:
  THostStyle(std::shared_ptr<THostCalls> calls, TStyleData style);

  HRESULT Reserved3() override;
  HRESULT Reserved4() override;
  // Flags, minimal and maximal vertex counts; the other bytes 0.
  HRESULT GetInfo(TR7StyleInfo& Info) override;
  HRESULT GetElementCount(int32_t& Count) override;
  // The two fields at 84 and 88; the other bytes 0.
  HRESULT GetElement(int32_t Index, TR7StyleElement& Element) override;

private:
  TStyleData FStyle;
};

// The parameters of a notification, each a short string.
class THostParamsList : public THostInterface<IR7ParamsList> {
public:
  THostParamsList(std::shared_ptr<THostCalls> calls, std::vector<AnsiString> items);

  HRESULT GetItem(int32_t Index, TR7String255& Value) override;

private:
  std::vector<AnsiString> FItems;
};

// A growable stream of bytes in memory with a position; writing past the end extends it.
class THostMemoryStream : public THostInterface<IStream> {
public:
  explicit THostMemoryStream(std::shared_ptr<THostCalls> calls);

  HRESULT Read(void* data, uint32_t count, uint32_t* read) override;
  HRESULT Write(const void* data, uint32_t count, uint32_t* written) override;
  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT Reserved7() override;
  HRESULT Reserved8() override;
  HRESULT Reserved9() override;
  HRESULT Reserved10() override;
  HRESULT Reserved11() override;
  HRESULT Reserved12() override;
  HRESULT Reserved13() override;

  const std::vector<uint8_t>& Data() const { return FData; }
  uint64_t Position() const { return FPosition; }

private:
  // False when the size cannot be had; the data stay as they were.
  bool Resize(uint64_t size);

  std::vector<uint8_t> FData;
  uint64_t FPosition = 0;
};

// A call of a slot that the host keeps but does not serve: logged, then E_NOTIMPL with an error
// text.
HRESULT HostReserved(THostCalls& calls, std::string_view method);
// The failure of a bad index: E_INVALIDARG with an error text naming the index.
HRESULT HostBadIndex(THostCalls& calls, std::string_view method, int32_t index);
