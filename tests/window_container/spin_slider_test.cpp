// Spin buttons (limits, typing, arrays, master and servant) and sliders.
#include "cnr_fixture.h"

#include <algorithm>

using namespace xt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using SpinButton = CnrTest;
using Slider = CnrTest;

// Spin buttons and a slider are worked both by messages and by the driver's gestures, and the
// tests then compare the value read back, the text shown and the notifications sent. take()
// empties the event log, so it is also called just to discard what the setup caused. Values are
// read through queryNumber, which passes a buffer length of 0 to get a number; it returns -999 if
// the control wrote nothing, and the optional flag carries the control's own verdict on the text.
LONG queryNumber(const CnrTest& t, USHORT id, USHORT mode = SPBQ_DONOTUPDATE, bool* valid = nullptr) {
  LONG v = -999;
  const bool ok = LONGFROMMR(t.send(id, SPBM_QUERYVALUE, &v, MPFROM2SHORT(0, mode))) != 0;
  if (valid) *valid = ok;
  return v;
}

TEST_F(SpinButton, ATypedValueOutsideTheLimitsIsReportedAsTyped) {
  send(XT_ID_SPIN, SPBM_SETTEXTLIMIT, MPFROMSHORT(3));
  send(XT_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(255), MPFROMLONG(0));
  take();
  pm::driver::Window w(dlg_);
  // Of the five characters 3, 0 and 0 are accepted, giving three changes, while 4 and a are
  // refused, giving two alarms. The result 300 is above the upper limit of 255 and still counts as
  // valid: limits are not applied to typing.
  w.typeInto(XT_ID_SPIN, "3004a");  // replaces the 0; the fourth digit passes the text limit, letters are refused
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN), "300");
  bool valid = false;
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN, SPBQ_DONOTUPDATE, &valid), 300);
  EXPECT_TRUE(valid);
  EXPECT_THAT(take(), ElementsAre("spin 30 change", "spin 30 change", "spin 30 change"));
  EXPECT_EQ(pm::driver::alarms().size(), 2u) << "the refused characters";

  // The page's clamp writes 255 back: one change, and the text shows it.
  send(XT_ID_SPIN, SPBM_SETCURRENTVALUE, MPFROMLONG(255));
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN), "255");
  EXPECT_THAT(take(), ElementsAre("spin 30 change"));
  send(XT_ID_SPIN, SPBM_SETCURRENTVALUE, MPFROMLONG(255));
  EXPECT_THAT(take(), IsEmpty()) << "no change, no notification";
}

TEST_F(SpinButton, WithoutLimitsValuesAreTakenAsTheyCome) {
  send(XT_ID_SPIN, SPBM_SETCURRENTVALUE, MPFROMLONG(5000));
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN), "5000");
  // With no limits set nothing wraps or clamps, so two steps down from 5000 give 4998.
  pm::driver::spin(dlg_, XT_ID_SPIN, -2);
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN), 4998);
}

TEST_F(SpinButton, ArrowsSpinAndWrapAtTheLimits) {
  send(XT_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(1));
  send(XT_ID_SPIN, SPBM_SETCURRENTVALUE, MPFROMLONG(99));
  take();
  // The first step goes from 99 to 100 and the second wraps to 1. Each step sends change, up and
  // end in that order, hence six events.
  pm::driver::spin(dlg_, XT_ID_SPIN, 2);
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN), 1) << "100, then round to 1";
  EXPECT_THAT(take(), ElementsAre("spin 30 change", "spin 30 up", "spin 30 end", "spin 30 change", "spin 30 up",
                                  "spin 30 end"));
  pm::driver::spin(dlg_, XT_ID_SPIN, -1);
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN), 100);
  // Narrower limits move the value inside them, and say so.
  take();
  // The upper limit comes first, then the lower. The value stood at 100 after the wrap, so it is
  // pulled down to 50.
  send(XT_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(50), MPFROMLONG(10));
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN), "50");
  EXPECT_THAT(take(), ElementsAre("spin 30 change"));
  // A refused pair leaves the earlier limits in force, which the query below confirms.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(1), MPFROMLONG(2))), FALSE) << "upper below lower";
  LONG upper = 0, lower = 0;
  send(XT_ID_SPIN, SPBM_QUERYLIMITS, &upper, &lower);
  EXPECT_EQ(upper, 50);
  EXPECT_EQ(lower, 10);
}

TEST_F(SpinButton, ArraysShowTheirTextsAndReadOnlyRefusesTyping) {
  PSZ items[] = {const_cast<PSZ>("Left"), const_cast<PSZ>("Centre"), const_cast<PSZ>("Right")};
  send(XT_ID_SPIN_ARRAY, SPBM_SETARRAY, items, MPFROMLONG(3));
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN_ARRAY), "Left");
  // Setting the array shows index 0, and one step down from there wraps to the last entry, index
  // 2.
  pm::driver::spin(dlg_, XT_ID_SPIN_ARRAY, -1);
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN_ARRAY), "Right");
  char buffer[16] = {};
  // For an array the buffer length selects the answer: with a length the text is copied, with 0
  // the index is written as a LONG.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_SPIN_ARRAY, SPBM_QUERYVALUE, buffer, MPFROM2SHORT(sizeof buffer, SPBQ_DONOTUPDATE))),
            TRUE);
  EXPECT_STREQ(buffer, "Right");
  LONG index = -1;
  send(XT_ID_SPIN_ARRAY, SPBM_QUERYVALUE, &index, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  EXPECT_EQ(index, 2);
  // Three entries have indexes 0 to 2, so 3 is refused.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_SPIN_ARRAY, SPBM_SETCURRENTVALUE, MPFROMLONG(3))), FALSE);

  pm::driver::Window w(dlg_);
  w.focus(XT_ID_SPIN_ARRAY);
  w.type("x");
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN_ARRAY), "Right");
}

TEST_F(SpinButton, AnInvalidTextIsReportedAndCanBeReplaced) {
  send(XT_ID_SPIN_ARRAY, SPBM_SETLIMITS, MPFROMLONG(9), MPFROMLONG(0));
  send(XT_ID_SPIN_ARRAY, SPBM_SETCURRENTVALUE, MPFROMLONG(4));
  WinSetDlgItemText(dlg_, XT_ID_SPIN_ARRAY, "four");
  // Starts as true so that only the control's answer can make it false.
  bool valid = true;
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN_ARRAY, SPBQ_DONOTUPDATE, &valid), 4) << "the current value instead";
  EXPECT_FALSE(valid);
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN_ARRAY), "four");
  // SPBQ_DONOTUPDATE above left "four" standing; SPBQ_ALWAYSUPDATE replaces the text with the
  // current value even when the text is invalid.
  queryNumber(*this, XT_ID_SPIN_ARRAY, SPBQ_ALWAYSUPDATE);
  EXPECT_EQ(pm::driver::spinText(dlg_, XT_ID_SPIN_ARRAY), "4");
}

TEST_F(SpinButton, AMastersArrowsTurnTheServantThatLastHadTheFocus) {
  send(XT_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
  send(XT_ID_SPIN_MASTER, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
  // The message goes to the servant and carries the master's window handle, not its id. A window
  // that is no spin button is refused.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_SPIN, SPBM_SETMASTER, MPFROMLONG(item(XT_ID_SPIN_MASTER)))), TRUE);
  EXPECT_EQ(LONGFROMMR(send(XT_ID_SPIN, SPBM_SETMASTER, MPFROMLONG(item(XT_ID_OK)))), FALSE) << "no spin button";
  // The focus decides which servant the master's arrows turn, so it must be set before the spin.
  pm::driver::Window(dlg_).focus(XT_ID_SPIN);
  take();
  pm::driver::spin(dlg_, XT_ID_SPIN_MASTER, 3);
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN), 3);
  EXPECT_EQ(queryNumber(*this, XT_ID_SPIN_MASTER), 0);
  auto events = take();
  // Only the "up" events are counted, one per step, because change and end events come along with
  // them.
  EXPECT_EQ(std::count(events.begin(), events.end(), "spin 30 up"), 3);
}

TEST_F(Slider, TheArmMovesByMouseKeysAndCode) {
  // Five increments give arm positions 0 to 4, which the later steps depend on.
  SLDCDATA cd{sizeof cd, 5, 0, 0, 0};
  const HWND sl = WinCreateWindow(dlg_, WC_SLIDER, "", WS_VISIBLE | WS_TABSTOP, 200, 20, 100, 20, dlg_, HWND_TOP,
                                  XT_ID_SLIDER, &cd, nullptr);
  ASSERT_NE(sl, 0u);
  pm::driver::slide(dlg_, XT_ID_SLIDER, 3);
  EXPECT_EQ(
      LONGFROMMR(WinSendMsg(sl, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr)),
      3u);
  EXPECT_THAT(take(), ElementsAre("track 3", "slide 3"));
  pm::driver::sendKey(KC_VIRTUALKEY, 0, VK_RIGHT);
  // The first key moves the arm from 3 to 4; this one has nowhere to go and sends no notification.
  pm::driver::sendKey(KC_VIRTUALKEY, 0, VK_RIGHT);  // already at the last increment
  EXPECT_THAT(take(), ElementsAre("slide 4"));
  // Position 5 is one past the last, so the message is refused.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sl, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                                  MPFROMLONG(5))),
            FALSE);
  WinSendMsg(sl, SLM_SETSCALETEXT, MPFROMSHORT(0), MPFROMP("Low"));
  char text[8] = {};
  EXPECT_EQ(LONGFROMMR(WinSendMsg(sl, SLM_QUERYSCALETEXT, MPFROM2SHORT(0, sizeof text), text)), 3u);
  EXPECT_STREQ(text, "Low");
  // The driver reports a position the slider does not have as a failure, so exactly one is
  // expected.
  pm::driver::slide(dlg_, XT_ID_SLIDER, 9);
  ASSERT_EQ(failures_.size(), 1u);
  WinDestroyWindow(sl);
}

}  // namespace
