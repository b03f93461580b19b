// The user driver's verbs for containers, drag and drop, value sets, spin
// buttons and sliders, and the read-back of what these controls show.
// Like the rest of the driver they act through the real input path (focus,
// mouse and keyboard messages) and report what a person could not do (a
// hidden or disabled control, a record that is not in the container)
// through pm::driver::fail.
#pragma once

#include <string>
#include <vector>

#include "pm/driver.h"
#include "pm/win_container.h"
#include "pm/win_dragdrop.h"
#include "pm/win_slider.h"
#include "pm/win_spinbutton.h"
#include "pm/win_valueset.h"

namespace pm::driver {

// ---------------------------------------------------------------------------
// Containers: what is shown.
struct RecordView {
  PRECORDCORE record;
  int depth;                         // 0 for records at the top, 1 for their children ...
  ULONG attributes;                  // CRA_* emphasis and attributes
  std::string text;                  // the text shown in the current view (details: the first column)
  std::vector<std::string> columns;  // details view: each column's text
  HPOINTER icon;                     // the icon shown (the mini icon with CCS_MINIICONS), 0 with CA_DRAWBITMAP
  HBITMAP bitmap;                    // the bitmap shown with CA_DRAWBITMAP, else 0
  bool shown = false;                // in the current view (not a child of a collapsed record, not filtered)
  RECTL rect{};                      // where it is drawn (window coordinates; may lie outside the work area)
  RECTL iconRect{};                  // icon view: the icon within rect
};
// Every record in item order, depth first (children behind their parent,
// shown or not).
std::vector<RecordView> records(HWND hwndCnr);
// The text of one record in a view (CV_ICON, CV_NAME, CV_TEXT, CV_TREE) or
// column c of the details view; as last shown (after insertion or
// CM_INVALIDATERECORD).
std::string shownText(HWND hwndCnr, PRECORDCORE record, ULONG view);
std::string shownColumn(HWND hwndCnr, PRECORDCORE record, ULONG column);
std::vector<std::string> columnTitles(HWND hwndCnr);
std::string containerTitle(HWND hwndCnr);
ULONG windowAttributes(HWND hwndCnr);  // CNRINFO.flWindowAttr

// Scrolling as shown: the work area, the extent of the records, and each bar.
struct ScrollBarView {
  bool shown = false;
  LONG position = 0;     // pixels scrolled from the top (vertical) or the left
  LONG range = 0;        // the largest position
  LONG thumbOffset = 0;  // the thumb within the shaft between the arrows
  LONG thumbLength = 0;
};
struct ContainerScroll {
  RECTL work{};                     // where records are shown (window coordinates)
  LONG extentCx = 0, extentCy = 0;  // the records' extent, the first viewport included
  POINTL origin{};                  // CNRINFO.ptlOrigin: workspace point at the work area's bottom left
  ScrollBarView vertical, horizontal;
};
ContainerScroll containerScroll(HWND hwndCnr);

// The details view as drawn: each column at its width (FIELDINFO.cxWidth, or
// as wide as its texts), where it stands, and the split bar with its panes.
struct DetailsColumnView {
  std::string title;
  ULONG dataFlags = 0;   // FIELDINFO.flData (CFA_LEFT, CFA_RIGHT, CFA_CENTER, CFA_TOP ... CFA_SEPARATOR)
  ULONG titleFlags = 0;  // FIELDINFO.flTitle
  LONG x = 0;            // window coordinates, scrolled with its pane
  LONG width = 0;
  bool left = false;  // left of the split bar
};
struct DetailsView {
  bool shown = false;  // the container shows its details view
  std::vector<DetailsColumnView> columns;
  bool split = false;                    // a split bar is shown (CNRINFO.pFieldInfoLast and xVertSplitbar)
  LONG splitX = 0;                       // its left edge (window coordinates), CNR_SPLITBAR_WIDTH wide
  RECTL leftPane{}, rightPane{};         // window coordinates; the left one empty without a split bar
  LONG leftScroll = 0, leftRange = 0;    // pixels the left pane is scrolled, and the most it can be
  LONG rightScroll = 0, rightRange = 0;  // the right pane (the whole view without a split bar)
};
DetailsView containerDetails(HWND hwndCnr);

// Containers: what a person does. `record` 0 means white space.
void selectRecord(HWND hwndDlg, USHORT id, PRECORDCORE record);                // a click
void openRecord(HWND hwndDlg, USHORT id, PRECORDCORE record);                  // a double click: CN_ENTER
void recordContextMenu(HWND hwndDlg, USHORT id, PRECORDCORE record);           // button 2: CN_CONTEXTMENU
void pressOnRecord(HWND hwndDlg, USHORT id, PRECORDCORE record, USHORT vkey);  // cursor there, then the key
// A click (or double click) at a point of the container, wherever it is:
// a record, white space or a scroll bar.
void clickContainer(HWND hwndDlg, USHORT id, POINTL point, bool twice = false);
// A click on a part of a scroll bar; a failure when the bar is not shown
// (or, for the shaft, when the thumb leaves no room that way).
enum class ScrollBarPart { LineUp, LineDown, PageUp, PageDown, LineLeft, LineRight, PageLeft, PageRight };
void clickScrollBar(HWND hwndDlg, USHORT id, ScrollBarPart part);
// A drag of a scroll bar's thumb until it stands `thumbOffset` pixels into
// its shaft: button 1 pressed on the thumb, the pointer moved along the bar
// in steps (the control tells itself SB_SLIDERTRACK at each), released there
// (SB_SLIDERPOSITION). A failure when the bar is not shown.
void dragScrollThumb(HWND hwndDlg, USHORT id, bool vertical, LONG thumbOffset);
// The mouse wheel turned over the control by `notches` (positive: towards
// the end): a line down (or up) for each, as WM_VSCROLL.
void turnWheel(HWND hwndDlg, USHORT id, int notches);
// The verbs that point at a record scroll it into view first, as a person does.
// Direct editing of a record's text in the current view (Alt+click): the
// owner sees CN_BEGINEDIT, CN_REALLOCPSZ and CN_ENDEDIT. Read-only records
// and read-only containers refuse it (a failure).
void editRecordText(HWND hwndDlg, USHORT id, PRECORDCORE record, const std::string& text);

// ---------------------------------------------------------------------------
// Drag and drop. A plan is the path the pointer takes once the drag has
// started; it is played inside DrgDrag.
struct DragStep {
  enum class Kind { Over, Help, Drop, Cancel };
  Kind kind;
  HWND target = 0;
  POINTL point{};  // window coordinates of the target
};

class DragPlan {
 public:
  DragPlan& over(HWND target, LONG x, LONG y);
  DragPlan& overRecord(HWND hwndCnr, PRECORDCORE record);  // 0: white space of the container
  DragPlan& overItem(HWND hwndValueSet, USHORT row, USHORT column);
  DragPlan& help();    // F1: DM_DROPHELP, the drag ends
  DragPlan& drop();    // button 2 released
  DragPlan& cancel();  // Esc
  // The operation the modifier keys choose (DO_COPY with Ctrl, DO_MOVE with Shift ...).
  DragPlan& operation(USHORT op);

  const std::vector<DragStep>& steps() const { return steps_; }
  USHORT op() const { return op_; }

 private:
  std::vector<DragStep> steps_;
  USHORT op_ = DO_DEFAULT;
};

struct DragResult {
  bool started = false;        // the owner answered the gesture with DrgDrag
  HWND droppedOn = 0;          // DrgDrag's result
  std::vector<ULONG> answers;  // each DM_DRAGOVER answer, in order
  HPOINTER image = 0;          // the first drag image
  ULONG itemCount = 0;
};

// Starts the drag gesture on a record (or value-set item), then plays the plan.
DragResult dragRecord(HWND hwndDlg, USHORT id, PRECORDCORE record, const DragPlan& plan);
DragResult dragValueSetItem(HWND hwndDlg, USHORT id, USHORT row, USHORT column, const DragPlan& plan);
// The gesture on any window at (x, y) of it.
DragResult dragFrom(HWND hwndSource, LONG x, LONG y, const DragPlan& plan);

// ---------------------------------------------------------------------------
// Value sets.
void chooseValueSetItem(HWND hwndDlg, USHORT id, USHORT row, USHORT column);  // a click: VN_SELECT
void openValueSetItem(HWND hwndDlg, USHORT id, USHORT row, USHORT column);    // a double click: VN_ENTER

// Spin buttons: `steps` clicks on the up arrow (negative: the down arrow),
// each SPBN_UPARROW / SPBN_DOWNARROW, then SPBN_ENDSPIN.
void spin(HWND hwndDlg, USHORT id, int steps);
std::string spinText(HWND hwndDlg, USHORT id);

// Sliders: the arm is dragged to increment `position` (SLN_SLIDERTRACK on
// the way, SLN_CHANGE when released).
void slide(HWND hwndDlg, USHORT id, USHORT position);

inline void selectRecord(const Window& d, USHORT id, PRECORDCORE r) { selectRecord(d.hwnd(), id, r); }
inline void openRecord(const Window& d, USHORT id, PRECORDCORE r) { openRecord(d.hwnd(), id, r); }
inline void recordContextMenu(const Window& d, USHORT id, PRECORDCORE r) { recordContextMenu(d.hwnd(), id, r); }
inline DragResult dragRecord(const Window& d, USHORT id, PRECORDCORE r, const DragPlan& p) {
  return dragRecord(d.hwnd(), id, r, p);
}
inline void chooseValueSetItem(const Window& d, USHORT id, USHORT row, USHORT col) {
  chooseValueSetItem(d.hwnd(), id, row, col);
}
inline void spin(const Window& d, USHORT id, int steps) { spin(d.hwnd(), id, steps); }
inline void slide(const Window& d, USHORT id, USHORT position) { slide(d.hwnd(), id, position); }

}  // namespace pm::driver

namespace pm::driver::detail {
// DrgDrag takes the plan the driver armed for the calling thread (false: none).
bool takeDragPlan(DragPlan& plan);
void noteDragResult(const DragResult& result);
}  // namespace pm::driver::detail
