// The messages by which a program reads and drives a tree-view control from outside: walking
// its items, reading an item's text, pictures and data, and selecting one.
#pragma once

#include "platform/winapi/WinDef.h"

// An item of a tree view; opaque to everyone but the control.
struct TREEITEM;
using HTREEITEM = TREEITEM*;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
// wParam: one of the TVGN_ relations, lParam: the item it is taken from (none for TVGN_ROOT and
// TVGN_CARET). Answers the item, or 0.
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
// wParam: TVGN_CARET, lParam: the item to select (0: none). Answers TRUE.
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
// lParam: a TVITEMA whose hItem names the item and whose mask the fields wanted. Answers FALSE
// for an item that the tree does not hold.
constexpr UINT TVM_GETITEMA = TV_FIRST + 12;

constexpr WPARAM TVGN_ROOT = 0x0;
constexpr WPARAM TVGN_NEXT = 0x1;
constexpr WPARAM TVGN_PREVIOUS = 0x2;
constexpr WPARAM TVGN_PARENT = 0x3;
constexpr WPARAM TVGN_CHILD = 0x4;
constexpr WPARAM TVGN_CARET = 0x9;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;

struct TVITEMA {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  // With TVIF_TEXT: the text, cut to cchTextMax - 1 characters and ended by a zero.
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};

// A progress bar's range and position, as a program outside the framework reads them.
constexpr UINT PBM_GETRANGE = 0x0400 + 7; // wParam TRUE: the minimum, FALSE: the maximum
constexpr UINT PBM_GETPOS = 0x0400 + 8;
