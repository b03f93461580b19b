// The container control: records allocated by the control, their order and
// tree, views, details columns, emphasis, search, sort, direct editing, and
// the translation of mouse, keyboard and drag messages into notifications.
#include "window/container/container.h"
#include "window/container/layout.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <map>
#include <memory>
#include <unordered_map>

#include "pm/memory.h"
#include "pm/win_dragdrop.h"
#include "window/controls/control_support.h"

namespace pm::container {

namespace {

using pm::controls::mrBool;
using pm::controls::mrLong;
using pm::controls::windowStyle;

constexpr std::size_t kMaxText = 4096;  // longest text read through a record's pointer slot

using pm::controls::Fault;
// Armed by failInsertions and asked by insertRecords once every check has passed but before the
// first change, so a forced failure leaves the item order as it was.
Fault insertFault;
// Armed by failCreations and asked at the top of onCreate, so a forced failure refuses the window
// before any state exists for it.
Fault createFault;

// What the control shows for a record: copies taken by snapshot from the record's own memory.
// Layout, search and the driver functions read these copies, so text the owner changes in a record
// does not show until the record is invalidated. The attribute bits are different: they are read
// live from flRecordAttr.
struct Shown {
  std::string icon, name, text, tree;
  // Runs parallel to State::columns: entry i is the value under the i-th inserted column.
  // Inserting or removing a column shifts the indexes, so both operations end with snapshotAll.
  std::vector<std::string> columns;
  HPOINTER hptrIcon = 0;
  HBITMAP hbmBitmap = 0;
};

// Exists from allocRecords until freeRecord. A record is either merely allocated or inserted;
// parent and children describe its place in the tree only while it is inserted, and a null parent
// then means the top level.
struct Entry {
  PRECORDCORE parent = nullptr;
  std::vector<PRECORDCORE> children;
  bool inserted = false;
  Shown shown;
  std::optional<POINTL> at;  // icon view: the position it keeps; none: the control places it
  POINTL known{};            // ptlIcon as last read or written by the control
};

struct Column {
  // Owns the FIELDINFO. The same address is the key in State::fields and the pointer the owner
  // holds, so erasing the map entry ends the life of that pointer too.
  std::unique_ptr<FIELDINFO> info;
  bool inserted = false;
  std::string title;
};

// The lists and maps must agree: a record in roots or in some children list is a key of records
// with inserted set, and a pointer in columns is a key of fields with inserted set. Code that
// breaks this pairing makes the later lookups throw or silently add empty entries.
struct State {
  HWND hwnd = 0;
  std::unordered_map<PRECORDCORE, Entry> records;  // every record the control allocated
  std::vector<PRECORDCORE> roots;                  // inserted records at the top, in item order
  std::map<PFIELDINFO, Column> fields;             // every column the control allocated
  std::vector<PFIELDINFO> columns;                 // inserted columns, left to right
  // Holds the settings given through setInfo. The title lives in the string below, and queryInfo
  // fills in its pointer, the counts and the viewport origin on a copy.
  CNRINFO info{};
  std::string title;
  // Non-null while a direct edit is open. There is one edit at a time per container: openEdit
  // refuses while this is set.
  PRECORDCORE editing = nullptr;
  // The view the edit was opened in. finishEdit uses it to pick the text pointer to write to, so a
  // change of view during the edit does not redirect the result.
  ULONG editView = 0;
  POINTL scroll{};      // pixels scrolled right and down from the first viewport
  LONG leftScroll = 0;  // details view with a split bar: pixels the left pane is scrolled right
  // A drag of a scroll bar's thumb: which bar, and where in the thumb it was taken.
  struct {
    bool on = false;
    bool vertical = false;
    // How far into the thumb the pointer was when it was pressed. Subtracting it on each move
    // keeps the thumb from jumping so that its start meets the pointer.
    LONG grab = 0;
    LONG from = 0;  // the thumb's offset when it was taken
  } thumbDrag;
};

// One State per container window. A notification runs the owner's code, which may destroy the
// window, so code that goes on afterwards should look the state up again by handle, as thumbMoved,
// finishEdit and revealRecord do.
pm::controls::StateStore<State> states;

// WM_CONTROL to the owner with mp2 exactly as given: a null record (white
// space) must reach the owner as null, not as the control's handle.
MRESULT notifyRecord(HWND hwnd, USHORT code, PRECORDCORE record) {
  const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  if (!owner) return nullptr;
  return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(pm::controls::windowId(hwnd), code), record);
}

// A null pointer reads as an empty string. The scan ends at the zero byte or after kMaxText bytes,
// whichever comes first, so a text of 5000 bytes comes back cut to 4096.
std::string readText(const char* p) {
  if (!p) return {};
  return std::string(p, strnlen(p, kMaxText));
}

ULONG view(const State& s) { return s.info.flWindowAttr & CV_VIEWMASK; }

// The record's text shown in a view.
pm::Ptr32<char>* textSlot(PRECORDCORE r, ULONG v) {
  switch (v & (CV_ICON | CV_NAME | CV_TEXT | CV_TREE)) {
    case CV_NAME:
      return &r->pszName;
    case CV_TEXT:
      return &r->pszText;
    case CV_TREE:
      return &r->pszTree;
    default:
      return &r->pszIcon;
  }
}

// Turns the bytes at offStruct inside the record into display text according to the column's data
// kind. A value that would reach past recordSize gives an empty string: in a record of 100 bytes a
// four-byte value at offset 96 is read, one at offset 98 is not. A kind not handled here is empty
// too.
std::string columnValue(PRECORDCORE r, const FIELDINFO& fi, std::size_t recordSize) {
  const auto* base = reinterpret_cast<const std::byte*>(r);
  auto fits = [&](std::size_t n) { return fi.offStruct + n <= recordSize; };
  const ULONG kind = fi.flData & CFA_DATAKINDMASK;
  if (kind & CFA_STRING) {
    if (!fits(4)) return {};
    pm::Ptr32<char> slot;
    // The owner picks the offset, which need not suit the alignment of the type, so the value is
    // copied out instead of being read through a cast pointer.
    std::memcpy(&slot, base + fi.offStruct, 4);
    return readText(slot.get());
  }
  // Bitmap and icon columns share this branch with numbers, so their text is the handle value in
  // decimal.
  if (kind & (CFA_ULONG | CFA_BITMAPORICON)) {
    if (!fits(4)) return {};
    ULONG v;
    std::memcpy(&v, base + fi.offStruct, 4);
    return std::to_string(v);
  }
  if (kind & CFA_DATE) {
    if (!fits(sizeof(CDATE))) return {};
    CDATE d;
    std::memcpy(&d, base + fi.offStruct, sizeof d);
    char buf[16];
    // Month first with leading zeros: day 9 of month 3 in 2024 becomes "03-09-2024".
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04u", d.month, d.day, d.year);
    return buf;
  }
  if (kind & CFA_TIME) {
    if (!fits(sizeof(CTIME))) return {};
    CTIME t;
    std::memcpy(&t, base + fi.offStruct, sizeof t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", t.hours, t.minutes, t.seconds);
    return buf;
  }
  return {};
}

std::size_t recordSize(PRECORDCORE r) {
  // The block DosAllocMem gave holds the header and the extra bytes; the
  // control kept the size in the header's cb plus what it allocated.
  return r->cb;
}

// Guards allocSizes, which is shared by all containers in the process. It does not protect a
// container's State.
std::mutex allocMutex;
std::unordered_map<PRECORDCORE, std::size_t> allocSizes;  // record -> header + extra bytes

// The full size of a record's block, used as the limit for column offsets. allocRecords writes
// just the header size into cb, so a column lying in the extra bytes can be read only because the
// real size is kept in allocSizes; cb is the fallback for a record not listed there.
std::size_t sizeOf(PRECORDCORE r) {
  std::lock_guard lock(allocMutex);
  auto it = allocSizes.find(r);
  return it == allocSizes.end() ? recordSize(r) : it->second;
}

// Takes fresh copies of everything shown for r. The entry must already exist, because operator[]
// would otherwise add one for a record the control never allocated; callers check or have just
// registered it.
void snapshot(State& s, PRECORDCORE r) {
  Shown& sh = s.records[r].shown;
  sh.icon = readText(r->pszIcon.get());
  sh.name = readText(r->pszName.get());
  sh.text = readText(r->pszText.get());
  sh.tree = readText(r->pszTree.get());
  // The small handle is used when the window has CCS_MINIICONS and the record supplies one;
  // otherwise the normal handle stands in. The bitmap below follows the same rule.
  sh.hptrIcon = (windowStyle(s.hwnd) & CCS_MINIICONS) && r->hptrMiniIcon ? r->hptrMiniIcon : r->hptrIcon;
  sh.hbmBitmap = (windowStyle(s.hwnd) & CCS_MINIICONS) && r->hbmMiniBitmap ? r->hbmMiniBitmap : r->hbmBitmap;
  sh.columns.clear();
  const std::size_t size = sizeOf(r);
  for (PFIELDINFO fi : s.columns) sh.columns.push_back(columnValue(r, *fi, size));
}

// Needed after any change to the set of columns, since every inserted record's column texts are
// matched to them by index. snapshot finds existing keys here, so the map does not grow while it
// is being walked.
void snapshotAll(State& s) {
  for (auto& [r, e] : s.records)
    if (e.inserted) snapshot(s, r);
}

// Gives the live list that holds the children of parent, or the top level for null. It is a
// reference, so inserting into or erasing from it changes the tree itself; parent must be a known
// record.
std::vector<PRECORDCORE>& siblings(State& s, PRECORDCORE parent) {
  return parent ? s.records[parent].children : s.roots;
}

// Compares the pointer with the known keys and never reads through it, so null, a foreign pointer
// or one already freed simply gives false. Message handlers rely on this before they touch a
// record.
bool inserted(const State& s, PRECORDCORE r) {
  auto it = s.records.find(r);
  return it != s.records.end() && it->second.inserted;
}

// Appends parents before their children, with the depth counted from the starting level. If A is
// collapsed with child B and C follows A, the full walk gives A0, B1, C0, while onlyExpanded gives
// A0, C0.
void depthFirst(const State& s, const std::vector<PRECORDCORE>& level, int depth, bool onlyExpanded,
                std::vector<std::pair<PRECORDCORE, int>>& out) {
  for (PRECORDCORE r : level) {
    out.emplace_back(r, depth);
    const Entry& e = s.records.at(r);
    if (!onlyExpanded || (r->flRecordAttr & CRA_EXPANDED)) depthFirst(s, e.children, depth + 1, onlyExpanded, out);
  }
}

// Item order for search, emphasis queries and the driver. It includes children of collapsed
// records and filtered records, so it is not the list of what is visible. The list is built anew
// on each call, at a cost that grows with the whole tree.
std::vector<std::pair<PRECORDCORE, int>> allInOrder(const State& s) {
  std::vector<std::pair<PRECORDCORE, int>> out;
  depthFirst(s, s.roots, 0, false, out);
  return out;
}

RECTL windowRect(HWND hwnd) {
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  return rc;
}

bool autoPositioned(const State& s) { return (windowStyle(s.hwnd) & CCS_AUTOPOSITION) != 0; }

bool samePoint(POINTL a, POINTL b) { return a.x == b.x && a.y == b.y; }

// The icon view position of a record as its owner gives it: at insertion and
// when it says the record changed. (0, 0) with auto-positioning leaves the
// place to the control.
void readPosition(State& s, PRECORDCORE r, bool inserting) {
  Entry& e = s.records[r];
  // Coordinates come from the owner's memory and may be extreme, so the kept position is bounded
  // before layout arithmetic uses it.
  const POINTL given{bounded(r->ptlIcon.x), bounded(r->ptlIcon.y)};
  // An unchanged ptlIcon means the owner did not move the record. Without this return, a record
  // the control had placed at (40, 60) would have that written-back value taken for the owner's
  // wish on the next invalidation, and would stay fixed there for good.
  if (!inserting && samePoint(r->ptlIcon, e.known)) return;
  // Only with CCS_AUTOPOSITION does (0, 0) mean "no position". Without that style it is an
  // ordinary place and is kept in at.
  const bool placedByControl = autoPositioned(s) && samePoint(given, POINTL{0, 0});
  e.at = placedByControl ? std::nullopt : std::optional<POINTL>(given);
  // The unbounded value is remembered, because the comparison above is made against the raw
  // ptlIcon.
  e.known = r->ptlIcon;
}

// A layout together with the scroll position already clamped to it. It describes the moment it was
// computed; any change to records, columns, view or window size calls for a new one.
struct Geometry {
  Layout layout;
  POINTL scroll;
};

// Every byte counts as one character cell of fixed width, so no font is asked.
LONG textWidth(const std::string& text) { return static_cast<LONG>(text.size()) * CNR_CHAR_WIDTH; }

// An invisible column takes no room, and a width set by the owner wins, held to 65535. Otherwise
// all inserted records are scanned: a four-character heading over a widest value of ten characters
// gives 10 + 2 = 12 cells.
LONG columnWidth(const State& s, std::size_t i) {
  const FIELDINFO& f = *s.columns[i];
  if (f.flData & CFA_INVISIBLE) return 0;
  if (f.cxWidth) return static_cast<LONG>(std::min<ULONG>(f.cxWidth, 0xFFFF));
  // As wide as its heading or its widest value, with a little room either side.
  LONG widest = textWidth(s.fields.at(s.columns[i]).title);
  for (const auto& [r, e] : s.records)
    if (e.inserted && i < e.shown.columns.size()) widest = std::max(widest, textWidth(e.shown.columns[i]));
  return widest + 2 * CNR_CHAR_WIDTH;
}

// The details view's split: the columns up to pFieldInfoLast lie left of
// the bar, which stands xVertSplitbar pixels from the work area's left.
struct Split {
  bool on = false;
  LONG x = 0;                 // the bar's left edge, from the work area's left
  std::size_t leftCount = 0;  // columns left of it
  LONG leftWidth = 0, rightWidth = 0;
};

Split splitOf(const State& s, LONG windowCx) {
  Split out;
  // The column count stands for "no split". A pFieldInfoLast that is not among the inserted
  // columns ends at the same value, because std::find then returns end.
  std::size_t last = s.columns.size();
  if (s.info.pFieldInfoLast && s.info.xVertSplitbar >= 0)
    last = static_cast<std::size_t>(std::find(s.columns.begin(), s.columns.end(), s.info.pFieldInfoLast) -
                                    s.columns.begin());
  out.on = (view(s) & CV_DETAIL) && last < s.columns.size();
  // The named last column itself belongs to the left. With columns A, B, C and B as the last, the
  // index is 1, leftCount is 2 and C alone is on the right. Without a split leftCount is 0, so the
  // whole width is summed into rightWidth.
  out.leftCount = out.on ? last + 1 : 0;
  long long left = 0, right = 0;
  for (std::size_t i = 0; i < s.columns.size(); ++i) (i < out.leftCount ? left : right) += columnWidth(s, i);
  out.leftWidth = bounded(left);
  out.rightWidth = bounded(right);
  // Keeps the whole bar inside the window: a position beyond the right edge is pulled back by the
  // bar's width, and a window narrower than the bar puts it at 0.
  if (out.on) out.x = std::clamp<LONG>(s.info.xVertSplitbar, 0, std::max<LONG>(0, windowCx - CNR_SPLITBAR_WIDTH));
  return out;
}

// The left pane is sp.x pixels wide, so just the part of its columns beyond that can be scrolled:
// 200 pixels of columns with the bar at 150 leave a range of 50.
LONG leftScrollRange(const Split& sp) { return sp.on ? std::max<LONG>(0, sp.leftWidth - sp.x) : 0; }

// Where everything is shown now. Records the control placed get their
// position written into ptlIcon, as the owner may read it back.
Geometry geometry(State& s) {
  // Everything is worked out from the current state on each call; nothing is cached. The call also
  // changes state: it clamps scroll and leftScroll, and in the icon view it writes ptlIcon and
  // known for records without a position of their own. Queries that call it therefore have these
  // effects too.
  LayoutInput in;
  in.attributes = s.info.flWindowAttr;
  const RECTL win = windowRect(s.hwnd);
  in.cx = win.xRight;
  in.cy = win.yTop;
  // Sizes the owner gives are held to what a screen can show.
  constexpr LONG kLargest = 1024;
  in.lineSpacing = std::clamp<LONG>(s.info.cyLineSpacing, 0, kLargest);
  in.treeIndent = std::clamp<LONG>(s.info.cxTreeIndent, 0, kLargest);
  const bool mini = (s.info.flWindowAttr & CV_MINI) != 0;
  auto iconSize = [&](SHORT given, LONG system) -> LONG {
    // A positive size from the owner wins, up to 1024; without one, mini icons are 16 and others
    // take the system size. So 40 stays 40, 5000 becomes 1024, and 0 with CV_MINI becomes 16.
    return given > 0 ? std::min<LONG>(given, kLargest) : mini ? 16 : WinQuerySysValue(HWND_DESKTOP, system);
  };
  in.iconCx = iconSize(s.info.slBitmapOrIconX, SV_CXICON);
  in.iconCy = iconSize(s.info.slBitmapOrIconY, SV_CYICON);
  // The icon view is what remains when no other view bit is set, so an attribute word without a
  // view bit still gets a usable layout.
  const bool icons = !(view(s) & (CV_NAME | CV_TEXT | CV_DETAIL | CV_TREE));
  if (view(s) & CV_DETAIL) {
    // With a split bar the one horizontal scroll bar moves the right pane.
    const Split sp = splitOf(s, in.cx);
    // The fixed left part, the bar and the full right columns are counted together, so the end of
    // the horizontal range brings the last right column into view. Left columns hidden behind the
    // bar are not counted, as that pane has its own scroll.
    in.detailsWidth =
        sp.on ? bounded(static_cast<long long>(sp.x) + CNR_SPLITBAR_WIDTH + sp.rightWidth) : sp.rightWidth;
    // Columns, the bar or the window may have changed since the last scroll, which can shrink the
    // range below the stored value.
    s.leftScroll = std::clamp<LONG>(s.leftScroll, 0, leftScrollRange(sp));
  }
  std::vector<std::pair<PRECORDCORE, int>> shown;
  if (view(s) & CV_TREE)
    depthFirst(s, s.roots, 0, true, shown);
  else
    for (PRECORDCORE r : s.roots) shown.emplace_back(r, 0);
  for (auto& [r, depth] : shown) {
    // A filtered record is not handed to the layout and so has no place in it. Callers that look
    // one up must expect to find nothing.
    if (r->flRecordAttr & CRA_FILTERED) continue;
    const Entry& e = s.records.at(r);
    in.records.push_back(LayoutRecord{r, depth, icons ? textWidth(e.shown.icon) : 0, e.at});
  }
  Geometry g{computeLayout(in), {}};
  g.scroll = clampScroll(g.layout, s.scroll);
  // Stores the clamped value, so a container that lost records or grew larger does not keep a
  // scroll position beyond its range.
  s.scroll = g.scroll;
  if (g.layout.view & CV_ICON)
    for (const auto& p : g.layout.placed) {
      Entry& e = s.records[p.record];
      // Records with their own position keep it. For the others the bottom left of the computed
      // rectangle goes into both ptlIcon and known, so readPosition later sees that the owner has
      // not moved them.
      if (e.at) continue;
      p.record->ptlIcon = POINTL{p.rect.xLeft, p.rect.yBottom};
      e.known = p.record->ptlIcon;
    }
  return g;
}

// Gives window coordinates, or nothing when the record has no place in the layout, for example
// when it is filtered or lies under a collapsed parent.
std::optional<RECTL> recordRect(State& s, PRECORDCORE r, ULONG extent = CMA_ICON | CMA_TEXT) {
  const Geometry g = geometry(s);
  const PlacedRecord* p = g.layout.find(r);
  if (!p) return std::nullopt;
  RECTL ws = p->rect;
  // In the icon view, asking for just one of icon and text narrows the result to that part; asking
  // for both or neither gives the whole cell. Other views ignore extent and give the whole line.
  if ((g.layout.view & CV_ICON) && (extent & (CMA_ICON | CMA_TEXT)) == CMA_ICON) ws = p->icon;
  if ((g.layout.view & CV_ICON) && (extent & (CMA_ICON | CMA_TEXT)) == CMA_TEXT) ws = p->text;
  return toWindow(g.layout, g.scroll, ws);
}

PRECORDCORE recordAt(State& s, LONG x, LONG y) {
  const Geometry g = geometry(s);
  return hitRecord(g.layout, g.scroll, POINTL{x, y});
}

// Scrolls to `to` (clamped) and tells the owner of each direction that moved.
void scrollTo(State& s, const Geometry& g, POINTL to) {
  to = clampScroll(g.layout, to);
  // The distance is measured after clamping, so the owner is told what really moved, and a scroll
  // attempted at the end of the range sends nothing.
  const LONG dx = to.x - s.scroll.x, dy = to.y - s.scroll.y;
  s.scroll = to;
  if (dy) {
    NOTIFYSCROLL n{s.hwnd, dy, CMA_VERTICAL};
    pm::win::notifyOwner(s.hwnd, CN_SCROLL, &n);
  }
  if (dx) {
    NOTIFYSCROLL n{s.hwnd, dx, CMA_HORIZONTAL};
    pm::win::notifyOwner(s.hwnd, CN_SCROLL, &n);
  }
}

// The two direction bits are tested separately, so both may be given at once. The sum is made in
// long long and then bounded, because amount can be any 32-bit value sent by a caller.
void scrollBy(State& s, USHORT direction, LONG amount) {
  const Geometry g = geometry(s);
  POINTL to = g.scroll;
  if (direction & CMA_VERTICAL) to.y = bounded(static_cast<long long>(to.y) + amount);
  if (direction & CMA_HORIZONTAL) to.x = bounded(static_cast<long long>(to.x) + amount);
  scrollTo(s, g, to);
}

// Does nothing for a record without a place in the current layout.
void reveal(State& s, PRECORDCORE r) {
  const Geometry g = geometry(s);
  if (const PlacedRecord* p = g.layout.find(r)) scrollTo(s, g, scrollToShow(g.layout, g.scroll, p->rect));
}

LONG pageOf(const Layout& l, bool vertical) {
  if (!vertical) return std::max<LONG>(l.columnStep, l.workCx());
  if (l.view & CV_ICON) return std::max<LONG>(l.rowStep, l.workCy());
  // Pages by whole lines so that no line is cut at the edge: a work area 100 pixels high with
  // 16-pixel lines gives 6 lines, 96 pixels. At least one line is moved even when the area is
  // lower than a line.
  return std::max<LONG>(1, l.workCy() / l.lineHeight) * l.lineHeight;
}

LONG rangeOf(const Layout& l, bool vertical) {
  const ScrollRange r = scrollRange(l);
  return vertical ? r.maxY - r.minY : r.maxX - r.minX;
}

// WM_VSCROLL / WM_HSCROLL: what a scroll bar tells the control.
void onScrollBar(State& s, bool vertical, MPARAM mp2) {
  const Geometry g = geometry(s);
  const Layout& l = g.layout;
  const USHORT direction = vertical ? CMA_VERTICAL : CMA_HORIZONTAL;
  const LONG line = vertical ? l.rowStep : l.columnStep;
  switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP:
      scrollBy(s, direction, -line);
      break;
    case SB_LINEDOWN:
      scrollBy(s, direction, line);
      break;
    case SB_PAGEUP:
      scrollBy(s, direction, -pageOf(l, vertical));
      break;
    case SB_PAGEDOWN:
      scrollBy(s, direction, pageOf(l, vertical));
      break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: {
      const ScrollRange r = scrollRange(l);
      // A scroll bar message carries a 16-bit position, so longer ranges are counted in units of
      // barUnit pixels from the start of the range. Position 30 with a unit of 2 is 60 pixels;
      // with minY at -10 that scrolls to 50. thumbMoved divides by the same unit, and the two must
      // stay matched.
      const long long pixels = static_cast<long long>(SHORT1FROMMP(mp2)) * barUnit(rangeOf(l, vertical));
      POINTL to = g.scroll;
      if (vertical)
        to.y = bounded(r.minY + pixels);
      else
        to.x = bounded(r.minX + pixels);
      scrollTo(s, g, to);
      break;
    }
    default:  // SB_ENDSCROLL
      break;
  }
}

// The bar at the control's edge tells the control, as a bar window tells its owner.
void barSays(State& s, bool vertical, USHORT command, LONG position = 0) {
  // Sends the command to the control's own window, so a click on the drawn bar and a scroll
  // message from elsewhere both go through onScrollBar. The position is cut to 16 bits, so callers
  // must pass units, not pixels.
  WinSendMsg(s.hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(0),
             MPFROM2SHORT(static_cast<USHORT>(position), command));
}

// A click on a scroll bar: an arrow scrolls a line, the shaft a page; a
// press on the thumb starts a drag of it.
bool scrollBarClick(State& s, POINTL pt) {
  const Geometry g = geometry(s);
  const Layout& l = g.layout;
  const ScrollPart part = scrollPartAt(l, g.scroll, pt);
  // Arrow and shaft parts name their direction, but the thumb part is shared by both bars. A point
  // at or beyond the work area's right edge tells that the vertical one was hit.
  const bool vertical = part == ScrollPart::LineUp || part == ScrollPart::LineDown || part == ScrollPart::PageUp ||
                        part == ScrollPart::PageDown || (part == ScrollPart::Thumb && pt.x >= l.work.xRight);
  switch (part) {
    case ScrollPart::None:
      // False tells onMouse that the press was not on a bar, so it goes on to look for a record.
      return false;
    case ScrollPart::LineUp:
    case ScrollPart::LineLeft:
      barSays(s, vertical, SB_LINEUP);
      break;
    case ScrollPart::LineDown:
    case ScrollPart::LineRight:
      barSays(s, vertical, SB_LINEDOWN);
      break;
    case ScrollPart::PageUp:
    case ScrollPart::PageLeft:
      barSays(s, vertical, SB_PAGEUP);
      break;
    case ScrollPart::PageDown:
    case ScrollPart::PageRight:
      barSays(s, vertical, SB_PAGEDOWN);
      break;
    case ScrollPart::Thumb: {
      const Thumb t = thumbOf(l, g.scroll, vertical);
      s.thumbDrag.on = true;
      s.thumbDrag.vertical = vertical;
      // The bar begins with an arrow, and the thumb's offset is counted from the arrow's end. With
      // an arrow of 16, the pointer 50 along the bar and a thumb offset of 24, the grab is 10.
      s.thumbDrag.grab = alongBar(l, vertical, pt) - CNR_SCROLLBAR_SIZE - t.offset;
      s.thumbDrag.from = t.offset;
      break;
    }
  }
  return true;
}

// The pointer moves with the thumb held (SB_SLIDERTRACK) or lets it go
// (SB_SLIDERPOSITION, then SB_ENDSCROLL).
void thumbMoved(State& s, POINTL pt, bool released) {
  // Kept apart from the state because the position message below can reach the owner, who may
  // destroy the window. The end message is sent only if the handle still has a state.
  const HWND hwnd = s.hwnd;
  const bool vertical = s.thumbDrag.vertical;
  // Cleared before any message goes out, so code run by those messages no longer finds a drag in
  // progress.
  if (released) s.thumbDrag.on = false;
  const Geometry g = geometry(s);
  const Layout& l = g.layout;
  const LONG offset = alongBar(l, vertical, pt) - CNR_SCROLLBAR_SIZE - s.thumbDrag.grab;
  // A thumb let go where it was taken leaves the view where it was.
  const ScrollRange r = scrollRange(l);
  const LONG pixels = offset == s.thumbDrag.from ? (vertical ? g.scroll.y - r.minY : g.scroll.x - r.minX)
                                                 : positionOfThumb(l, vertical, offset);
  barSays(s, vertical, released ? SB_SLIDERPOSITION : SB_SLIDERTRACK, pixels / barUnit(rangeOf(l, vertical)));
  if (released)
    if (State* still = states.find(hwnd)) barSays(*still, vertical, SB_ENDSCROLL);
}

// CM_HORZSCROLLSPLITWINDOW: one pane of the split details view scrolls.
bool scrollPane(State& s, USHORT pane, LONG amount) {
  // The right pane moves with the container's ordinary horizontal scroll, the left one with
  // leftScroll. Without a split, or for anything but exactly one pane, the request is refused.
  const Split sp = splitOf(s, windowRect(s.hwnd).xRight);
  if (!sp.on || (pane != CMA_LEFT && pane != CMA_RIGHT)) return false;
  if (pane == CMA_RIGHT) {
    scrollBy(s, CMA_HORIZONTAL, amount);
    return true;
  }
  // The owner hears the clamped distance: with a range of 50 and 40 already scrolled, a request
  // for 30 ends at 50 and reports 10.
  const LONG to = std::clamp<LONG>(bounded(static_cast<long long>(s.leftScroll) + amount), 0, leftScrollRange(sp));
  const LONG moved = to - s.leftScroll;
  s.leftScroll = to;
  if (moved) {
    NOTIFYSCROLL n{s.hwnd, moved, CMA_HORIZONTAL};
    pm::win::notifyOwner(s.hwnd, CN_SCROLL, &n);
  }
  return true;
}

// CM_ARRANGE: every record shown takes the next cell of the grid, in item
// order; with auto-positioning they stay the control's to place.
void arrange(State& s) {
  const bool keepAuto = autoPositioned(s);
  std::vector<PRECORDCORE> all;
  for (PRECORDCORE r : s.roots) {
    // Dropping the stored position is what makes the layout assign a new cell to the record.
    s.records[r].at.reset();
    all.push_back(r);
  }
  const ULONG saved = s.info.flWindowAttr;
  // geometry writes positions back only in the icon view, so that view is set for the length of
  // the call and the saved attributes are restored right after. Arranging therefore works while
  // another view is shown.
  s.info.flWindowAttr = (saved & ~CV_VIEWMASK) | CV_ICON;
  s.scroll = POINTL{0, 0};
  geometry(s);  // writes every position into ptlIcon
  s.info.flWindowAttr = saved;
  // Without auto-positioning the new places become the records' own, so later insertions do not
  // shift them. A filtered record got no cell and simply keeps the ptlIcon it had.
  if (!keepAuto)
    for (PRECORDCORE r : all) {
      const POINTL placed = r->ptlIcon;
      s.records[r].at = placed;
    }
}

// Counts records at every depth, not just the top level. Records allocated but not inserted are
// left out.
ULONG countAll(const State& s) {
  ULONG n = 0;
  for (const auto& [r, e] : s.records)
    if (e.inserted) ++n;
  return n;
}

// Emphasis: changes the bits and tells the owner which ones changed.
void setAttr(State& s, PRECORDCORE r, ULONG mask, bool on) {
  const ULONG before = r->flRecordAttr;
  r->flRecordAttr = on ? (before | mask) : (before & ~mask);
  // Only bits that really changed and belong to the emphasis mask are reported. Turning on
  // selected and cursored for a record already selected reports cursored alone, and repeating the
  // call reports nothing.
  const ULONG changed = (before ^ r->flRecordAttr) & CRA_EMPHASISMASK;
  if (!changed) return;
  NOTIFYRECORDEMPHASIS n{s.hwnd, r, changed};
  pm::win::notifyOwner(s.hwnd, CN_EMPHASIS, &n);
}

// Single selection is the default: it holds whenever neither of the other two styles is set.
bool singleSelection(HWND hwnd) { return !(windowStyle(hwnd) & (CCS_MULTIPLESEL | CCS_EXTENDSEL)); }

// Keeps two rules: at most one record has the cursor, and in a single-selection container at most
// one is selected. The old holder is cleared first, so the owner hears of the loss before the
// gain. Filtered and collapsed records are searched as well, since a hidden one may hold the
// emphasis.
void setEmphasis(State& s, PRECORDCORE r, ULONG mask, bool on) {
  if (on && (mask & CRA_SELECTED) && singleSelection(s.hwnd)) {
    for (auto& [other, dummy] : allInOrder(s))
      if (other != r && (other->flRecordAttr & CRA_SELECTED)) setAttr(s, other, CRA_SELECTED, false);
  }
  if (on && (mask & CRA_CURSORED)) {
    for (auto& [other, dummy] : allInOrder(s))
      if (other != r && (other->flRecordAttr & CRA_CURSORED)) setAttr(s, other, CRA_CURSORED, false);
  }
  setAttr(s, r, mask, on);
}

// Walks the tree in item order until it meets the cursor; null means that no record has it.
PRECORDCORE cursored(const State& s) {
  for (auto& [r, d] : allInOrder(s))
    if (r->flRecordAttr & CRA_CURSORED) return r;
  return nullptr;
}

// A person's choice of a record: what the selection style makes of it.
void choose(State& s, PRECORDCORE r, bool toggle) {
  const ULONG style = windowStyle(s.hwnd);
  if ((style & CCS_MULTIPLESEL) && toggle) {
    // With multiple selection a click or the space bar flips just this record: a selected one
    // becomes unselected and the others stay as they are.
    setEmphasis(s, r, CRA_CURSORED, true);
    setEmphasis(s, r, CRA_SELECTED, !(r->flRecordAttr & CRA_SELECTED));
    return;
  }
  // Extended selection reduces to the chosen record here. Single selection needs no loop of its
  // own, because setEmphasis clears the other selected record.
  if (style & CCS_EXTENDSEL) {
    for (auto& [other, dummy] : allInOrder(s))
      if (other != r && (other->flRecordAttr & CRA_SELECTED)) setAttr(s, other, CRA_SELECTED, false);
  }
  setEmphasis(s, r, CRA_CURSORED, true);
  if (!(style & CCS_MULTIPLESEL) || !(r->flRecordAttr & CRA_SELECTED)) setEmphasis(s, r, CRA_SELECTED, true);
}

// --- Records -----------------------------------------------------------------

MRESULT allocRecords(State& s, ULONG extra, ULONG count) {
  // The cap on extra also keeps the size sum below from overflowing 32 bits.
  if (count == 0 || count > 0xFFFF || extra > 0x10000000) return nullptr;  // the count is a 16-bit number
  const ULONG size = static_cast<ULONG>(sizeof(RECORDCORE)) + extra;
  std::vector<PRECORDCORE> made;
  for (ULONG i = 0; i < count; ++i) {
    PVOID p = nullptr;
    if (DosAllocMem(&p, size, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) {
      // Allocation is all or nothing. The records are not yet in any map at this point, so giving
      // the blocks back is the whole clean-up.
      for (PRECORDCORE r : made) DosFreeMem(r);
      return nullptr;
    }
    std::memset(p, 0, size);
    auto* r = static_cast<PRECORDCORE>(p);
    // cb names the header alone; the extra bytes are accounted for in allocSizes.
    r->cb = sizeof(RECORDCORE);
    // The records are handed out as a chain linked by preccNextRecord, and insertRecords follows
    // the same link.
    if (!made.empty()) made.back()->preccNextRecord.set(r);
    made.push_back(r);
  }
  std::lock_guard lock(allocMutex);
  for (PRECORDCORE r : made) {
    s.records[r] = Entry{};
    allocSizes[r] = size;
  }
  return MRFROMP(made.front());
}

// Drops all bookkeeping before the memory goes. The record must already be out of its sibling
// list, as removeOne ensures, unless the whole container is being torn down. An edit open on it is
// forgotten without a notification.
void freeRecord(State& s, PRECORDCORE r) {
  s.records.erase(r);
  {
    std::lock_guard lock(allocMutex);
    allocSizes.erase(r);
  }
  if (s.editing == r) s.editing = nullptr;
  DosFreeMem(r);
}

// Needs pSortRecord to be set. Null means that r belongs at the front. For keys 1, 3, 3 a new 3
// goes behind the second 3. The whole level is scanned without assuming that it is sorted already.
PRECORDCORE sortedPosition(State& s, std::vector<PRECORDCORE>& level, PRECORDCORE r) {
  // The last record that does not sort after r: equal records keep their arrival order.
  PRECORDCORE after = nullptr;
  for (PRECORDCORE other : level)
    if (s.info.pSortRecord(other, r, nullptr) <= 0) after = other;
  return after;
}

// Checks the parent, the chain and the reference record first and changes the tree only
// afterwards, so a null result means that nothing was inserted. On success it gives the number of
// records now in the container, not the number added.
MRESULT insertRecords(State& s, PRECORDCORE first, const RECORDINSERT* ri) {
  if (!first || !ri || ri->cRecordsInsert == 0) return nullptr;
  PRECORDCORE parent = ri->pRecordParent;
  if (parent && !inserted(s, parent)) return nullptr;
  std::vector<PRECORDCORE> chain;
  // Follows the links for as many records as asked. A record unknown to this container, one
  // already inserted, one met twice, or a chain shorter than the count refuses the whole call.
  for (PRECORDCORE r = first; r && chain.size() < ri->cRecordsInsert; r = r->preccNextRecord.get()) {
    auto it = s.records.find(r);
    if (it == s.records.end() || it->second.inserted) return nullptr;
    if (std::find(chain.begin(), chain.end(), r) != chain.end()) return nullptr;
    chain.push_back(r);
    if (chain.size() < ri->cRecordsInsert && !r->preccNextRecord) return nullptr;
  }
  auto& level = siblings(s, parent);
  std::size_t pos = level.size();
  const PRECORDCORE order = ri->pRecordOrder;
  if (order == CMA_FIRST_RECORD) {
    pos = 0;
  } else if (order != CMA_END_RECORD && order != nullptr) {
    auto it = std::find(level.begin(), level.end(), order);
    if (it == level.end()) return nullptr;
    // The new records go behind the reference record. With A and B present, A as the reference and
    // the chain X, Y, the position starts at 1 and the result is A, X, Y, B.
    pos = static_cast<std::size_t>(it - level.begin()) + 1;
  }
  if (insertFault.fire()) return nullptr;
  for (PRECORDCORE r : chain) {
    // A sort function given in the container information overrides the requested position, and
    // does so for each record of the chain, as the level grows with every insertion.
    if (s.info.pSortRecord) {
      PRECORDCORE after = sortedPosition(s, level, r);
      pos = after ? static_cast<std::size_t>(std::find(level.begin(), level.end(), after) - level.begin()) + 1 : 0;
    }
    level.insert(level.begin() + static_cast<std::ptrdiff_t>(pos), r);
    ++pos;
    Entry& e = s.records[r];
    e.inserted = true;
    e.parent = parent;
    snapshot(s, r);
    readPosition(s, r, true);
  }
  s.info.cRecords = countAll(s);
  return mrLong(static_cast<LONG>(s.info.cRecords));
}

// Takes r (and its children) out of the container; frees them when asked.
void removeOne(State& s, PRECORDCORE r, bool free) {
  Entry& e = s.records[r];
  // A copy, because each recursive call erases its record from this very list.
  auto children = e.children;
  for (PRECORDCORE c : children) removeOne(s, c, free);
  auto& level = siblings(s, e.parent);
  std::erase(level, r);
  Entry& again = s.records[r];
  // Puts the entry back to its freshly allocated state, so a record removed without CMA_FREE can
  // be inserted again.
  again.inserted = false;
  again.parent = nullptr;
  again.children.clear();
  again.at.reset();
  // Cleared directly rather than through setAttr, so removal sends no emphasis notifications.
  r->flRecordAttr &= ~(CRA_SELECTED | CRA_CURSORED | CRA_TARGET | CRA_SOURCE | CRA_INUSE);
  if (free) freeRecord(s, r);
}

// A count of 0 removes everything and ignores the array. Otherwise all entries are checked first,
// and -1 means that nothing was removed.
MRESULT removeRecords(State& s, PRECORDCORE* array, USHORT count, USHORT flags) {
  const bool free = (flags & CMA_FREE) != 0;
  std::vector<PRECORDCORE> which;
  if (count == 0) {
    which = s.roots;
  } else {
    if (!array) return mrLong(-1);
    for (USHORT i = 0; i < count; ++i)
      if (!inserted(s, array[i])) return mrLong(-1);
    which.assign(array, array + count);
  }
  // Checked again because removing a parent takes its children along: if the array names both, the
  // child is already gone when its turn comes. The check does not read the record's memory, which
  // may have been freed.
  for (PRECORDCORE r : which)
    if (inserted(s, r)) removeOne(s, r, free);
  s.info.cRecords = countAll(s);
  return mrLong(static_cast<LONG>(s.info.cRecords));
}

// Frees records that are not in the tree; an inserted one must be removed first. One unsuitable
// entry refuses the whole call before anything is freed.
MRESULT freeRecords(State& s, PRECORDCORE* array, ULONG count) {
  if (!array || count == 0) return mrBool(false);
  for (ULONG i = 0; i < count; ++i) {
    auto it = s.records.find(array[i]);
    if (it == s.records.end() || it->second.inserted) return mrBool(false);
  }
  for (ULONG i = 0; i < count; ++i) freeRecord(s, array[i]);
  return mrBool(true);
}

MRESULT queryRecord(State& s, PRECORDCORE r, USHORT cmd) {
  auto firstOf = [](const std::vector<PRECORDCORE>& v) { return v.empty() ? nullptr : v.front(); };
  auto lastOf = [](const std::vector<PRECORDCORE>& v) { return v.empty() ? nullptr : v.back(); };
  if (cmd == CMA_FIRST) return MRFROMP(firstOf(s.roots));
  if (cmd == CMA_LAST) return MRFROMP(lastOf(s.roots));
  // First and last, handled above, ask about the top level and ignore r. The remaining queries
  // start from r, so it must be inserted; that also ensures it is found in its own sibling list
  // below.
  if (!inserted(s, r)) return nullptr;
  Entry& e = s.records[r];
  switch (cmd) {
    case CMA_FIRSTCHILD:
      return MRFROMP(firstOf(e.children));
    case CMA_LASTCHILD:
      return MRFROMP(lastOf(e.children));
    case CMA_PARENT:
      return MRFROMP(e.parent);
    case CMA_NEXT:
    case CMA_PREV: {
      auto& level = siblings(s, e.parent);
      auto it = std::find(level.begin(), level.end(), r);
      if (cmd == CMA_NEXT) return MRFROMP(it + 1 == level.end() ? nullptr : *(it + 1));
      return MRFROMP(it == level.begin() ? nullptr : *(it - 1));
    }
    default:
      return nullptr;
  }
}

// Sorts each level by itself, so children stay under their parent, and keeps the order of records
// that compare equal. fn must be a consistent ordering, as std::stable_sort requires. It is not
// remembered: later insertions follow pSortRecord.
void sortLevel(State& s, std::vector<PRECORDCORE>& level, PFNCNRSORT fn, PVOID storage) {
  std::stable_sort(level.begin(), level.end(), [&](PRECORDCORE a, PRECORDCORE b) { return fn(a, b, storage) < 0; });
  for (PRECORDCORE r : level) sortLevel(s, s.records[r].children, fn, storage);
}

// --- Search ------------------------------------------------------------------

bool matches(std::string_view text, std::string_view wanted, bool prefix, bool caseSensitive) {
  // A prefix needs a text at least as long, a full match needs equal length. "Report" matches
  // "rep" as a prefix without regard to case, but not as a full match, since 6 is not 3.
  if (prefix ? text.size() < wanted.size() : text.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char a = text[i], b = wanted[i];
    if (!caseSensitive) {
      // tolower is defined only for unsigned char values and EOF, so bytes above 127 must be
      // converted before the call.
      a = static_cast<char>(std::tolower(static_cast<unsigned char>(a)));
      b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
    }
    if (a != b) return false;
  }
  return true;
}

// Reads the copies in Shown, so a search finds what is displayed, not what the owner may have
// written since. When several view bits are set the order of the tests decides, and the icon text
// is the last resort.
std::string searchedText(const State& s, PRECORDCORE r, ULONG v) {
  const Shown& sh = s.records.at(r).shown;
  if (v & CV_DETAIL) {
    // The first string column: what a person reads first on the line.
    for (std::size_t i = 0; i < s.columns.size(); ++i)
      if ((s.columns[i]->flData & CFA_STRING) && i < sh.columns.size()) return sh.columns[i];
    return {};
  }
  if (v & CV_TREE) return sh.tree;
  if (v & CV_NAME) return sh.name;
  if (v & CV_TEXT) return sh.text;
  return sh.icon;
}

MRESULT searchString(State& s, const SEARCHSTRING* ss, PRECORDCORE after) {
  if (!ss || !ss->pszSearch) return nullptr;
  const auto all = allInOrder(s);
  std::size_t start = 0;
  if (after != CMA_FIRST_RECORD && after != nullptr) {
    auto it = std::find_if(all.begin(), all.end(), [&](auto& p) { return p.first == after; });
    if (it == all.end()) return nullptr;
    // The search resumes behind the given record, so passing back each hit finds the next one. In
    // the order A, B, C, starting after A begins at index 1. It does not wrap round, and an
    // unknown starting record finds nothing.
    start = static_cast<std::size_t>(it - all.begin()) + 1;
  }
  // A view of 0 in the request means the one the container shows now.
  const ULONG v = ss->usView ? ss->usView : view(s);
  for (std::size_t i = start; i < all.size(); ++i)
    if (matches(searchedText(s, all[i].first, v), ss->pszSearch, ss->fsPrefix != 0, ss->fsCaseSensitive != 0))
      return MRFROMP(all[i].first);
  return nullptr;
}

// --- Columns -----------------------------------------------------------------

MRESULT allocFields(State& s, ULONG count) {
  if (count == 0 || count > 0x10000) return nullptr;
  PFIELDINFO first = nullptr, prev = nullptr;
  for (ULONG i = 0; i < count; ++i) {
    auto fi = std::make_unique<FIELDINFO>();
    fi->cb = sizeof(FIELDINFO);
    // Taken before the unique_ptr moves into the map, which leaves fi empty; the object itself
    // does not move.
    PFIELDINFO p = fi.get();
    s.fields[p] = Column{std::move(fi), false, {}};
    if (prev) prev->pNextFieldInfo = p;
    if (!first) first = p;
    prev = p;
  }
  return MRFROMP(first);
}

std::string titleOf(const FIELDINFO& fi) {
  if (fi.flTitle & CFA_BITMAPORICON) return {};
  return readText(static_cast<const char*>(fi.pTitleData));
}

// Works like insertRecords: the chain and the reference column are checked completely before the
// first change, and the result is the new number of columns.
MRESULT insertFields(State& s, PFIELDINFO first, const FIELDINFOINSERT* fii) {
  if (!first || !fii || fii->cFieldInfoInsert == 0) return nullptr;
  std::vector<PFIELDINFO> chain;
  for (PFIELDINFO f = first; f && chain.size() < fii->cFieldInfoInsert; f = f->pNextFieldInfo) {
    auto it = s.fields.find(f);
    if (it == s.fields.end() || it->second.inserted) return nullptr;
    if (std::find(chain.begin(), chain.end(), f) != chain.end()) return nullptr;
    chain.push_back(f);
    if (chain.size() < fii->cFieldInfoInsert && !f->pNextFieldInfo) return nullptr;
  }
  std::size_t pos = s.columns.size();
  if (fii->pFieldInfoOrder == CMA_FIRST_FIELD) {
    pos = 0;
  } else if (fii->pFieldInfoOrder != CMA_END_FIELD && fii->pFieldInfoOrder) {
    auto it = std::find(s.columns.begin(), s.columns.end(), fii->pFieldInfoOrder);
    if (it == s.columns.end()) return nullptr;
    pos = static_cast<std::size_t>(it - s.columns.begin()) + 1;
  }
  for (PFIELDINFO f : chain) {
    s.columns.insert(s.columns.begin() + static_cast<std::ptrdiff_t>(pos++), f);
    s.fields[f].inserted = true;
    s.fields[f].title = titleOf(*f);
  }
  s.info.cFields = static_cast<ULONG>(s.columns.size());
  snapshotAll(s);
  return mrLong(static_cast<LONG>(s.columns.size()));
}

MRESULT removeFields(State& s, PFIELDINFO* array, USHORT count, USHORT flags) {
  std::vector<PFIELDINFO> which;
  if (count == 0) {
    which = s.columns;
  } else {
    if (!array) return mrLong(-1);
    for (USHORT i = 0; i < count; ++i) {
      auto it = s.fields.find(array[i]);
      if (it == s.fields.end() || !it->second.inserted) return mrLong(-1);
    }
    which.assign(array, array + count);
  }
  for (PFIELDINFO f : which) {
    std::erase(s.columns, f);
    // A removed column can no longer mark the split, and it may be about to be freed. Clearing the
    // pointer also turns the split off, since splitOf needs it.
    if (s.info.pFieldInfoLast == f) s.info.pFieldInfoLast = nullptr;
    if (flags & CMA_FREE)
      s.fields.erase(f);
    else
      s.fields[f].inserted = false;
  }
  s.info.cFields = static_cast<ULONG>(s.columns.size());
  snapshotAll(s);
  return mrLong(static_cast<LONG>(s.columns.size()));
}

MRESULT queryField(State& s, PFIELDINFO f, USHORT cmd) {
  if (s.columns.empty()) return nullptr;
  if (cmd == CMA_FIRST) return MRFROMP(s.columns.front());
  if (cmd == CMA_LAST) return MRFROMP(s.columns.back());
  auto it = std::find(s.columns.begin(), s.columns.end(), f);
  if (it == s.columns.end()) return nullptr;
  if (cmd == CMA_NEXT) return MRFROMP(it + 1 == s.columns.end() ? nullptr : *(it + 1));
  if (cmd == CMA_PREV) return MRFROMP(it == s.columns.begin() ? nullptr : *(it - 1));
  return nullptr;
}

// --- Container information ---------------------------------------------------

MRESULT setInfo(State& s, const CNRINFO* ci, ULONG fields) {
  // The bits in fields say which members of ci are taken; the others are not looked at.
  if (!ci) return mrBool(false);
  if (fields & CMA_PSORTRECORD) s.info.pSortRecord = ci->pSortRecord;
  if (fields & CMA_PFIELDINFOLAST) {
    if (ci->pFieldInfoLast && std::find(s.columns.begin(), s.columns.end(), ci->pFieldInfoLast) == s.columns.end())
      return mrBool(false);
    s.info.pFieldInfoLast = ci->pFieldInfoLast;
  }
  if (fields & CMA_PFIELDINFOOBJECT) s.info.pFieldInfoObject = ci->pFieldInfoObject;
  // The text is copied, so the owner may reuse its buffer after the call.
  if (fields & CMA_CNRTITLE) s.title = ci->pszCnrTitle ? readText(ci->pszCnrTitle) : std::string();
  if (fields & CMA_FLWINDOWATTR) {
    // A scroll offset has no meaning in another view, so a change of view starts from the first
    // viewport. Changes to other attributes keep the offset.
    if ((ci->flWindowAttr ^ s.info.flWindowAttr) & CV_VIEWMASK) s.scroll = POINTL{0, 0};
    s.info.flWindowAttr = ci->flWindowAttr;
  }
  if (fields & CMA_DELTA) s.info.cDelta = ci->cDelta;
  if (fields & CMA_SLBITMAPORICON) {
    s.info.slBitmapOrIconX = ci->slBitmapOrIconX;
    s.info.slBitmapOrIconY = ci->slBitmapOrIconY;
  }
  if (fields & CMA_TREEBITMAP) {
    s.info.hbmExpanded = ci->hbmExpanded;
    s.info.hbmCollapsed = ci->hbmCollapsed;
  }
  if (fields & CMA_TREEICON) {
    s.info.hptrExpanded = ci->hptrExpanded;
    s.info.hptrCollapsed = ci->hptrCollapsed;
  }
  if (fields & CMA_LINESPACING) s.info.cyLineSpacing = ci->cyLineSpacing;
  if (fields & CMA_CXTREEINDENT) s.info.cxTreeIndent = ci->cxTreeIndent;
  if (fields & CMA_CXTREELINE) s.info.cxTreeLine = ci->cxTreeLine;
  if (fields & CMA_XVERTSPLITBAR) s.info.xVertSplitbar = ci->xVertSplitbar;
  // Comes last so that the layout it needs already reflects the view, spacing and split set by the
  // same call.
  if (fields & CMA_PTLORIGIN) {
    // The viewport moves so that its bottom left shows this workspace point.
    const Geometry g = geometry(s);
    // Workspace y grows upwards while the scroll offset grows downwards, hence the subtraction:
    // with homeBottom at 0, an origin of -40 becomes a scroll of 40.
    const POINTL wanted{bounded(ci->ptlOrigin.x),
                        bounded(static_cast<long long>(g.layout.homeBottom) - ci->ptlOrigin.y)};
    s.scroll = clampScroll(g.layout, wanted);
  }
  return mrBool(true);
}

MRESULT queryInfo(State& s, CNRINFO* out, ULONG cb) {
  if (!out) return mrLong(0);
  CNRINFO info = s.info;
  info.cb = sizeof(CNRINFO);
  // Points into the container's own string, so it is good only until the title is set again or the
  // container is destroyed.
  info.pszCnrTitle = s.title.c_str();
  info.cRecords = countAll(s);
  info.cFields = static_cast<ULONG>(s.columns.size());
  const Geometry g = geometry(s);
  info.ptlOrigin = viewportOrigin(g.layout, g.scroll);
  // A caller with a shorter structure gets just that many bytes, and the result tells how many
  // were written.
  const ULONG n = std::min<ULONG>(cb, sizeof(CNRINFO));
  std::memcpy(out, &info, n);
  return mrLong(static_cast<LONG>(n));
}

// --- Direct editing ----------------------------------------------------------

bool editable(const State& s, PRECORDCORE r) {
  // The inserted test must come first: it keeps the attribute read away from a pointer that is not
  // one of this container's records.
  return inserted(s, r) && !(r->flRecordAttr & CRA_RECORDREADONLY) && !(windowStyle(s.hwnd) & CCS_READONLY);
}

MRESULT openEdit(State& s, const CNREDITDATA* ed) {
  if (!ed || !editable(s, ed->pRecord) || s.editing) return mrBool(false);
  s.editing = ed->pRecord;
  // The details view has no text pointer of its own, so an edit opened there works on pszText.
  s.editView = view(s) & CV_DETAIL ? CV_TEXT : view(s);
  CNREDITDATA n{sizeof(CNREDITDATA), s.hwnd, ed->pRecord, nullptr, nullptr, 0, 0};
  pm::win::notifyOwner(s.hwnd, CN_BEGINEDIT, &n);
  return mrBool(true);
}

// --- Drag and drop -----------------------------------------------------------

PRECORDCORE recordAtDesktop(State& s, MPARAM mp2) {
  // Drag messages give the point in desktop coordinates, which must be mapped to the window before
  // the hit test.
  POINTL pt{pm::controls::sshort1(mp2), pm::controls::sshort2(mp2)};
  WinMapWindowPoints(HWND_DESKTOP, s.hwnd, &pt, 1);
  return recordAt(s, pt.x, pt.y);
}

MRESULT dragMessage(State& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  CNRDRAGINFO info{static_cast<DRAGINFO*>(PVOIDFROMMP(mp1)), nullptr};
  if (msg == DM_DRAGOVER || msg == DM_DROP) info.pRecord = recordAtDesktop(s, mp2);
  // On a drop, the position stored in the drag information replaces the one from the message.
  // Leave and help messages keep a null record.
  if (msg == DM_DROP && info.pDragInfo) {
    POINTL pt{info.pDragInfo->xDrop, info.pDragInfo->yDrop};
    WinMapWindowPoints(HWND_DESKTOP, s.hwnd, &pt, 1);
    info.pRecord = recordAt(s, pt.x, pt.y);
  }
  const USHORT code = msg == DM_DRAGOVER    ? CN_DRAGOVER
                      : msg == DM_DROP      ? CN_DROP
                      : msg == DM_DRAGLEAVE ? CN_DRAGLEAVE
                                            : CN_DROPHELP;
  // The owner's reply is returned unchanged, so it is the owner who answers the drag, not the
  // control.
  return pm::win::notifyOwner(s.hwnd, code, &info);
}

// --- Keys and mouse ----------------------------------------------------------

enum class Move { Up, Down, Left, Right, PageUp, PageDown, Home, End };

LONG middleX(const RECTL& r) { return (r.xLeft + r.xRight) / 2; }
LONG middleY(const RECTL& r) { return (r.yBottom + r.yTop) / 2; }

// Icon view Up and Down: the nearest record in the next row that way, the
// closest to the same column.
std::size_t rowNeighbour(const Layout& l, std::size_t from, bool up) {
  const RECTL& cur = l.placed[from].rect;
  std::size_t best = from;
  LONG bestDy = 0, bestDx = 0;
  for (std::size_t i = 0; i < l.placed.size(); ++i) {
    const RECTL& r = l.placed[i].rect;
    const LONG dy = up ? middleY(r) - middleY(cur) : middleY(cur) - middleY(r);
    // dy is the distance in the wanted direction, so this skips the starting record, its own row
    // and everything on the other side.
    if (dy <= 0) continue;
    const LONG dx = std::abs(middleX(r) - middleX(cur));
    // While best still equals from, nothing has been found yet. The nearer row wins before the
    // nearer column: a record 20 away vertically and 100 to the side beats one straight ahead at
    // 40. If nothing qualifies, the index stays where it was.
    if (best == from || dy < bestDy || (dy == bestDy && dx < bestDx)) {
      best = i;
      bestDy = dy;
      bestDx = dx;
    }
  }
  return best;
}

// Works on indexes into the placed records, which must not be empty, or last would wrap round;
// moveCursor checks this.
std::size_t moved(const Layout& l, std::size_t from, Move m) {
  const std::size_t last = l.placed.size() - 1;
  const bool icons = (l.view & CV_ICON) != 0;
  // A page is this many single steps: a work area 100 high with rows of 40 gives 2. It is never
  // less than 1, so the key still moves in a very small window.
  const LONG perPage = std::max<LONG>(1, l.workCy() / (icons ? l.rowStep : l.lineHeight));
  auto step = [&](std::size_t i, bool up) {
    if (icons) return rowNeighbour(l, i, up);
    return up ? (i == 0 ? 0 : i - 1) : std::min(last, i + 1);
  };
  switch (m) {
    case Move::Home:
      return 0;
    case Move::End:
      return last;
    case Move::Left:
      return from == 0 ? 0 : from - 1;
    case Move::Right:
      return std::min(last, from + 1);
    case Move::Up:
    case Move::Down:
      return step(from, m == Move::Up);
    case Move::PageUp:
    case Move::PageDown: {
      std::size_t i = from;
      for (LONG n = 0; n < perPage; ++n) i = step(i, m == Move::PageUp);
      return i;
    }
  }
  return from;
}

// The cursor (and with it the selection, unless several may be selected)
// moves; the record it lands on is scrolled into view.
void moveCursor(State& s, Move m) {
  const Geometry g = geometry(s);
  const auto& placed = g.layout.placed;
  if (placed.empty()) return;
  PRECORDCORE cur = cursored(s);
  auto it = std::find_if(placed.begin(), placed.end(), [&](const PlacedRecord& p) { return p.record == cur; });
  std::size_t i = 0;
  // If the cursored record has no place in the layout, or there is none, any move lands on the
  // first placed record, except End, which goes to the last.
  if (it != placed.end())
    i = moved(g.layout, static_cast<std::size_t>(it - placed.begin()), m);
  else if (m == Move::End)
    i = placed.size() - 1;
  PRECORDCORE next = placed[i].record;
  if (windowStyle(s.hwnd) & CCS_MULTIPLESEL)
    setEmphasis(s, next, CRA_CURSORED, true);
  else
    choose(s, next, false);
  // The emphasis notifications above ran the owner's code, which may have removed the record.
  if (inserted(s, next)) reveal(s, next);
}

void expand(State& s, PRECORDCORE r, bool open) {
  if (!inserted(s, r)) return;
  const bool isOpen = (r->flRecordAttr & CRA_EXPANDED) != 0;
  // A record with neither bit set counts as closed, so closing it changes nothing. The owner is
  // told only of real changes.
  if (isOpen == open) return;
  r->flRecordAttr =
      open ? ((r->flRecordAttr | CRA_EXPANDED) & ~CRA_COLLAPSED) : ((r->flRecordAttr | CRA_COLLAPSED) & ~CRA_EXPANDED);
  notifyRecord(s.hwnd, open ? CN_EXPANDTREE : CN_COLLAPSETREE, r);
}

// Keys the control has no use for go to the default procedure. Releases of the keys it does use
// are swallowed, so each press acts once. Left and right count as used in the icon and details
// views; plus and minus in the tree view.
MRESULT onChar(State& s, MPARAM mp1, MPARAM mp2) {
  const auto k = pm::controls::keyEvent(mp1, mp2);
  const bool tree = (view(s) & CV_TREE) != 0;
  const bool icons = !(view(s) & (CV_NAME | CV_TEXT | CV_DETAIL | CV_TREE));
  const bool sideways = k.virtualKey(VK_LEFT) || k.virtualKey(VK_RIGHT);
  const bool used = k.virtualKey(VK_UP) || k.virtualKey(VK_DOWN) || k.virtualKey(VK_HOME) || k.virtualKey(VK_END) ||
                    k.virtualKey(VK_PAGEUP) || k.virtualKey(VK_PAGEDOWN) || k.virtualKey(VK_NEWLINE) ||
                    k.virtualKey(VK_ENTER) || k.virtualKey(VK_F1) || k.virtualKey(VK_SPACE) ||
                    (sideways && (icons || (view(s) & CV_DETAIL))) ||
                    (tree && (k.fs & KC_CHAR) && (k.ch == '+' || k.ch == '-'));
  if (!used) return WinDefWindowProc(s.hwnd, WM_CHAR, mp1, mp2);
  if (k.up()) return mrBool(true);
  if (k.virtualKey(VK_UP))
    moveCursor(s, Move::Up);
  else if (k.virtualKey(VK_DOWN))
    moveCursor(s, Move::Down);
  else if (k.virtualKey(VK_HOME))
    moveCursor(s, Move::Home);
  else if (k.virtualKey(VK_END))
    moveCursor(s, Move::End);
  else if (k.virtualKey(VK_PAGEUP))
    moveCursor(s, Move::PageUp);
  else if (k.virtualKey(VK_PAGEDOWN))
    moveCursor(s, Move::PageDown);
  else if (sideways && icons)
    moveCursor(s, k.virtualKey(VK_LEFT) ? Move::Left : Move::Right);
  else if (sideways) {
    // The details view scrolls its columns sideways.
    const Geometry g = geometry(s);
    scrollBy(s, CMA_HORIZONTAL, k.virtualKey(VK_LEFT) ? -g.layout.columnStep : g.layout.columnStep);
  } else if (k.virtualKey(VK_NEWLINE) || k.virtualKey(VK_ENTER)) {
    NOTIFYRECORDENTER n{s.hwnd, TRUE, cursored(s)};
    pm::win::notifyOwner(s.hwnd, CN_ENTER, &n);
  } else if (k.virtualKey(VK_F1)) {
    notifyRecord(s.hwnd, CN_HELP, cursored(s));
  } else if (k.virtualKey(VK_SPACE)) {
    if (PRECORDCORE r = cursored(s)) choose(s, r, true);
  } else if (PRECORDCORE r = cursored(s)) {
    // After the tests above, only plus and minus in the tree view remain, so anything but a plus
    // means collapse.
    expand(s, r, k.ch == '+');
  }
  return mrBool(true);
}

// Scroll bars are tried before records, and a double click on a bar counts as one more press.
// Elsewhere a null r means white space: a click there leaves the selection alone, while double
// click, menu and drag are still reported to the owner with the null record.
MRESULT onMouse(State& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const LONG x = pm::controls::sshort1(mp1), y = pm::controls::sshort2(mp1);
  if (msg == WM_BUTTON1DOWN) s.thumbDrag.on = false;  // a press ends a drag whose release never came
  if ((msg == WM_BUTTON1DOWN || msg == WM_BUTTON1DBLCLK) && scrollBarClick(s, POINTL{x, y})) return mrBool(true);
  PRECORDCORE r = recordAt(s, x, y);
  switch (msg) {
    case WM_BUTTON1DOWN:
      if (r) choose(s, r, true);
      return mrBool(true);
    case WM_BUTTON1DBLCLK: {
      NOTIFYRECORDENTER n{s.hwnd, FALSE, r};
      pm::win::notifyOwner(s.hwnd, CN_ENTER, &n);
      return mrBool(true);
    }
    case WM_CONTEXTMENU: {
      if (LONGFROMMP(mp2)) r = cursored(s);  // from the keyboard: the cursored record
      notifyRecord(s.hwnd, CN_CONTEXTMENU, r);
      return mrBool(true);
    }
    case WM_BEGINDRAG: {
      if (LONGFROMMP(mp2)) r = cursored(s);
      LONG cx = 0, cy = 0;
      if (r)
        if (auto rc = recordRect(s, r)) {
          // The pointer's offset from the record's lower left corner: a press at (120, 80) on a
          // record starting at (100, 70) gives (20, 10).
          cx = x - rc->xLeft;
          cy = y - rc->yBottom;
        }
      CNRDRAGINIT n{s.hwnd, r, x, y, cx, cy};
      pm::win::notifyOwner(s.hwnd, CN_INITDRAG, &n);
      return mrBool(true);
    }
    default:
      return mrBool(true);
  }
}

// The result follows WM_CREATE: true refuses the window, false lets creation go on.
MRESULT onCreate(HWND hwnd) {
  if (createFault.fire()) return mrBool(true);
  State& s = states.create(hwnd);
  s.hwnd = hwnd;
  s.info.cb = sizeof(CNRINFO);
  s.info.flWindowAttr = CV_ICON;
  // Negative means no split; splitOf wants a value of 0 or more, since 0 is a real position at the
  // left edge.
  s.info.xVertSplitbar = -1;
  s.info.cxTreeIndent = 16;
  return mrBool(false);
}

void onDestroy(HWND hwnd) {
  State* s = states.find(hwnd);
  if (!s) return;
  // The pointers are collected first because freeRecord erases from the map being walked. Inserted
  // or not, all records are freed; the columns go with the State that owns them.
  std::vector<PRECORDCORE> all;
  for (auto& [r, e] : s->records) all.push_back(r);
  for (PRECORDCORE r : all) freeRecord(*s, r);
  states.destroy(hwnd);
}

}  // namespace

MRESULT ContainerWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return onCreate(hwnd);
  State* sp = states.find(hwnd);
  // Messages that arrive before WM_CREATE, or after WM_DESTROY has dropped the state, get the
  // default handling.
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  State& s = *sp;
  switch (msg) {
    case WM_DESTROY:
      onDestroy(hwnd);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_WANTARROWS | DLGC_WANTENTER);
    case WM_SETFOCUS:
      pm::win::notifyOwner(hwnd, LONGFROMMP(mp2) ? CN_SETFOCUS : CN_KILLFOCUS);
      return nullptr;
    case WM_CHAR:
      return onChar(s, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_CONTEXTMENU:
    case WM_BEGINDRAG:
      return onMouse(s, msg, mp1, mp2);
    case WM_MOUSEMOVE:
    case WM_BUTTON1UP:
      // Moves and releases belong to the control only while a thumb is held. Otherwise a move
      // takes the default path and a release is just accepted.
      if (!s.thumbDrag.on) return msg == WM_MOUSEMOVE ? WinDefWindowProc(hwnd, msg, mp1, mp2) : mrBool(true);
      thumbMoved(s, POINTL{pm::controls::sshort1(mp1), pm::controls::sshort2(mp1)}, msg == WM_BUTTON1UP);
      return mrBool(true);
    case WM_VSCROLL:
    case WM_HSCROLL:
      onScrollBar(s, msg == WM_VSCROLL, mp2);
      return nullptr;
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
      return mrBool(true);
    case WM_PAINT:
      if (s.info.flWindowAttr & CA_OWNERPAINTBACKGROUND) {
        OWNERBACKGROUND ob{hwnd, 0, windowRect(hwnd), pm::controls::windowId(hwnd)};
        // Sent to the control's own window, so a procedure placed in front of this one can paint
        // the background; unhandled, it returns here and is answered with false.
        WinSendMsg(hwnd, CM_PAINTBACKGROUND, &ob, nullptr);
      }
      return nullptr;
    case CM_PAINTBACKGROUND:
      return mrBool(false);  // the control paints its own background
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      return dragMessage(s, msg, mp1, mp2);

    case CM_ALLOCRECORD:
      return allocRecords(s, LONGFROMMP(mp1), LONGFROMMP(mp2));
    case CM_INSERTRECORD:
      return insertRecords(s, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)),
                           static_cast<const RECORDINSERT*>(PVOIDFROMMP(mp2)));
    case CM_REMOVERECORD:
      return removeRecords(s, static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_FREERECORD:
      return freeRecords(s, static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_QUERYRECORD:
      return queryRecord(s, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_INVALIDATERECORD: {
      const USHORT count = SHORT1FROMMP(mp2);
      auto* array = static_cast<PRECORDCORE*>(PVOIDFROMMP(mp1));
      // No count or no array means all inserted records. With a list, every entry is checked
      // before the first is refreshed. CMA_NOREPOSITION refreshes the texts but leaves a changed
      // ptlIcon unread.
      if (count == 0 || !array) {
        snapshotAll(s);
        if (!(SHORT2FROMMP(mp2) & CMA_NOREPOSITION))
          for (auto& [r, e] : s.records)
            if (e.inserted) readPosition(s, r, false);
        return mrBool(true);
      }
      for (USHORT i = 0; i < count; ++i)
        if (!inserted(s, array[i])) return mrBool(false);
      for (USHORT i = 0; i < count; ++i) {
        snapshot(s, array[i]);
        if (!(SHORT2FROMMP(mp2) & CMA_NOREPOSITION)) readPosition(s, array[i], false);
      }
      return mrBool(true);
    }
    case CM_SETRECORDEMPHASIS: {
      auto* r = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
      if (!inserted(s, r)) return mrBool(false);
      setEmphasis(s, r, SHORT2FROMMP(mp2), SHORT1FROMMP(mp2) != 0);
      return mrBool(true);
    }
    case CM_QUERYRECORDEMPHASIS: {
      auto* after = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
      const ULONG mask = SHORT1FROMMP(mp2);
      const auto all = allInOrder(s);
      std::size_t start = 0;
      if (after != CMA_FIRST_RECORD && after) {
        auto it = std::find_if(all.begin(), all.end(), [&](auto& p) { return p.first == after; });
        if (it == all.end()) return nullptr;
        start = static_cast<std::size_t>(it - all.begin()) + 1;
      }
      // A record must carry all the bits of the mask, not just one. As in searchString, the walk
      // starts behind the given record.
      for (std::size_t i = start; i < all.size(); ++i)
        if ((all[i].first->flRecordAttr & mask) == mask) return MRFROMP(all[i].first);
      return nullptr;
    }
    case CM_SEARCHSTRING:
      return searchString(s, static_cast<const SEARCHSTRING*>(PVOIDFROMMP(mp1)),
                          static_cast<PRECORDCORE>(PVOIDFROMMP(mp2)));
    case CM_SORTRECORD: {
      auto fn = reinterpret_cast<PFNCNRSORT>(PVOIDFROMMP(mp1));
      if (!fn) return mrBool(false);
      sortLevel(s, s.roots, fn, PVOIDFROMMP(mp2));
      return mrBool(true);
    }
    case CM_QUERYCNRINFO:
      return queryInfo(s, static_cast<CNRINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_SETCNRINFO:
      return setInfo(s, static_cast<const CNRINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_ALLOCDETAILFIELDINFO:
      return allocFields(s, LONGFROMMP(mp1));
    case CM_INSERTDETAILFIELDINFO:
      return insertFields(s, static_cast<PFIELDINFO>(PVOIDFROMMP(mp1)),
                          static_cast<const FIELDINFOINSERT*>(PVOIDFROMMP(mp2)));
    case CM_REMOVEDETAILFIELDINFO:
      return removeFields(s, static_cast<PFIELDINFO*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case CM_FREEDETAILFIELDINFO: {
      auto* array = static_cast<PFIELDINFO*>(PVOIDFROMMP(mp1));
      const ULONG count = LONGFROMMP(mp2);
      if (!array || count == 0) return mrBool(false);
      // As with records, inserted columns are refused, and all are checked before the first is
      // freed.
      for (ULONG i = 0; i < count; ++i) {
        auto it = s.fields.find(array[i]);
        if (it == s.fields.end() || it->second.inserted) return mrBool(false);
      }
      for (ULONG i = 0; i < count; ++i) s.fields.erase(array[i]);
      return mrBool(true);
    }
    case CM_QUERYDETAILFIELDINFO:
      return queryField(s, static_cast<PFIELDINFO>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_INVALIDATEDETAILFIELDINFO:
      // Titles and values are copies, so both must be read again when the owner says its columns
      // changed.
      for (PFIELDINFO f : s.columns) s.fields[f].title = titleOf(*f);
      snapshotAll(s);
      return mrBool(true);
    case CM_QUERYRECORDRECT: {
      auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp1));
      const auto* q = static_cast<const QUERYRECORDRECT*>(PVOIDFROMMP(mp2));
      if (!out || !q || !inserted(s, q->pRecord)) return mrBool(false);
      auto rc = recordRect(s, q->pRecord, q->fsExtent);
      if (!rc) return mrBool(false);
      *out = *rc;
      return mrBool(true);
    }
    case CM_QUERYVIEWPORTRECT: {
      auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp1));
      const USHORT which = SHORT1FROMMP(mp2);
      if (!out || (which != CMA_WINDOW && which != CMA_WORKSPACE)) return mrBool(false);
      const Geometry g = geometry(s);
      if (which == CMA_WINDOW) {
        *out = g.layout.work;
      } else {
        // The same area in workspace coordinates: its corner is the scrolled origin, its size is
        // unchanged.
        const POINTL o = viewportOrigin(g.layout, g.scroll);
        *out = RECTL{o.x, o.y, o.x + g.layout.workCx(), o.y + g.layout.workCy()};
      }
      return mrBool(true);
    }
    case CM_QUERYRECORDFROMRECT: {
      const auto* q = static_cast<const QUERYRECFROMRECT*>(PVOIDFROMMP(mp2));
      if (!q) return nullptr;
      auto* after = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
      // Records are skipped until the given one has gone by. If it has no place in the layout, the
      // flag never turns true and the result is null.
      bool passed = after == CMA_FIRST_RECORD || !after;
      const Geometry g = geometry(s);
      for (const PlacedRecord& p : g.layout.placed) {
        if (!passed) {
          passed = p.record == after;
          continue;
        }
        const RECTL rc = toWindow(g.layout, g.scroll, p.rect);
        const RECTL& w = q->rect;
        // Edges that merely touch do not overlap: a record spanning 10 to 20 misses a rectangle
        // that starts at 20. The complete test below does accept equal edges.
        const bool overlap = rc.yBottom < w.yTop && rc.yTop > w.yBottom && rc.xLeft < w.xRight && rc.xRight > w.xLeft;
        const bool inside =
            rc.yBottom >= w.yBottom && rc.yTop <= w.yTop && rc.xLeft >= w.xLeft && rc.xRight <= w.xRight;
        if ((q->fsSearch & CMA_COMPLETE) ? inside : overlap) return MRFROMP(p.record);
      }
      return nullptr;
    }
    case CM_EXPANDTREE:
    case CM_COLLAPSETREE: {
      auto* r = static_cast<PRECORDCORE>(PVOIDFROMMP(mp1));
      if (!inserted(s, r)) return mrBool(false);
      expand(s, r, msg == CM_EXPANDTREE);
      return mrBool(true);
    }
    case CM_OPENEDIT:
      return openEdit(s, static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp1)));
    case CM_CLOSEEDIT:
      if (!s.editing) return mrBool(false);
      {
        CNREDITDATA n{sizeof(CNREDITDATA), hwnd, s.editing, nullptr, nullptr, 0, 0};
        // Cleared before the notification, so an owner that opens another edit while handling it
        // is not refused. This path stores no text; finishEdit does that.
        s.editing = nullptr;
        pm::win::notifyOwner(hwnd, CN_ENDEDIT, &n);
      }
      return mrBool(true);
    case CM_ARRANGE:
      arrange(s);
      return mrBool(true);
    case CM_SCROLLWINDOW: {
      const USHORT direction = SHORT1FROMMP(mp1);
      // Exactly one direction is accepted here, although scrollBy could take both.
      if (direction != CMA_VERTICAL && direction != CMA_HORIZONTAL) return mrBool(false);
      scrollBy(s, direction, static_cast<LONG>(LONGFROMMP(mp2)));
      return mrBool(true);
    }
    case CM_HORZSCROLLSPLITWINDOW:
      return mrBool(scrollPane(s, SHORT1FROMMP(mp1), static_cast<LONG>(LONGFROMMP(mp2))));
    case CM_ERASERECORD:
      return mrBool(true);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// --- Driver access -------------------------------------------------------------

bool isContainer(HWND hwnd) { return states.find(hwnd) != nullptr; }

// Lists all inserted records in tree order, including filtered ones and those under a collapsed
// parent; these have no rectangle, which is how a caller can tell them apart.
std::vector<ShownRecord> shownRecords(HWND hwnd) {
  std::vector<ShownRecord> out;
  State* s = states.find(hwnd);
  if (!s) return out;
  const Geometry g = geometry(*s);
  for (auto& [r, depth] : allInOrder(*s)) {
    const Shown& sh = s->records[r].shown;
    // The details view reports its first column whatever its kind, whereas searchedText would look
    // for the first string column.
    std::string text = (view(*s) & CV_DETAIL) ? (sh.columns.empty() ? std::string() : sh.columns.front())
                                              : searchedText(*s, r, view(*s));
    // Either the icon or the bitmap handle is passed on, depending on CA_DRAWBITMAP; the other is
    // 0.
    const bool bitmaps = (s->info.flWindowAttr & CA_DRAWBITMAP) != 0;
    ShownRecord shown{r,
                      depth,
                      r->flRecordAttr,
                      text,
                      sh.columns,
                      bitmaps ? 0 : sh.hptrIcon,
                      bitmaps ? sh.hbmBitmap : 0,
                      std::nullopt,
                      std::nullopt};
    if (const PlacedRecord* p = g.layout.find(r)) {
      shown.rect = toWindow(g.layout, g.scroll, p->rect);
      if (g.layout.view & CV_ICON) shown.iconRect = toWindow(g.layout, g.scroll, p->icon);
    }
    out.push_back(std::move(shown));
  }
  return out;
}

bool hasRecord(HWND hwnd, PRECORDCORE record) {
  State* s = states.find(hwnd);
  return s && inserted(*s, record);
}

std::optional<std::string> shownText(HWND hwnd, PRECORDCORE record, ULONG v) {
  State* s = states.find(hwnd);
  if (!s || !inserted(*s, record)) return std::nullopt;
  return searchedText(*s, record, v);
}

std::optional<std::string> shownColumn(HWND hwnd, PRECORDCORE record, ULONG column) {
  State* s = states.find(hwnd);
  if (!s || !inserted(*s, record)) return std::nullopt;
  const auto& cols = s->records[record].shown.columns;
  if (column >= cols.size()) return std::nullopt;
  return cols[column];
}

std::vector<std::string> columnTitles(HWND hwnd) {
  std::vector<std::string> out;
  if (State* s = states.find(hwnd))
    for (PFIELDINFO f : s->columns) out.push_back(s->fields[f].title);
  return out;
}

std::string title(HWND hwnd) {
  State* s = states.find(hwnd);
  return s ? s->title : std::string();
}

namespace {

// Left and bottom edges belong to the rectangle, right and top do not: in an area from 0 to 100, x
// = 100 is outside.
bool inside(const RECTL& r, POINTL p) { return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop; }

// White space a person can point at: below the last line, or in the icon
// view the first spot no record covers, from the bottom right.
std::optional<POINTL> whiteSpace(const Geometry& g) {
  const Layout& l = g.layout;
  if (l.workCx() <= 0 || l.workCy() <= 0) return std::nullopt;
  if (!(l.view & CV_ICON)) {
    LONG bottom = l.work.yTop;
    // Lines run downwards, so the lower edge of the last one marks where the free area begins. If
    // that is at or below the work area's bottom, there is no white space.
    if (!l.placed.empty()) bottom = toWindow(l, g.scroll, l.placed.back().rect).yBottom;
    if (bottom <= l.work.yBottom) return std::nullopt;
    // Just under the middle of the gap, but not below the work area: with the last line ending at
    // 60 and the bottom at 0, y is 29.
    return POINTL{(l.work.xLeft + l.work.xRight) / 2,
                  std::max(l.work.yBottom, l.work.yBottom + (bottom - l.work.yBottom) / 2 - 1)};
  }
  constexpr LONG kStep = 4;
  // Tries a grid of points four pixels apart, row by row upwards and from right to left. A gap
  // narrower than the grid can be passed over.
  for (LONG y = l.work.yBottom + kStep / 2; y < l.work.yTop; y += kStep)
    for (LONG x = l.work.xRight - kStep / 2; x >= l.work.xLeft; x -= kStep)
      if (!hitRecord(l, g.scroll, POINTL{x, y})) return POINTL{x, y};
  return std::nullopt;
}

}  // namespace

std::optional<POINTL> pointOf(HWND hwnd, PRECORDCORE record) {
  State* s = states.find(hwnd);
  if (!s) return std::nullopt;
  const Geometry g = geometry(*s);
  if (!record) return whiteSpace(g);
  const PlacedRecord* p = g.layout.find(record);
  if (!p) return std::nullopt;
  // The middle of the icon, or of the line where it lies in the work area.
  const RECTL rc = toWindow(g.layout, g.scroll, (g.layout.view & CV_ICON) ? p->icon : p->rect);
  POINTL pt{(rc.xLeft + rc.xRight) / 2, (rc.yBottom + rc.yTop) / 2};
  // A line can be wider than the window or scrolled sideways, so its own middle may be out of
  // sight; the middle of the work area still lies on the line's height.
  if (!(g.layout.view & CV_ICON)) pt.x = (g.layout.work.xLeft + g.layout.work.xRight) / 2;
  // A record scrolled out of view gives no point; revealRecord brings it in first.
  if (!inside(g.layout.work, pt)) return std::nullopt;
  return pt;
}

bool revealRecord(HWND hwnd, PRECORDCORE record) {
  State* s = states.find(hwnd);
  if (!s || !inserted(*s, record)) return false;
  reveal(*s, record);
  // Scrolling notifies the owner, who may have destroyed the window, so the old pointer is not
  // used again.
  s = states.find(hwnd);
  return s && pointOf(hwnd, record).has_value();
}

std::optional<DetailsState> detailsState(HWND hwnd) {
  State* s = states.find(hwnd);
  if (!s || !(view(*s) & CV_DETAIL)) return std::nullopt;
  const Geometry g = geometry(*s);
  const Layout& l = g.layout;
  const Split sp = splitOf(*s, windowRect(hwnd).xRight);
  const ScrollRange r = scrollRange(l);
  DetailsState out;
  out.split = sp.on;
  out.rightScroll = g.scroll.x - r.minX;
  out.rightRange = r.maxX - r.minX;
  const LONG top = l.work.yTop, bottom = l.work.yBottom;
  if (sp.on) {
    // The work area can be narrower than the window the bar was clamped to, so the edge is held to
    // the area's right side.
    out.splitX = std::min(l.work.xLeft + sp.x, l.work.xRight);
    out.leftPane = RECTL{l.work.xLeft, bottom, out.splitX, top};
    out.rightPane = RECTL{std::min(out.splitX + CNR_SPLITBAR_WIDTH, l.work.xRight), bottom, l.work.xRight, top};
    out.leftScroll = s->leftScroll;
    out.leftRange = leftScrollRange(sp);
  } else {
    // Without a split the left pane has no width and all columns belong to the right one.
    out.leftPane = RECTL{l.work.xLeft, bottom, l.work.xLeft, top};
    out.rightPane = l.work;
  }
  // The right pane's columns start where its scroll puts the bar's right edge.
  LONG leftX = out.leftPane.xLeft - out.leftScroll;
  // With the work area at 0, the bar at 100 and 30 pixels scrolled, the first right column starts
  // at 70 plus the bar's width, partly behind the left pane. Callers clip it with rightPane.
  LONG rightX = sp.on ? bounded(static_cast<long long>(l.work.xLeft) + sp.x + CNR_SPLITBAR_WIDTH - out.rightScroll)
                      : l.work.xLeft - out.rightScroll;
  for (std::size_t i = 0; i < s->columns.size(); ++i) {
    const FIELDINFO& f = *s->columns[i];
    DetailsColumn c;
    c.title = s->fields[s->columns[i]].title;
    c.dataFlags = f.flData;
    c.titleFlags = f.flTitle;
    c.width = columnWidth(*s, i);
    c.left = i < sp.leftCount;
    // Each pane keeps its own running position. With left columns 50 and 60 wide and 20 scrolled,
    // they start at -20 and 30. Invisible columns are listed too, with a width of 0.
    LONG& x = c.left ? leftX : rightX;
    c.x = x;
    x = bounded(static_cast<long long>(x) + c.width);
    out.columns.push_back(std::move(c));
  }
  return out;
}

std::optional<ScrollState> scrollState(HWND hwnd) {
  State* s = states.find(hwnd);
  if (!s) return std::nullopt;
  const Geometry g = geometry(*s);
  const Layout& l = g.layout;
  const ScrollRange r = scrollRange(l);
  ScrollState out;
  out.work = l.work;
  out.extentCx = l.extent.xRight - l.extent.xLeft;
  out.extentCy = l.extent.yTop - l.extent.yBottom;
  out.origin = viewportOrigin(l, g.scroll);
  auto bar = [&](bool vertical) {
    const Thumb t = thumbOf(l, g.scroll, vertical);
    ScrollBarState b;
    b.shown = vertical ? l.vertical : l.horizontal;
    // Positions are given from 0 up to range, whatever workspace coordinate the range starts at.
    b.position = vertical ? g.scroll.y - r.minY : g.scroll.x - r.minX;
    b.range = vertical ? r.maxY - r.minY : r.maxX - r.minX;
    b.thumbOffset = t.offset;
    b.thumbLength = t.length;
    return b;
  };
  out.vertical = bar(true);
  out.horizontal = bar(false);
  return out;
}

std::optional<POINTL> pointOfScrollBar(HWND hwnd, ScrollPart part) {
  State* s = states.find(hwnd);
  if (!s) return std::nullopt;
  const Geometry g = geometry(*s);
  return pointOfScrollPart(g.layout, g.scroll, part);
}

std::optional<ThumbPoint> pointOfThumb(HWND hwnd, bool vertical) {
  State* s = states.find(hwnd);
  if (!s) return std::nullopt;
  const Geometry g = geometry(*s);
  const Layout& l = g.layout;
  if (!(vertical ? l.vertical : l.horizontal)) return std::nullopt;
  const Thumb t = thumbOf(l, g.scroll, vertical);
  // The middle of the thumb along the bar, past the arrow, together with the thumb's offset at
  // that moment. A bar that is not shown gives nothing.
  return ThumbPoint{pointAlongBar(l, vertical, CNR_SCROLLBAR_SIZE + t.offset + t.length / 2), t.offset};
}

// Ends a direct edit with `text`: CN_REALLOCPSZ, the text stored when the
// owner agrees, CN_ENDEDIT.
bool finishEdit(HWND hwnd, const std::string& text) {
  State* s = states.find(hwnd);
  if (!s || !s->editing) return false;
  // Held locally because the owner runs before the text is stored and may close the edit or remove
  // the record.
  PRECORDCORE r = s->editing;
  std::string copy = text;
  // The length includes the terminating zero: "abc" is announced as 4 bytes, the same number that
  // is copied below.
  CNREDITDATA ed{sizeof(CNREDITDATA), hwnd, r, nullptr, copy.data(), static_cast<ULONG>(text.size() + 1), 0};
  const bool agreed = LONGFROMMR(pm::win::notifyOwner(hwnd, CN_REALLOCPSZ, &ed)) != 0;
  s = states.find(hwnd);
  // Both the window and the record must have outlived the owner's handler before the record's
  // memory is written.
  if (!s || !inserted(*s, r)) return false;
  if (agreed) {
    // The owner made the record's text buffer large enough for cbText bytes.
    if (char* dest = textSlot(r, s->editView)->get()) std::memcpy(dest, text.c_str(), text.size() + 1);
    // Refreshes the copies, without which the old text would still be shown and searched.
    snapshot(*s, r);
  }
  // The edit ends even when the owner refused the text; the return value tells which it was. As in
  // CM_CLOSEEDIT, the field is cleared before CN_ENDEDIT goes out.
  s->editing = nullptr;
  pm::win::notifyOwner(hwnd, CN_ENDEDIT, &ed);
  return agreed;
}

}  // namespace pm::container

namespace pm::win::container {

// The fault object is shared by all containers in the process, so this affects whichever of them
// inserts next, not one chosen window. failCreations works the same way for new containers.
void failInsertions(std::uint32_t skip, std::uint32_t count) {
  pm::container::insertFault.skip = skip;
  pm::container::insertFault.count = count;
}

void failCreations(std::uint32_t skip, std::uint32_t count) {
  pm::container::createFault.skip = skip;
  pm::container::createFault.count = count;
}

}  // namespace pm::win::container
