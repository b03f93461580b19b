// The user driver's verbs for lists, combination boxes, menus and notebooks,
// and the read-back of their state. Like the rest of the driver they act
// through the real input path (focus, mouse and keyboard messages) and
// report what a person could not do (a hidden or disabled control, an item
// that is not there) through pm::driver::fail. Call them on the thread that
// owns the windows, as the driver's scripts run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pm/driver.h"
#include "pm/win_controls.h"

namespace pm::driver {

// Lists and combination boxes. A list item is clicked (the focus moves to
// the list, LN_SELECT follows); a combination box item is picked from the
// open list (CBN_LBSELECT when the selection changes, then CBN_ENTER).
void chooseItem(HWND hwndDlg, USHORT id, LONG index);
void chooseItem(HWND hwndDlg, USHORT id, std::string_view text);  // the first item with exactly this text
// A double click on a list item: it is selected and LN_ENTER follows.
void enterItem(HWND hwndDlg, USHORT id, LONG index);
inline void chooseItem(const Window& dlg, USHORT id, LONG index) { chooseItem(dlg.hwnd(), id, index); }
inline void chooseItem(const Window& dlg, USHORT id, std::string_view text) { chooseItem(dlg.hwnd(), id, text); }
inline void enterItem(const Window& dlg, USHORT id, LONG index) { enterItem(dlg.hwnd(), id, index); }

// Menus.
struct MenuItemView {
  USHORT id;
  std::string text;
  bool checked;
  bool disabled;
  bool separator;
  USHORT parentId;  // the submenu item holding it, 0 at the top of the menu
};
// Every item of a menu window and its submenus, depth first.
std::vector<MenuItemView> menuItems(HWND hwndMenu);
// Chooses an item of a frame's action bar (hwnd: the frame or the menu
// itself): WM_INITMENU for each submenu opened on the way, then the command
// to the menu's owner. A disabled item or submenu is a failure.
void pickMenuItem(HWND hwndFrameOrMenu, USHORT id);

// The popup on screen (WinPopupMenu) with its items as they were shown.
bool popupShown();
std::vector<MenuItemView> popupItems();
USHORT popupPreselected();
// Chooses an item of the popup: it goes away and the command reaches its owner.
void pickPopupItem(USHORT id);
// Closes the popup without a choice (Esc).
void dismissPopup();

// Notebooks.
struct PageView {
  ULONG id;
  USHORT style;
  std::string tabText;
  std::string statusText;
  HWND window;
};
std::vector<PageView> pages(HWND hwndBook);
ULONG topPage(HWND hwndBook);
// Clicks the page's tab: the focus moves to the notebook and the page turns
// (BKN_PAGESELECTED when the top page changes).
void turnPage(HWND hwndBook, ULONG pageId);
void turnPageByTab(HWND hwndBook, std::string_view tabText);

// Multi-line entry fields: the whole text, line ends as LF.
std::string mleText(HWND hwndMle);

}  // namespace pm::driver
