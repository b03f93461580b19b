// List boxes: items with texts and handles, single or multiple selection,
// sorted insertion and search (list_messages.cpp). A click selects the item
// under the pointer (items are itemHeight pixels high, from the top), a
// double click or Enter sends LN_ENTER; arrow keys move the selection.
// Every selection change sends LN_SELECT, also one made by code.
#include "window/controls/controls.h"
#include "window/controls/control_support.h"
#include "window/controls/list_messages.h"

namespace pm::controls {

namespace {

inline constexpr LONG kDefaultItemHeight = 16;

struct ListState {
  explicit ListState(bool multiple) : list(multiple) {}
  ItemList list;
  std::size_t top = 0;
  std::size_t cursor = 0;
  LONG itemHeight = kDefaultItemHeight;
};

StateStore<ListState>& states() {
  static StateStore<ListState> store;
  return store;
}

void notifySelect(HWND hwnd) { pm::win::notifyOwner(hwnd, LN_SELECT, MPFROMLONG(hwnd)); }

std::optional<std::size_t> itemAt(HWND hwnd, const ListState& st, MPARAM mp1) {
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  const LONG y = sshort2(mp1);
  const LONG fromTop = rc.yTop - 1 - y;
  if (fromTop < 0 || st.itemHeight <= 0) return std::nullopt;
  const std::size_t i = st.top + static_cast<std::size_t>(fromTop / st.itemHeight);
  if (i >= st.list.size()) return std::nullopt;
  return i;
}

// A person selects item i: a click (which reports even an item that was
// selected already), an arrow key or the space bar (which report changes).
void userSelect(HWND hwnd, ListState& st, std::size_t i, bool toggle, bool click = false) {
  st.cursor = i;
  const bool on = toggle && st.list.multipleSel() ? !st.list.at(i).selected : true;
  if (st.list.select(i, on) || click) notifySelect(hwnd);
}

bool navigationKey(HWND hwnd, ListState& st, const KeyEvent& key) {
  if (!(key.fs & KC_VIRTUALKEY) || st.list.size() == 0) return false;
  const std::size_t last = st.list.size() - 1;
  std::size_t target = st.cursor;
  switch (key.vkey) {
    case VK_UP:
      target = st.cursor > 0 ? st.cursor - 1 : 0;
      break;
    case VK_DOWN:
      target = st.cursor < last ? st.cursor + 1 : last;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = last;
      break;
    case VK_SPACE:
      userSelect(hwnd, st, std::min(st.cursor, last), true);
      return true;
    default:
      return false;
  }
  if (st.list.multipleSel())
    st.cursor = target;
  else
    userSelect(hwnd, st, target, false);
  return true;
}

}  // namespace

MRESULT ListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    states().create(hwnd, (windowStyle(hwnd) & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  ListState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ListState& st = *sp;
  if (msg >= LM_QUERYITEMCOUNT && msg <= LM_INSERTMULTITEMS) {
    MRESULT result = nullptr;
    ListCallbacks callbacks{[hwnd] { notifySelect(hwnd); },
                            [&st] {
                              if (st.cursor >= st.list.size()) st.cursor = st.list.size() ? st.list.size() - 1 : 0;
                              if (st.top >= st.list.size()) st.top = 0;
                            }};
    if (handleListMessage(st.list, msg, mp1, mp2, result, callbacks)) return result;
  }
  switch (msg) {
    case WM_DESTROY:
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_WANTARROWS);
    case WM_SETFOCUS:
      pm::win::notifyOwner(hwnd, SHORT1FROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS, MPFROMLONG(hwnd));
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
      if (WinIsWindowEnabled(hwnd))
        if (auto i = itemAt(hwnd, st, mp1)) userSelect(hwnd, st, *i, true, true);
      return mrBool(true);
    case WM_BUTTON1UP:
      return mrBool(true);
    case WM_BUTTON1DBLCLK:
      if (WinIsWindowEnabled(hwnd))
        if (auto i = itemAt(hwnd, st, mp1)) {
          // The first click of the pair already selected it.
          if (!st.list.at(*i).selected) userSelect(hwnd, st, *i, false);
          pm::win::notifyOwner(hwnd, LN_ENTER, MPFROMLONG(hwnd));
        }
      return mrBool(true);
    case WM_CHAR: {
      const KeyEvent key = keyEvent(mp1, mp2);
      if (!key.up()) {
        if (key.virtualKey(VK_NEWLINE) || key.virtualKey(VK_ENTER)) {
          pm::win::notifyOwner(hwnd, LN_ENTER, MPFROMLONG(hwnd));
          return WinDefWindowProc(hwnd, msg, mp1, mp2);  // the dialog sees Enter too
        }
        if (navigationKey(hwnd, st, key)) return mrBool(true);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case LM_SETTOPINDEX:
      if (sshort1(mp1) < 0 || static_cast<std::size_t>(sshort1(mp1)) >= std::max<std::size_t>(st.list.size(), 1))
        return mrBool(false);
      st.top = static_cast<std::size_t>(sshort1(mp1));
      return mrBool(true);
    case LM_QUERYTOPINDEX:
      return st.list.size() ? MRFROMLONG(st.top) : mrLong(LIT_NONE);
    case LM_SETITEMHEIGHT:
      if (LONGFROMMP(mp1) > 0) st.itemHeight = static_cast<LONG>(LONGFROMMP(mp1));
      return mrBool(true);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The item height and top index, for the driver's clicks.
bool listGeometry(HWND hwnd, LONG& itemHeight, LONG& top) {
  auto* st = states().find(hwnd);
  if (!st) return false;
  itemHeight = st->itemHeight;
  top = static_cast<LONG>(st->top);
  return true;
}

}  // namespace pm::controls
