// The add-on's own implementations of the host's list interfaces, and builders of host points,
// rectangles and drawing commands.
#pragma once

#include "Libraries/DiZor/AClasses.h"
#include "addon/R7Addon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>

TR7Point R7Point(double X, double Y);
// The values in the order given, not normalised.
TR7Rect R7Rect(double X1, double Y1, double X2, double Y2);
// The builders write only the fields of their kind; the other bytes of Cmd keep what they held.
void R7MoveTo(const TR7Point& P, TR7ContourCommand& Cmd);
void R7LineTo(const TR7Point& P, TR7ContourCommand& Cmd);
void R7ArcTo(const TR7Point& P, double Bulge, TR7ContourCommand& Cmd);

// Every method below catches whatever its work raises, resets its out-parameter (Item: an empty
// id, GetCount: 0; Get leaves the record as it was), reports the message to the host under the
// class's source and answers E_FAIL. Index errors leave the list unchanged.

// A list of ids that the module makes and walks like the host's, or hands to the host.
class IR7IDsListImp : public TInterface, public IR7IDsList {
public:
  IR7IDsListImp();
  ~IR7IDsListImp() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // At most the first 15 characters.
  HRESULT Item(int32_t Index, TR7ID& Id) override;
  HRESULT GetCount(int32_t& Count) override;
  // Index < 0 appends; otherwise inserts before Index (Index = count appends).
  HRESULT Insert(int32_t Index, const TR7ID& Id) override;
  HRESULT Put(int32_t Index, const TR7ID& Id) override;
  HRESULT Delete(int32_t Index) override;
  HRESULT Clear() override;

protected:
  bool GetInterface(const GUID& iid, void** obj) override;

private:
  // One line per id; unsorted, duplicates kept.
  TStringList* FList;
};

// The macro records that the add-on offers the host; each is held as its own copy.
class IR7MacroAttrsListImp : public TInterface, public IR7MacroAttrsList {
public:
  IR7MacroAttrsListImp();
  ~IR7MacroAttrsListImp() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HRESULT Get(int32_t Index, TR7MacroAttrs& Rec) override;
  HRESULT GetCount(int32_t& Count) override;
  // Frees the records from the last to the first.
  HRESULT Clear() override;
  // Index < 0 appends; otherwise inserts before Index (Index = count appends).
  HRESULT Insert(int32_t Index, const TR7MacroAttrs& Rec) override;

protected:
  bool GetInterface(const GUID& iid, void** obj) override;

private:
  // Pointers to owned TR7MacroAttrs copies.
  TList* FList;
};

// Context macros, copied as opaque records; the add-on hands the host empty ones.
class IR7ContextMacroAttrsListImp : public TInterface, public IR7ContextMacroAttrsList {
public:
  IR7ContextMacroAttrsListImp();
  ~IR7ContextMacroAttrsListImp() override;

  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HRESULT Get(int32_t Index, TR7ContextMacroAttrs& Rec) override;
  HRESULT GetCount(int32_t& Count) override;
  HRESULT Clear() override;
  HRESULT Insert(int32_t Index, const TR7ContextMacroAttrs& Rec) override;

protected:
  bool GetInterface(const GUID& iid, void** obj) override;

private:
  // Pointers to owned TR7ContextMacroAttrs copies.
  TList* FList;
};
