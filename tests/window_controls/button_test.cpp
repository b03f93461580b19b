// Push, help, check and radio buttons: what a press sends and changes.
#include "controls_fixture.h"

using namespace ctltest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ButtonTest : public FormTest {
 protected:
  // Push and help buttons answer 0 here as well, which lets one table of cases serve all kinds.
  USHORT checked(USHORT id) { return static_cast<USHORT>(LONGFROMMR(send(id, BM_QUERYCHECK))); }
};

TEST_F(ButtonTest, PressesOfEachKind) {
  struct Case {
    USHORT id;
    std::vector<std::string> sent;
    USHORT checkedAfter;
  };
  const Case cases[] = {
      {CT_ID_CANCEL, {cmd(CT_ID_CANCEL)}, 0},
      {CT_ID_HELP, {help(CT_ID_HELP)}, 0},
      {CT_ID_AUTOCHECK, {ctl(CT_ID_AUTOCHECK, BN_CLICKED)}, 1},
      {CT_ID_MANUALCHECK, {ctl(CT_ID_MANUALCHECK, BN_CLICKED)}, 0},  // the owner checks it itself
  };
  // The cases share one dialog, so focus and check states carry over from one to the next, and
  // take() empties the record each time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    click(c.id);
    auto events = take();
    // The name field has the focus at the start, so the first click takes it away and adds this
    // event. Erasing it lets each case list only what its own button sends.
    std::erase(events, ctl(CT_ID_NAME, EN_KILLFOCUS));
    EXPECT_EQ(events, c.sent);
    EXPECT_EQ(checked(c.id), c.checkedAfter);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(c.id));
  }
  // The loop has already checked this box once, so a second click must bring it back to 0.
  click(CT_ID_AUTOCHECK);
  EXPECT_EQ(checked(CT_ID_AUTOCHECK), 0);
}

TEST_F(ButtonTest, SpaceBarPressesOnReleaseAndDisabledButtonsIgnoreClicks) {
  focus(CT_ID_AUTOCHECK);
  // Drops the events of the focus change, so that the next check sees only those of the key.
  take();
  // Both the press and the release are sent, and the pair must give exactly one BN_CLICKED.
  sendKey(KC_CHAR | KC_VIRTUALKEY, ' ', VK_SPACE);
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_AUTOCHECK, BN_CLICKED)));
  EXPECT_EQ(checked(CT_ID_AUTOCHECK), 1);

  WinEnableControl(dlg_, CT_ID_CANCEL, FALSE);
  // The mouse messages go straight to the button, because click() would also move the focus.
  // BM_CLICK is tried as well, since it reaches the button by another way than the mouse.
  WinSendMsg(item(CT_ID_CANCEL), WM_BUTTON1DOWN, nullptr, nullptr);
  WinSendMsg(item(CT_ID_CANCEL), WM_BUTTON1UP, nullptr, nullptr);
  send(CT_ID_CANCEL, BM_CLICK);
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(ButtonTest, SetCheckByCodeDoesNotNotify) {
  // The result is the state before the call, so 0 is right although the box is checked afterwards.
  EXPECT_EQ(LONGFROMMR(send(CT_ID_AUTOCHECK, BM_SETCHECK, MPFROMSHORT(1))), 0u);
  EXPECT_EQ(checked(CT_ID_AUTOCHECK), 1);
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(ButtonTest, AutoRadiosKeepOneCheckedPerGroup) {
  // Checked first, so that a clearing that ran past the end of the group would show up below.
  send(CT_ID_RADIO_OTHER, BM_SETCHECK, MPFROMSHORT(1));
  click(CT_ID_RADIO_A);
  click(CT_ID_RADIO_C);
  auto events = take();
  std::erase(events, ctl(CT_ID_NAME, EN_KILLFOCUS));
  EXPECT_THAT(events, ElementsAre(ctl(CT_ID_RADIO_A, BN_CLICKED), ctl(CT_ID_RADIO_C, BN_CLICKED)));
  EXPECT_EQ(checked(CT_ID_RADIO_A), 0);
  EXPECT_EQ(checked(CT_ID_RADIO_C), 1);
  EXPECT_EQ(checked(CT_ID_RADIO_OTHER), 1);  // another group (WS_GROUP)
  // The index counts from 0 within the group: A is 0, B is 1 and C is 2. The question goes to B,
  // which is not checked, so any member can answer for the group.
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(send(CT_ID_RADIO_B, BM_QUERYCHECKINDEX))), 2);

  // A load by code checks one and clears the rest, silently.
  send(CT_ID_RADIO_B, BM_SETCHECK, MPFROMSHORT(1));
  EXPECT_EQ(checked(CT_ID_RADIO_C), 0);
  EXPECT_EQ(checked(CT_ID_RADIO_B), 1);
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(ButtonTest, TheDefaultButtonMoves) {
  EXPECT_EQ(WinQueryDefaultButton(dlg_), item(CT_ID_OK));
  send(CT_ID_CANCEL, BM_SETDEFAULT, MPFROMSHORT(TRUE));
  EXPECT_EQ(WinQueryDefaultButton(dlg_), item(CT_ID_CANCEL));
  // The old default button has to lose its style bit as well, or two buttons would claim to be the
  // default.
  EXPECT_FALSE(WinQueryWindowULong(item(CT_ID_OK), QWL_STYLE) & BS_DEFAULT);
  send(CT_ID_CANCEL, BM_SETDEFAULT, MPFROMSHORT(FALSE));
  // Taking the default away leaves none; it does not go back to the OK button.
  EXPECT_EQ(WinQueryDefaultButton(dlg_), NULLHANDLE);
}

TEST_F(ButtonTest, IconStaticHoldsItsHandle) {
  // TRUE asks for a copy, which the test owns and must destroy. Without it the handle would be
  // that of the shared system pointer.
  const HPOINTER icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, TRUE);
  send(CT_ID_ICON, SM_SETHANDLE, MPFROMLONG(icon));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_ICON, SM_QUERYHANDLE)), icon);
  WinDestroyPointer(icon);
}

}  // namespace
