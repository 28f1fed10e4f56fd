// Menus: popup menus and their items.
#pragma once

#include "platform/vcl/Components.h"
#include "platform/winapi/WinDef.h"

#include <vector>

// A key code, with scShift, scCtrl and scAlt for the keys held with it.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
  // Frees the items under it.
  ~TMenuItem() override;

  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value) { FCaption = value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value) { FShortCut = value; }

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TMenuItem* Items(int32_t index) const { return FItems.at(index); }
  // Takes the item over.
  void Add(TMenuItem* item);

  // Runs OnClick when enabled.
  void Click();
  // The enabled item of this one's subtree (itself included) with that shortcut, or nil.
  TMenuItem* FindShortCut(TShortCut shortCut);

  TNotifyEvent OnClick;

private:
  AnsiString FCaption;
  bool FEnabled = true;
  bool FDefault = false;
  TShortCut FShortCut = 0;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParentItem = nullptr;
};

class TPopupMenu : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // The root of the items.
  TMenuItem* Items() const { return FItems; }
  // The control whose context menu it shows.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* value) { FPopupComponent = value; }

  // Runs OnPopup; the menu is then open at the screen point until an item is clicked, which
  // the person (the user agent) does by the item's Click.
  void Popup(int32_t x, int32_t y);
  int32_t PopupCount() const { return FPopupCount; }
  // Clicks the enabled item with that shortcut; False when there is none.
  bool IsShortCut(TShortCut shortCut);
  POINT PopupPoint() const { return FPopupPoint; }

  TNotifyEvent OnPopup;

private:
  TMenuItem* FItems;
  TComponent* FPopupComponent = nullptr;
  int32_t FPopupCount = 0;
  POINT FPopupPoint;
};
