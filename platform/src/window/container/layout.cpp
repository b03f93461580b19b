/*
 * Computes where a container's records lie and how its view scrolls, without keeping any state of
 * its own. computeLayout chooses the view, places the records and repeats that until the scroll
 * bars are settled; the resulting Layout feeds the functions after it. Those pair it with a scroll
 * amount held by the caller: viewportOrigin links workspace and window coordinates, while
 * scrollRange and thumbOf give the bars their limits and thumbs. When the input changes, the
 * Layout has to be computed again and the old scroll put through clampScroll, as the range may
 * have shrunk.
 */
#include "window/container/layout.h"

#include <algorithm>

namespace pm::container {

namespace {

// The thickness of a bar and also the length of the arrows at its ends.
constexpr LONG kBar = CNR_SCROLLBAR_SIZE;

// The right and top edges are outside, so neighbouring rectangles never both claim a point.
bool contains(const RECTL& r, POINTL p) { return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop; }

bool intersects(const RECTL& a, const RECTL& b) {
  return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}

void unite(RECTL& into, const RECTL& r) {
  into.xLeft = std::min(into.xLeft, r.xLeft);
  into.yBottom = std::min(into.yBottom, r.yBottom);
  into.xRight = std::max(into.xRight, r.xRight);
  into.yTop = std::max(into.yTop, r.yTop);
}

LONG headerHeight(ULONG attributes, ULONG view) {
  LONG h = 0;
  if (attributes & CA_CONTAINERTITLE) h += CNR_TITLE_HEIGHT;
  if ((view & CV_DETAIL) && (attributes & CA_DETAILSVIEWTITLES)) h += CNR_TITLE_HEIGHT;
  return h;
}

// The icon view: records keep their position or take the next free cell of
// the grid, row by row from the top left.
void placeIcons(const LayoutInput& in, Layout& l) {
  const LONG gap = CNR_ICON_SPACING;
  const LONG textCy = CNR_LINE_HEIGHT;
  const LONG itemCy = in.iconCy + textCy;
  LONG widest = in.iconCx;
  for (const auto& r : in.records) widest = std::max(widest, r.textWidth);
  const LONG cellCx = widest + gap;
  const LONG cellCy = itemCy + std::max(gap, in.lineSpacing);
  // A work area 300 wide with a gap of 10 and cells of 70 gives 290 / 70 = 4 columns. One remains
  // even in a narrow window, since cell() divides by the count.
  const LONG columns = std::max<LONG>(1, (l.workCx() - gap) / cellCx);
  const LONG homeTop = l.workCy();
  l.rowStep = cellCy;
  l.columnStep = cellCx;

  // `at` is the item's bottom left corner, with the text below and the icon on top. The narrower
  // of the two is centred: an icon 32 wide over a text 60 wide starts 14 pixels in.
  auto itemAt = [&](const LayoutRecord& r, POINTL at) {
    const LONG itemCx = std::max(in.iconCx, r.textWidth);
    PlacedRecord p{r.record, {at.x, at.y, at.x + itemCx, at.y + itemCy}, {}, {}};
    const LONG iconLeft = at.x + (itemCx - in.iconCx) / 2;
    p.icon = {iconLeft, at.y + textCy, iconLeft + in.iconCx, at.y + itemCy};
    const LONG textLeft = at.x + (itemCx - r.textWidth) / 2;
    p.text = {textLeft, at.y, textLeft + r.textWidth, at.y + textCy};
    return p;
  };
  // Collected before any placing, so that the grid also avoids kept records that come later in the
  // list.
  std::vector<RECTL> kept;
  for (const auto& r : in.records)
    if (r.at) kept.push_back(itemAt(r, *r.at).rect);
  // Counts along the rows from 0: with four columns, cell 5 is the second one in the second row.
  auto cell = [&](long long k) {
    const LONG x = gap + static_cast<LONG>(k % columns) * cellCx;
    const LONG top = bounded(homeTop - gap / 2 - (k / columns) * cellCy);
    return RECTL{x, top - itemCy, x + widest, top};
  };
  auto taken = [&](const RECTL& c) {
    return std::any_of(kept.begin(), kept.end(), [&](const RECTL& k) { return intersects(c, k); });
  };
  long long next = 0;
  // One budget for the whole pass: two kept records allow 12 skips.
  auto skips = 4 * static_cast<long long>(kept.size()) + 4;
  for (const auto& r : in.records) {
    if (r.at) {
      l.placed.push_back(itemAt(r, *r.at));
      continue;
    }
    // A kept record is no larger than a cell, so it covers at most four;
    // the budget ends the skipping where cells pile up at the far edge.
    while (skips > 0 && taken(cell(next))) {
      ++next;
      --skips;
    }
    const RECTL c = cell(next++);
    const LONG itemCx = std::max(in.iconCx, r.textWidth);
    l.placed.push_back(itemAt(r, POINTL{c.xLeft + (widest - itemCx) / 2, c.yBottom}));
  }
}

// The other views: one line per record from y = 0 down.
void placeLines(const LayoutInput& in, Layout& l) {
  const ULONG v = l.view;
  // Details lines reach at least across the work area, so a click to the right of the last column
  // still hits the record.
  const LONG lineCx = (v & CV_DETAIL) ? std::max(in.detailsWidth, l.workCx()) : l.workCx();
  // Wider than LONG, so that a very long list runs into bounded() instead of overflowing.
  long long fromTop = 0;
  for (const auto& r : in.records) {
    const LONG indent = (v & CV_TREE) ? bounded(static_cast<long long>(r.depth) * in.treeIndent) : 0;
    const LONG top = bounded(-fromTop);
    const RECTL line{0, top - l.lineHeight, lineCx, top};
    const RECTL text{std::min(indent, lineCx), line.yBottom, lineCx, line.yTop};
    l.placed.push_back(PlacedRecord{r.record, line, line, text});
    fromTop += l.lineHeight;
  }
  l.rowStep = l.lineHeight;
  l.columnStep = CNR_LINE_HEIGHT;
}

// One pass for the present bar flags. The view, the line height and both flags must be set before
// it.
void place(const LayoutInput& in, Layout& l, LONG header) {
  l.work = RECTL{0, l.horizontal ? kBar : 0, std::max<LONG>(0, in.cx - (l.vertical ? kBar : 0)),
                 std::max<LONG>(0, in.cy - header)};
  // In a window too low for its bar and titles the area collapses to zero height instead of a
  // negative one.
  l.work.yBottom = std::min(l.work.yBottom, l.work.yTop);
  l.placed.clear();
  const bool icons = (l.view & CV_ICON) != 0;
  // The lines start at y = 0 and go down, so with a work area 200 high their first viewport runs
  // from -200 to 0.
  l.homeBottom = icons ? 0 : -l.workCy();
  if (icons)
    placeIcons(in, l);
  else
    placeLines(in, l);
  // Starting from the first viewport keeps the extent at least as large as the work area, so an
  // empty container asks for no bars.
  l.extent = RECTL{0, l.homeBottom, l.workCx(), l.homeBottom + l.workCy()};
  for (const auto& p : l.placed) unite(l.extent, p.rect);
}

}  // namespace

// The pointer leads into `placed`, so it lasts only while that vector is left unchanged.
const PlacedRecord* Layout::find(PRECORDCORE r) const {
  auto it = index.find(r);
  return it == index.end() ? nullptr : &placed[it->second];
}

Layout computeLayout(const LayoutInput& in) {
  Layout l;
  // Of several view bits the one the texts are read for wins.
  const ULONG bits = in.attributes;
  l.view = (bits & CV_DETAIL) ? CV_DETAIL
           : (bits & CV_TREE) ? CV_TREE
           : (bits & CV_NAME) ? CV_NAME
           : (bits & CV_TEXT) ? CV_TEXT
                              : CV_ICON;
  l.lineHeight = CNR_LINE_HEIGHT + std::max<LONG>(0, in.lineSpacing);
  const LONG header = headerHeight(in.attributes, l.view);
  const bool sideways = (l.view & (CV_ICON | CV_DETAIL)) != 0;
  // A scroll bar takes room from the other direction, which may call for the
  // other bar too; bars only come, so this settles within three rounds.
  for (int round = 0; round < 3; ++round) {
    place(in, l, header);
    // A bar once shown stays for the later rounds even if the new placing would fit without it;
    // otherwise the flags could swing back and forth.
    const bool vertical = l.vertical || (l.extent.yTop - l.extent.yBottom) > l.workCy();
    const bool horizontal = l.horizontal || (sideways && (l.extent.xRight - l.extent.xLeft) > l.workCx());
    if (vertical == l.vertical && horizontal == l.horizontal) break;
    l.vertical = vertical;
    l.horizontal = horizontal;
  }
  // The last round may have set a flag after placing, so the records are placed once more for the
  // final flags.
  place(in, l, header);
  // Done last because each pass rebuilds `placed`. For a record listed twice, emplace keeps the
  // first place.
  for (std::size_t i = 0; i < l.placed.size(); ++i) l.index.emplace(l.placed[i].record, i);
  return l;
}

// Icons may lie above or left of the first viewport, which makes the minima negative: a work area
// 200 high and an extent from y = -150 to 260 give minY = -60 and maxY = 150.
ScrollRange scrollRange(const Layout& l) {
  const RECTL& e = l.extent;
  return ScrollRange{e.xLeft, std::max(e.xLeft, e.xRight - l.workCx()), l.homeBottom + l.workCy() - e.yTop,
                     std::max(l.homeBottom + l.workCy() - e.yTop, l.homeBottom - e.yBottom)};
}

POINTL clampScroll(const Layout& l, POINTL scroll) {
  const ScrollRange r = scrollRange(l);
  return POINTL{std::clamp(scroll.x, r.minX, r.maxX), std::clamp(scroll.y, r.minY, r.maxY)};
}

POINTL viewportOrigin(const Layout& l, POINTL scroll) { return POINTL{scroll.x, l.homeBottom - scroll.y}; }

// With homeBottom -200 and a scroll of 50 the origin lies at -250, so a line whose top is at -50
// comes out 200 above the bottom of the work area.
RECTL toWindow(const Layout& l, POINTL scroll, const RECTL& ws) {
  const POINTL o = viewportOrigin(l, scroll);
  const LONG dx = l.work.xLeft - o.x, dy = l.work.yBottom - o.y;
  return RECTL{ws.xLeft + dx, ws.yBottom + dy, ws.xRight + dx, ws.yTop + dy};
}

POINTL toWorkspace(const Layout& l, POINTL scroll, POINTL window) {
  const POINTL o = viewportOrigin(l, scroll);
  return POINTL{window.x - l.work.xLeft + o.x, window.y - l.work.yBottom + o.y};
}

PRECORDCORE hitRecord(const Layout& l, POINTL scroll, POINTL window) {
  // Records scrolled beneath the titles or the bars cannot be hit there.
  if (!contains(l.work, window)) return nullptr;
  const POINTL p = toWorkspace(l, scroll, window);
  const bool icons = (l.view & CV_ICON) != 0;
  // The last record drawn lies on top.
  for (auto it = l.placed.rbegin(); it != l.placed.rend(); ++it)
    if (icons ? (contains(it->icon, p) || contains(it->text, p)) : contains(it->rect, p)) return it->record;
  return nullptr;
}

POINTL scrollToShow(const Layout& l, POINTL scroll, const RECTL& ws) {
  POINTL s = scroll;
  // The left edge is tested after the right one, so it wins when the record is wider than the
  // area. The line views keep their sideways scroll.
  if (l.view & CV_ICON) {
    if (ws.xRight > s.x + l.workCx()) s.x = ws.xRight - l.workCx();
    if (ws.xLeft < s.x) s.x = ws.xLeft;
  }
  const LONG top = l.homeBottom + l.workCy();  // viewport top at no scroll
  // For a first viewport from -200 to 0 and a line from -260 to -240, this scrolls to 60. The top
  // is tested last and wins for a record that is too tall.
  if (ws.yBottom < l.homeBottom - s.y) s.y = l.homeBottom - ws.yBottom;
  if (ws.yTop > top - s.y) s.y = top - ws.yTop;
  return clampScroll(l, s);
}

ScrollPart scrollPartAt(const Layout& l, POINTL scroll, POINTL p) {
  // The bar spans just the height of the work area, so the corner where two bars meet belongs to
  // neither.
  if (l.vertical && p.x >= l.work.xRight && p.x < l.work.xRight + kBar && p.y >= l.work.yBottom && p.y < l.work.yTop) {
    const LONG fromTop = alongBar(l, true, p);
    const Thumb t = thumbOf(l, scroll, true);
    if (fromTop < kBar) return ScrollPart::LineUp;
    if (fromTop >= kBar + t.shaft) return ScrollPart::LineDown;
    // For a thumb at offset 20 with length 30, shaft pixels 0 to 19 page up, 20 to 49 are the
    // thumb and the rest page down.
    const LONG inShaft = fromTop - kBar;
    if (inShaft < t.offset) return ScrollPart::PageUp;
    if (inShaft >= t.offset + t.length) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
  }
  if (l.horizontal && p.y >= l.work.yBottom - kBar && p.y < l.work.yBottom && p.x >= l.work.xLeft &&
      p.x < l.work.xRight) {
    const LONG fromLeft = alongBar(l, false, p);
    const Thumb t = thumbOf(l, scroll, false);
    if (fromLeft < kBar) return ScrollPart::LineLeft;
    if (fromLeft >= kBar + t.shaft) return ScrollPart::LineRight;
    const LONG inShaft = fromLeft - kBar;
    if (inShaft < t.offset) return ScrollPart::PageLeft;
    if (inShaft >= t.offset + t.length) return ScrollPart::PageRight;
    return ScrollPart::Thumb;
  }
  return ScrollPart::None;
}

std::optional<POINTL> pointOfScrollPart(const Layout& l, POINTL scroll, ScrollPart part) {
  const bool vertical = part == ScrollPart::LineUp || part == ScrollPart::LineDown || part == ScrollPart::PageUp ||
                        part == ScrollPart::PageDown;
  if (part == ScrollPart::None || part == ScrollPart::Thumb || (vertical ? !l.vertical : !l.horizontal))
    return std::nullopt;
  const Thumb t = thumbOf(l, scroll, vertical);
  LONG along = 0;  // from the bar's start (top or left)
  switch (part) {
    case ScrollPart::LineUp:
    case ScrollPart::LineLeft:
      along = kBar / 2;
      break;
    case ScrollPart::LineDown:
    case ScrollPart::LineRight:
      along = kBar + t.shaft + kBar / 2;
      break;
    case ScrollPart::PageUp:
    case ScrollPart::PageLeft:
      // A thumb at the start of the shaft leaves nothing before it to click.
      if (t.offset == 0) return std::nullopt;
      along = kBar + t.offset / 2;
      break;
    default:
      if (t.offset + t.length >= t.shaft) return std::nullopt;
      along = kBar + (t.offset + t.length + t.shaft) / 2;
      break;
  }
  return pointAlongBar(l, vertical, along);
}

LONG alongBar(const Layout& l, bool vertical, POINTL p) {
  // yTop itself is outside the area, so the topmost pixel, yTop - 1, gives 0.
  return vertical ? l.work.yTop - 1 - p.y : p.x - l.work.xLeft;
}

POINTL pointAlongBar(const Layout& l, bool vertical, LONG along) {
  if (vertical) return POINTL{l.work.xRight + kBar / 2, l.work.yTop - 1 - along};
  return POINTL{l.work.xLeft + along, l.work.yBottom - kBar / 2};
}

LONG positionOfThumb(const Layout& l, bool vertical, LONG offset) {
  const ScrollRange r = scrollRange(l);
  const LONG range = vertical ? r.maxY - r.minY : r.maxX - r.minX;
  // Any scroll will do here, since the length and the shaft do not depend on it.
  const Thumb t = thumbOf(l, POINTL{r.minX, r.minY}, vertical);
  const long long room = t.shaft - t.length;
  if (range <= 0 || room <= 0) return 0;
  const long long at = std::clamp<long long>(offset, 0, room);
  // Rounds up because thumbOf rounds down: with range 250 and room 100, offset 33 gives 83, whose
  // thumb stands at 33, while 82 would show 32.
  return static_cast<LONG>((at * range + room - 1) / room);
}

// Rounds up so that the range divided by the unit fits in 0x7FFF: 32767 gives 1 and 32768 gives 2.
LONG barUnit(LONG range) { return std::max<LONG>(1, (range + 0x7FFE) / 0x7FFF); }

Thumb thumbOf(const Layout& l, POINTL scroll, bool vertical) {
  const ScrollRange r = scrollRange(l);
  const LONG view = vertical ? l.workCy() : l.workCx();
  const LONG range = vertical ? r.maxY - r.minY : r.maxX - r.minX;
  const LONG pos = vertical ? scroll.y - r.minY : scroll.x - r.minX;
  const LONG shaft = std::max<LONG>(0, view - 2 * kBar);
  // With nothing to scroll the thumb fills the shaft, and the divisions below never see a zero.
  if (range <= 0 || view <= 0) return Thumb{0, shaft, shaft};
  // The thumb takes the share of the shaft that the view has of the whole, but at least 8 pixels
  // where the shaft allows: shaft 168, view 200 and range 200 give 84.
  const LONG length =
      std::min(shaft, std::max<LONG>(8, static_cast<LONG>(static_cast<long long>(shaft) * view / (view + range))));
  // In that example position 100 puts the thumb at 84 * 100 / 200 = 42, and the full range sets it
  // flush with the shaft's end.
  const LONG offset =
      static_cast<LONG>(static_cast<long long>(shaft - length) * std::clamp<LONG>(pos, 0, range) / range);
  return Thumb{offset, length, shaft};
}

}  // namespace pm::container
