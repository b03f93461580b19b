// Internal interface of the container control for the driver's verbs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pm/win_container.h"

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
};

bool isContainer(HWND hwnd);
std::vector<ShownRecord> shownRecords(HWND hwnd);
bool hasRecord(HWND hwnd, PRECORDCORE record);
std::optional<std::string> shownText(HWND hwnd, PRECORDCORE record, ULONG view);
std::optional<std::string> shownColumn(HWND hwnd, PRECORDCORE record, ULONG column);
std::vector<std::string> columnTitles(HWND hwnd);
std::string title(HWND hwnd);
// The middle of a record's line (window coordinates); a point of white space for 0.
std::optional<POINTL> pointOf(HWND hwnd, PRECORDCORE record);
// Ends a direct edit with `text` (CN_REALLOCPSZ, then CN_ENDEDIT); false when
// no edit is open or the owner refused the text.
bool finishEdit(HWND hwnd, const std::string& text);

}  // namespace pm::container
