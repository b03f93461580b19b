// The value set control: a grid of items with kinds and attributes, one
// selected item, and the mouse, keyboard and drag messages a person causes.
#include "window/valueset/valueset.h"

#include <cstdio>
#include <cstring>

#include "pm/win_dragdrop.h"
#include "window/controls/control_support.h"

namespace pm::valueset {

namespace {

using pm::controls::mrBool;

// The kind bits in `attr` decide which field counts: `text` for VIA_TEXT, otherwise `value`.
// Changing the kind clears neither.
struct Item {
  USHORT attr = 0;
  ULONG value = 0;  // handle, RGB colour or colour index
  std::string text;
};

// `rows` and `columns` are at least 1 and `items` holds exactly rows * columns entries. resize
// sets all three together, and itemAt relies on that.
struct State {
  HWND hwnd = 0;
  USHORT rows = 1;
  USHORT columns = 1;
  std::vector<Item> items;  // row-major
  USHORT selRow = 0;        // 0: nothing selected
  USHORT selColumn = 0;
  USHORT itemCx = 0, itemCy = 0, spaceCx = 0, spaceCy = 0;
};

pm::controls::StateStore<State> states;

// Rows and columns count from 1, so row 2, column 1 of a grid with 3 columns is index 3. A
// position outside the grid gives null, which callers use as their range check. The pointer is
// good until the next resize.
Item* itemAt(State& s, USHORT row, USHORT col) {
  if (row < 1 || col < 1 || row > s.rows || col > s.columns) return nullptr;
  return &s.items[static_cast<std::size_t>(row - 1) * s.columns + (col - 1)];
}

// Builds a new grid: old contents and attributes are dropped, and the first item becomes selected
// without a VN_SELECT. `s.hwnd` must be set before, because the item kind comes from the window
// style, with VIA_TEXT when the style names none.
void resize(State& s, USHORT rows, USHORT columns) {
  s.rows = std::max<USHORT>(1, rows);
  s.columns = std::max<USHORT>(1, columns);
  const USHORT kind = static_cast<USHORT>(pm::controls::windowStyle(s.hwnd) & VIA_KINDMASK);
  s.items.assign(static_cast<std::size_t>(s.rows) * s.columns, Item{kind ? kind : VIA_TEXT, 0, {}});
  s.selRow = 1;
  s.selColumn = 1;
}

// Reads a grid size such as "3 x 4" or "3x4". On failure the outputs keep their values, which
// onCreate uses for its 1 by 1 default.
bool gridFromText(const std::string& text, USHORT& rows, USHORT& columns) {
  unsigned r = 0, c = 0;
  char tail = 0;
  // The final %c catches anything after the second number: "3 x 4 a" yields 3 conversions instead
  // of 2 and is refused.
  if (std::sscanf(text.c_str(), " %u x %u %c", &r, &c, &tail) != 2) return false;
  // The upper bound also makes the casts to USHORT lossless.
  if (r == 0 || c == 0 || r > 1000 || c > 1000) return false;
  rows = static_cast<USHORT>(r);
  columns = static_cast<USHORT>(c);
  return true;
}

RECTL windowRect(HWND hwnd) {
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  return rc;
}

// The cell under a point, or false.
bool cellAt(const State& s, LONG x, LONG y, USHORT& row, USHORT& col) {
  const RECTL rc = windowRect(s.hwnd);
  // Besides rejecting points outside, this keeps an empty window from causing a division by zero
  // and keeps the results within the grid.
  if (rc.xRight <= 0 || rc.yTop <= 0 || x < 0 || y < 0 || x >= rc.xRight || y >= rc.yTop) return false;
  col = static_cast<USHORT>(x * s.columns / rc.xRight + 1);
  // Rows count from the top but y counts from the bottom, so y is flipped first. With height 100
  // and 4 rows, y = 99 gives row 1 and y = 0 gives 99 * 4 / 100 + 1 = 4.
  row = static_cast<USHORT>((rc.yTop - 1 - y) * s.rows / rc.yTop + 1);
  return true;
}

// Callers check the position first. VN_SELECT is sent even when the item was already selected, and
// disabled items are not filtered here, so VM_SELECTITEM can select them.
void select(State& s, USHORT row, USHORT col) {
  s.selRow = row;
  s.selColumn = col;
  pm::win::notifyOwner(s.hwnd, VN_SELECT, MPFROM2SHORT(row, col));
}

// A person's pick: disabled items cannot be chosen.
void pick(State& s, USHORT row, USHORT col) {
  Item* it = itemAt(s, row, col);
  if (it && !(it->attr & VIA_DISABLED)) select(s, row, col);
}

pm::controls::Fault setItemFault;

MRESULT setItem(State& s, MPARAM mp1, MPARAM mp2) {
  Item* it = itemAt(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
  // The fault is asked after the item was found, so calls for positions outside the grid do not
  // reach it.
  if (!it || setItemFault.fire()) return mrBool(false);
  if (it->attr & VIA_TEXT) {
    const char* p = static_cast<const char*>(PVOIDFROMMP(mp2));
    // At most 4096 characters are taken, and a null pointer empties the text.
    it->text = p ? std::string(p, strnlen(p, 4096)) : std::string();
  } else {
    it->value = LONGFROMMP(mp2);
  }
  return mrBool(true);
}

// For text items the result is the length of the whole text, whatever the buffer length, and it is
// returned without a buffer too. Other kinds return their value directly, so 0 can mean either a
// value of 0 or no such item.
MRESULT queryItem(State& s, MPARAM mp1, MPARAM mp2) {
  Item* it = itemAt(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
  if (!it) return nullptr;
  if (it->attr & VIA_TEXT) {
    auto* vt = static_cast<VSTEXT*>(PVOIDFROMMP(mp2));
    if (vt && vt->pszItemText) pm::controls::copyOut(it->text, vt->ulBufLen, vt->pszItemText);
    return MRFROMLONG(it->text.size());
  }
  return MRFROMLONG(it->value);
}

MRESULT setAttr(State& s, MPARAM mp1, MPARAM mp2) {
  Item* it = itemAt(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
  if (!it) return mrBool(false);
  const USHORT attr = SHORT1FROMMP(mp2);
  const bool on = SHORT2FROMMP(mp2) != 0;
  if (on && (attr & VIA_KINDMASK)) {
    // One kind at a time: the new kind replaces the old one.
    it->attr = static_cast<USHORT>((it->attr & ~VIA_KINDMASK) | (attr & VIA_KINDMASK) | (attr & ~VIA_KINDMASK));
  } else if (on) {
    it->attr |= attr;
  } else {
    // Kind bits are left out of the removal, so an item cannot lose its kind; it can be given
    // another one.
    it->attr = static_cast<USHORT>(it->attr & ~(attr & ~VIA_KINDMASK));
  }
  return mrBool(true);
}

// Moves by one cell and stops at the edges without wrapping. A disabled neighbour is not skipped:
// pick refuses it and the selection stays where it is.
void moveSelection(State& s, int dRow, int dCol) {
  if (!s.selRow) {
    pick(s, 1, 1);
    return;
  }
  // The sum is an int, so going up from row 1 gives 0 and is clamped to 1 instead of wrapping
  // around as a USHORT would.
  const int row = std::clamp(s.selRow + dRow, 1, static_cast<int>(s.rows));
  const int col = std::clamp(s.selColumn + dCol, 1, static_cast<int>(s.columns));
  // At an edge nothing changes, so no second VN_SELECT is sent for the same item.
  if (row != s.selRow || col != s.selColumn) pick(s, static_cast<USHORT>(row), static_cast<USHORT>(col));
}

MRESULT onChar(State& s, MPARAM mp1, MPARAM mp2) {
  const auto k = pm::controls::keyEvent(mp1, mp2);
  const bool used = k.virtualKey(VK_UP) || k.virtualKey(VK_DOWN) || k.virtualKey(VK_LEFT) || k.virtualKey(VK_RIGHT) ||
                    k.virtualKey(VK_NEWLINE) || k.virtualKey(VK_ENTER);
  if (!used) return WinDefWindowProc(s.hwnd, WM_CHAR, mp1, mp2);
  // Releases of the keys used here are swallowed, so each press acts once and default processing
  // does not see half of a keystroke.
  if (k.up()) return mrBool(true);
  if (k.virtualKey(VK_UP)) moveSelection(s, -1, 0);
  if (k.virtualKey(VK_DOWN)) moveSelection(s, 1, 0);
  if (k.virtualKey(VK_LEFT)) moveSelection(s, 0, -1);
  if (k.virtualKey(VK_RIGHT)) moveSelection(s, 0, 1);
  if ((k.virtualKey(VK_NEWLINE) || k.virtualKey(VK_ENTER)) && s.selRow)
    pm::win::notifyOwner(s.hwnd, VN_ENTER, MPFROM2SHORT(s.selRow, s.selColumn));
  return mrBool(true);
}

// Turns a drag message into a notification with the item under the pointer, and passes the owner's
// answer back as the reply.
MRESULT dragMessage(State& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* info = static_cast<DRAGINFO*>(PVOIDFROMMP(mp1));
  POINTL pt{};
  // DM_DRAGOVER carries the position in `mp2`; for the other messages it is taken from the drag
  // information.
  if (msg == DM_DRAGOVER)
    pt = {pm::controls::sshort1(mp2), pm::controls::sshort2(mp2)};
  else if (info)
    pt = {info->xDrop, info->yDrop};
  // The position is relative to the desktop, while cellAt expects window coordinates.
  WinMapWindowPoints(HWND_DESKTOP, s.hwnd, &pt, 1);
  USHORT row = 0, col = 0;
  const bool onItem = cellAt(s, pt.x, pt.y, row, col);
  Item* it = onItem ? itemAt(s, row, col) : nullptr;
  // Dragging over or dropping on an item that takes no drops is refused without asking the owner.
  // Leave and help messages still go through, with row and column 0 when the pointer is on no
  // item.
  if ((msg == DM_DRAGOVER || msg == DM_DROP) && (!it || !(it->attr & VIA_DROPONABLE)))
    return MRFROM2SHORT(DOR_NODROP, DO_DEFAULT);
  VSDRAGINFO vi{info, row, col};
  const USHORT code = msg == DM_DRAGOVER    ? VN_DRAGOVER
                      : msg == DM_DROP      ? VN_DROP
                      : msg == DM_DRAGLEAVE ? VN_DRAGLEAVE
                                            : VN_DROPHELP;
  return pm::win::notifyOwner(s.hwnd, code, &vi);
}

MRESULT onCreate(HWND hwnd, MPARAM mp1, MPARAM mp2) {
  // A grid without rows or columns holds no item: the creation is refused.
  const auto* given = static_cast<const VSCDATA*>(PVOIDFROMMP(mp1));
  // True stops the window creation. This happens before the state is made, so nothing has to be
  // undone.
  if (given && given->cbSize >= sizeof(VSCDATA) && (given->usRowCount == 0 || given->usColumnCount == 0))
    return mrBool(true);
  State& s = states.create(hwnd);
  s.hwnd = hwnd;
  USHORT rows = 1, columns = 1;
  const auto* cd = static_cast<const VSCDATA*>(PVOIDFROMMP(mp1));
  // Control data of the expected size takes precedence over the window text.
  if (cd && cd->cbSize >= sizeof(VSCDATA)) {
    rows = cd->usRowCount;
    columns = cd->usColumnCount;
  } else {
    // The result can be ignored, since a text that is no grid size leaves 1 by 1.
    gridFromText(pm::controls::createText(mp2), rows, columns);
  }
  resize(s, rows, columns);
  return mrBool(false);
}

}  // namespace

MRESULT ValueSetWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return onCreate(hwnd, mp1, mp2);
  State* sp = states.find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  State& s = *sp;
  switch (msg) {
    case WM_DESTROY:
      states.destroy(hwnd);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_WANTARROWS);
    case WM_SETFOCUS:
      pm::win::notifyOwner(hwnd, LONGFROMMP(mp2) ? VN_SETFOCUS : VN_KILLFOCUS);
      return nullptr;
    case WM_SETWINDOWPARAMS: {
      // New control data: a new grid.
      const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (wp && (wp->fsStatus & WPM_CTLDATA) && wp->pCtlData && wp->cbCtlData >= sizeof(VSCDATA)) {
        const auto* cd = static_cast<const VSCDATA*>(wp->pCtlData);
        // A zero count is not refused as at creation: resize raises it to 1.
        resize(s, cd->usRowCount, cd->usColumnCount);
        return mrBool(true);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_CHAR:
      return onChar(s, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BEGINDRAG: {
      USHORT row = 0, col = 0;
      const LONG x = pm::controls::sshort1(mp1), y = pm::controls::sshort2(mp1);
      // A point outside the grid counts as handled but does nothing.
      if (!cellAt(s, x, y, row, col)) return mrBool(true);
      if (msg == WM_BUTTON1DOWN) {
        pick(s, row, col);
      } else if (msg == WM_BUTTON1DBLCLK) {
        // A double click on a disabled item sends no VN_ENTER, in line with pick.
        if (Item* it = itemAt(s, row, col); it && !(it->attr & VIA_DISABLED))
          pm::win::notifyOwner(hwnd, VN_ENTER, MPFROM2SHORT(row, col));
      } else if (Item* it = itemAt(s, row, col); it && (it->attr & VIA_DRAGGABLE)) {
        const RECTL rc = windowRect(hwnd);
        // The owner also gets the pointer's offset from the lower left corner of the item. With
        // height 100 and 4 rows, the bottom of row 1 is 100 - 25 = 75, so a pointer at y = 80 has
        // the offset 5.
        const LONG left = (col - 1) * rc.xRight / s.columns;
        const LONG bottom = rc.yTop - row * rc.yTop / s.rows;
        VSDRAGINIT n{hwnd, x, y, x - left, y - bottom, row, col};
        pm::win::notifyOwner(hwnd, VN_INITDRAG, &n);
      }
      return mrBool(true);
    }
    case WM_BUTTON1UP:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
      return mrBool(true);
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      return dragMessage(s, msg, mp1, mp2);
    case VM_QUERYSELECTEDITEM:
      return s.selRow ? MRFROM2SHORT(s.selRow, s.selColumn) : nullptr;
    case VM_SELECTITEM: {
      const USHORT row = SHORT1FROMMP(mp1), col = SHORT2FROMMP(mp1);
      // Only the position is checked, so a program may select a disabled item that a person could
      // not pick.
      if (!itemAt(s, row, col)) return mrBool(false);
      select(s, row, col);
      return mrBool(true);
    }
    case VM_SETITEM:
      return setItem(s, mp1, mp2);
    case VM_SETITEMATTR:
      return setAttr(s, mp1, mp2);
    case VM_QUERYITEM:
      return queryItem(s, mp1, mp2);
    case VM_QUERYITEMATTR: {
      Item* it = itemAt(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return it ? MRFROMSHORT(it->attr) : nullptr;
    }
    case VM_QUERYMETRICS:
      switch (SHORT1FROMMP(mp1)) {
        case VMA_GRID:
          return MRFROM2SHORT(s.rows, s.columns);
        case VMA_ITEMSIZE:
          return MRFROM2SHORT(s.itemCx, s.itemCy);
        case VMA_ITEMSPACING:
          return MRFROM2SHORT(s.spaceCx, s.spaceCy);
        default:
          return nullptr;
      }
    // Size and spacing are stored and handed back by VM_QUERYMETRICS, but cellAt and pointOf
    // divide the window evenly and do not use them. The grid size cannot be changed this way; that
    // takes WM_SETWINDOWPARAMS.
    case VM_SETMETRICS:
      if (SHORT1FROMMP(mp1) == VMA_ITEMSIZE) {
        s.itemCx = SHORT1FROMMP(mp2);
        s.itemCy = SHORT2FROMMP(mp2);
        return mrBool(true);
      }
      if (SHORT1FROMMP(mp1) == VMA_ITEMSPACING) {
        s.spaceCx = SHORT1FROMMP(mp2);
        s.spaceCy = SHORT2FROMMP(mp2);
        return mrBool(true);
      }
      return mrBool(false);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

bool isValueSet(HWND hwnd) { return states.find(hwnd) != nullptr; }

// The counterpart of cellAt; gives nothing for a window that is no value set or a position outside
// the grid.
std::optional<POINTL> pointOf(HWND hwnd, USHORT row, USHORT column) {
  State* s = states.find(hwnd);
  if (!s || !itemAt(*s, row, column)) return std::nullopt;
  const RECTL rc = windowRect(hwnd);
  // Doubling both parts expresses the half cell in whole numbers: with width 100 and 4 columns,
  // column 2 has its middle at 3 * 100 / 8 = 37.
  const LONG x = ((2 * column - 1) * rc.xRight) / (2 * s->columns);
  const LONG y = rc.yTop - ((2 * row - 1) * rc.yTop) / (2 * s->rows);
  // When half a row rounds down to 0, y would equal the window height and lie just outside, so it
  // is moved one pixel down.
  return POINTL{x, std::max<LONG>(0, y - (y == rc.yTop ? 1 : 0))};
}

}  // namespace pm::valueset

namespace pm::win::valueset {

// Arms the fault that setItem asks, which makes VM_SETITEM answer false and leave the item
// unchanged.
void failSetItems(std::uint32_t skip, std::uint32_t count) { pm::valueset::setItemFault.arm(skip, count); }

}  // namespace pm::win::valueset
