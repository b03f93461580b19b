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

bool isContainer(HWND hwnd);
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
// Ends a direct edit with `text` (CN_REALLOCPSZ, then CN_ENDEDIT); false when
// no edit is open or the owner refused the text.
bool finishEdit(HWND hwnd, const std::string& text);

}  // namespace pm::container
