// Window classes that the designers' clients register, and timers.
#include <gtest/gtest.h>

#include "gfx_harness.h"
#include "pm/gpi.h"

namespace {

using namespace gfxtest;

// Registers window classes around one shared window procedure and checks their extra window words,
// then runs a real timer against a window. The procedure counts WM_TIMER messages in this
// file-wide counter, so the timer test sets it to zero first and pumps the queue until it moves.
// Both tests get their anchor block from windowSystem(), and no driver session is opened.
int ticks = 0;
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER) ++ticks;
  if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST(ClientClasses, RegisteringAgainSucceedsAndWindowWordsAreAsAsked) {
  const HAB hab = windowSystem();
  struct Case {
    const char* name;
    ULONG style;
    ULONG words;
  };
  const Case cases[] = {{"AnimateClientArea", 0, 0},
                        {"ExampleClientArea", 0, 4},
                        {"AnimateNotebook", CS_HITTEST | CS_SIZEREDRAW, 4},
                        {"AnimNotebookPage", CS_SIZEREDRAW, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every display registers its class again.
    ASSERT_TRUE(WinRegisterClass(hab, c.name, clientProc, c.style, c.words));
    ASSERT_TRUE(WinRegisterClass(hab, c.name, clientProc, c.style, c.words));
    HWND hwnd = WinCreateWindow(HWND_DESKTOP, c.name, "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    char cls[64] = "";
    WinQueryClassName(hwnd, sizeof cls, cls);
    EXPECT_STREQ(cls, c.name);
    // The write at offset 0 needs four bytes of window words, so it must fail for the classes
    // registered with 0 and succeed for those with 4.
    EXPECT_EQ(WinSetWindowULong(hwnd, 0, 0x1234) != FALSE, c.words >= 4);
    if (c.words >= 4) {
      EXPECT_EQ(WinQueryWindowULong(hwnd, 0), 0x1234u);
    }
    WinDestroyWindow(hwnd);
  }
}

TEST(Timers, ADestroyedWindowGetsNoMoreTicks) {
  const HAB hab = windowSystem();
  ASSERT_TRUE(WinRegisterClass(hab, "TIMERCLIENT", clientProc, 0, 0));
  HWND hwnd = WinCreateWindow(HWND_DESKTOP, "TIMERCLIENT", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
  ticks = 0;
  ASSERT_EQ(WinStartTimer(hab, hwnd, 3, 1), 3u);
  QMSG q;
  while (ticks == 0 && WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  // The loop stops as soon as the count moves, so q still holds the message that was dispatched
  // last.
  EXPECT_EQ(q.msg, WM_TIMER);
  EXPECT_EQ(LONGFROMMP(q.mp1), 3);
  WinDestroyWindow(hwnd);
  EXPECT_FALSE(WinStopTimer(hab, hwnd, 3)) << "the timer went with its window";
  EXPECT_EQ(WinStartTimer(hab, hwnd, 3, 1), 0u) << "no timer for a window that is gone";
  while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) EXPECT_NE(q.hwnd, hwnd);
}

}  // namespace
