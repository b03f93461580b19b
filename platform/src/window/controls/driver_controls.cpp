/*
 * Plays a person's part at the controls: picks list and combination box items, menu and popup
 * commands and notebook pages, and reads back what these show. An action first checks that its
 * target exists and could be used, reports through fail() and returns if not, and otherwise sends
 * the messages that the person's input would cause. Posted work is pumped between the steps, so
 * handlers run before the next step looks at the windows. Because those handlers may change or
 * destroy what was looked up earlier, menu entries are read again along the way. Popups are worked
 * from a snapshot taken by currentPopup().
 */
#include "pm/driver_controls.h"

#include "window/controls/controls.h"
#include "window/controls/control_support.h"
#include "window/controls/menus.h"

namespace pm::driver {

namespace {

using pm::controls::windowId;

// Lets what the last step posted run before the next one, as time passing would.
void pump() { pm::win::dispatchPending(); }

// The buffer starts zeroed, so a query that writes nothing gives an empty name, which matches no
// class.
std::string className(HWND hwnd) {
  char cls[32] = {};
  WinQueryClassName(hwnd, sizeof cls, cls);
  return cls;
}

// The control a person can act on, or 0 after reporting why not.
HWND usableItem(HWND hwndDlg, USHORT id, const char* verb) {
  const HWND item = WinWindowFromID(hwndDlg, id);
  if (!item) {
    fail(std::string(verb) + ": no control " + std::to_string(id));
    return 0;
  }
  if (!WinIsWindowVisible(item) || !WinIsWindowEnabled(item)) {
    fail(std::string(verb) + ": control " + std::to_string(id) + " is hidden or disabled");
    return 0;
  }
  return item;
}

// Mouse position (window coordinates) over item `index` of a list box,
// scrolling it into view first as a person would.
MPARAM pointOverItem(HWND list, LONG index) {
  // These values stand in when listGeometry does not fill them.
  LONG height = 16, top = 0;
  pm::controls::listGeometry(list, height, top);
  RECTL rc{};
  WinQueryWindowRect(list, &rc);
  // Counts whole rows: a list 100 high with items of 16 shows 6. Both max calls matter: one
  // prevents division by zero, the other keeps one row for a list lower than an item.
  const LONG visible = std::max<LONG>(1, (rc.yTop - rc.yBottom) / std::max<LONG>(1, height));
  if (index < top || index >= top + visible) {
    WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(static_cast<USHORT>(index)), nullptr);
    top = index;
  }
  // Window coordinates grow upwards, so rows are counted down from yTop to the middle of the item.
  // With yTop 100, height 16, top 0 and index 2 this is 100 - 1 - 32 - 8 = 59.
  const LONG y = rc.yTop - 1 - (index - top) * height - height / 2;
  const LONG x = (rc.xRight - rc.xLeft) / 2;
  // A negative y would turn into a large USHORT, so it is held at 0.
  return MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(std::max<LONG>(0, y)));
}

// Asks the control itself for its count, so list boxes and combination boxes share the check; an
// empty control refuses every index.
bool validIndex(HWND item, LONG index, const char* verb) {
  const LONG count = static_cast<LONG>(LONGFROMMR(WinSendMsg(item, LM_QUERYITEMCOUNT, nullptr, nullptr)));
  if (index >= 0 && index < count) return true;
  fail(std::string(verb) + ": control " + std::to_string(windowId(item)) + " has no item " + std::to_string(index));
  return false;
}

// Moves the focus unless the control's dialog code says that a click would not. The pump lets work
// posted by the focus change run before the caller goes on.
void focusLikeClick(HWND item) {
  const ULONG code = LONGFROMMR(WinSendMsg(item, WM_QUERYDLGCODE, nullptr, nullptr));
  if (!(code & (DLGC_STATIC | DLGC_NOPOINTERFOCUS))) WinSetFocus(HWND_DESKTOP, item);
  pump();
}

MenuItemView viewOf(const pm::controls::MenuEntry& e, USHORT parentId) {
  return MenuItemView{
      e.id,    e.text, (e.attr & MIA_CHECKED) != 0, (e.attr & MIA_DISABLED) != 0, (e.style & MIS_SEPARATOR) != 0,
      parentId};
}

// Lists an item ahead of the items of its submenu, each with the id of the item that opens it. The
// depth limit ends the descent if submenus refer back to one another.
void collect(HWND menu, USHORT parentId, std::vector<MenuItemView>& out, int depth = 0) {
  if (depth > 16) return;
  for (const auto& e : pm::controls::menuEntries(menu)) {
    out.push_back(viewOf(e, parentId));
    if (e.submenu) collect(e.submenu, e.id, out, depth + 1);
  }
}

// The menus from hwndMenu down to the one holding `id`, with the items that open them.
bool pathTo(HWND menu, USHORT id, std::vector<std::pair<HWND, pm::controls::MenuEntry>>& path, int depth = 0) {
  if (depth > 16) return false;
  for (const auto& e : pm::controls::menuEntries(menu)) {
    if (e.id == id) {
      path.emplace_back(menu, e);
      return true;
    }
    // The entry is pushed before the descent and popped if the branch lacks the id. On success the
    // path therefore holds just the opening items followed by the item itself; on failure it is as
    // it was on entry.
    if (e.submenu) {
      path.emplace_back(menu, e);
      if (pathTo(e.submenu, id, path, depth + 1)) return true;
      path.pop_back();
    }
  }
  return false;
}

// The item's style decides between WM_HELP and WM_COMMAND. The message is sent, not posted, so the
// target has handled it on return; FALSE in the source says that the pointer was not used.
void sendChoice(HWND target, USHORT id, USHORT style) {
  const MPARAM source = MPFROM2SHORT(CMDSRC_MENU, FALSE);
  WinSendMsg(target, (style & MIS_HELP) ? WM_HELP : WM_COMMAND, MPFROMSHORT(id), source);
}

}  // namespace

void chooseItem(HWND hwndDlg, USHORT id, LONG index) {
  const HWND item = usableItem(hwndDlg, id, "chooseItem");
  if (!item || !validIndex(item, index, "chooseItem")) return;
  focusLikeClick(item);
  // A combination box is given the choice through comboChoose, since item positions within its own
  // window are not those of a list box.
  if (className(item) == WC_COMBOBOX) {
    pm::controls::comboChoose(item, index);
    pump();
    return;
  }
  // Computed after the focus change, so it reflects any scrolling done by the focus handlers.
  const MPARAM at = pointOverItem(item, index);
  WinSendMsg(item, WM_BUTTON1DOWN, at, nullptr);
  pump();
  WinSendMsg(item, WM_BUTTON1UP, at, nullptr);
  pump();
}

void chooseItem(HWND hwndDlg, USHORT id, std::string_view text) {
  const HWND item = usableItem(hwndDlg, id, "chooseItem");
  if (!item) return;
  // LM_SEARCHSTRING takes a zero-terminated string, which a string_view need not be.
  const std::string wanted(text);
  // Without a prefix or substring flag the whole text must match. The answer is 16 bits wide, and
  // reading it as signed turns 0xFFFF, no match, into -1.
  const LONG index = static_cast<LONG>(static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(item, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, static_cast<USHORT>(LIT_FIRST)),
                              MPFROMP(wanted.c_str())))));
  if (index < 0) {
    fail("chooseItem: control " + std::to_string(id) + " has no item \"" + wanted + "\"");
    return;
  }
  chooseItem(hwndDlg, id, index);
}

void enterItem(HWND hwndDlg, USHORT id, LONG index) {
  const HWND item = usableItem(hwndDlg, id, "enterItem");
  if (!item || !validIndex(item, index, "enterItem")) return;
  if (className(item) != WC_LISTBOX) {
    fail("enterItem: control " + std::to_string(id) + " is not a list box");
    return;
  }
  focusLikeClick(item);
  const MPARAM at = pointOverItem(item, index);
  // The second press of a double-click arrives as WM_BUTTON1DBLCLK in place of another
  // WM_BUTTON1DOWN.
  for (ULONG msg : {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DBLCLK, WM_BUTTON1UP}) {
    // A handler may close the dialog partway through the double-click, and the remaining messages
    // would then have no window to go to.
    if (!WinIsWindow(0, item)) return;
    WinSendMsg(item, msg, at, nullptr);
    pump();
  }
}

std::vector<MenuItemView> menuItems(HWND hwndMenu) {
  std::vector<MenuItemView> out;
  // Items of the outermost menu get the parent id 0.
  collect(hwndMenu, 0, out);
  return out;
}

void pickMenuItem(HWND hwndFrameOrMenu, USHORT id) {
  // Accepts a menu itself or a frame, whose menu is its FID_MENU child.
  const HWND menu =
      pm::controls::isMenu(hwndFrameOrMenu) ? hwndFrameOrMenu : WinWindowFromID(hwndFrameOrMenu, FID_MENU);
  if (!menu) {
    fail("pickMenuItem: window " + std::to_string(hwndFrameOrMenu) + " has no menu");
    return;
  }
  const HWND target = pm::controls::menuCommandTarget(menu);
  std::vector<std::pair<HWND, pm::controls::MenuEntry>> path;
  if (!pathTo(menu, id, path)) {
    fail("pickMenuItem: the menu has no item " + std::to_string(id));
    return;
  }
  // Open each submenu on the way; its owner may change the items as it opens.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    // Read afresh at each level, because the WM_INITMENU sent for the level above may have
    // disabled or removed this submenu. The last path element is the item itself and is not
    // opened: an item two submenus deep causes two WM_INITMENU messages.
    const auto current = pm::controls::menuEntries(path[i].first);
    const auto it =
        std::find_if(current.begin(), current.end(), [&](const auto& e) { return e.id == path[i].second.id; });
    if (it == current.end() || (it->attr & MIA_DISABLED)) {
      fail("pickMenuItem: submenu " + std::to_string(path[i].second.id) + " is disabled or gone");
      return;
    }
    WinSendMsg(target, WM_INITMENU, MPFROMSHORT(it->id), MPFROMLONG(it->submenu));
  }
  // The search result dates from before the submenus opened, so the item's state is checked on
  // current entries.
  const auto items = pm::controls::menuEntries(path.back().first);
  const auto it = std::find_if(items.begin(), items.end(), [id](const auto& e) { return e.id == id; });
  if (it == items.end() || (it->attr & MIA_DISABLED) || (it->style & (MIS_SEPARATOR | MIS_STATIC))) {
    fail("pickMenuItem: item " + std::to_string(id) + " is disabled or cannot be chosen");
    return;
  }
  // The menu ends before the choice is sent, so the command handler runs with WM_MENUEND already
  // handled.
  WinSendMsg(target, WM_MENUEND, MPFROMSHORT(pm::controls::menuResourceId(menu)), MPFROMLONG(menu));
  sendChoice(target, id, it->style);
  pump();
}

bool popupShown() { return pm::controls::currentPopup().has_value(); }

std::vector<MenuItemView> popupItems() {
  std::vector<MenuItemView> out;
  if (const auto popup = pm::controls::currentPopup())
    for (const auto& item : popup->items)
      out.push_back(MenuItemView{item.id, item.text, (item.attr & MIA_CHECKED) != 0, (item.attr & MIA_DISABLED) != 0,
                                 (item.style & MIS_SEPARATOR) != 0, item.parentId});
  return out;
}

USHORT popupPreselected() {
  const auto popup = pm::controls::currentPopup();
  // 0 is the answer without a popup as well as for a popup whose idPreselect is 0.
  return popup ? static_cast<USHORT>(popup->idPreselect) : 0;
}

namespace {
// A conditional cascade chosen itself stands for its default item.
USHORT resolveCascade(const pm::controls::PopupSnapshot& popup, USHORT id) {
  // Only a submenu window that still exists is asked for its style and default; a default of 0
  // counts as none.
  for (const auto& item : popup.items)
    if (item.id == id && item.submenu && WinIsWindow(0, item.submenu) &&
        (WinQueryWindowULong(item.submenu, QWL_STYLE) & MS_CONDITIONALCASCADE))
      if (const auto def = LONGFROMMR(WinSendMsg(item.submenu, MM_QUERYDEFAULTITEMID, nullptr, nullptr)))
        return static_cast<USHORT>(def);
  // Any other id passes unchanged. A cascade without a default thus reaches pickPopupItem under
  // its own id and is refused there if it has MIS_SUBMENU.
  return id;
}
}  // namespace

void pickPopupItem(USHORT id) {
  const auto popup = pm::controls::currentPopup();
  if (!popup) {
    fail("pickPopupItem: no popup menu is shown");
    return;
  }
  // Resolved ahead of the lookup, so that the checks below apply to the default item and not to
  // the cascade.
  id = resolveCascade(*popup, id);
  const auto it = std::find_if(popup->items.begin(), popup->items.end(), [id](const auto& i) { return i.id == id; });
  if (it == popup->items.end() || (it->attr & MIA_DISABLED) ||
      (it->style & (MIS_SEPARATOR | MIS_SUBMENU | MIS_STATIC))) {
    fail("pickPopupItem: item " + std::to_string(id) + " is not in the popup, disabled or not a command");
    return;
  }
  // A cascade opens before its item can be chosen.
  for (const auto& holder : popup->items)
    if (holder.id == it->parentId && holder.submenu && WinIsWindow(0, holder.submenu))
      WinSendMsg(popup->owner, WM_INITMENU, MPFROMSHORT(holder.id), MPFROMLONG(holder.submenu));
  // Ended before the owner is told, so a popup that the owner shows while handling the messages
  // below is not the one ended here. The local snapshot still supplies the owner and ids.
  pm::controls::endPopup();
  WinSendMsg(popup->owner, WM_MENUEND, MPFROMSHORT(popup->resourceId), MPFROMLONG(popup->menu));
  sendChoice(popup->owner, id, it->style);
  pump();
}

void dismissPopup() {
  const auto popup = pm::controls::currentPopup();
  // Having nothing to dismiss is not a failure, unlike picking from a popup that is not shown.
  if (!popup) return;
  pm::controls::endPopup();
  WinSendMsg(popup->owner, WM_MENUEND, MPFROMSHORT(popup->resourceId), MPFROMLONG(popup->menu));
}

std::vector<PageView> pages(HWND hwndBook) {
  std::vector<PageView> out;
  // Walks the book from its first page, asking for the successor of each id until the answer is 0.
  for (ULONG id = LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_FIRST, 0))); id;
       id = LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(BKA_NEXT, 0)))) {
    PageView page{
        id,
        static_cast<USHORT>(LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGESTYLE, MPFROMLONG(id), nullptr))),
        {},
        {},
        static_cast<HWND>(LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(id), nullptr)))};
    for (auto [msg, field] :
         {std::pair{BKM_QUERYTABTEXT, &page.tabText}, std::pair{BKM_QUERYSTATUSLINETEXT, &page.statusText}}) {
      // A fresh zeroed buffer for each query keeps one text from showing up as the other when a
      // page has none.
      char buffer[512] = {};
      BOOKTEXT bt{buffer, sizeof buffer};
      WinSendMsg(hwndBook, msg, MPFROMLONG(id), MPFROMP(&bt));
      *field = buffer;
    }
    out.push_back(std::move(page));
  }
  return out;
}

ULONG topPage(HWND hwndBook) {
  return LONGFROMMR(WinSendMsg(hwndBook, BKM_QUERYPAGEID, nullptr, MPFROM2SHORT(BKA_TOP, 0)));
}

void turnPage(HWND hwndBook, ULONG pageId) {
  if (!WinIsWindowVisible(hwndBook) || !WinIsWindowEnabled(hwndBook)) {
    fail("turnPage: the notebook is hidden or disabled");
    return;
  }
  const auto all = pages(hwndBook);
  const auto it = std::find_if(all.begin(), all.end(), [pageId](const PageView& p) { return p.id == pageId; });
  if (it == all.end()) {
    fail("turnPage: the notebook has no page " + std::to_string(pageId));
    return;
  }
  // A person turns to a page by clicking its tab, so a page with neither tab style is refused even
  // though the message could reach it.
  if (!(it->style & (BKA_MAJOR | BKA_MINOR))) {
    fail("turnPage: page " + std::to_string(pageId) + " has no tab to click");
    return;
  }
  // The focus moves first, so the control losing it can react before the page changes.
  WinSetFocus(HWND_DESKTOP, hwndBook);
  pump();
  WinSendMsg(hwndBook, BKM_TURNTOPAGE, MPFROMLONG(pageId), nullptr);
  pump();
}

void turnPageByTab(HWND hwndBook, std::string_view tabText) {
  // Texts are compared exactly, and the first match in page order wins.
  for (const auto& p : pages(hwndBook))
    if (p.tabText == tabText) {
      turnPage(hwndBook, p.id);
      return;
    }
  fail("turnPageByTab: no page has the tab \"" + std::string(tabText) + "\"");
}

std::string mleText(HWND hwndMle) {
  const LONG n = WinQueryWindowTextLength(hwndMle);
  // One byte more than the length makes room for the closing zero, which the resize below drops: a
  // text of 5 uses a buffer of 6.
  std::string text(static_cast<std::size_t>(std::max<LONG>(n, 0)) + 1, '\0');
  const LONG got = WinQueryWindowText(hwndMle, static_cast<LONG>(text.size()), text.data());
  text.resize(static_cast<std::size_t>(std::max<LONG>(got, 0)));
  return text;
}

}  // namespace pm::driver
