/*
 * Implements the lists and the map-editor interface that the module gives the host, plus small
 * builders of points, rectangles and contour commands. A list or editor call enters an interface
 * method, runs under HostMethod and ends in a TStringList, a TList of heap records or a virtual
 * operation of TR7CustomEditor. The two record lists share one set of templates, under which a
 * stored block belongs to the list until it is taken out. An editor and its IR7EditorImp point at
 * each other, and the interface's reference count decides when both go.
 */
#include "addon/R7AddonImp.h"

#include <memory>

TR7Point R7Point(double X, double Y) {
  TR7Point p;
  p.X = X;
  p.Y = Y;
  return p;
}

TR7Rect R7Rect(double X1, double Y1, double X2, double Y2) {
  TR7Rect r;
  r.X1 = X1;
  r.Y1 = Y1;
  r.X2 = X2;
  r.Y2 = Y2;
  return r;
}

void R7MoveTo(const TR7Point& P, TR7ContourCommand& Cmd) {
  Cmd.Kind = R7CmdMoveTo;
  Cmd.SetPoint(P);
}

void R7LineTo(const TR7Point& P, TR7ContourCommand& Cmd) {
  Cmd.Kind = R7CmdLineTo;
  Cmd.SetPoint(P);
}

// The arc starts where the previous command ended, so only its end and its bend are stored. A
// Bulge of 1.0 makes a counter-clockwise half circle: from (8, 20) to (12, 20) it has radius 2
// around (10, 20).
void R7ArcTo(const TR7Point& P, double Bulge, TR7ContourCommand& Cmd) {
  Cmd.Kind = R7CmdArcTo;
  Cmd.SetPoint(P);
  Cmd.SetBulge(Bulge);
}

namespace {

// The source of a class's reports for HostMethod, made only when one is reported.
auto SourceOf(const char* sourceUtf8) {
  return [sourceUtf8] { return Cp1251(sourceUtf8); };
}

const char* const IDsListSource = "Список идентификаторов";
const char* const MacroAttrsListSource = "Список макросов";
const char* const ContextMacroAttrsListSource = "Список контекстных макросов";

// The two record lists hold heap copies of fixed-size records in a TList.

template <class Rec> void GetRecord(const TList& list, int32_t index, Rec& rec) {
  rec = *static_cast<const Rec*>(list.Get(index));
}

// Stores a heap copy of rec. With two records in the list, Index -1 adds the copy as item 2, while
// Index 0 moves both up by one.
template <class Rec> void InsertRecord(TList& list, int32_t index, const Rec& rec) {
  // Held until the list has taken it, so a refused index leaks nothing.
  auto block = std::make_unique<Rec>(rec);
  if (index < 0)
    list.Add(block.get());
  else
    list.Insert(index, block.get());
  block.release();
}

// Rec must be the type that InsertRecord stored, because the list keeps untyped pointers and
// delete needs the real type.
template <class Rec> void ClearRecords(TList& list) {
  while (list.Count() > 0) {
    const int32_t last = list.Count() - 1;
    Rec* block = static_cast<Rec*>(list.Get(last));
    // Taken out before it is freed, so the list never holds a pointer to a freed block; removing
    // the last entry also moves no others.
    list.Delete(last);
    delete block;
  }
}

} // namespace

// IR7IDsListImp

IR7IDsListImp::IR7IDsListImp() : FList(new TStringList) {}

IR7IDsListImp::~IR7IDsListImp() {
  delete FList;
}

// Both bases declare the three reference methods, so each is overridden here: a call through
// IR7IDsList or through TInterface reaches the same count.
HRESULT IR7IDsListImp::QueryInterface(const GUID& iid, void** obj) {
  return TInterface::QueryInterface(iid, obj);
}

uint32_t IR7IDsListImp::AddRef() {
  return TInterface::AddRef();
}

uint32_t IR7IDsListImp::Release() {
  return TInterface::Release();
}

// The cast picks the IR7IDsList part of the object, whose address can differ from that of the
// TInterface part; plain this in the untyped obj could give the host the wrong method table. The
// reference added belongs to the caller.
bool IR7IDsListImp::GetInterface(const GUID& iid, void** obj) {
  if (iid == IID_IR7IDsList) {
    *obj = static_cast<IR7IDsList*>(this);
    AddRef();
    return true;
  }
  return TInterface::GetInterface(iid, obj);
}

HRESULT IR7IDsListImp::Item(int32_t Index, TR7ID& Id) {
  return HostMethod(
      SourceOf(IDsListSource),
      [&] {
        Id.Assign(FList->Get(Index));
        return S_OK;
      },
      [&] { Id.Assign(""); });
}

HRESULT IR7IDsListImp::GetCount(int32_t& Count) {
  return HostMethod(
      SourceOf(IDsListSource),
      [&] {
        Count = FList->Count();
        return S_OK;
      },
      [&] { Count = 0; });
}

HRESULT IR7IDsListImp::Insert(int32_t Index, const TR7ID& Id) {
  return HostMethod(SourceOf(IDsListSource), [&] {
    if (Index < 0)
      FList->Add(Id.Text());
    else
      FList->Insert(Index, Id.Text());
    return S_OK;
  });
}

// Replaces the text in place, so the count stays. A negative Index is an error here, not a request
// to append.
HRESULT IR7IDsListImp::Put(int32_t Index, const TR7ID& Id) {
  return HostMethod(SourceOf(IDsListSource), [&] {
    FList->Put(Index, Id.Text());
    return S_OK;
  });
}

HRESULT IR7IDsListImp::Delete(int32_t Index) {
  return HostMethod(SourceOf(IDsListSource), [&] {
    FList->Delete(Index);
    return S_OK;
  });
}

HRESULT IR7IDsListImp::Clear() {
  return HostMethod(SourceOf(IDsListSource), [&] {
    FList->Clear();
    return S_OK;
  });
}

// IR7MacroAttrsListImp

IR7MacroAttrsListImp::IR7MacroAttrsListImp() : FList(new TList) {}

// The TList holds bare pointers, so the records are freed first; deleting the list alone would
// leak them.
IR7MacroAttrsListImp::~IR7MacroAttrsListImp() {
  ClearRecords<TR7MacroAttrs>(*FList);
  delete FList;
}

HRESULT IR7MacroAttrsListImp::QueryInterface(const GUID& iid, void** obj) {
  return TInterface::QueryInterface(iid, obj);
}

uint32_t IR7MacroAttrsListImp::AddRef() {
  return TInterface::AddRef();
}

uint32_t IR7MacroAttrsListImp::Release() {
  return TInterface::Release();
}

bool IR7MacroAttrsListImp::GetInterface(const GUID& iid, void** obj) {
  if (iid == IID_IR7MacroAttrsList) {
    *obj = static_cast<IR7MacroAttrsList*>(this);
    AddRef();
    return true;
  }
  return TInterface::GetInterface(iid, obj);
}

// No reset function is passed: after E_FAIL, Rec may still hold an earlier record, so the caller
// has to look at the result.
HRESULT IR7MacroAttrsListImp::Get(int32_t Index, TR7MacroAttrs& Rec) {
  return HostMethod(SourceOf(MacroAttrsListSource), [&] {
    GetRecord(*FList, Index, Rec);
    return S_OK;
  });
}

HRESULT IR7MacroAttrsListImp::GetCount(int32_t& Count) {
  return HostMethod(
      SourceOf(MacroAttrsListSource),
      [&] {
        Count = FList->Count();
        return S_OK;
      },
      [&] { Count = 0; });
}

HRESULT IR7MacroAttrsListImp::Clear() {
  return HostMethod(SourceOf(MacroAttrsListSource), [&] {
    ClearRecords<TR7MacroAttrs>(*FList);
    return S_OK;
  });
}

HRESULT IR7MacroAttrsListImp::Insert(int32_t Index, const TR7MacroAttrs& Rec) {
  return HostMethod(SourceOf(MacroAttrsListSource), [&] {
    InsertRecord(*FList, Index, Rec);
    return S_OK;
  });
}

// IR7ContextMacroAttrsListImp

IR7ContextMacroAttrsListImp::IR7ContextMacroAttrsListImp() : FList(new TList) {}

IR7ContextMacroAttrsListImp::~IR7ContextMacroAttrsListImp() {
  ClearRecords<TR7ContextMacroAttrs>(*FList);
  delete FList;
}

HRESULT IR7ContextMacroAttrsListImp::QueryInterface(const GUID& iid, void** obj) {
  return TInterface::QueryInterface(iid, obj);
}

uint32_t IR7ContextMacroAttrsListImp::AddRef() {
  return TInterface::AddRef();
}

uint32_t IR7ContextMacroAttrsListImp::Release() {
  return TInterface::Release();
}

bool IR7ContextMacroAttrsListImp::GetInterface(const GUID& iid, void** obj) {
  if (iid == IID_IR7ContextMacroAttrsList) {
    *obj = static_cast<IR7ContextMacroAttrsList*>(this);
    AddRef();
    return true;
  }
  return TInterface::GetInterface(iid, obj);
}

HRESULT IR7ContextMacroAttrsListImp::Get(int32_t Index, TR7ContextMacroAttrs& Rec) {
  return HostMethod(SourceOf(ContextMacroAttrsListSource), [&] {
    GetRecord(*FList, Index, Rec);
    return S_OK;
  });
}

HRESULT IR7ContextMacroAttrsListImp::GetCount(int32_t& Count) {
  return HostMethod(
      SourceOf(ContextMacroAttrsListSource),
      [&] {
        Count = FList->Count();
        return S_OK;
      },
      [&] { Count = 0; });
}

HRESULT IR7ContextMacroAttrsListImp::Clear() {
  return HostMethod(SourceOf(ContextMacroAttrsListSource), [&] {
    ClearRecords<TR7ContextMacroAttrs>(*FList);
    return S_OK;
  });
}

HRESULT IR7ContextMacroAttrsListImp::Insert(int32_t Index, const TR7ContextMacroAttrs& Rec) {
  return HostMethod(SourceOf(ContextMacroAttrsListSource), [&] {
    InsertRecord(*FList, Index, Rec);
    return S_OK;
  });
}

// IR7EditorImp

namespace {

const char* const EditorSource = "Редактор карты";

} // namespace

// Runs while TR7CustomEditor is still being constructed, so the pointer may be stored here but no
// editor operation called: the derived part does not exist yet.
IR7EditorImp::IR7EditorImp(TR7CustomEditor* Editor)
    : TControlledInterface(Editor), FEditor(Editor) {}

HRESULT IR7EditorImp::QueryInterface(const GUID& iid, void** obj) {
  return TControlledInterface::QueryInterface(iid, obj);
}

uint32_t IR7EditorImp::AddRef() {
  return TControlledInterface::AddRef();
}

// The last release deletes the editor and with it this object, so nothing may touch a member after
// the base call returns.
uint32_t IR7EditorImp::Release() {
  return TControlledInterface::Release();
}

bool IR7EditorImp::GetInterface(const GUID& iid, void** obj) {
  if (iid == IID_IR7Editor) {
    *obj = static_cast<IR7Editor*>(this);
    AddRef();
    return true;
  }
  return TControlledInterface::GetInterface(iid, obj);
}

HRESULT IR7EditorImp::GetOptions(int32_t& Options) {
  return HostMethod(SourceOf(EditorSource), [&] {
    Options = FEditor->GetOptions();
    return S_OK;
  });
}

HRESULT IR7EditorImp::Paint() {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->Paint();
    return S_OK;
  });
}

// The editor gets a reference to this call's copy of Area, so an override that needs the area
// later must copy it.
HRESULT IR7EditorImp::PaintArea(TR7EditorRecord Area) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->PaintArea(Area);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventA(int32_t A, int32_t B, TR7EditorRecord Rec) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventA(A, B, Rec);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventB(int32_t A, TR7EditorRecord Rec) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventB(A, Rec);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventC(int32_t A, int32_t B, TR7EditorRecord Rec) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventC(A, B, Rec);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventD(uint16_t Code, int32_t B) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventD(Code, B);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventE(uint16_t Code, int32_t B) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventE(Code, B);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventF() {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventF();
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventG(int32_t A) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventG(A);
    return S_OK;
  });
}

HRESULT IR7EditorImp::GetContextMacros(IR7ContextMacroAttrsList** List, TR7EditorRecord Where) {
  if (List == nullptr)
    return E_POINTER;
  *List = nullptr; // an out-parameter: whatever it held is not ours to release
  return HostMethod(SourceOf(EditorSource), [&] {
    // Whatever the operation put here before raising goes with list: the host gets nil.
    TR7InterfaceRef<IR7ContextMacroAttrsList> list;
    FEditor->GetContextMacros(Where, list);
    *List = list.Intf();
    // An override may leave list unset; the host then gets nil together with S_OK, so nil by
    // itself does not mean a failure. For a fresh list the count goes from 1 to 2 here and back to
    // 1 when list ends.
    if (*List != nullptr)
      (*List)->AddRef(); // the host's reference; the local one goes with list
    return S_OK;
  });
}

HRESULT IR7EditorImp::ExecuteContextMacro(int32_t A, int32_t B) {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->ExecuteContextMacro(A, B);
    return S_OK;
  });
}

HRESULT IR7EditorImp::EventH() {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->EventH();
    return S_OK;
  });
}

HRESULT IR7EditorImp::Refresh() {
  return HostMethod(SourceOf(EditorSource), [&] {
    FEditor->Refresh();
    return S_OK;
  });
}

// TR7CustomEditor

TR7CustomEditor::TR7CustomEditor() : FImp(new IR7EditorImp(this)) {
  // The editor's own reference. With it the count runs 1 here, 2 once the host takes one, 1 when
  // the host lets go and 0 at the owner's release; without it the host's release would already
  // free the editor.
  FImp->AddRef();
}

// Deleted directly, not released: when the last release led here the count is already used up, and
// a further Release would take it below zero.
TR7CustomEditor::~TR7CustomEditor() {
  delete FImp;
}

int32_t TR7CustomEditor::GetOptions() {
  return 4;
}

// The empty operations let a derived editor override just what it needs; the host still gets S_OK
// for the rest.
void TR7CustomEditor::Paint() {}

void TR7CustomEditor::PaintArea(const TR7EditorRecord&) {}

void TR7CustomEditor::EventA(int32_t, int32_t, TR7EditorRecord) {}

void TR7CustomEditor::EventB(int32_t, const TR7EditorRecord&) {}

void TR7CustomEditor::EventC(int32_t, int32_t, TR7EditorRecord) {}

void TR7CustomEditor::EventD(uint16_t, int32_t) {}

void TR7CustomEditor::EventE(uint16_t, int32_t) {}

void TR7CustomEditor::EventF() {}

void TR7CustomEditor::EventG(int32_t) {}

// Each call makes its own list, so an editor without context macros can keep this version: the
// host finds a count of 0 rather than nil.
void TR7CustomEditor::GetContextMacros(const TR7EditorRecord&,
                                       TR7InterfaceRef<IR7ContextMacroAttrsList>& List) {
  List.Assign(new IR7ContextMacroAttrsListImp);
}

void TR7CustomEditor::ExecuteContextMacro(int32_t, int32_t) {}

void TR7CustomEditor::EventH() {}

void TR7CustomEditor::Refresh() {}
