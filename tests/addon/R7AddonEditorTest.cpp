/*
 * Checks the binary contract between a host and an editor: which table slot leads to which method,
 * and how the arguments travel there. CallSlot takes a function pointer straight from the
 * interface's table, and TLoggingEditor turns the operation it receives into text that the test
 * compares. A second test covers QueryInterface and the reference count. Both editors are freed by
 * releasing the reference they are created with.
 */
#include "addon/R7AddonImp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Calls the method in the given slot of an interface's table directly, as the host does: the
// object pointer first, references passed as pointers, records by value.
template <class I, class... Args> HRESULT CallSlot(I* intf, int slot, Args... args) {
  using Fn = HRESULT (*)(I*, Args...);
  // The object begins with a pointer to its method table. The entry is called with exactly the
  // types in Args, so callers spell out widths such as int32_t{2}; a different type would describe
  // a different call.
  void** table = *reinterpret_cast<void***>(intf);
  return reinterpret_cast<Fn>(table[slot])(intf, args...);
}

// The array type admits only literals of exactly eight characters; the ninth element is the
// terminator, which is not copied.
TR7EditorRecord Record(const char (&text)[9]) {
  TR7EditorRecord rec;
  std::memcpy(rec.Data, text, 8);
  return rec;
}

std::string Text(const TR7EditorRecord& rec) {
  // The length is given because the record has no terminator.
  return std::string(reinterpret_cast<const char*>(rec.Data), 8);
}

// Writes down each operation with its arguments, so a call that lands in the wrong slot or with
// its arguments shifted shows.
class TLoggingEditor : public TR7CustomEditor {
public:
  int32_t GetOptions() override {
    Log = "GetOptions";
    return 77;
  }
  void Paint() override { Log = "Paint"; }
  void PaintArea(const TR7EditorRecord& Area) override { Log = "PaintArea " + Text(Area); }
  void EventA(int32_t A, int32_t B, TR7EditorRecord Rec) override {
    Log = "EventA " + std::to_string(A) + " " + std::to_string(B) + " " + Text(Rec);
  }
  void EventB(int32_t A, const TR7EditorRecord& Rec) override {
    Log = "EventB " + std::to_string(A) + " " + Text(Rec);
  }
  void EventC(int32_t A, int32_t B, TR7EditorRecord Rec) override {
    Log = "EventC " + std::to_string(A) + " " + std::to_string(B) + " " + Text(Rec);
  }
  void EventD(uint16_t Code, int32_t B) override {
    Log = "EventD " + std::to_string(Code) + " " + std::to_string(B);
  }
  void EventE(uint16_t Code, int32_t B) override {
    Log = "EventE " + std::to_string(Code) + " " + std::to_string(B);
  }
  void EventF() override { Log = "EventF"; }
  void EventG(int32_t A) override { Log = "EventG " + std::to_string(A); }
  void GetContextMacros(const TR7EditorRecord& Where,
                        TR7InterfaceRef<IR7ContextMacroAttrsList>& List) override {
    Log = "GetContextMacros " + Text(Where);
    // The base class supplies the list, so the call through the slot returns a real object that
    // has to be released.
    TR7CustomEditor::GetContextMacros(Where, List);
  }
  void ExecuteContextMacro(int32_t A, int32_t B) override {
    Log = "ExecuteContextMacro " + std::to_string(A) + " " + std::to_string(B);
  }
  void EventH() override { Log = "EventH"; }
  void Refresh() override { Log = "Refresh"; }

  // Overwritten by each operation, so it shows the latest call only and is compared after each
  // one.
  std::string Log;
};

TEST(HostSlots, EditorMethodsSitAtTheirSlots) {
  auto* editor = new TLoggingEditor;
  IR7Editor* e = editor->Imp();
  int32_t options = 0;
  IR7ContextMacroAttrsList* list = nullptr;
  // A 16-bit code with its high bit set: it must arrive unsigned and whole.
  const uint16_t code = 0xFFFE;

  EXPECT_EQ(CallSlot(e, 3, &options), S_OK);
  EXPECT_EQ(editor->Log, "GetOptions");
  EXPECT_EQ(options, 77);
  CallSlot(e, 4);
  EXPECT_EQ(editor->Log, "Paint");
  CallSlot(e, 5, Record("area5678"));
  EXPECT_EQ(editor->Log, "PaintArea area5678");
  CallSlot(e, 6, int32_t{-1}, int32_t{2}, Record("recA5678"));
  EXPECT_EQ(editor->Log, "EventA -1 2 recA5678");
  CallSlot(e, 7, int32_t{3}, Record("recB5678"));
  EXPECT_EQ(editor->Log, "EventB 3 recB5678");
  CallSlot(e, 8, int32_t{4}, int32_t{-5}, Record("recC5678"));
  EXPECT_EQ(editor->Log, "EventC 4 -5 recC5678");
  CallSlot(e, 9, code, int32_t{6});
  // 0xFFFE is 65534. Treated as a signed 16-bit value it would be logged as -2.
  EXPECT_EQ(editor->Log, "EventD 65534 6");
  CallSlot(e, 10, code, int32_t{7});
  EXPECT_EQ(editor->Log, "EventE 65534 7");
  CallSlot(e, 11);
  EXPECT_EQ(editor->Log, "EventF");
  CallSlot(e, 12, int32_t{8});
  EXPECT_EQ(editor->Log, "EventG 8");
  // At the interface the list pointer comes before the record, the reverse of the order in the
  // editor's own method.
  EXPECT_EQ(CallSlot(e, 13, &list, Record("where678")), S_OK);
  EXPECT_EQ(editor->Log, "GetContextMacros where678");
  ASSERT_NE(list, nullptr);
  list->Release();
  CallSlot(e, 14, int32_t{9}, int32_t{10});
  EXPECT_EQ(editor->Log, "ExecuteContextMacro 9 10");
  CallSlot(e, 15);
  EXPECT_EQ(editor->Log, "EventH");
  CallSlot(e, 16);
  EXPECT_EQ(editor->Log, "Refresh");

  e->Release(); // the editor's own reference: frees it
}

TEST(HostSlots, EditorAnswersItsInterfaceAndIUnknownOnly) {
  auto* editor = new TR7CustomEditor;
  IR7Editor* e = editor->Imp();
  void* obj = nullptr;
  EXPECT_EQ(e->QueryInterface(IID_IR7Editor, &obj), S_OK);
  EXPECT_EQ(obj, static_cast<void*>(e));
  static_cast<IR7Editor*>(obj)->Release();
  EXPECT_EQ(e->QueryInterface(IID_IUnknown, &obj), S_OK);
  ASSERT_NE(obj, nullptr);
  static_cast<IUnknown*>(obj)->Release();
  // Made non-null so that the refusal is seen to clear it.
  obj = &obj;
  EXPECT_EQ(e->QueryInterface(IID_IR7ContextMacroAttrsList, &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  // Both references granted above were returned and the refused request added none, so only the
  // editor's own remains.
  EXPECT_EQ(editor->Imp()->RefCount(), 1);
  e->Release();
}

} // namespace
