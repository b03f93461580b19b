// Where the container shows its records: the icon view's positions and grid,
// the lines of the other views, the work area, the content extent and the
// scroll bars. A pure computation over what the control holds, so that the
// window procedure, the driver and the scene read one geometry.
//
// Workspace coordinates (origin bottom left, y up) are those of ptlIcon: the
// icon view's first viewport is (0, 0) to the work area's size. The line
// views put the top of their first line at y = 0 and go down from there.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "pm/win_container.h"

namespace pm::container {

// Positions and scroll amounts are held within this many pixels of the
// origin, so that no sum of them overflows.
inline constexpr LONG kMaxCoordinate = 1 << 24;
inline LONG bounded(long long v) {
  return static_cast<LONG>(v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v);
}

struct LayoutRecord {
  PRECORDCORE record;
  int depth = 0;             // tree view indentation
  LONG textWidth = 0;        // pixels of the text shown
  std::optional<POINTL> at;  // icon view: the position it keeps; none: placed by the control
};

struct LayoutInput {
  ULONG attributes = CV_ICON;  // CNRINFO.flWindowAttr
  LONG cx = 0, cy = 0;         // the window
  LONG lineSpacing = 0;        // CNRINFO.cyLineSpacing
  LONG treeIndent = 16;
  LONG iconCx = 32, iconCy = 32;      // icon view: the icon (or bitmap) size
  LONG detailsWidth = 0;              // details view: all columns side by side
  std::vector<LayoutRecord> records;  // shown in the current view, in item order
};

struct PlacedRecord {
  PRECORDCORE record;
  RECTL rect;  // workspace: the whole record (icon view: icon and text; else the line)
  RECTL icon;  // icon view: the icon; else the line
  RECTL text;  // icon view: the text under the icon; else the line
};

struct Layout {
  ULONG view = CV_ICON;
  RECTL work{};         // window coordinates: where records are shown
  RECTL extent{};       // workspace: the records and the first viewport
  LONG homeBottom = 0;  // workspace y of the first viewport's bottom
  LONG lineHeight = CNR_LINE_HEIGHT;
  LONG rowStep = CNR_LINE_HEIGHT;     // what one click on a scroll arrow moves, vertically
  LONG columnStep = CNR_LINE_HEIGHT;  // and horizontally
  bool vertical = false;              // scroll bars shown
  bool horizontal = false;
  std::vector<PlacedRecord> placed;                    // the records shown, in item order
  std::unordered_map<PRECORDCORE, std::size_t> index;  // record -> its place in `placed`

  LONG workCx() const { return work.xRight - work.xLeft; }
  LONG workCy() const { return work.yTop - work.yBottom; }
  const PlacedRecord* find(PRECORDCORE r) const;
};

Layout computeLayout(const LayoutInput& in);

// Pixels scrolled: x from the first viewport rightwards, y from it downwards.
// The range keeps the viewport inside the extent.
struct ScrollRange {
  LONG minX, maxX, minY, maxY;
};
ScrollRange scrollRange(const Layout& l);
POINTL clampScroll(const Layout& l, POINTL scroll);
// The workspace point at the work area's bottom left.
POINTL viewportOrigin(const Layout& l, POINTL scroll);
RECTL toWindow(const Layout& l, POINTL scroll, const RECTL& workspace);
POINTL toWorkspace(const Layout& l, POINTL scroll, POINTL window);
// The record drawn at a window point (the top-most where icons overlap), or 0.
PRECORDCORE hitRecord(const Layout& l, POINTL scroll, POINTL window);
// The scroll that shows `workspace` whole (or its top-left part when it is
// larger than the work area), moving as little as it can.
POINTL scrollToShow(const Layout& l, POINTL scroll, const RECTL& workspace);

// The parts of the scroll bars, for a click at a window point.
enum class ScrollPart { None, LineUp, LineDown, PageUp, PageDown, LineLeft, LineRight, PageLeft, PageRight, Thumb };
ScrollPart scrollPartAt(const Layout& l, POINTL scroll, POINTL window);
// A window point on a part (the middle of an arrow, of the shaft beside the thumb).
std::optional<POINTL> pointOfScrollPart(const Layout& l, POINTL scroll, ScrollPart part);
// The thumb of a bar: offset from the shaft's start and length, in pixels.
struct Thumb {
  LONG offset, length, shaft;
};
Thumb thumbOf(const Layout& l, POINTL scroll, bool vertical);
// Pixels along a bar from its start (the top, the left) to a window point, and back.
LONG alongBar(const Layout& l, bool vertical, POINTL window);
POINTL pointAlongBar(const Layout& l, bool vertical, LONG along);
// The scroll position (pixels from the range's start) that a thumb standing
// `offset` pixels into its shaft shows: the smallest one whose thumb stands
// there or beyond.
LONG positionOfThumb(const Layout& l, bool vertical, LONG offset);
// A scroll bar's positions travel in 16-bit numbers: pixels, or whole
// multiples of them for a range beyond that.
LONG barUnit(LONG range);

}  // namespace pm::container
