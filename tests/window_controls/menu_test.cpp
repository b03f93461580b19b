// Menus, popup menus and accelerator tables.
#include "controls_fixture.h"
#include "pm/driver_controls.h"

using namespace ctltest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Drives one menu resource, CT_MENU_BAR, in two roles: loaded on the form it becomes the frame's
// menu, loaded on HWND_OBJECT it serves as a popup. Items are read and changed with MM_ messages
// or chosen through the driver, and the form records the WM_INITMENU and command traffic that
// results. take() hands over the recorded events and empties the record, so a test calls it to
// drop setup noise before the step it checks.
class MenuTest : public FormTest {
 protected:
  HWND loadBar() {
    const HWND menu = WinLoadMenu(dlg_, module(), CT_MENU_BAR);
    EXPECT_NE(menu, NULLHANDLE);
    return menu;
  }
  // Flattens the item views into one string per item so that a whole menu tree can be compared at
  // once. A checked item 211 under 210 becomes "211 ~Icons [x] in 210"; a bar item has parentId 0
  // and gets no " in " part.
  static std::vector<std::string> describe(const std::vector<pm::driver::MenuItemView>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
      out.push_back(std::to_string(i.id) + (i.separator ? " ---" : " " + i.text) + (i.checked ? " [x]" : "") +
                    (i.disabled ? " (off)" : "") + (i.parentId ? " in " + std::to_string(i.parentId) : ""));
    return out;
  }
};

TEST_F(MenuTest, ResourceBecomesTheFramesMenuWithItsSubmenus) {
  const HWND menu = loadBar();
  EXPECT_EQ(WinWindowFromID(dlg_, FID_MENU), menu);
  // The driver lists items depth first: what a submenu holds follows the item that opens it,
  // before the next item of the upper level. Hence 212 is followed by 213 and 214.
  EXPECT_THAT(describe(pm::driver::menuItems(menu)),
              ElementsAre("201 ~File", "202 ~Open... in 201", "0 --- in 201", "203 E~xit (off) in 201", "210 ~View",
                          "211 ~Icons [x] in 210", "212 ~Sort in 210", "213 By ~name in 212", "214 By ~date in 212"));
  EXPECT_EQ(WinLoadMenu(dlg_, module(), 999), NULLHANDLE);
}

TEST_F(MenuTest, PickingOpensTheSubmenusOnTheWayThenCommands) {
  const HWND menu = loadBar();
  // By name lies two levels down, 213 in 212 in 210, so two submenus announce themselves to the
  // owner, outer one first, before the command.
  pm::driver::pickMenuItem(dlg_, CT_CMD_BYNAME);
  EXPECT_THAT(take(), ElementsAre(initMenu(CT_SUB_VIEW), initMenu(CT_SUB_SORT), cmd(CT_CMD_BYNAME, CMDSRC_MENU)));
  (void)menu;
}

TEST_F(MenuTest, AttributesTextsAndDeletion) {
  const HWND menu = loadBar();
  // Items in submenus are reached when the include-submenus flag is set.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(CT_CMD_ICONS, TRUE), MPFROMSHORT(MIA_CHECKED))),
            MIA_CHECKED);
  // Without the include-submenus flag the search stays in the bar, which holds 201 and 210. The
  // checked item 211 is not found there and the answer is 0.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(CT_CMD_ICONS, FALSE), MPFROMSHORT(MIA_CHECKED))),
            0u);
  // The second parameter is a mask and a value: the mask names the bit to change and the value 0
  // clears it, leaving the other attributes alone.
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(CT_CMD_EXIT, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(CT_CMD_ICONS, TRUE), MPFROM2SHORT(MIA_CHECKED, 0));
  // This message carries an id and no submenu flag, yet it reaches item 202 inside the File
  // submenu.
  WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(CT_CMD_OPEN), MPFROMP("~Load..."));
  char buffer[32] = {};
  WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(CT_CMD_OPEN, sizeof buffer), MPFROMP(buffer));
  EXPECT_STREQ(buffer, "~Load...");

  MENUITEM mi{};
  ASSERT_EQ(LONGFROMMR(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(CT_SUB_SORT, TRUE), MPFROMP(&mi))), 1u);
  // Keep the handle now: once the item is deleted there is nothing left to query it from.
  const HWND sortMenu = mi.hwndSubMenu;
  EXPECT_TRUE(mi.afStyle & MIS_SUBMENU);
  // Deleting a submenu item removes the submenu with it.
  WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(CT_SUB_SORT, TRUE), nullptr);
  EXPECT_FALSE(WinIsWindow(0, sortMenu));
  EXPECT_THAT(describe(pm::driver::menuItems(menu)), ElementsAre("201 ~File", "202 ~Load... in 201", "0 --- in 201",
                                                                 "203 E~xit in 201", "210 ~View", "211 ~Icons in 210"));
  // Exit can be picked here because its MIA_DISABLED bit was cleared above; as loaded, the item is
  // disabled.
  pm::driver::pickMenuItem(dlg_, CT_CMD_EXIT);
  EXPECT_THAT(take(), ElementsAre(initMenu(CT_SUB_FILE), cmd(CT_CMD_EXIT, CMDSRC_MENU)));
}

TEST_F(MenuTest, InsertedItemsAndSubmenusReachTheTopMenusOwner) {
  const HWND menu = loadBar();
  // A submenu built by code and hung into the bar.
  const HWND extra =
      WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, HWND_OBJECT, HWND_TOP, 300, nullptr, nullptr);
  ASSERT_NE(extra, NULLHANDLE);
  // MIT_END appends, and in the still empty menu that is position 0, the value the insert returns.
  MENUITEM item{MIT_END, MIS_TEXT, 0, 301, 0, 0};
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(extra, MM_INSERTITEM, MPFROMP(&item), MPFROMP("~Show")))), 0);
  // hwndSubMenu is what ties the separate menu window to the bar. Position 1 puts the new item
  // between File (0) and View, so View moves from 1 to 2.
  MENUITEM holder{1, MIS_TEXT | MIS_SUBMENU, 0, 300, extra, 0};
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&holder), MPFROMP("~Example")))),
            1);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(1), nullptr)), 300u);
  EXPECT_EQ(static_cast<SHORT>(
                SHORT1FROMMR(WinSendMsg(menu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(CT_SUB_VIEW, FALSE), nullptr))),
            2);
  // The submenu was created with HWND_OBJECT as its owner, but once it hangs in the bar its
  // messages go to the form.
  pm::driver::pickMenuItem(dlg_, 301);
  EXPECT_THAT(take(), ElementsAre(initMenu(300), cmd(301, CMDSRC_MENU)));
}

TEST_F(MenuTest, DisabledItemsCannotBeChosen) {
  std::vector<std::string> failures;
  // The session passes driver failures to this lambda, so the refused pick is counted in failures
  // instead of failing the test.
  pm::driver::Session session([&](const std::string& m) { failures.push_back(m); });
  loadBar();
  pm::driver::pickMenuItem(dlg_, CT_CMD_EXIT);
  EXPECT_EQ(failures.size(), 1u);
  // The File submenu still opens on the way to the item; what is missing is the command.
  EXPECT_THAT(take(), ElementsAre(initMenu(CT_SUB_FILE)));
}

TEST_F(MenuTest, PopupShowsWhatTheOwnerSetAtInitMenuAndSendsTheChoice) {
  const HWND popup = WinLoadMenu(HWND_OBJECT, module(), CT_MENU_BAR);
  ASSERT_NE(popup, NULLHANDLE);
  // Must be set before WinPopupMenu, because the owner gets WM_INITMENU during that call and
  // disables the item there.
  rec_.disableOnInitMenu = CT_CMD_OPEN;
  ASSERT_TRUE(
      WinPopupMenu(dlg_, dlg_, popup, 10, 10, CT_CMD_ICONS,
                   PU_HCONSTRAIN | PU_VCONSTRAIN | PU_KEYBOARD | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_SELECTITEM));
  EXPECT_THAT(take(), ElementsAre(initMenu(CT_MENU_BAR)));
  EXPECT_TRUE(pm::driver::popupShown());
  EXPECT_EQ(pm::driver::popupPreselected(), CT_CMD_ICONS);
  const auto items = pm::driver::popupItems();
  ASSERT_GE(items.size(), 2u);
  EXPECT_TRUE(items[1].disabled);  // 202, disabled by the owner as the popup opened

  rec_.disableOnInitMenu = 0;
  WinDestroyWindow(popup);  // the owner may drop the menu; the choice still arrives
  // With the menu window gone no submenu announces itself, so the command is the single event. The
  // choice also ends the popup.
  pm::driver::pickPopupItem(CT_CMD_BYDATE);
  EXPECT_THAT(take(), ElementsAre(cmd(CT_CMD_BYDATE, CMDSRC_MENU)));
  EXPECT_FALSE(pm::driver::popupShown());
}

TEST_F(MenuTest, AConditionalCascadeChosenItselfGivesItsDefaultItem) {
  const HWND popup = WinLoadMenu(HWND_OBJECT, module(), CT_MENU_BAR);
  MENUITEM mi{};
  // The style bit and the default item belong to the submenu's window, not to the item that opens
  // it, so its handle is fetched first.
  ASSERT_TRUE(LONGFROMMR(WinSendMsg(popup, MM_QUERYITEM, MPFROM2SHORT(CT_SUB_SORT, TRUE), MPFROMP(&mi))));
  WinSetWindowBits(mi.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
  WinSendMsg(mi.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(CT_CMD_BYDATE), nullptr);
  WinPopupMenu(dlg_, dlg_, popup, 0, 0, CT_CMD_OPEN, PU_KEYBOARD | PU_MOUSEBUTTON1);
  take();
  // The id chosen is the cascade's own, 212. The submenu still announces itself, and then its
  // default item, By date, is sent in place of 212.
  pm::driver::pickPopupItem(CT_SUB_SORT);
  EXPECT_THAT(take(), ElementsAre(initMenu(CT_SUB_SORT), cmd(CT_CMD_BYDATE, CMDSRC_MENU)));
  WinDestroyWindow(popup);
}

TEST_F(MenuTest, AcceleratorsTurnKeysIntoCommands) {
  const HACCEL table = WinLoadAccelTable(0, module(), CT_ACCEL);
  ASSERT_NE(table, NULLHANDLE);
  // The table is set on the form, while the keys below are addressed to a field inside it.
  ASSERT_TRUE(WinSetAccelTable(0, table, dlg_));
  struct Case {
    USHORT fs;
    USHORT ch;
    USHORT vkey;
    LONG command;  // -1: not translated
  };
  // Modifiers must match exactly: Ctrl+Insert is translated, but plain Insert, Ctrl+Shift+Insert
  // and the key-up of Ctrl+Insert are not.
  const Case cases[] = {
      {KC_VIRTUALKEY | KC_CTRL, 0, VK_INSERT, CT_CMD_COPY},
      {KC_VIRTUALKEY | KC_SHIFT, 0, VK_DELETE, CT_CMD_CUT},
      {KC_CHAR | KC_CTRL, 'O', 0, CT_CMD_OPEN},
      {KC_VIRTUALKEY, 0, VK_INSERT, -1},
      {KC_VIRTUALKEY | KC_CTRL | KC_SHIFT, 0, VK_INSERT, -1},
      {KC_VIRTUALKEY | KC_CTRL | KC_KEYUP, 0, VK_INSERT, -1},
      {KC_CHAR, 'o', 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    QMSG q{item(CT_ID_NAME), WM_CHAR, MPFROMSH2CH(c.fs, 1, 0), MPFROM2SHORT(c.ch, c.vkey), 0, {0, 0}};
    const bool hit = pm::win::translateAccelerator(dlg_, &q);
    EXPECT_EQ(hit, c.command >= 0);
    if (hit) {
      // A hit rewrites the queued message in place: the WM_CHAR for the field becomes a WM_COMMAND
      // for the form, with the command in mp1 and its source in mp2.
      EXPECT_EQ(q.msg, WM_COMMAND);
      EXPECT_EQ(q.hwnd, dlg_);
      EXPECT_EQ(SHORT1FROMMP(q.mp1), c.command);
      EXPECT_EQ(SHORT1FROMMP(q.mp2), CMDSRC_ACCELERATOR);
    }
  }
  EXPECT_EQ(WinQueryAccelTable(0, dlg_), table);
  EXPECT_TRUE(WinDestroyAccelTable(table));
  // Destroying the table also detaches it from the window, so the query does not return a stale
  // handle.
  EXPECT_EQ(WinQueryAccelTable(0, dlg_), NULLHANDLE);
}

}  // namespace
