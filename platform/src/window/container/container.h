// Internal interface of the container control for the driver's verbs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pm/win_container.h"
#include "window/container/layout.h"

namespace pm::container {

MRESULT ContainerWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct ShownRecord {
  PRECORDCORE record;
  int depth;
  ULONG attributes;
  std::string text;
  std::vector<std::string> columns;
  HPOINTER icon;
  HBITMAP bitmap;
  std::optional<RECTL> rect;      // window coordinates, when shown in the current view
  std::optional<RECTL> iconRect;  // icon view: where the icon is drawn
};

struct ScrollBarState {
  bool shown = false;
  LONG position = 0;     // pixels scrolled from the top (the left)
  LONG range = 0;        // the largest position
  LONG thumbOffset = 0;  // the thumb in the shaft between the arrows
  LONG thumbLength = 0;
};

struct ScrollState {
  RECTL work{};                     // where records are shown (window coordinates)
  LONG extentCx = 0, extentCy = 0;  // the records with the first viewport
  POINTL origin{};                  // workspace point at the work area's bottom left
  ScrollBarState vertical, horizontal;
};

// The details view's columns as drawn, with the split bar and its panes.
struct DetailsColumn {
  std::string title;
  ULONG dataFlags = 0;   // FIELDINFO.flData: the data's alignment and separators
  ULONG titleFlags = 0;  // FIELDINFO.flTitle
  LONG x = 0;            // window coordinates, scrolled with its pane
  LONG width = 0;
  bool left = false;  // left of the split bar
};

struct DetailsState {
  std::vector<DetailsColumn> columns;
  bool split = false;
  LONG splitX = 0;                // the bar's left edge (window coordinates)
  RECTL leftPane{}, rightPane{};  // window coordinates; the left one empty without a split
  LONG leftScroll = 0, leftRange = 0;
  LONG rightScroll = 0, rightRange = 0;
};

bool isContainer(HWND hwnd);
// None for a window that is no container or a view that is not the details view.
std::optional<DetailsState> detailsState(HWND hwnd);
std::vector<ShownRecord> shownRecords(HWND hwnd);
bool hasRecord(HWND hwnd, PRECORDCORE record);
std::optional<std::string> shownText(HWND hwnd, PRECORDCORE record, ULONG view);
std::optional<std::string> shownColumn(HWND hwnd, PRECORDCORE record, ULONG column);
std::vector<std::string> columnTitles(HWND hwnd);
std::string title(HWND hwnd);
// The middle of a record's icon or line (window coordinates); a point of
// white space for 0. None when the record is not in the work area.
std::optional<POINTL> pointOf(HWND hwnd, PRECORDCORE record);
// Scrolls so that the record is shown whole; false when it is not shown in this view.
bool revealRecord(HWND hwnd, PRECORDCORE record);
std::optional<ScrollState> scrollState(HWND hwnd);
std::optional<POINTL> pointOfScrollBar(HWND hwnd, ScrollPart part);
// The middle of a bar's thumb and how far the thumb stands into its shaft;
// none when the bar is not shown.
struct ThumbPoint {
  POINTL point;
  LONG offset;
};
std::optional<ThumbPoint> pointOfThumb(HWND hwnd, bool vertical);
// Ends a direct edit with `text` (CN_REALLOCPSZ, then CN_ENDEDIT); false when
// no edit is open or the owner refused the text.
bool finishEdit(HWND hwnd, const std::string& text);

}  // namespace pm::container
