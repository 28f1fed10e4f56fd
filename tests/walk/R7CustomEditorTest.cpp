#include "addon/R7AddonImp.h"
#include "tests/walk/HostAddon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace walk;

enum TEditorOp {
  opNone,
  opGetOptions,
  opPaint,
  opPaintArea,
  opEventA,
  opEventB,
  opEventC,
  opEventD,
  opEventE,
  opEventF,
  opEventG,
  opGetContextMacros,
  opExecuteContextMacro,
  opEventH,
  opRefresh
};

AnsiString FailureText(TEditorOp op) {
  return Cp1251("Сбой редактора ") + std::to_string(op);
}

// Raises in the operation it is told, runs a paint action, marks its destruction and may call
// the host from its destructor, as the error-marker editor does.
class TProbeEditor : public TR7CustomEditor {
public:
  explicit TProbeEditor(bool& destroyed) : FDestroyed(destroyed) {}
  ~TProbeEditor() override {
    if (OnDestroy)
      OnDestroy();
    FDestroyed = true;
  }

  int32_t GetOptions() override {
    Check(opGetOptions);
    return TR7CustomEditor::GetOptions();
  }
  void Paint() override {
    Check(opPaint);
    if (OnPaint)
      OnPaint();
  }
  void PaintArea(const TR7EditorRecord&) override { Check(opPaintArea); }
  void EventA(int32_t, int32_t, TR7EditorRecord) override { Check(opEventA); }
  void EventB(int32_t, const TR7EditorRecord&) override { Check(opEventB); }
  void EventC(int32_t, int32_t, TR7EditorRecord) override { Check(opEventC); }
  void EventD(uint16_t, int32_t) override { Check(opEventD); }
  void EventE(uint16_t, int32_t) override { Check(opEventE); }
  void EventF() override { Check(opEventF); }
  void EventG(int32_t) override { Check(opEventG); }
  void GetContextMacros(const TR7EditorRecord& Where,
                        TR7InterfaceRef<IR7ContextMacroAttrsList>& List) override {
    TR7CustomEditor::GetContextMacros(Where, List); // a list that a failure must not leak
    Check(opGetContextMacros);
  }
  void ExecuteContextMacro(int32_t, int32_t) override { Check(opExecuteContextMacro); }
  void EventH() override { Check(opEventH); }
  void Refresh() override { Check(opRefresh); }

  TEditorOp Fail = opNone;
  std::function<void()> OnPaint;
  std::function<void()> OnDestroy;

private:
  void Check(TEditorOp op) const {
    if (Fail == op)
      throw Exception(FailureText(op));
  }

  bool& FDestroyed;
};

// Calls the one method of op as the host does; answers its result.
HRESULT CallEditor(IR7Editor* e, TEditorOp op, int32_t& options, IR7ContextMacroAttrsList*& list) {
  const TR7EditorRecord rec{{1, 2, 3, 4, 5, 6, 7, 8}};
  switch (op) {
  case opGetOptions:
    return e->GetOptions(options);
  case opPaint:
    return e->Paint();
  case opPaintArea:
    return e->PaintArea(rec);
  case opEventA:
    return e->EventA(1, 2, rec);
  case opEventB:
    return e->EventB(1, rec);
  case opEventC:
    return e->EventC(1, 2, rec);
  case opEventD:
    return e->EventD(1, 2);
  case opEventE:
    return e->EventE(1, 2);
  case opEventF:
    return e->EventF();
  case opEventG:
    return e->EventG(1);
  case opGetContextMacros:
    return e->GetContextMacros(&list, rec);
  case opExecuteContextMacro:
    return e->ExecuteContextMacro(1, 2);
  case opEventH:
    return e->EventH();
  case opRefresh:
    return e->Refresh();
  case opNone:
    break;
  }
  return E_UNEXPECTED;
}

class EditorTest : public HostAddonTest {
protected:
  void Attach(TR7CustomEditor* editor) {
    AddOn->MapView().AddEditor(editor->Imp());
    ASSERT_EQ(Host.Editors().size(), 1u);
  }
  // The editor as the host calls it.
  IR7Editor* HostsEditor() { return Host.Editors().at(0); }
  // The owner's way to let go: detach, then release the editor's own reference once.
  void Detach(TR7CustomEditor* editor) {
    IR7EditorImp* imp = editor->Imp();
    AddOn->MapView().RemoveEditor(imp);
    imp->Release();
  }
};

TEST_F(EditorTest, BaseEditorAnswersFourAndAnEmptyList) {
  bool destroyed = false;
  auto* editor = new TProbeEditor(destroyed);
  EXPECT_EQ(editor->Imp()->RefCount(), 1);
  Attach(editor);
  IR7Editor* e = HostsEditor();

  int32_t options = -1;
  IR7ContextMacroAttrsList* list = nullptr;
  EXPECT_EQ(e->GetOptions(options), S_OK);
  EXPECT_EQ(options, 4);
  EXPECT_EQ(CallEditor(e, opGetContextMacros, options, list), S_OK);
  ASSERT_NE(list, nullptr);
  int32_t count = -1;
  EXPECT_EQ(list->GetCount(count), S_OK);
  EXPECT_EQ(count, 0);
  list->Release();
  for (TEditorOp op = opPaint; op <= opRefresh; op = static_cast<TEditorOp>(op + 1)) {
    if (op != opGetContextMacros) {
      EXPECT_EQ(CallEditor(e, op, options, list), S_OK) << op;
    }
  }
  Detach(editor);
  EXPECT_TRUE(destroyed);
}

TEST_F(EditorTest, FailingOperationIsReportedToTheHostAsEditorFailure) {
  bool destroyed = false;
  auto* editor = new TProbeEditor(destroyed);
  Attach(editor);
  IR7Editor* e = HostsEditor();
  for (TEditorOp op = opGetOptions; op <= opRefresh; op = static_cast<TEditorOp>(op + 1)) {
    SCOPED_TRACE(op);
    editor->Fail = op;
    Host.Calls().SetError("", "");
    int32_t options = 123;
    IR7ContextMacroAttrsList* list = nullptr;
    EXPECT_EQ(CallEditor(e, op, options, list), E_FAIL);
    EXPECT_EQ(Host.Calls().ErrorSource(), Cp1251("Редактор карты"));
    EXPECT_EQ(Host.Calls().ErrorMessage(), FailureText(op));
    // The caller's integer stays, and no list reaches the host.
    EXPECT_EQ(options, 123);
    EXPECT_EQ(list, nullptr);
  }

  // Without the host's error interface the answer is the same.
  TR7InterfaceRef<IR7ErrorInfo> errors = HostErrorInfo;
  HostErrorInfo.Clear();
  editor->Fail = opPaint;
  Host.Calls().SetError("", "");
  EXPECT_EQ(e->Paint(), E_FAIL);
  EXPECT_EQ(Host.Calls().ErrorMessage(), "");
  HostErrorInfo = errors;

  Detach(editor);
}

TEST_F(EditorTest, ContextMacroListIsAnOutParameter) {
  bool destroyed = false;
  auto* editor = new TProbeEditor(destroyed);
  Attach(editor);
  // Whatever the host's variable held is overwritten, not released.
  auto* stale = new IR7ContextMacroAttrsListImp;
  stale->AddRef();
  IR7ContextMacroAttrsList* list = stale;
  int32_t options = 0;
  ASSERT_EQ(CallEditor(HostsEditor(), opGetContextMacros, options, list), S_OK);
  EXPECT_NE(list, static_cast<IR7ContextMacroAttrsList*>(stale));
  EXPECT_EQ(stale->RefCount(), 1);
  // The host holds the only reference to the new list.
  EXPECT_EQ(list->Release(), 0u);
  stale->Release();
  // Without a place for the list the editor is not asked.
  editor->Fail = opGetContextMacros;
  EXPECT_EQ(HostsEditor()->GetContextMacros(nullptr, TR7EditorRecord{}), E_POINTER);
  Detach(editor);
}

TEST_F(EditorTest, OwnersReleaseFreesTheEditorWhenNobodyElseHoldsIt) {
  bool destroyed = false;
  auto* editor = new TProbeEditor(destroyed);
  Attach(editor);
  IR7EditorImp* imp = editor->Imp();
  AddOn->MapView().RemoveEditor(imp);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(imp->Release(), 0u);
  EXPECT_TRUE(destroyed);

  // Never attached: the same.
  destroyed = false;
  editor = new TProbeEditor(destroyed);
  editor->Imp()->Release();
  EXPECT_TRUE(destroyed);
}

TEST_F(EditorTest, EditorIsFreedAtTheHostsLastRelease) {
  // The owner lets go in the middle of the host's paint: the host's own reference for the paint
  // keeps the editor alive until the paint is over.
  bool destroyed = false;
  bool aliveAfterOwnersRelease = false;
  auto* editor = new TProbeEditor(destroyed);
  Attach(editor);
  editor->OnPaint = [&] {
    Detach(editor);
    aliveAfterOwnersRelease = !destroyed;
  };
  // The destructor can still use the host.
  editor->OnDestroy = [&] { AddOn->MapView().GetPixelSize(); };

  Host.Calls().ClearCalls();
  Host.Repaint();
  EXPECT_TRUE(aliveAfterOwnersRelease);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(HostLog(),
            (std::vector<std::string>{"IR7MapView.RemoveEditor()", "IR7MapView.GetPixelSize()"}));
}

TEST_F(EditorTest, HostStillAttachedAtItsEndFreesTheEditor) {
  bool destroyed = false;
  auto* editor = new TProbeEditor(destroyed);
  {
    THost other;
    IR7MapView* view = &other;
    ASSERT_EQ(view->AddEditor(editor->Imp()), S_OK);
    editor->Imp()->Release(); // the owner's reference
    EXPECT_FALSE(destroyed);
    other.Repaint(); // still called back
    EXPECT_EQ(other.Calls().CallCount("IR7Editor.Paint"), 1);
  }
  EXPECT_TRUE(destroyed);
}

} // namespace
