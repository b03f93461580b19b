// Notebooks: pages with major, minor or no tabs, tab and status texts, a
// window per page that is shown while its page is on top, tab sizes and
// colours. BKN_PAGESELECTED goes to the owner only when the top page
// changes. Deleting pages hides their windows but does not destroy them:
// page windows are children of the notebook and go with it.
#include <map>

#include "window/controls/book_pages.h"
#include "window/controls/controls.h"
#include "window/controls/control_support.h"

namespace pm::controls {

namespace {

struct BookState {
  BookPages pages;
  std::map<USHORT, std::pair<USHORT, USHORT>> dimensions;  // BKA_MAJORTAB ... -> (cx, cy)
  std::map<ULONG, LONG> colors;
};

StateStore<BookState>& states() {
  static StateStore<BookState> store;
  return store;
}

void showPageWindow(const BookPages::Page* page, bool show) {
  if (page && page->window && WinIsWindow(0, page->window)) WinShowWindow(page->window, show);
}

// Makes `id` the top page; tells the owner when the top page changed.
void turnTo(HWND hwnd, BookState& st, ULONG id) {
  const ULONG previous = st.pages.top();
  if (previous == id) return;
  showPageWindow(st.pages.find(previous), false);
  st.pages.setTop(id);
  showPageWindow(st.pages.find(id), true);
  if (id == 0) return;
  PAGESELECTNOTIFY notify{hwnd, previous, id};
  pm::win::notifyOwner(hwnd, BKN_PAGESELECTED, MPFROMP(&notify));
}

MRESULT copyPageText(const BookPages::Page* page, const std::string BookPages::Page::*field, MPARAM mp2) {
  auto* bt = static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2));
  if (!page) return mrLong(-1);
  const std::string& text = page->*field;
  if (!bt || !bt->pString) return MRFROMLONG(text.size());
  return MRFROMLONG(copyOut(text, bt->textLen, bt->pString));
}

MRESULT deletePages(HWND hwnd, BookState& st, ULONG id, USHORT how) {
  if (how == BKA_ALL) {
    for (const auto& p : st.pages.pages()) showPageWindow(&p, false);
    st.pages.clear();
    return mrBool(true);
  }
  const BookPages::Page* page = st.pages.find(id);
  if (!page) return mrBool(false);
  std::vector<ULONG> doomed{id};
  if (how == BKA_TAB && (page->style & BKA_MAJOR)) {
    // A major tab takes the minor pages behind it.
    for (ULONG next = st.pages.query(id, BKA_NEXT, 0); next; next = st.pages.query(next, BKA_NEXT, 0)) {
      if (st.pages.find(next)->style & BKA_MAJOR) break;
      doomed.push_back(next);
    }
  }
  ULONG newTop = st.pages.top();
  for (ULONG d : doomed)
    if (d == newTop) {
      // The top page goes: the page behind the deleted ones (or before them) comes up.
      ULONG after = st.pages.query(doomed.back(), BKA_NEXT, 0);
      newTop = after ? after : st.pages.query(doomed.front(), BKA_PREV, 0);
    }
  for (ULONG d : doomed) {
    showPageWindow(st.pages.find(d), false);
    if (st.pages.top() == d) st.pages.setTop(0);
    st.pages.erase(d);
  }
  if (newTop != st.pages.top()) {
    st.pages.setTop(0);
    turnTo(hwnd, st, newTop);
  }
  return mrBool(true);
}

// Keys of a notebook with the focus: Alt+PgDn/PgUp turn to the next or
// previous page, arrows to the next or previous page that has a tab.
bool bookKey(HWND hwnd, BookState& st, const KeyEvent& key) {
  if (!(key.fs & KC_VIRTUALKEY) || st.pages.top() == 0) return false;
  const bool alt = (key.fs & KC_ALT) != 0;
  USHORT direction = 0, kind = 0;
  if (alt && key.vkey == VK_PAGEDOWN)
    direction = BKA_NEXT;
  else if (alt && key.vkey == VK_PAGEUP)
    direction = BKA_PREV;
  else if (!alt && (key.vkey == VK_RIGHT || key.vkey == VK_DOWN))
    direction = BKA_NEXT, kind = BKA_MAJOR | BKA_MINOR;
  else if (!alt && (key.vkey == VK_LEFT || key.vkey == VK_UP))
    direction = BKA_PREV, kind = BKA_MAJOR | BKA_MINOR;
  if (!direction) return false;
  if (const ULONG next = st.pages.query(st.pages.top(), direction, kind)) turnTo(hwnd, st, next);
  return true;
}

}  // namespace

MRESULT NotebookWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    states().create(hwnd);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  BookState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  BookState& st = *sp;
  switch (msg) {
    case WM_DESTROY:
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_WANTARROWS);
    case WM_CHAR: {
      const KeyEvent key = keyEvent(mp1, mp2);
      if (!key.up() && WinIsWindowEnabled(hwnd) && bookKey(hwnd, st, key)) return mrBool(true);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case BKM_INSERTPAGE: {
      const auto id = st.pages.insert(LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      if (!id) return MRFROMLONG(0);
      // The first page becomes the top page; nobody turned to it, so no notification.
      if (st.pages.top() == 0) st.pages.setTop(*id);
      return MRFROMLONG(*id);
    }
    case BKM_DELETEPAGE:
      return deletePages(hwnd, st, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case BKM_TURNTOPAGE:
      if (!st.pages.find(LONGFROMMP(mp1))) return mrBool(false);
      turnTo(hwnd, st, LONGFROMMP(mp1));
      return mrBool(true);
    case BKM_QUERYPAGECOUNT:
      return MRFROMLONG(st.pages.size());
    case BKM_QUERYPAGEID:
      return MRFROMLONG(st.pages.query(LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
    case BKM_QUERYPAGESTYLE: {
      const auto* page = st.pages.find(LONGFROMMP(mp1));
      return MRFROMLONG(page ? page->style : 0);
    }
    case BKM_SETPAGEWINDOWHWND: {
      auto* page = st.pages.find(LONGFROMMP(mp1));
      if (!page) return mrBool(false);
      if (page->window != LONGFROMMP(mp2)) showPageWindow(page, false);
      page->window = LONGFROMMP(mp2);
      showPageWindow(page, page->id == st.pages.top());
      return mrBool(true);
    }
    case BKM_QUERYPAGEWINDOWHWND: {
      const auto* page = st.pages.find(LONGFROMMP(mp1));
      return MRFROMLONG(page ? page->window : 0);
    }
    case BKM_SETPAGEDATA: {
      auto* page = st.pages.find(LONGFROMMP(mp1));
      if (page) page->data = LONGFROMMP(mp2);
      return mrBool(page != nullptr);
    }
    case BKM_QUERYPAGEDATA: {
      const auto* page = st.pages.find(LONGFROMMP(mp1));
      return MRFROMLONG(page ? page->data : 0);
    }
    case BKM_SETTABTEXT:
    case BKM_SETSTATUSLINETEXT: {
      auto* page = st.pages.find(LONGFROMMP(mp1));
      if (!page) return mrBool(false);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      (msg == BKM_SETTABTEXT ? page->tabText : page->statusText) = text ? text : "";
      return mrBool(true);
    }
    case BKM_QUERYTABTEXT:
      return copyPageText(st.pages.find(LONGFROMMP(mp1)), &BookPages::Page::tabText, mp2);
    case BKM_QUERYSTATUSLINETEXT:
      return copyPageText(st.pages.find(LONGFROMMP(mp1)), &BookPages::Page::statusText, mp2);
    case BKM_SETTABBITMAP: {
      auto* page = st.pages.find(LONGFROMMP(mp1));
      if (page) page->tabBitmap = LONGFROMMP(mp2);
      return mrBool(page != nullptr);
    }
    case BKM_QUERYTABBITMAP: {
      const auto* page = st.pages.find(LONGFROMMP(mp1));
      return MRFROMLONG(page ? page->tabBitmap : 0);
    }
    case BKM_SETDIMENSIONS:
      st.dimensions[SHORT1FROMMP(mp2)] = {SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
      return mrBool(true);
    case BKM_QUERYDIMENSIONS: {
      const auto it = st.dimensions.find(SHORT1FROMMP(mp2));
      return it == st.dimensions.end() ? MRFROMLONG(0) : MRFROM2SHORT(it->second.first, it->second.second);
    }
    case BKM_SETNOTEBOOKCOLORS:
      st.colors[LONGFROMMP(mp2)] = static_cast<LONG>(LONGFROMMP(mp1));
      return mrBool(true);
    case BKM_QUERYNOTEBOOKCOLORS: {
      const auto it = st.colors.find(LONGFROMMP(mp2));
      return mrLong(it == st.colors.end() ? CLR_DEFAULT : it->second);
    }
    case BKM_INVALIDATETABS:
    case BKM_CALCPAGERECT:
      return mrBool(true);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls
