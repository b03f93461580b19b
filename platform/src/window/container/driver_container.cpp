// The user driver's verbs for containers, drags, value sets, spin buttons and
// sliders: mouse and keyboard input at the places the controls' layouts give.
#include "pm/driver_container.h"

#include <cstdlib>
#include <optional>

#include "window/container/container.h"
#include "window/slider/slider.h"
#include "window/spinbutton/spinbutton.h"
#include "window/valueset/valueset.h"

namespace pm::driver {

namespace {

// Delivers what the last input left queued. Owner code can run in here and destroy windows, which
// is why several gestures ask WinIsWindow again before they send more.
void pump() { pm::win::dispatchPending(); }

// Packs window coordinates as mouse messages carry them, x in the low half and y in the high one.
// The casts keep the low 16 bits, so -1 travels as 0xFFFF and has to be read back as signed.
MPARAM at(POINTL pt) { return MPFROM2SHORT(static_cast<USHORT>(pt.x), static_cast<USHORT>(pt.y)); }

std::string idText(USHORT id) { return std::to_string(id); }

// The control a person can act on, or 0 after reporting why not.
HWND usable(HWND hwndDlg, USHORT id, const char* verb) {
  const HWND h = WinWindowFromID(hwndDlg, id);
  if (!h) {
    fail(std::string(verb) + ": no control " + idText(id));
    return 0;
  }
  // WinSendMsg reaches hidden and disabled windows too, so the limits a real pointer meets have to
  // be checked here.
  if (!WinIsWindowVisible(h) || !WinIsWindowEnabled(h)) {
    fail(std::string(verb) + ": control " + idText(id) + " is hidden or disabled");
    return 0;
  }
  return h;
}

// Moves the focus as a press of the button would, before the press itself is sent. Static controls
// and those with DLGC_NOPOINTERFOCUS leave it where it is, and a control that already has it gets
// no second focus change. The pump lets the focus messages finish before the caller goes on.
void focusLikeClick(HWND h) {
  const ULONG code = LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr));
  if (!(code & (DLGC_STATIC | DLGC_NOPOINTERFOCUS)) && WinQueryFocus(HWND_DESKTOP) != h) WinSetFocus(HWND_DESKTOP, h);
  pump();
}

// Where a person points for a record, or for white space when record is 0.
std::optional<POINTL> recordPoint(HWND cnr, PRECORDCORE record, const char* verb) {
  if (!pm::container::isContainer(cnr)) {
    fail(std::string(verb) + ": the window is no container");
    return std::nullopt;
  }
  if (record && !pm::container::hasRecord(cnr, record)) {
    fail(std::string(verb) + ": the record is not in the container");
    return std::nullopt;
  }
  // White space is looked for at the present scroll, while a record is scrolled into view first.
  if (record) {
    pm::container::revealRecord(cnr, record);
    pump();
    // The pump may have run owner code that removed the record or closed the window, so the checks
    // above no longer hold.
    if (!WinIsWindow(0, cnr) || !pm::container::hasRecord(cnr, record)) {
      fail(std::string(verb) + ": the record went away while it was scrolled into view");
      return std::nullopt;
    }
  }
  // Asked for after the scrolling, since window coordinates move with it.
  auto pt = pm::container::pointOf(cnr, record);
  if (!pt)
    fail(std::string(verb) +
         (record ? ": the record is not shown in this view" : ": the container has no white space left"));
  return pt;
}

std::optional<POINTL> itemPoint(HWND vs, USHORT row, USHORT column, const char* verb) {
  auto pt = pm::valueset::pointOf(vs, row, column);
  if (!pt) fail(std::string(verb) + ": no item " + std::to_string(row) + "," + std::to_string(column));
  return pt;
}

// Carries a drag between runGesture, which arms the plan, and the code that performs the drag,
// which fetches it with takeDragPlan and leaves the outcome with noteDragResult.
struct DragSlot {
  std::optional<DragPlan> armed;
  std::optional<DragResult> result;
};
// One slot per thread, so the drag has to run on the thread that started the gesture.
thread_local DragSlot dragSlot;

// The plan is armed before the first message because the source may start dragging while it
// handles either one. The result of an earlier gesture is cleared at the same point, so it cannot
// be taken for this one's.
DragResult runGesture(HWND source, POINTL pt, const DragPlan& plan) {
  dragSlot.armed = plan;
  dragSlot.result.reset();
  focusLikeClick(source);
  WinSendMsg(source, WM_BUTTON2DOWN, at(pt), nullptr);
  pump();
  if (WinIsWindow(0, source)) WinSendMsg(source, WM_BEGINDRAG, at(pt), MPFROMLONG(FALSE));
  pump();
  // Without a noted result the caller gets a default DragResult.
  DragResult out = dragSlot.result.value_or(DragResult{});
  // A plan that nobody took must not stay armed, or the next drag on this thread would follow it.
  dragSlot.armed.reset();
  dragSlot.result.reset();
  return out;
}

// A double click goes out as press, release, WM_BUTTON1DBLCLK, release: the double-click message
// stands in for the second press. Any step may close the window, for instance when the owner
// reacts to the click, so the rest is dropped once the handle is gone.
void buttonClick(HWND h, POINTL pt, bool twice) {
  WinSendMsg(h, WM_BUTTON1DOWN, at(pt), nullptr);
  pump();
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1UP, at(pt), nullptr);
  pump();
  if (!twice || !WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1DBLCLK, at(pt), nullptr);
  pump();
  if (!WinIsWindow(0, h)) return;
  WinSendMsg(h, WM_BUTTON1UP, at(pt), nullptr);
  pump();
}

}  // namespace

// --- Drag plans ----------------------------------------------------------------

DragPlan& DragPlan::over(HWND target, LONG x, LONG y) {
  // Steps are kept in the order of the calls, and returning the plan itself lets them be chained.
  steps_.push_back(DragStep{DragStep::Kind::Over, target, POINTL{x, y}});
  return *this;
}

// The point is worked out now, while the plan is built, and the container may scroll for it.
// Records that move later do not change the stored step.
DragPlan& DragPlan::overRecord(HWND hwndCnr, PRECORDCORE record) {
  auto pt = recordPoint(hwndCnr, record, "drag over");
  return over(hwndCnr, pt ? pt->x : 0, pt ? pt->y : 0);
}

DragPlan& DragPlan::overItem(HWND hwndValueSet, USHORT row, USHORT column) {
  auto pt = itemPoint(hwndValueSet, row, column, "drag over");
  return over(hwndValueSet, pt ? pt->x : 0, pt ? pt->y : 0);
}

DragPlan& DragPlan::help() {
  steps_.push_back(DragStep{DragStep::Kind::Help});
  return *this;
}

DragPlan& DragPlan::drop() {
  steps_.push_back(DragStep{DragStep::Kind::Drop});
  return *this;
}

DragPlan& DragPlan::cancel() {
  steps_.push_back(DragStep{DragStep::Kind::Cancel});
  return *this;
}

// Not a step but one value for the whole plan, so its place in the chain does not matter and the
// last call wins.
DragPlan& DragPlan::operation(USHORT op) {
  op_ = op;
  return *this;
}

namespace detail {

// Hands the plan out once. A second drag within the same gesture gets false and has its `plan`
// left untouched.
bool takeDragPlan(DragPlan& plan) {
  if (!dragSlot.armed) return false;
  plan = *dragSlot.armed;
  dragSlot.armed.reset();
  return true;
}

// Picked up by runGesture after its last pump; a later call replaces an earlier result.
void noteDragResult(const DragResult& result) { dragSlot.result = result; }

}  // namespace detail

// Takes a window handle instead of a dialog and id, so it makes the checks of usable itself. The
// point is in the source's window coordinates.
DragResult dragFrom(HWND hwndSource, LONG x, LONG y, const DragPlan& plan) {
  if (!WinIsWindow(0, hwndSource) || !WinIsWindowVisible(hwndSource) || !WinIsWindowEnabled(hwndSource)) {
    fail("drag: the source window is hidden, disabled or none");
    return {};
  }
  return runGesture(hwndSource, POINTL{x, y}, plan);
}

// A null record starts the drag on white space.
DragResult dragRecord(HWND hwndDlg, USHORT id, PRECORDCORE record, const DragPlan& plan) {
  const HWND cnr = usable(hwndDlg, id, "dragRecord");
  if (!cnr) return {};
  auto pt = recordPoint(cnr, record, "dragRecord");
  if (!pt) return {};
  return runGesture(cnr, *pt, plan);
}

DragResult dragValueSetItem(HWND hwndDlg, USHORT id, USHORT row, USHORT column, const DragPlan& plan) {
  const HWND vs = usable(hwndDlg, id, "dragValueSetItem");
  if (!vs) return {};
  auto pt = itemPoint(vs, row, column, "dragValueSetItem");
  if (!pt) return {};
  return runGesture(vs, *pt, plan);
}

// --- Containers ------------------------------------------------------------------

std::vector<RecordView> records(HWND hwndCnr) {
  std::vector<RecordView> out;
  // A record without a rectangle is still listed, with the flag false and the rectangle zero, so
  // readers have to test the flag before they use the coordinates.
  for (auto& r : pm::container::shownRecords(hwndCnr))
    out.push_back(RecordView{r.record, r.depth, r.attributes, r.text, r.columns, r.icon, r.bitmap, r.rect.has_value(),
                             r.rect.value_or(RECTL{}), r.iconRect.value_or(RECTL{})});
  return out;
}

ContainerScroll containerScroll(HWND hwndCnr) {
  ContainerScroll out;
  auto s = pm::container::scrollState(hwndCnr);
  if (!s) return out;
  auto bar = [](const pm::container::ScrollBarState& b) {
    return ScrollBarView{b.shown, b.position, b.range, b.thumbOffset, b.thumbLength};
  };
  out.work = s->work;
  out.extentCx = s->extentCx;
  out.extentCy = s->extentCy;
  out.origin = s->origin;
  out.vertical = bar(s->vertical);
  out.horizontal = bar(s->horizontal);
  return out;
}

DetailsView containerDetails(HWND hwndCnr) {
  DetailsView out;
  auto d = pm::container::detailsState(hwndCnr);
  if (!d) return out;
  // Set past the check above, so a details view without columns can be told from no details view
  // at all.
  out.shown = true;
  for (const auto& c : d->columns)
    out.columns.push_back(DetailsColumnView{c.title, c.dataFlags, c.titleFlags, c.x, c.width, c.left});
  out.split = d->split;
  out.splitX = d->splitX;
  out.leftPane = d->leftPane;
  out.rightPane = d->rightPane;
  out.leftScroll = d->leftScroll;
  out.leftRange = d->leftRange;
  out.rightScroll = d->rightScroll;
  out.rightRange = d->rightRange;
  return out;
}

// A missing text and an empty one both come back as the empty string.
std::string shownText(HWND hwndCnr, PRECORDCORE record, ULONG view) {
  return pm::container::shownText(hwndCnr, record, view).value_or("");
}

std::string shownColumn(HWND hwndCnr, PRECORDCORE record, ULONG column) {
  return pm::container::shownColumn(hwndCnr, record, column).value_or("");
}

std::vector<std::string> columnTitles(HWND hwndCnr) { return pm::container::columnTitles(hwndCnr); }

std::string containerTitle(HWND hwndCnr) { return pm::container::title(hwndCnr); }

// The structure starts zeroed, so a window that does not fill it in yields 0.
ULONG windowAttributes(HWND hwndCnr) {
  CNRINFO info{};
  WinSendMsg(hwndCnr, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
  return info.flWindowAttr;
}

void selectRecord(HWND hwndDlg, USHORT id, PRECORDCORE record) {
  const HWND cnr = usable(hwndDlg, id, "selectRecord");
  if (!cnr) return;
  auto pt = recordPoint(cnr, record, "selectRecord");
  if (!pt) return;
  focusLikeClick(cnr);
  buttonClick(cnr, *pt, false);
}

void clickContainer(HWND hwndDlg, USHORT id, POINTL point, bool twice) {
  const HWND cnr = usable(hwndDlg, id, "clickContainer");
  if (!cnr) return;
  RECTL rc{};
  WinQueryWindowRect(cnr, &rc);
  // The right and top edges are outside: in a window 200 wide, x may run from 0 to 199.
  if (!pm::container::isContainer(cnr) || point.x < 0 || point.y < 0 || point.x >= rc.xRight || point.y >= rc.yTop) {
    fail("clickContainer: the point lies outside the container");
    return;
  }
  focusLikeClick(cnr);
  buttonClick(cnr, point, twice);
}

void clickScrollBar(HWND hwndDlg, USHORT id, ScrollBarPart part) {
  using pm::container::ScrollPart;
  // The value of a ScrollBarPart is the index into this table, so both must keep the same order; a
  // part added there needs its entry here.
  static constexpr ScrollPart kParts[] = {ScrollPart::LineUp,   ScrollPart::LineDown, ScrollPart::PageUp,
                                          ScrollPart::PageDown, ScrollPart::LineLeft, ScrollPart::LineRight,
                                          ScrollPart::PageLeft, ScrollPart::PageRight};
  const HWND cnr = usable(hwndDlg, id, "clickScrollBar");
  if (!cnr) return;
  auto pt = pm::container::pointOfScrollBar(cnr, kParts[static_cast<int>(part)]);
  if (!pt) {
    fail("clickScrollBar: the container shows no such part of a scroll bar");
    return;
  }
  focusLikeClick(cnr);
  buttonClick(cnr, *pt, false);
}

// thumbOffset is where the thumb should end up, in pixels from the start of the shaft, and not a
// scroll position.
void dragScrollThumb(HWND hwndDlg, USHORT id, bool vertical, LONG thumbOffset) {
  const HWND cnr = usable(hwndDlg, id, "dragScrollThumb");
  if (!cnr) return;
  auto from = pm::container::pointOfThumb(cnr, vertical);
  if (!from) {
    fail("dragScrollThumb: the container shows no such scroll bar");
    return;
  }
  focusLikeClick(cnr);
  WinSendMsg(cnr, WM_BUTTON1DOWN, at(from->point), nullptr);
  pump();
  // The pointer keeps its place in the thumb on the way.
  const LONG distance = thumbOffset - from->offset;
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step) {
    if (!WinIsWindow(0, cnr)) return;
    // Multiplying before dividing makes the last step land exactly on the distance: for 50 pixels
    // the stops are 12, 25, 37 and 50.
    const LONG along = distance * step / kSteps;
    // A thumb's offset grows downwards on a vertical bar while window y grows upwards, hence the
    // minus.
    const POINTL p =
        vertical ? POINTL{from->point.x, from->point.y - along} : POINTL{from->point.x + along, from->point.y};
    // The last step is the release at the target, after three moves with the button held.
    WinSendMsg(cnr, step == kSteps ? WM_BUTTON1UP : WM_MOUSEMOVE, at(p), nullptr);
    pump();
  }
}

void turnWheel(HWND hwndDlg, USHORT id, int notches) {
  const HWND cnr = usable(hwndDlg, id, "turnWheel");
  if (!cnr) return;
  // Positive notches scroll down, with one line message for each notch; 0 sends nothing.
  const USHORT command = notches > 0 ? SB_LINEDOWN : SB_LINEUP;
  for (int i = 0; i < std::abs(notches) && WinIsWindow(0, cnr); ++i) {
    WinSendMsg(cnr, WM_VSCROLL, MPFROMSHORT(0), MPFROM2SHORT(0, command));
    pump();
  }
}

void openRecord(HWND hwndDlg, USHORT id, PRECORDCORE record) {
  const HWND cnr = usable(hwndDlg, id, "openRecord");
  if (!cnr) return;
  auto pt = recordPoint(cnr, record, "openRecord");
  if (!pt) return;
  focusLikeClick(cnr);
  buttonClick(cnr, *pt, true);
}

void recordContextMenu(HWND hwndDlg, USHORT id, PRECORDCORE record) {
  const HWND cnr = usable(hwndDlg, id, "recordContextMenu");
  if (!cnr) return;
  auto pt = recordPoint(cnr, record, "recordContextMenu");
  if (!pt) return;
  focusLikeClick(cnr);
  WinSendMsg(cnr, WM_BUTTON2DOWN, at(*pt), nullptr);
  pump();
  if (!WinIsWindow(0, cnr)) return;
  WinSendMsg(cnr, WM_BUTTON2UP, at(*pt), nullptr);
  pump();
  if (!WinIsWindow(0, cnr)) return;
  {
    // The pointer is moved to the click in desktop coordinates, so an owner that asks for its
    // position to place a menu finds it over the record. `pt` stays in window coordinates for the
    // message below.
    POINTL desk = *pt;
    WinMapWindowPoints(cnr, HWND_DESKTOP, &desk, 1);
    WinSetPointerPos(HWND_DESKTOP, desk.x, desk.y);
  }
  WinSendMsg(cnr, WM_CONTEXTMENU, at(*pt), MPFROMLONG(FALSE));
  pump();
}

void pressOnRecord(HWND hwndDlg, USHORT id, PRECORDCORE record, USHORT vkey) {
  const HWND cnr = usable(hwndDlg, id, "pressOnRecord");
  if (!cnr || !recordPoint(cnr, record, "pressOnRecord")) return;
  focusLikeClick(cnr);
  // The cursor is put on the record so that the key finds it there; for a null record it stays
  // where it is.
  if (record) WinSendMsg(cnr, CM_SETRECORDEMPHASIS, record, MPFROM2SHORT(TRUE, CRA_CURSORED));
  pump();
  // sendKey is given no window, so the focus has to be in place by now.
  sendKey(KC_VIRTUALKEY, 0, vkey);
  pump();
}

void editRecordText(HWND hwndDlg, USHORT id, PRECORDCORE record, const std::string& text) {
  const HWND cnr = usable(hwndDlg, id, "editRecordText");
  if (!cnr || !recordPoint(cnr, record, "editRecordText")) return;
  // recordPoint accepts a null record as white space, so it has to be turned away here.
  if (!record) {
    fail("editRecordText: white space has no text to edit");
    return;
  }
  focusLikeClick(cnr);
  CNREDITDATA ed{sizeof(CNREDITDATA), cnr, record, nullptr, nullptr, 0, 0};
  // The text can be handed over only once an edit is open, so a refusal ends the verb here.
  if (!LONGFROMMR(WinSendMsg(cnr, CM_OPENEDIT, &ed, nullptr))) {
    fail("editRecordText: the record cannot be edited (read-only)");
    return;
  }
  pump();
  pm::container::finishEdit(cnr, text);
  pump();
}

// --- Value sets ------------------------------------------------------------------

void chooseValueSetItem(HWND hwndDlg, USHORT id, USHORT row, USHORT column) {
  const HWND vs = usable(hwndDlg, id, "chooseValueSetItem");
  if (!vs) return;
  auto pt = itemPoint(vs, row, column, "chooseValueSetItem");
  if (!pt) return;
  // Checked before any input is sent, so a disabled item leaves the focus and the selection alone.
  if (LONGFROMMR(WinSendMsg(vs, VM_QUERYITEMATTR, MPFROM2SHORT(row, column), nullptr)) & VIA_DISABLED) {
    fail("chooseValueSetItem: the item is disabled");
    return;
  }
  focusLikeClick(vs);
  buttonClick(vs, *pt, false);
}

void openValueSetItem(HWND hwndDlg, USHORT id, USHORT row, USHORT column) {
  const HWND vs = usable(hwndDlg, id, "openValueSetItem");
  if (!vs) return;
  auto pt = itemPoint(vs, row, column, "openValueSetItem");
  if (!pt) return;
  focusLikeClick(vs);
  buttonClick(vs, *pt, true);
}

// --- Spin buttons and sliders ------------------------------------------------------

void spin(HWND hwndDlg, USHORT id, int steps) {
  const HWND sb = usable(hwndDlg, id, "spin");
  if (!sb) return;
  if (!pm::spinbutton::isSpinButton(sb)) {
    fail("spin: control " + idText(id) + " is no spin button");
    return;
  }
  // The arrows of a master leave the focus in the servant they turn.
  if (!pm::spinbutton::servantHasFocus(sb)) focusLikeClick(sb);
  RECTL rc{};
  WinQueryWindowRect(sb, &rc);
  // Aims at the middle of the arrow strip along the right edge, in its upper half to spin up and
  // its lower half to spin down: in a control 20 high that is y = 15 or y = 5.
  const POINTL arrow{rc.xRight - SPB_ARROW_WIDTH / 2, steps >= 0 ? rc.yTop * 3 / 4 : rc.yTop / 4};
  // Each step is a full press and release; 0 steps send none, though the focus may have moved
  // already.
  for (int i = 0; i < (steps >= 0 ? steps : -steps); ++i) {
    WinSendMsg(sb, WM_BUTTON1DOWN, at(arrow), nullptr);
    pump();
    if (!WinIsWindow(0, sb)) return;
    WinSendMsg(sb, WM_BUTTON1UP, at(arrow), nullptr);
    pump();
  }
}

std::string spinText(HWND hwndDlg, USHORT id) {
  // Zeroed, so a query that fills in nothing returns the empty string. A longer text is cut to
  // what fits with its terminator.
  char buffer[256] = {};
  WinQueryDlgItemText(hwndDlg, id, sizeof buffer, buffer);
  return buffer;
}

void slide(HWND hwndDlg, USHORT id, USHORT position) {
  const HWND sl = usable(hwndDlg, id, "slide");
  if (!sl) return;
  // The arm's present increment, since the drag has to begin on the arm.
  const ULONG from =
      LONGFROMMR(WinSendMsg(sl, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
  auto start = pm::slider::pointOf(sl, static_cast<USHORT>(from));
  auto end = pm::slider::pointOf(sl, position);
  // Both ends are settled before the press, so a bad position does not leave a drag half done.
  if (!start || !end) {
    fail("slide: control " + idText(id) + " has no increment " + std::to_string(position));
    return;
  }
  focusLikeClick(sl);
  WinSendMsg(sl, WM_BUTTON1DOWN, at(*start), nullptr);
  pump();
  WinSendMsg(sl, WM_MOUSEMOVE, at(*end), nullptr);
  pump();
  WinSendMsg(sl, WM_BUTTON1UP, at(*end), nullptr);
  pump();
}

}  // namespace pm::driver
