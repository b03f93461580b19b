// The container's icon-view positions, its work area and extent, and
// scrolling by message, keys, scroll bars and the driver's own verbs.
//
// XT_ID_CNR is 400 by 200 pixels with auto-positioning, XT_ID_CNR2 340 by
// 200 without. Records named "rNN" have the icon text "icon:rNN": 64 pixels,
// so an icon-view cell is 72 wide and 56 high (a 32-pixel icon, a line of
// text, the spacing), five cells a row in XT_ID_CNR.
#include "cnr_fixture.h"

#include <climits>
#include <cstdio>
#include <functional>

using namespace xt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// With the sizes given above, kCellCx is 64 + 8 = 72, kCellCy is 32 + 16 + 8 = 56 and
// kFirstRowBottom is 200 - 4 - 48 = 148: half the spacing is left above the first row, and a
// record is 48 high, its icon and one line of text. Window coordinates start at the bottom left,
// so lower rows have smaller y values.
constexpr LONG kCellCx = 64 + CNR_ICON_SPACING;
constexpr LONG kCellCy = 32 + CNR_LINE_HEIGHT + CNR_ICON_SPACING;
constexpr LONG kFirstRowBottom = 200 - CNR_ICON_SPACING / 2 - 48;

PRECORDCORE core(TestRecord* r) { return &r->core; }

// Two digits keep "icon:rNN" at eight characters, and so at the 64 pixels on which the cell
// arithmetic rests. An index of 100 or more would widen the record and upset the expected places.
std::string nameAt(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "r%02d", i);
  return buf;
}

// A rectangle by its bottom left corner and its size rather than its four edges, so that a failed
// comparison prints a place and a size that can be set against cell() directly.
struct Rect {
  LONG x, y, cx, cy;
  bool operator==(const Rect&) const = default;
};
Rect rectOf(const RECTL& r) { return Rect{r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom}; }
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << "," << r.y << " " << r.cx << "x" << r.cy << ")";
}

// The icon-view cell k of XT_ID_CNR, as a record of 64 by 48 pixels.
Rect cell(int k, int columns = 5) {
  // Cell 6 of five columns, for example, is column 1 of row 1: x = 8 + 72 = 80 and y = 148 - 56 =
  // 92. Rows below the window get negative y values, which is where a record stands until the view
  // is scrolled.
  return Rect{CNR_ICON_SPACING + (k % columns) * kCellCx, kFirstRowBottom - (k / columns) * kCellCy, 64, 48};
}

class ContainerScroll : public CnrTest {
 protected:
  // The returned vector is in insertion order, so rs[i] is the record named by nameAt(i). A count
  // of zero or less adds nothing, which the scroll bar table relies on for its rows of 0 and -1.
  std::vector<TestRecord*> addMany(int n, USHORT id = XT_ID_CNR) {
    std::vector<TestRecord*> out;
    for (int i = 0; i < n; ++i) out.push_back(add(nameAt(i).c_str(), nullptr, CMA_END_RECORD, id));
    return out;
  }
  // The position has to be in ptlIcon before the insertion, since that is when an auto-positioning
  // container either keeps a record's place or assigns it a cell.
  TestRecord* addAt(const char* text, POINTL at, USHORT id = XT_ID_CNR) {
    TestRecord* r = alloc(text, id);
    r->core.ptlIcon = at;
    insert(r, nullptr, CMA_END_RECORD, id);
    return r;
  }
  // A record the driver does not list gives a failure and an empty view instead of ending the
  // test, so the comparisons that follow fail too and name the place.
  pm::driver::RecordView view(TestRecord* r, USHORT id = XT_ID_CNR) {
    for (const auto& v : pm::driver::records(item(id)))
      if (v.record == core(r)) return v;
    ADD_FAILURE() << "no record " << r->text;
    return {};
  }
  // Where the driver reports the record in the window, while ptl() below reads what stands in the
  // record's own ptlIcon. Comparing both with the same cell shows that layout and record agree as
  // long as the view is not scrolled.
  Rect shown(TestRecord* r, USHORT id = XT_ID_CNR) { return rectOf(view(r, id).rect); }
  pm::driver::ContainerScroll scroll(USHORT id = XT_ID_CNR) { return pm::driver::containerScroll(item(id)); }
  Rect ptl(TestRecord* r) { return Rect{r->core.ptlIcon.x, r->core.ptlIcon.y, 64, 48}; }
  // Positive amounts move the viewport down or to the right, so the records move up or left in the
  // window. The return value tells whether the direction was accepted, not whether anything moved.
  BOOL scrollBy(USHORT direction, LONG pixels, USHORT id = XT_ID_CNR) {
    return LONGFROMMR(send(id, CM_SCROLLWINDOW, MPFROMSHORT(direction), MPFROMLONG(pixels)));
  }
  // Gives the container two columns of 300 pixels, 600 together against a window of 400, which
  // forces horizontal scrolling in the details view. The title is static because the inserted
  // columns go on pointing at it after the function returns.
  void addWideColumns() {
    auto* first = static_cast<FIELDINFO*>(PVOIDFROMMP(send(XT_ID_CNR, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2))));
    static char title[] = "Name";
    for (FIELDINFO* f = first; f; f = f->pNextFieldInfo) {
      f->flData = CFA_STRING;
      f->pTitleData = title;
      f->offStruct = kColumnOffset;
      f->cxWidth = 300;
    }
    // The count of 2 has to match the length of the chain allocated above; the insertion takes the
    // whole chain from its first member.
    FIELDINFOINSERT fii{sizeof fii, CMA_END_FIELD, TRUE, 2};
    send(XT_ID_CNR, CM_INSERTDETAILFIELDINFO, first, &fii);
  }
};

TEST_F(ContainerScroll, AutoPositionedIconsFillRowsFromTheTopLeftAroundAKeptPosition) {
  TestRecord* r0 = add("r00");
  TestRecord* kept = addAt("k00", POINTL{cell(1).x, cell(1).y});
  std::vector<TestRecord*> more;
  for (int i = 1; i <= 5; ++i) more.push_back(add(nameAt(i).c_str()));
  // The kept record holds cell 1; the others take the free cells in order and wrap.
  EXPECT_EQ(shown(r0), cell(0));
  EXPECT_EQ(shown(kept), cell(1));
  // Cell 5 is the first of the second row, so the fourth of these records is the one that wraps,
  // to x = 8 and y = 92.
  const int cells[] = {2, 3, 4, 5, 6};
  for (std::size_t i = 0; i < more.size(); ++i) {
    EXPECT_EQ(shown(more[i]), cell(cells[i])) << more[i]->text;
    EXPECT_EQ(ptl(more[i]), cell(cells[i])) << "the place is written into ptlIcon";
  }
  // The icon stands centred over its text.
  const auto v = view(r0);
  // The icon is 32 wide in a cell of 64, which leaves 16 on either side, and it begins one text
  // line above the record's bottom.
  EXPECT_EQ(rectOf(v.iconRect), (Rect{cell(0).x + 16, cell(0).y + CNR_LINE_HEIGHT, 32, 32}));
  RECTL text{};
  QUERYRECORDRECT q{sizeof q, core(r0), FALSE, CMA_TEXT};
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYRECORDRECT, &text, &q)), TRUE);
  EXPECT_EQ(rectOf(text), (Rect{cell(0).x, cell(0).y, 64, CNR_LINE_HEIGHT}));
  EXPECT_FALSE(scroll().vertical.shown);
  EXPECT_FALSE(scroll().horizontal.shown);

  // A narrower window keeps the records it places in tidy rows: three a row now.
  WinSetWindowPos(cnr(), HWND_TOP, 0, 0, 3 * kCellCx + CNR_ICON_SPACING, 200, SWP_SIZE);
  // The window is now 3 * 72 + 8 = 224 wide, and the third cell ends at 8 + 144 + 64 = 216. Seven
  // records make three rows, the lowest at y = 148 - 112 = 36, so no vertical bar appears to take
  // width from the columns.
  EXPECT_EQ(shown(more[0]), cell(2, 3));
  EXPECT_EQ(shown(more[1]), cell(3, 3));
  EXPECT_EQ(shown(kept), cell(1)) << "a kept position stays";
  // Taking a record out lets the others move up.
  PRECORDCORE which[] = {core(r0)};
  send(XT_ID_CNR, CM_REMOVERECORD, which, MPFROM2SHORT(1, CMA_FREE));
  // Cell 0 became free and goes to the first record still placed by the container. Cell 1 remains
  // taken by the kept record, so the next one skips it and lands in cell 2. r0 was freed by the
  // removal and must not be used from here on.
  EXPECT_EQ(shown(more[0]), cell(0, 3));
  EXPECT_EQ(shown(more[1]), cell(2, 3));
}

TEST_F(ContainerScroll, WithoutAutoPositionRecordsStayPutUntilArrangedOrMovedByTheOwner) {
  // Without auto-positioning the insertion leaves ptlIcon as it is, and a record that was given no
  // place has zero in both coordinates.
  std::vector<TestRecord*> rs = addMany(3, XT_ID_CNR2);
  for (TestRecord* r : rs) EXPECT_EQ(shown(r, XT_ID_CNR2), (Rect{0, 0, 64, 48})) << "stacked at the origin";

  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR2, CM_ARRANGE)), TRUE);
  for (int i = 0; i < 3; ++i) {
    // Four columns fit in 340 pixels: the fourth cell ends at 8 + 216 + 64 = 288, a fifth would
    // end at 360.
    EXPECT_EQ(shown(rs[i], XT_ID_CNR2), cell(i, 4));
    EXPECT_EQ(ptl(rs[i]), cell(i, 4));
  }
  TestRecord* late = add("r03", nullptr, CMA_END_RECORD, XT_ID_CNR2);
  EXPECT_EQ(shown(late, XT_ID_CNR2), (Rect{0, 0, 64, 48})) << "arranging does not place later records";

  // The owner moves a record and says so.
  late->core.ptlIcon = POINTL{200, 20};
  PRECORDCORE which[] = {core(late)};
  // The new place was written straight into the record. CMA_REPOSITION tells the container that
  // ptlIcon has changed and the record is to be shown there.
  send(XT_ID_CNR2, CM_INVALIDATERECORD, which, MPFROM2SHORT(1, CMA_REPOSITION));
  EXPECT_EQ(shown(late, XT_ID_CNR2), (Rect{200, 20, 64, 48}));
}

TEST_F(ContainerScroll, AClickSelectsAnIconWhereItIsDrawnAndNowhereElse) {
  std::vector<TestRecord*> rs = addMany(8);
  // Record 6 stands in the second row and second column, at (80,92). Its icon spans x 96 to 128
  // and y 108 to 140, so the click goes to (112,124).
  const RECTL icon = view(rs[6]).iconRect;
  pm::driver::clickContainer(dlg_, XT_ID_CNR, POINTL{(icon.xLeft + icon.xRight) / 2, (icon.yBottom + icon.yTop) / 2});
  EXPECT_NE(core(rs[6])->flRecordAttr & CRA_SELECTED, 0u);
  // Drops the events of the selecting click, so that the empty list expected further down speaks
  // of the white space clicks alone.
  take();

  // Between two cells, and beside an icon above its (narrower) text: white space.
  const Rect c1 = cell(1);
  // Cell 1 starts at (80,148). The first point is (76,178), in the gap after cell 0, which ends at
  // 72. The second is (82,188): inside the record's 64 by 48 rectangle, but left of the icon,
  // which starts at 96, and above the text, which ends at 164.
  const POINTL blanks[] = {{c1.x - CNR_ICON_SPACING / 2, c1.y + 30}, {c1.x + 2, c1.y + 40}};
  for (POINTL p : blanks) pm::driver::clickContainer(dlg_, XT_ID_CNR, p);
  EXPECT_THAT(take(), IsEmpty());
  // Clicking white space also leaves the earlier selection standing.
  EXPECT_NE(core(rs[6])->flRecordAttr & CRA_SELECTED, 0u);

  // The text is part of the record too.
  pm::driver::clickContainer(dlg_, XT_ID_CNR, POINTL{c1.x + 32, c1.y + 8}, true);
  // The point (112,156) lies in the text line, y 148 to 164. With the last argument true the click
  // also opens the record, so an "enter" event is expected besides the selection.
  auto events = take();
  EXPECT_THAT(events, ::testing::Contains("enter r01 mouse"));
  EXPECT_THAT(events, ::testing::Contains("emphasis r01 1 on"));
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(ContainerScroll, ScrollBarsShowWhenRecordsOverflowTheWorkArea) {
  // One layout and the bars it should bring up. A record count of 0 in the icon view, or of -1,
  // stands for a single record placed by hand in the loop.
  struct Case {
    const char* what;
    ULONG view;
    int records;
    bool vertical, horizontal;
  };
  const Case cases[] = {
      {"icon view, two rows", CV_ICON, 10, false, false},
      {"icon view, six rows", CV_ICON, 30, true, false},
      {"text view, twelve lines fill it", CV_TEXT, 12, false, false},
      {"text view, thirteen lines", CV_TEXT, 13, true, false},
      {"name view, a long line does not scroll sideways", CV_NAME, 1, false, false},
      {"icon view, a record kept far right", CV_ICON, 0, false, true},
      {"icon view, a record at the largest coordinates", CV_ICON, -1, true, true},
      {"details view, columns wider than the window", CV_DETAIL, 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an empty container: a count of 0 removes all records here and all
    // columns in the next message. Columns left over from an earlier row would otherwise widen the
    // details view.
    send(XT_ID_CNR, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    send(XT_ID_CNR, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, CMA_FREE));
    setView(c.view);
    addMany(c.records);
    // At eight pixels a character this text needs more than the 400 pixels of the window, yet the
    // name view is expected to show no horizontal bar for it.
    if (c.view == CV_NAME) add("a name far wider than the container's four hundred pixels, sixty");
    if (c.view == CV_ICON && c.records == 0) addAt("k00", POINTL{600, 100});
    if (c.records < 0) addAt("far", POINTL{INT32_MAX, INT32_MIN});  // held at the farthest place the control keeps
    if (c.view == CV_DETAIL) addWideColumns();
    const auto s = scroll();
    EXPECT_EQ(s.vertical.shown, c.vertical);
    EXPECT_EQ(s.horizontal.shown, c.horizontal);
    // A bar takes its 16 pixels from the other dimension: a vertical one leaves a work area 384
    // wide, a horizontal one a work area 184 high.
    const LONG workCx = s.work.xRight - s.work.xLeft, workCy = s.work.yTop - s.work.yBottom;
    EXPECT_EQ(workCx, 400 - (c.vertical ? CNR_SCROLLBAR_SIZE : 0));
    EXPECT_EQ(workCy, 200 - (c.horizontal ? CNR_SCROLLBAR_SIZE : 0));
    // The range is the part of the extent that the work area cannot show. Thirteen text lines, for
    // instance, are 208 pixels in 200, a range of 8, while twelve lines are 192 and fit.
    EXPECT_EQ(s.vertical.range, s.extentCy - workCy);
    EXPECT_EQ(s.horizontal.range, s.extentCx - workCx);
    EXPECT_EQ(s.vertical.range > 0, c.vertical);
    EXPECT_EQ(s.horizontal.range > 0, c.horizontal);
  }
  // Reads the state left by the last row of the table, so the details view case has to stay last.
  EXPECT_EQ(scroll().extentCx, 600) << "two columns of 300 pixels";
}

TEST_F(ContainerScroll, SizesBeyondAScreenAreHeldToOne) {
  CNRINFO ci{};
  ci.cb = sizeof ci;
  ci.cyLineSpacing = INT32_MAX;
  ci.slBitmapOrIconX = ci.slBitmapOrIconY = SHRT_MAX;
  ci.flWindowAttr = CV_TEXT;
  // The three flags name the fields of ci that are to be taken over; the rest of the zeroed
  // structure has no effect.
  send(XT_ID_CNR, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_LINESPACING | CMA_SLBITMAPORICON | CMA_FLWINDOWATTR));
  std::vector<TestRecord*> rs = addMany(3);
  // The line spacing is held to 1024 pixels, so a line takes 16 + 1024 = 1040 and the third one
  // ends at 200 - 3120 = -2920.
  EXPECT_EQ(shown(rs[2]).y, 200 - 3 * (CNR_LINE_HEIGHT + 1024));
  setView(CV_ICON);
  EXPECT_EQ(rectOf(view(rs[0]).iconRect).cx, 1024);
  setView(CV_DETAIL);
  addWideColumns();
  // Walks the inserted columns, from CMA_FIRST on by CMA_NEXT with the previous column as the
  // starting point, until the query gives null. The widths are written directly into the
  // container's own FIELDINFO structures, and the extent queried afterwards already reflects them.
  for (FIELDINFO* f = static_cast<FIELDINFO*>(
           PVOIDFROMMP(send(XT_ID_CNR, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST))));
       f; f = static_cast<FIELDINFO*>(PVOIDFROMMP(send(XT_ID_CNR, CM_QUERYDETAILFIELDINFO, f, MPFROMSHORT(CMA_NEXT)))))
    f->cxWidth = 0xFFFFFFFF;
  // Each width is held to 65535 pixels, which gives 131070 for the two; the widths as written
  // would add up to more than 32 bits can hold.
  EXPECT_EQ(scroll().extentCx, 2 * 0xFFFF);
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(ContainerScroll, ScrollWindowMovesTheViewportWithinTheExtent) {
  setView(CV_TEXT);
  std::vector<TestRecord*> rs = addMany(30);  // 480 pixels of lines in 200
  ASSERT_EQ(scroll().vertical.range, 280);
  take();
  EXPECT_EQ(scrollBy(CMA_VERTICAL, 40), TRUE);
  EXPECT_EQ(scroll().vertical.position, 40);
  // The first line's bottom stood at 184 and is now at 224, entirely above the window's top edge
  // at 200.
  EXPECT_EQ(shown(rs[0]).y, 200 - CNR_LINE_HEIGHT + 40);
  // A strip one pixel high just under the top edge. After scrolling by 40 the line of r01 spans y
  // 208 to 224 and that of r02 spans 192 to 208, so the strip meets r02.
  QUERYRECFROMRECT top{sizeof top, RECTL{0, 198, 10, 199}, CMA_PARTIAL};
  EXPECT_EQ(nameOf(static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_QUERYRECORDFROMRECT, CMA_FIRST_RECORD, &top))), "r02");

  // The viewport in workspace coordinates is the origin the container information gives.
  RECTL ws{};
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYVIEWPORTRECT, &ws, MPFROM2SHORT(CMA_WORKSPACE, FALSE))), TRUE);
  CNRINFO info{};
  send(XT_ID_CNR, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
  // Workspace y is 0 at the top of the extent and falls downwards. The viewport's bottom is
  // therefore -(200 + 40) = -240, and its width is 384 because the vertical bar is showing.
  EXPECT_EQ(rectOf(ws), (Rect{0, -240, 384, 200}));
  EXPECT_EQ(info.ptlOrigin.x, ws.xLeft);
  EXPECT_EQ(info.ptlOrigin.y, ws.yBottom);

  // Beyond either end it stops there; sideways there is nothing to scroll in the text view.
  scrollBy(CMA_VERTICAL, 1000);
  EXPECT_EQ(scroll().vertical.position, 280);
  scrollBy(CMA_VERTICAL, -1000);
  EXPECT_EQ(scroll().vertical.position, 0);
  // A valid direction is answered with TRUE even where there is no range to scroll. Nothing moves,
  // and no event is expected for it in the list below.
  EXPECT_EQ(scrollBy(CMA_HORIZONTAL, 50), TRUE);
  for (LONG extreme : {INT32_MAX, INT32_MIN}) scrollBy(CMA_VERTICAL, extreme);
  EXPECT_EQ(scroll().vertical.position, 0) << "the largest amounts stop at the ends too";
  EXPECT_EQ(scrollBy(0, 50), FALSE) << "no direction";
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYVIEWPORTRECT, nullptr, MPFROM2SHORT(CMA_WINDOW, FALSE))), FALSE);
  // The owner is told the distance really moved, not the one asked for: from 40 a request of 1000
  // reports 240, and the way back reports -280. The two refused messages add nothing.
  EXPECT_THAT(take(), ElementsAre("scroll v 40", "scroll v 240", "scroll v -280", "scroll v 280", "scroll v -280"));

  // Setting the origin scrolls too.
  info.ptlOrigin = POINTL{0, -300};
  send(XT_ID_CNR, CM_SETCNRINFO, &info, MPFROMLONG(CMA_PTLORIGIN));
  // An origin of y = -300 puts the bottom of the 200 pixel viewport at 300 below the top of the
  // extent, a position of 100.
  EXPECT_EQ(scroll().vertical.position, 100);
  info.ptlOrigin = POINTL{INT32_MAX, INT32_MIN};
  send(XT_ID_CNR, CM_SETCNRINFO, &info, MPFROMLONG(CMA_PTLORIGIN));
  // An origin beyond the extent is held to it in each direction: vertically at the range of 280,
  // sideways at 0 because the text view has no horizontal range.
  EXPECT_EQ(scroll().vertical.position, 280);
  EXPECT_EQ(scroll().horizontal.position, 0);
  // A new view starts at the top.
  setView(CV_NAME);
  EXPECT_EQ(scroll().vertical.position, 0);
}

TEST_F(ContainerScroll, KeysMoveTheCursorAndScrollItIntoView) {
  setView(CV_TEXT);
  std::vector<TestRecord*> rs = addMany(30);
  // The rows run in order on one container, so each position also depends on where the row before
  // left the view.
  struct Case {
    int from;
    USHORT key;
    int to;
    LONG position;  // pixels scrolled afterwards
  };
  const Case lines[] = {
      {0, VK_END, 29, 280},    {29, VK_HOME, 0, 0},
      {0, VK_PAGEDOWN, 12, 8},  // twelve lines a page; the thirteenth line is half in view
      {12, VK_DOWN, 13, 24},   {13, VK_PAGEUP, 1, 16},
  };
  for (const auto& c : lines) {
    pm::driver::pressOnRecord(dlg_, XT_ID_CNR, core(rs[c.from]), c.key);
    EXPECT_NE(core(rs[c.to])->flRecordAttr & CRA_CURSORED, 0u) << "key " << c.key << " from " << c.from;
    EXPECT_EQ(scroll().vertical.position, c.position) << "key " << c.key << " from " << c.from;
  }

  // The icon view moves by rows and columns; three rows make a page. The
  // record four rows down needs the view scrolled until its bottom shows.
  setView(CV_ICON);
  // The row with index 4 has its bottom at 148 - 224 = -76, so 76 pixels bring it to the window's
  // lower edge.
  constexpr LONG kFourthRowScroll = 4 * kCellCy - kFirstRowBottom;
  // Five records stand in a row, so a page of three rows moves the cursor by 15, from 6 to 21. The
  // moves after that stay within view and leave the position at 76.
  const Case icons[] = {
      {0, VK_DOWN, 5, 0},
      {5, VK_RIGHT, 6, 0},
      {6, VK_PAGEDOWN, 21, kFourthRowScroll},
      {21, VK_UP, 16, kFourthRowScroll},
      {16, VK_LEFT, 15, kFourthRowScroll},
  };
  for (const auto& c : icons) {
    pm::driver::pressOnRecord(dlg_, XT_ID_CNR, core(rs[c.from]), c.key);
    EXPECT_NE(core(rs[c.to])->flRecordAttr & CRA_CURSORED, 0u) << "icon key " << c.key << " from " << c.from;
    EXPECT_EQ(scroll().vertical.position, c.position) << "icon key " << c.key << " from " << c.from;
  }
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(ContainerScroll, ScrollBarArrowsScrollALineAndTheShaftAPage) {
  setView(CV_TEXT);
  addMany(30);
  take();
  using Part = pm::driver::ScrollBarPart;
  struct Case {
    Part part;
    LONG position;
  };
  // A page is twelve whole lines, 192 pixels, rather than the full 200 of the work area. The
  // second page down has just 280 - 208 = 72 left to go, and the last page up likewise ends at 0.
  const Case cases[] = {{Part::LineDown, 16}, {Part::PageDown, 208}, {Part::PageDown, 280},
                        {Part::LineUp, 264},  {Part::PageUp, 72},    {Part::PageUp, 0}};
  for (const auto& c : cases) {
    pm::driver::clickScrollBar(dlg_, XT_ID_CNR, c.part);
    EXPECT_EQ(scroll().vertical.position, c.position) << static_cast<int>(c.part);
  }
  EXPECT_THAT(take(), ElementsAre("scroll v 16", "scroll v 192", "scroll v 72", "scroll v -16", "scroll v -192",
                                  "scroll v -72"));
  EXPECT_THAT(failures_, IsEmpty());

  // The thumb tells where the view is; no shaft above it at the top, no bar sideways.
  EXPECT_EQ(scroll().vertical.thumbOffset, 0);
  scrollBy(CMA_VERTICAL, 280);
  // The shaft is the bar without its two arrows, 200 - 32 = 168 pixels. At the end of the range
  // the thumb's lower edge meets the end of the shaft.
  EXPECT_EQ(scroll().vertical.thumbOffset + scroll().vertical.thumbLength, 200 - 2 * CNR_SCROLLBAR_SIZE);
  scrollBy(CMA_VERTICAL, -280);
  pm::driver::clickScrollBar(dlg_, XT_ID_CNR, Part::PageUp);
  pm::driver::clickScrollBar(dlg_, XT_ID_CNR, Part::LineLeft);
  // One failure comes from each of the last two clicks. The assertion stops the test before
  // failures_[1] is read from a list that is too short.
  ASSERT_EQ(failures_.size(), 2u);
  EXPECT_THAT(failures_[1], ::testing::HasSubstr("no such part"));
}

TEST_F(ContainerScroll, TheDriverScrollsARecordIntoViewBeforeActingOnIt) {
  setView(CV_TEXT);
  std::vector<TestRecord*> rs = addMany(30);
  take();
  pm::driver::selectRecord(dlg_, XT_ID_CNR, core(rs[25]));
  EXPECT_NE(core(rs[25])->flRecordAttr & CRA_SELECTED, 0u);
  EXPECT_EQ(scroll().vertical.position, 26 * CNR_LINE_HEIGHT - 200);
  pm::driver::openRecord(dlg_, XT_ID_CNR, core(rs[0]));
  auto events = take();
  // Removes the events whose text begins with "emphasis"; rfind with position 0 tests just the
  // start of the string. What is left shows that the view scrolls back before the record is
  // opened.
  std::erase_if(events, [](const std::string& e) { return e.rfind("emphasis", 0) == 0; });
  EXPECT_THAT(events, ElementsAre("scroll v 216", "scroll v -216", "enter r00 mouse"));

  // Sideways in the details view: the arrow keys scroll the columns.
  setView(CV_DETAIL);
  addWideColumns();
  pm::driver::pressOnRecord(dlg_, XT_ID_CNR, core(rs[0]), VK_RIGHT);
  EXPECT_EQ(scroll().horizontal.position, CNR_LINE_HEIGHT);
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(ContainerScroll, AThumbDragScrollsOnTheWayAndTheWheelScrollsLines) {
  setView(CV_TEXT);
  addMany(30);  // 480 pixels of lines in 200: a range of 280, a thumb of 70 in a shaft of 168
  take();
  // The distance the thumb can travel: 168 - 70 = 98 pixels for a range of 280, so a pixel of the
  // thumb stands for about 2.86 pixels of the view.
  const LONG room = 200 - 2 * CNR_SCROLLBAR_SIZE - scroll().vertical.thumbLength;
  ASSERT_EQ(room, 98);
  struct Case {
    const char* what;
    bool wheel;
    LONG amount;  // the thumb's offset, or wheel notches
    LONG position, thumbOffset;
  };
  // The rows build on each other. From 140 a notch adds one line of 16 to make 156, whose thumb
  // offset is 156 * 98 / 280 = 54.6, cut to 54. Offset 54 alone would translate to about 154, so
  // the click row shows that a thumb which is not moved does not reset the position.
  const Case cases[] = {
      {"the thumb to the shaft's end", false, room, 280, room},
      {"back to the top", false, 0, 0, 0},
      {"half way", false, room / 2, 140, room / 2},
      {"one notch down", true, 1, 156, 54},
      {"a click on the thumb leaves the view", false, 54, 156, 54},
      {"two notches down", true, 2, 156 + 2 * CNR_LINE_HEIGHT, 65},
      {"up past the top", true, -20, 0, 0},
      {"the thumb dragged beyond the shaft", false, 3 * room, 280, room},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.wheel)
      pm::driver::turnWheel(dlg_, XT_ID_CNR, static_cast<int>(c.amount));
    else
      pm::driver::dragScrollThumb(dlg_, XT_ID_CNR, true, c.amount);
    EXPECT_EQ(scroll().vertical.position, c.position);
    EXPECT_EQ(scroll().vertical.thumbOffset, c.thumbOffset);
  }
  auto events = take();
  // Keeps the events of the first drag. If there were fewer than four, resize would add empty
  // strings and the comparison would fail in the ordinary way.
  events.resize(4);
  // The first drag moved the view at each step of the pointer, not only at the end.
  EXPECT_THAT(events, ElementsAre("scroll v 69", "scroll v 71", "scroll v 69", "scroll v 71"));
  EXPECT_THAT(failures_, IsEmpty());

  // No horizontal bar: nothing to drag.
  pm::driver::dragScrollThumb(dlg_, XT_ID_CNR, false, 10);
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_THAT(failures_[0], ::testing::HasSubstr("no such scroll bar"));
}

TEST_F(ContainerScroll, ABarPositionBeyondTheRangeStopsAtItsEnd) {
  setView(CV_TEXT);
  addMany(30);
  WinSendMsg(cnr(), WM_VSCROLL, MPFROMSHORT(0), MPFROM2SHORT(0x7FFF, SB_SLIDERPOSITION));
  EXPECT_EQ(scroll().vertical.position, 280);
  WinSendMsg(cnr(), WM_VSCROLL, MPFROMSHORT(0), MPFROM2SHORT(0xFFFF, SB_SLIDERTRACK));
  // Read as a signed value, 0xFFFF would be -1 and would take the view back to the top.
  EXPECT_EQ(scroll().vertical.position, 280) << "positions are unsigned";
  WinSendMsg(cnr(), WM_VSCROLL, MPFROMSHORT(0), MPFROM2SHORT(0, 99));
  // The position sent along is 0, so a handler that ignored the command code would have moved the
  // view.
  EXPECT_EQ(scroll().vertical.position, 280) << "an unknown command does nothing";
}

// Columns "Name" (as wide as its texts), "Number" (250 pixels, right),
// an invisible one and "Notes" (200, centred at the bottom); a split bar
// at 60 pixels with "Name" left of it.
class DetailsSplit : public ContainerScroll {
 public:
  void SetUp() override {
    ContainerScroll::SetUp();
    // The records come before the columns' measurements are checked, since the "Name" column has a
    // width of 0 and takes its size from their texts.
    for (int i = 0; i < 3; ++i) rs_.push_back(add(nameAt(i).c_str()));
    auto* first = static_cast<FIELDINFO*>(PVOIDFROMMP(send(XT_ID_CNR, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(4))));
    struct Spec {
      const char* title;
      ULONG data, title_, offset, width;
    };
    static const Spec specs[] = {
        {"Name", CFA_STRING | CFA_LEFT | CFA_SEPARATOR, CFA_LEFT, kColumnOffset, 0},
        {"Number", CFA_ULONG | CFA_RIGHT, CFA_CENTER | CFA_HORZSEPARATOR, kNumberOffset, 250},
        {"Hidden", CFA_STRING | CFA_INVISIBLE, 0, kColumnOffset, 90},
        {"Notes", CFA_STRING | CFA_CENTER | CFA_BOTTOM, CFA_RIGHT, kColumnOffset, 200},
    };
    // The chain of four allocated fields is filled in step with the four specifications; adding a
    // row to the table means raising the count in both messages as well.
    FIELDINFO* f = first;
    for (const Spec& spec : specs) {
      fields_.push_back(f);
      f->flData = spec.data;
      f->flTitle = spec.title_;
      f->pTitleData = const_cast<char*>(spec.title);
      f->offStruct = spec.offset;
      f->cxWidth = spec.width;
      f = f->pNextFieldInfo;
    }
    FIELDINFOINSERT fii{sizeof fii, CMA_END_FIELD, TRUE, 4};
    send(XT_ID_CNR, CM_INSERTDETAILFIELDINFO, first, &fii);
    // The split bar comes after the insertion because its last left column must be one the
    // container already holds; a foreign column is refused.
    split(fields_[0], 60);
    take();
  }
  // Also switches to the details view with column headings, as the window attributes are set in
  // the same message.
  void split(PFIELDINFO last, LONG x) {
    CNRINFO ci{};
    ci.cb = sizeof ci;
    ci.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
    ci.pFieldInfoLast = last;
    ci.xVertSplitbar = x;
    send(XT_ID_CNR, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR | CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
  }
  pm::driver::DetailsView details() { return pm::driver::containerDetails(cnr()); }
  // Has one entry for each column, the invisible one included. That one has no width, so it shares
  // its x with the column after it.
  std::vector<LONG> xs() {
    std::vector<LONG> out;
    for (const auto& c : details().columns) out.push_back(c.x);
    return out;
  }
  BOOL scrollPane(USHORT pane, LONG pixels) {
    return LONGFROMMR(send(XT_ID_CNR, CM_HORZSCROLLSPLITWINDOW, MPFROMSHORT(pane), MPFROMLONG(pixels)));
  }
  std::vector<TestRecord*> rs_;
  // The container owns these columns. Once one is removed with CMA_FREE, its entry here must no
  // longer be used.
  std::vector<PFIELDINFO> fields_;
};

TEST_F(DetailsSplit, ColumnsStandAtTheirWidthsOnEitherSideOfTheSplitBar) {
  const auto d = details();
  ASSERT_TRUE(d.shown);
  ASSERT_EQ(d.columns.size(), 4u);
  // "name:r00" is eight characters: 64 pixels and a character either side.
  const LONG widths[] = {80, 250, 0, 200};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.columns[i].width, widths[i]) << i;
    EXPECT_EQ(d.columns[i].left, i == 0) << i;
  }
  EXPECT_EQ(d.columns[0].title, "Name");
  EXPECT_EQ(d.columns[1].dataFlags & (CFA_LEFT | CFA_RIGHT | CFA_CENTER), CFA_RIGHT);
  EXPECT_EQ(d.columns[1].titleFlags, CFA_CENTER | CFA_HORZSEPARATOR);
  EXPECT_TRUE(d.split);
  EXPECT_EQ(d.splitX, 60);
  EXPECT_EQ(rectOf(d.leftPane), (Rect{0, CNR_SCROLLBAR_SIZE, 60, 200 - CNR_TITLE_HEIGHT - CNR_SCROLLBAR_SIZE}));
  EXPECT_EQ(rectOf(d.rightPane), (Rect{64, CNR_SCROLLBAR_SIZE, 336, 200 - CNR_TITLE_HEIGHT - CNR_SCROLLBAR_SIZE}));
  // The right pane begins at 64, behind the bar of 4 pixels, and "Number" adds 250 to reach 314
  // for the last two. Nothing is scrolled yet.
  EXPECT_THAT(xs(), ElementsAre(0, 64, 314, 314));
  // The left pane holds 80 pixels in 60; the right one 450 in 336.
  EXPECT_EQ(d.leftRange, 20);
  EXPECT_EQ(d.rightRange, 114);
  EXPECT_EQ(scroll().horizontal.range, 114) << "the control's bar scrolls the right pane";

  // Each pane scrolls on its own.
  pm::driver::dragScrollThumb(dlg_, XT_ID_CNR, false, 400);
  // The drag goes past the end of the shaft and leaves the right pane at its full range of 114.
  // The "Name" column in the left pane stays at 0.
  EXPECT_THAT(xs(), ElementsAre(0, 64 - 114, 314 - 114, 314 - 114));
  EXPECT_EQ(scrollPane(CMA_LEFT, 50), TRUE);
  EXPECT_EQ(details().leftScroll, 20) << "held to the left pane's range";
  EXPECT_EQ(scrollPane(CMA_RIGHT, -14), TRUE);
  // The left pane is now 20 in, and the right one went back from 114 to 100.
  EXPECT_THAT(xs(), ElementsAre(-20, 64 - 100, 314 - 100, 314 - 100));
  EXPECT_EQ(scrollPane(CMA_VERTICAL, 10), FALSE);
  auto events = take();
  EXPECT_EQ(events.back(), "scroll h -14");
  // The left pane's event also reports the 20 pixels moved rather than the 50 requested. The
  // refused request above leaves no event behind "scroll h -14".
  EXPECT_EQ(events[events.size() - 2], "scroll h 20");
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(DetailsSplit, WhereThereIsNoSplitBar) {
  struct Case {
    const char* what;
    std::function<void(DetailsSplit&)> change;
    bool split;
    LONG splitX;
  };
  // The changes are applied one after another to the same container. The last row frees the "Name"
  // column that the others use through fields_[0], so new rows have to go before it.
  const Case cases[] = {
      {"the bar beyond the window stands at its right edge", [](DetailsSplit& t) { t.split(t.fields_[0], 5000); }, true,
       400 - CNR_SPLITBAR_WIDTH},
      {"a negative position hides it", [](DetailsSplit& t) { t.split(t.fields_[0], -1); }, false, 0},
      {"no last column hides it", [](DetailsSplit& t) { t.split(nullptr, 60); }, false, 0},
      {"the last column taken out hides it",
       [](DetailsSplit& t) {
         // The row before left no split bar, so one is set up again first; otherwise the removal
         // would have nothing to hide.
         t.split(t.fields_[0], 60);
         PFIELDINFO which[] = {t.fields_[0]};
         t.send(XT_ID_CNR, CM_REMOVEDETAILFIELDINFO, which, MPFROM2SHORT(1, CMA_FREE));
       },
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*this);
    const auto d = details();
    EXPECT_EQ(d.split, c.split);
    EXPECT_EQ(d.splitX, c.splitX);
    if (!d.split) {
      for (const auto& col : d.columns) EXPECT_FALSE(col.left);
      EXPECT_EQ(d.rightPane.xLeft, 0) << "the columns fill the work area";
      EXPECT_EQ(d.columns.front().x, 0);
      EXPECT_EQ(scrollPane(CMA_LEFT, 10), FALSE) << "no pane to scroll";
    }
  }
  setView(CV_ICON);
  // The details layout is reported as shown just while the details view is on, even though the
  // columns are still inserted.
  EXPECT_FALSE(details().shown);
}

}  // namespace
