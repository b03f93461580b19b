// Frame windows, timers, presentation parameters from templates, pages
// (modeless child dialogs) and the driver's message trace.
#include "harness.h"

namespace {

using namespace wintest;
using pm::driver::Window;

// Checks frames, timers and dialog templates by comparing recorded traffic and window state with
// what is expected. The frame tests register clientProc, which logs selected messages in this
// vector before passing them to the default procedure; the vector is global because a window
// procedure has no fixture to reach, and SetUp empties it for each test. The template tests build
// one module with three dialogs and drive them through steps queued before WinDlgBox.
std::vector<ULONG> clientMessages;

MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE || msg == WM_COMMAND || msg == WM_CLOSE || msg == WM_TIMER) clientMessages.push_back(msg);
  // The tick has just been logged, so the size includes it: the third entry stops the timer whose
  // id came in mp1.
  if (msg == WM_TIMER && clientMessages.size() >= 3) WinStopTimer(0, hwnd, LONGFROMMP(mp1));
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class FrameTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clientMessages.clear();
    ASSERT_TRUE(WinRegisterClass(hab, "TESTCLIENT", clientProc, 0, sizeof(PVOID)));
  }
};

TEST_F(FrameTest, AStandardWindowHasItsFrameControlsAndClient) {
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "TESTCLIENT", "Workbench", 0, 0, 0, &client);
  ASSERT_NE(frame, 0u);
  EXPECT_EQ(FID_CLIENT, 32776);
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
  EXPECT_EQ(WinQueryWindow(client, QW_PARENT), frame);
  // Just the creation message so far; the messages posted below are logged as the loop dispatches
  // them.
  EXPECT_EQ(clientMessages, (std::vector<ULONG>{WM_CREATE}));
  HWND title = WinWindowFromID(frame, FID_TITLEBAR);
  ASSERT_NE(title, 0u);
  WinSetWindowText(frame, "Workbench - X.CNR");
  char buf[64];
  WinQueryWindowText(title, sizeof buf, buf);
  EXPECT_STREQ(buf, "Workbench - X.CNR") << "the title bar follows the frame's text";
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);

  // The system menu's Close reaches the client as WM_CLOSE, whose default ends the loop.
  WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), nullptr);
  // Posted after the system command yet logged before WM_CLOSE: dispatching SC_CLOSE puts WM_CLOSE
  // at the end of the queue, where this command is already waiting.
  WinPostMsg(frame, WM_COMMAND, MPFROMSHORT(42), nullptr);
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  EXPECT_EQ(clientMessages, (std::vector<ULONG>{WM_CREATE, WM_COMMAND, WM_CLOSE}))
      << "Close posts WM_CLOSE behind what was queued already";
  // Ending the loop does not destroy the frame, so the test does it.
  WinDestroyWindow(frame);
}

TEST_F(FrameTest, AMenuFromTheResourcesBecomesTheFramesMenu) {
  pm::res::MenuTemplate menu;
  // The same 50 is passed to WinCreateStdWindow as the resource id, which is how the frame finds
  // its menu.
  menu.id = 50;
  pm::res::MenuItem file;
  file.text = "~File";
  file.id = 51;
  file.styleNames = {"MIS_TEXT"};
  menu.items = {file};
  ModuleContents c;
  c.menus = {menu};
  const HMODULE hmod = makeModule(c);

  ULONG fcf = FCF_TITLEBAR | FCF_MENU;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TESTCLIENT", "With menu", 0, hmod, 50, &client);
  ASSERT_NE(frame, 0u);
  EXPECT_NE(WinWindowFromID(frame, FID_MENU), 0u);
  // The 2 matches the title bar and the menu asked for in fcf; the client is not counted.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(frame, WM_QUERYFRAMECTLCOUNT, nullptr, nullptr)), 2u);
  WinDestroyWindow(frame);

  EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TESTCLIENT", "", 0, hmod, 60, &client), 0u)
      << "a frame whose menu resource is missing is not made";
  EXPECT_EQ(WinGetLastError(hab), PMERR_RESOURCE_NOT_FOUND);
}

TEST_F(FrameTest, TimersPostUntilStopped) {
  ULONG fcf = 0;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TESTCLIENT", "", 0, 0, 0, &client);
  // Drops the WM_CREATE entry. Left in, it would make the second tick the third entry, and the
  // timer would stop one tick early.
  clientMessages.clear();
  ASSERT_EQ(WinStartTimer(hab, client, 7, 5), 7u);
  // The loop checks the size before it asks for a message. The other way round, it would wait for
  // a fourth message after the timer had stopped.
  QMSG q;
  while (clientMessages.size() < 3 && WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  EXPECT_EQ(clientMessages, (std::vector<ULONG>(3, WM_TIMER)));
  EXPECT_FALSE(WinStopTimer(hab, client, 7)) << "the third tick stopped it";
  WinDestroyWindow(frame);
}

MRESULT pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    WinSetWindowPtr(hwnd, QWL_USER, PVOIDFROMMP(mp2));
    // TRUE tells the dialog code to leave the focus as it is, although the page has a tab stop
    // that could take it.
    return MRFROMLONG(TRUE);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class TemplateTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    auto field = control("ENTRYFIELD", "", 11, {"WS_VISIBLE", "WS_TABSTOP"});
    field.presParams = {{"FONTNAMESIZE", "8.Courier"}, {"PP_BACKGROUNDCOLOR", "0x00C0C0C0"}};
    // Lacks WS_VISIBLE, so the control is created but not shown.
    auto hidden = control("ENTRYFIELD", "", 12, {"WS_TABSTOP"});
    ModuleContents c;
    c.dialogs.push_back(dialog(300, "Owner", {field, hidden, control("DEFPUSHBUTTON", "~OK", 1, {"WS_VISIBLE"})}));
    c.dialogs.push_back(dialog(310, "", {control("ENTRYFIELD", "", 21, {"WS_VISIBLE", "WS_TABSTOP"})}, {"WS_VISIBLE"}));
    // A copy of the good field with one unknown parameter name, so that name alone can make dialog
    // 320 fail.
    auto bad = field;
    bad.presParams = {{"NOSUCHPARAM", "1"}};
    c.dialogs.push_back(dialog(320, "Bad", {bad}));
    hmod = makeModule(c);
  }
  HMODULE hmod = 0;
};

TEST_F(TemplateTest, ControlsGetTheirPresentationParametersAndHiddenOnesExist) {
  pm::driver::onDialog(300, [](Window& w) {
    EXPECT_EQ(w.presParamText(11, PP_FONTNAMESIZE), "8.Courier");
    EXPECT_EQ(w.presParamLong(11, PP_BACKGROUNDCOLOR), 0x00C0C0C0u);
    EXPECT_TRUE(w.exists(12));
    EXPECT_FALSE(w.visible(12));
    WinSetDlgItemText(w.hwnd(), 12, "T");  // hidden fields keep state
    EXPECT_EQ(w.text(12), "T");
    // Enter presses the default button, id 1, and WinDefDlgProc dismisses the dialog with that id,
    // hence the DID_OK below.
    w.enter();
  });
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, WinDefDlgProc, hmod, 300, nullptr), DID_OK);
  // No step is queued for 320, as the dialog is refused before it opens.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, WinDefDlgProc, hmod, 320, nullptr), DID_ERROR);
  EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_TEMPLATE);
}

TEST_F(TemplateTest, APageIsAChildDialogThatLeavesTheFocusAlone) {
  int pageData = 0;
  pm::driver::onDialog(300, [&](Window& w) {
    const HWND before = WinQueryFocus(HWND_DESKTOP);
    // The owner dialog is passed as parent as well as owner, which makes the page a child inside
    // it. The call returns at once, without a modal loop of its own.
    HWND page = WinLoadDlg(w.hwnd(), w.hwnd(), pageProc, hmod, 310, &pageData);
    ASSERT_NE(page, 0u);
    // Compares addresses: the very pointer given to WinLoadDlg must come back, and the value of
    // pageData plays no part.
    EXPECT_EQ(WinQueryWindowPtr(page, QWL_USER), &pageData) << "the page data arrives at WM_INITDLG";
    EXPECT_EQ(WinQueryWindow(page, QW_PARENT), w.hwnd());
    EXPECT_TRUE(WinIsWindowVisible(page));
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), before);
    EXPECT_FALSE(pm::win::isModal(page));
    // Ends the owner's modal loop; the page, as its child, goes with it.
    w.click(1);
  });
  WinDlgBox(HWND_DESKTOP, 0, WinDefDlgProc, hmod, 300, nullptr);
}

TEST_F(TemplateTest, TheTraceShowsWhatAClickSendsInOrder) {
  pm::driver::onDialog(300, [](Window& w) {
    // Tracing has to start before the typing, or the first EN_CHANGE would be missed.
    pm::driver::traceMessages(w.hwnd());
    w.typeInto(11, "x");
    w.click(1);
    auto seen = pm::driver::traced(w.hwnd(), {WM_CONTROL, WM_COMMAND});
    // One EN_CHANGE for "x", one EN_KILLFOCUS as the click moves the focus to the button, then the
    // button's command. The field loses the focus before the command arrives, so code that reacts
    // to EN_KILLFOCUS runs ahead of the OK handling.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(pm::driver::describe(seen[0]), "WM_CONTROL(11, " + std::to_string(EN_CHANGE) + ")");
    EXPECT_EQ(pm::driver::describe(seen[1]), "WM_CONTROL(11, " + std::to_string(EN_KILLFOCUS) + ")");
    EXPECT_EQ(pm::driver::describe(seen[2]), "WM_COMMAND(1, 0)");
  });
  WinDlgBox(HWND_DESKTOP, 0, WinDefDlgProc, hmod, 300, nullptr);
}

}  // namespace
