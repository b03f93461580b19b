// Menus: action bars loaded into frames, popup menus and their cascades.
// Items carry an id, a text, MIS_* styles and MIA_* attributes; a submenu is
// a menu window of its own, owned by the menu that holds it. Choosing an
// item sends WM_COMMAND (source menu) to the owner of the top menu; opening a
// submenu or a popup sends WM_INITMENU first.
#include <map>
#include <mutex>
#include <thread>

#include "pm/resources.h"
#include "window/controls/controls.h"
#include "window/controls/control_support.h"
#include "window/controls/menus.h"

namespace pm::controls {

namespace {

// One per menu window, made in WM_CREATE and dropped in WM_DESTROY. Having one is what makes a
// window a menu for isMenu.
struct MenuState {
  MenuItems items;
  USHORT resourceId = 0;
};

StateStore<MenuState>& states() {
  static StateStore<MenuState> store;
  return store;
}

// The menu that really holds the item, which may be a submenu of the one asked, and the item
// itself. entry points into that menu's vector, so it holds good until an item is inserted there
// or erased.
struct Found {
  HWND menu = 0;
  MenuEntry* entry = nullptr;
};

// Looks through the menu's own items first and then goes into each submenu in order, so an id used
// twice is found at the higher level. An empty result has a null entry.
Found findItem(HWND hwndMenu, USHORT id, bool includeSubmenus, int depth = 0) {
  auto* st = states().find(hwndMenu);
  // The depth limit ends the search should submenus refer to each other in a circle. A submenu
  // handle that is no menu window has no state and ends its branch here too.
  if (!st || depth > 16) return {};
  if (auto* e = st->items.find(id)) return {hwndMenu, e};
  if (!includeSubmenus) return {};
  for (std::size_t i = 0; i < st->items.size(); ++i) {
    const HWND sub = st->items.at(i).submenu;
    if (!sub) continue;
    if (Found f = findItem(sub, id, true, depth + 1); f.entry) return f;
  }
  return {};
}

void fillMenuItem(const MenuEntry& e, SHORT position, MENUITEM* mi) {
  mi->iPosition = position;
  mi->afStyle = e.style;
  mi->afAttribute = e.attr;
  mi->id = e.id;
  mi->hwndSubMenu = e.submenu;
  mi->hItem = e.handle;
}

// Joins the bits of the named styles; a name that styleBits does not know adds nothing.
ULONG namedBits(const std::vector<std::string>& names) {
  ULONG bits = 0;
  for (const auto& n : names)
    if (auto b = pm::win::styleBits(n)) bits |= *b;
  return bits;
}

// Declared ahead because addItems and createMenuWindow call each other, one round for each level
// of the cascade.
HWND createMenuWindow(HWND parent, HWND owner, USHORT id, USHORT resourceId,
                      const std::vector<pm::res::MenuItem>& items);

// The state pointer is used again after submenus have added states of their own, so this relies on
// a store that keeps its elements in place.
void addItems(HWND hwndMenu, const std::vector<pm::res::MenuItem>& items) {
  auto* st = states().find(hwndMenu);
  if (!st) return;
  for (const auto& item : items) {
    MenuEntry e;
    e.id = item.id;
    e.text = item.text;
    e.style = static_cast<USHORT>(namedBits(item.styleNames));
    e.attr = static_cast<USHORT>(namedBits(item.attrNames));
    if (!item.submenu.empty()) {
      e.style |= MIS_SUBMENU;
      // The submenu is owned by this menu, and menuCommandTarget climbs these owners. The item's
      // id serves as both its window id and its resource id.
      e.submenu = createMenuWindow(HWND_OBJECT, hwndMenu, item.id, item.id, item.submenu);
    }
    // An item with neither text nor id becomes a separator, unless it is a bitmap or is drawn by
    // its owner. This has to come before the next test, which gives MIS_TEXT to whatever is still
    // without a kind: an empty item with id 0 gets no MIS_TEXT, an item "Open" with id 5 does.
    if (!(e.style & (MIS_SEPARATOR | MIS_BITMAP | MIS_OWNERDRAW)) && item.text.empty() && item.id == 0)
      e.style |= MIS_SEPARATOR;
    if (!(e.style & (MIS_SEPARATOR | MIS_BITMAP | MIS_OWNERDRAW))) e.style |= MIS_TEXT;
    st->items.insert(MIT_END, std::move(e));
  }
}

HWND createMenuWindow(HWND parent, HWND owner, USHORT id, USHORT resourceId,
                      const std::vector<pm::res::MenuItem>& items) {
  const HWND hwnd = WinCreateWindow(parent, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr, nullptr);
  if (!hwnd) return 0;
  // WM_CREATE is handled inside WinCreateWindow, so the state exists by now and can take the
  // resource id and the items.
  if (auto* st = states().find(hwnd)) st->resourceId = resourceId;
  addItems(hwnd, items);
  return hwnd;
}

void destroySubmenu(const MenuEntry& e) {
  // The handle in an item can outlive its window, so it is tested before the destroy.
  if (e.submenu && WinIsWindow(0, e.submenu)) WinDestroyWindow(e.submenu);
}

// The popup on screen, per thread: a popup belongs to the thread that showed it.
std::mutex popupMutex;
// Holds at most one snapshot for each thread, and is read and changed under popupMutex.
std::map<std::thread::id, PopupSnapshot> popups;

// The calling thread's popup, else the only one on screen.
std::map<std::thread::id, PopupSnapshot>::iterator popupForCaller() {
  // The caller holds popupMutex and keeps it for as long as it uses the iterator.
  auto it = popups.find(std::this_thread::get_id());
  // Lets a thread that showed no popup reach the one of another thread. With popups from two other
  // threads the choice would be unclear, so it gets end().
  if (it == popups.end() && popups.size() == 1) it = popups.begin();
  return it;
}

// Puts an item before the items of its submenu. If item 1 holds item 2, the list reads 1 with
// parent 0, then 2 with parent 1. Texts and attributes are copies, so later changes to the menu do
// not show in the snapshot.
void snapshotItems(HWND hwndMenu, USHORT parentId, std::vector<PopupItem>& out, int depth = 0) {
  if (depth > 16) return;
  for (const auto& e : menuEntries(hwndMenu)) {
    out.push_back(PopupItem{e.id, e.text, e.style, e.attr, parentId, e.submenu});
    if (e.submenu) snapshotItems(e.submenu, e.id, out, depth + 1);
  }
}

bool isFrame(HWND hwnd) {
  char cls[32] = {};
  // A class name that can't be read counts as no frame.
  return WinQueryClassName(hwnd, sizeof cls, cls) && std::string_view(cls) == WC_FRAME;
}

}  // namespace

// False before WM_CREATE and after WM_DESTROY, as well as for windows of other classes.
bool isMenu(HWND hwnd) { return states().find(hwnd) != nullptr; }

std::vector<MenuEntry> menuEntries(HWND hwndMenu) {
  auto* st = states().find(hwndMenu);
  return st ? st->items.entries() : std::vector<MenuEntry>{};
}

USHORT menuResourceId(HWND hwndMenu) {
  auto* st = states().find(hwndMenu);
  return st ? st->resourceId : 0;
}

// Climbs from owner to owner until one is not a menu: from a submenu to its action bar, then to
// the window that owns the bar. The answer is 0 when the top menu has no owner, or when 32 steps
// reach no end, as with menus that own each other.
HWND menuCommandTarget(HWND hwndMenu) {
  HWND menu = hwndMenu;
  for (int guard = 0; guard < 32; ++guard) {
    const HWND owner = WinQueryWindow(menu, QW_OWNER);
    if (!owner || !isMenu(owner)) return owner;
    menu = owner;
  }
  return 0;
}

// Returns a copy, so the caller can read it after the lock is gone.
std::optional<PopupSnapshot> currentPopup() {
  std::lock_guard lock(popupMutex);
  const auto it = popupForCaller();
  if (it == popups.end()) return std::nullopt;
  return it->second;
}

// Forgets the popup that currentPopup would report to this thread. The menu window stays, ready to
// be shown again.
void endPopup() {
  std::lock_guard lock(popupMutex);
  if (const auto it = popupForCaller(); it != popups.end()) popups.erase(it);
}

MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    states().create(hwnd);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  MenuState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  MenuState& st = *sp;
  switch (msg) {
    case WM_DESTROY:
      // The submenu handles live in this state, so they are used before it is destroyed. Each
      // submenu runs this same case, which takes down the whole cascade.
      for (const auto& e : st.items.entries()) destroySubmenu(e);
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_MENU);
    case MM_INSERTITEM: {
      const auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp1));
      if (!mi) return mrLong(MIT_ERROR);
      MenuEntry e;
      e.id = mi->id;
      e.style = mi->afStyle;
      e.attr = mi->afAttribute;
      e.submenu = mi->hwndSubMenu;
      e.handle = mi->hItem;
      if (const char* text = static_cast<const char*>(PVOIDFROMMP(mp2))) e.text = text;
      // Owning the submenu is what leads its commands up to this menu's owner in
      // menuCommandTarget.
      if (e.submenu) WinSetOwner(e.submenu, hwnd);
      const auto at = st.items.insert(mi->iPosition, std::move(e));
      return at ? MRFROMLONG(*at) : mrLong(MIT_ERROR);
    }
    case MM_DELETEITEM:
    case MM_REMOVEITEM: {
      // The low half of mp1 is the id; a high half other than 0 includes the submenus.
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      if (!f.entry) return MRFROMLONG(st.items.size());
      auto* owner = states().find(f.menu);
      // A copy, because the erase makes f.entry invalid while the id and the submenu are still
      // needed. indexOf must find the id, as the search came through the same function.
      const MenuEntry gone = *f.entry;
      owner->items.erase(*owner->items.indexOf(gone.id));
      // Deleting destroys the submenu window; removing leaves it to the caller, who may insert it
      // elsewhere.
      if (msg == MM_DELETEITEM) destroySubmenu(gone);
      // Counts the menu that held the item, which may be a submenu. When no item was found, the
      // count is that of the menu asked.
      return MRFROMLONG(owner->items.size());
    }
    case MM_QUERYITEM: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      auto* mi = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
      if (!f.entry || !mi) return mrBool(false);
      // The position is the one within the menu that holds the item, not within the menu asked.
      fillMenuItem(*f.entry, static_cast<SHORT>(*states().find(f.menu)->items.indexOf(f.entry->id)), mi);
      return mrBool(true);
    }
    case MM_SETITEM: {
      const auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
      if (!mi) return mrBool(false);
      // The item is found by the id in the structure, so this message can't change an id. Its text
      // and position stay as they were.
      const Found f = findItem(hwnd, mi->id, SHORT2FROMMP(mp1) != 0);
      if (!f.entry) return mrBool(false);
      f.entry->style = mi->afStyle;
      f.entry->attr = mi->afAttribute;
      f.entry->submenu = mi->hwndSubMenu;
      f.entry->handle = mi->hItem;
      if (mi->hwndSubMenu) WinSetOwner(mi->hwndSubMenu, f.menu);
      return mrBool(true);
    }
    case MM_QUERYITEMCOUNT:
      return MRFROMLONG(st.items.size());
    case MM_QUERYITEMTEXT: {
      // Submenus are searched without asking, as the high half of mp1 holds the buffer size here
      // and leaves no place for a flag.
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
      char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
      return MRFROMLONG(copyOut(f.entry ? f.entry->text : "", SHORT2FROMMP(mp1), buffer));
    }
    case MM_QUERYITEMTEXTLENGTH: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
      return MRFROMLONG(f.entry ? f.entry->text.size() : 0);
    }
    case MM_SETITEMTEXT: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      if (!f.entry) return mrBool(false);
      f.entry->text = text ? text : "";
      return mrBool(true);
    }
    case MM_SETITEMHANDLE: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), true);
      if (f.entry) f.entry->handle = LONGFROMMP(mp2);
      return mrBool(f.entry != nullptr);
    }
    case MM_ITEMPOSITIONFROMID: {
      // Looks at this menu alone, since a position in a submenu would mean nothing here.
      const auto i = st.items.indexOf(SHORT1FROMMP(mp1));
      return i ? MRFROMLONG(*i) : mrLong(MIT_NONE);
    }
    case MM_ITEMIDFROMPOSITION: {
      const SHORT pos = sshort1(mp1);
      if (pos < 0 || static_cast<std::size_t>(pos) >= st.items.size()) return mrLong(MIT_ERROR);
      return MRFROMLONG(st.items.at(static_cast<std::size_t>(pos)).id);
    }
    case MM_QUERYITEMATTR: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      return MRFROMLONG(f.entry ? (f.entry->attr & SHORT1FROMMP(mp2)) : 0);
    }
    case MM_SETITEMATTR: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      if (!f.entry) return mrBool(false);
      const USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
      // Bits outside the mask keep their value, and data bits outside it are dropped. With
      // attributes 6, mask 3 and data 1 the result is 4 | 1 = 5.
      f.entry->attr = static_cast<USHORT>((f.entry->attr & ~mask) | (data & mask));
      return mrBool(true);
    }
    case MM_ISITEMVALID: {
      const Found f = findItem(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
      // An id that is not found counts as not valid, like a disabled item.
      return mrBool(f.entry && !(f.entry->attr & MIA_DISABLED));
    }
    case MM_SETDEFAULTITEMID:
      st.items.defaultId = SHORT1FROMMP(mp1);
      return mrBool(true);
    case MM_QUERYDEFAULTITEMID:
      return MRFROMLONG(st.items.defaultId);
    case MM_SELECTITEM:
    case MM_STARTMENUMODE:
    case MM_ENDMENUMODE:
      return mrBool(true);
    case MM_QUERYSELITEMID:
      return mrLong(MIT_NONE);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls

using namespace pm::controls;

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
  const auto menu = pm::res::loadMenu(hmod, idMenu);
  if (!menu) return 0;
  // Loaded into a frame, the menu is the frame's FID_MENU; otherwise it keeps its resource id.
  const bool frame = hwndFrame && isFrame(hwndFrame);
  // With no window given, the menu hangs under HWND_OBJECT and has no owner until WinPopupMenu
  // sets one.
  const HWND parent = hwndFrame ? hwndFrame : HWND_OBJECT;
  const USHORT id = frame ? FID_MENU : static_cast<USHORT>(idMenu);
  // The resource id is passed apart from the window id, so menuResourceId still tells which menu
  // was loaded when the window id is FID_MENU.
  return createMenuWindow(parent, hwndFrame, id, static_cast<USHORT>(idMenu), menu->items);
}

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
  if (!isMenu(hwndMenu)) return FALSE;
  // The owner is set first, so commands chosen from this menu go to the window named in this call.
  WinSetOwner(hwndMenu, hwndOwner);
  if (fs & PU_SELECTITEM) WinSendMsg(hwndMenu, MM_SETDEFAULTITEMID, MPFROMLONG(static_cast<ULONG>(idItem)), nullptr);
  // Sent before the snapshot, so items the owner adds, checks or disables in reply are part of it.
  WinSendMsg(hwndOwner, WM_INITMENU, MPFROMSHORT(menuResourceId(hwndMenu)), MPFROMLONG(hwndMenu));
  PopupSnapshot snap{hwndMenu, hwndOwner, hwndParent, x, y, idItem, fs, menuResourceId(hwndMenu), {}};
  snapshotItems(hwndMenu, 0, snap.items);
  // Locked after the messages are sent: a handler that calls currentPopup or endPopup would
  // otherwise wait for a mutex its own thread holds.
  std::lock_guard lock(popupMutex);
  // A second popup of the same thread replaces the first.
  popups.insert_or_assign(std::this_thread::get_id(), std::move(snap));
  return TRUE;
}
