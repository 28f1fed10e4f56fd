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

// Every method below catches whatever its work raises (through the guard HostMethod, which lets
// nothing out, a failure of the reporting included), resets its out-parameter (Item: an empty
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

// ---------------------------------------------------------------------------------------------
// Map-editor base.

class TR7CustomEditor;

// The interface object that the host holds for an editor. Its last release frees the editor,
// whose destruction frees this object. Each method forwards to the editor's operation of the
// same name; an exception there is reported to the host under the source "Редактор карты" and
// answered with E_FAIL, GetOptions then leaving Options as the caller had it and
// GetContextMacros handing out nil. GetContextMacros without a place for the list (a nil
// List) answers E_POINTER and calls nothing.
class IR7EditorImp : public TControlledInterface, public IR7Editor {
public:
  explicit IR7EditorImp(TR7CustomEditor* Editor);

  HRESULT QueryInterface(const GUID& iid, void** obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  HRESULT GetOptions(int32_t& Options) override;
  HRESULT Paint() override;
  HRESULT PaintArea(TR7EditorRecord Area) override;
  HRESULT EventA(int32_t A, int32_t B, TR7EditorRecord Rec) override;
  HRESULT EventB(int32_t A, TR7EditorRecord Rec) override;
  HRESULT EventC(int32_t A, int32_t B, TR7EditorRecord Rec) override;
  HRESULT EventD(uint16_t Code, int32_t B) override;
  HRESULT EventE(uint16_t Code, int32_t B) override;
  HRESULT EventF() override;
  HRESULT EventG(int32_t A) override;
  HRESULT GetContextMacros(IR7ContextMacroAttrsList** List, TR7EditorRecord Where) override;
  HRESULT ExecuteContextMacro(int32_t A, int32_t B) override;
  HRESULT EventH() override;
  HRESULT Refresh() override;

  // Not counted: the same object as the owner.
  TR7CustomEditor* Editor() const { return FEditor; }

protected:
  bool GetInterface(const GUID& iid, void** obj) override;

private:
  TR7CustomEditor* FEditor;
};

// The base of the add-on's map editors: one virtual operation per IR7Editor method, each doing
// nothing or answering a fixed value. The host is given Imp() as IR7Editor.
//
// Lifetime: the editor holds one reference on Imp from its construction. Its owner attaches
// Imp with AddEditor, and to let go calls RemoveEditor and then releases that reference once,
// never freeing the editor itself: the editor is freed at the last release, the host's or the
// owner's, so a derived destructor may still use the host.
class TR7CustomEditor : public TObject {
public:
  TR7CustomEditor();
  // Frees Imp, whatever its count.
  ~TR7CustomEditor() override;

  // The base answers 4.
  virtual int32_t GetOptions();
  virtual void Paint();
  virtual void PaintArea(const TR7EditorRecord& Area);
  virtual void EventA(int32_t A, int32_t B, TR7EditorRecord Rec);
  virtual void EventB(int32_t A, const TR7EditorRecord& Rec);
  virtual void EventC(int32_t A, int32_t B, TR7EditorRecord Rec);
  virtual void EventD(uint16_t Code, int32_t B);
  virtual void EventE(uint16_t Code, int32_t B);
  virtual void EventF();
  virtual void EventG(int32_t A);
  // The base hands out a new, empty list.
  virtual void GetContextMacros(const TR7EditorRecord& Where,
                                TR7InterfaceRef<IR7ContextMacroAttrsList>& List);
  virtual void ExecuteContextMacro(int32_t A, int32_t B);
  virtual void EventH();
  virtual void Refresh();

  IR7EditorImp* Imp() const { return FImp; }

private:
  IR7EditorImp* FImp;
};
