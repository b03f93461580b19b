// What the menu windows offer the rest of the controls area (the driver).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pm/win.h"
#include "window/controls/menu_items.h"

namespace pm::controls {

bool isMenu(HWND hwnd);
// The items of a menu window (empty when it is none).
std::vector<MenuEntry> menuEntries(HWND hwndMenu);
// The resource id the menu was loaded from (the id of a submenu's item).
USHORT menuResourceId(HWND hwndMenu);
// The window commands of this menu go to: the owner of its top menu.
HWND menuCommandTarget(HWND hwndMenu);

// The popup on screen, as it was when WinPopupMenu showed it.
struct PopupItem {
  USHORT id;
  std::string text;
  USHORT style;
  USHORT attr;
  USHORT parentId;  // the cascade item holding it, 0 at the top
  HWND submenu;     // the cascade's menu window when it is one
};
struct PopupSnapshot {
  HWND menu;
  HWND owner;
  HWND parent;
  LONG x;
  LONG y;
  LONG idPreselect;
  ULONG options;
  USHORT resourceId;
  std::vector<PopupItem> items;  // depth first
};
std::optional<PopupSnapshot> currentPopup();
void endPopup();

}  // namespace pm::controls
