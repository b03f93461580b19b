// The Notebook Designer's window started by ztsnLaunchDesigner on a thread of
// its own and worked through the user driver; the outside close (7896).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "nbk_test_env.h"
#include "notebook/designer/nbk_designer.h"
#include "notebook/resources/nbk_ids.h"
#include "pages/closeprompt.h"
#include "pm/driver.h"
#include "pm/driver_controls.h"
#include "pm/win.h"
#include "ztsn.h"

namespace {

using pm::driver::Window;

// Launches the notebook designer and pumps this thread's messages until the receiver window gets
// UM_DESIGNER_END. Scripts queued beforehand play the user in the designer and its close prompt,
// while the test thread waits in run(). The window procedure passes the result on through this
// variable: no value means still running, and an empty string means ended without an atom.
std::optional<std::string> ended;

// Serves both the workbench and the parent window. It runs on the test thread, which created them,
// so run() sees the result without locking.
MRESULT receiverProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_DESIGNER_END) {
    ATOM atom = static_cast<ATOM>(LONGFROMMP(mp1));
    char name[300] = "";
    if (atom) {
      WinQueryAtomName(WinQuerySystemAtomTable(), atom, name, sizeof name);
      // The atom was added for this message, so its receiver deletes it once the name is read.
      WinDeleteAtom(WinQuerySystemAtomTable(), atom);
    }
    ended = name;
    return nullptr;
  }
  if (msg == UM_FILE_SAVED) return nullptr;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class NbkWindow : public nbktest::WorkbenchTest {
 protected:
  void SetUp() override {
    nbktest::WorkbenchTest::SetUp();
    // The variable outlives a single test, and a value left in it would make run() return before
    // the designer has ended.
    ended.reset();
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinRegisterClass(hab_, "NBKTESTRECEIVER", receiverProc, 0, 0);
    workbench_ = WinCreateWindow(HWND_DESKTOP, "NBKTESTRECEIVER", "Workbench", WS_VISIBLE, 0, 0, 640, 480, 0, HWND_TOP,
                                 1, nullptr, nullptr);
    parent_ = WinCreateWindow(HWND_DESKTOP, "NBKTESTRECEIVER", "Parent", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP, 2,
                              nullptr, nullptr);
    session_ = std::make_unique<pm::driver::Session>([](const std::string& m) { ADD_FAILURE() << m; });
  }
  void TearDown() override {
    // The driver session goes first, while the windows and the message queue still exist.
    session_.reset();
    WinDestroyWindow(parent_);
    WinDestroyWindow(workbench_);
    WinDestroyMsgQueue(hmq_);
    nbktest::WorkbenchTest::TearDown();
  }

  // Fills the launch block for an external file and waits at most 30 seconds for the end message.
  // A failed ASSERT here leaves only this helper, not the calling test.
  void run(const std::string& file) {
    DesignerLaunch b{};
    b.hwndNotify = parent_;
    b.ulCloseValue = parent_;
    b.hwndWorkbench = workbench_;
    b.hab = hab_;
    b.cLinkage = 'E';
    b.ulOpenMode = ZTSN_OPEN_FILE;
    ztSetField(b.szFileName, std::string_view(file));
    b.sClassIndex = static_cast<SHORT>(ztsClassIndexByExtension("NBK"));
    ASSERT_NE(ztsnLaunchDesigner(b.sClassIndex, &b, nullptr), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QMSG qmsg{};
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      // Peeking instead of waiting for a message keeps the deadline check running even when
      // nothing arrives.
      if (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE))
        WinDispatchMsg(hab_, &qmsg);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended) << "the designer never ended";
  }

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  // Hides the base fixture's member of the same name, which owns the test workbench; in this class
  // the name means the window handle.
  HWND workbench_ = 0;
  HWND parent_ = 0;
  std::unique_ptr<pm::driver::Session> session_;
};

// A close from outside that the user cancels keeps the window and its pages;
// the next one, accepted, ends the designer.
TEST_F(NbkWindow, AnOutsideCloseCancelledKeepsThePages) {
  nbktest::NotebookSpec spec;
  writeNotebook("BOOK.NBK", spec);
  bool pagesAfterCancel = false;
  pm::driver::onDialog(
      DLG_NBK_DESIGNER,
      [](Window& dlg) {
        // The only change the script makes before closing; the notebook itself is left as it was
        // loaded.
        pm::driver::pickMenuItem(dlg.hwnd(), IDM_NBK_INTERNAL);
        // Posted, not sent, so that the script returns before the designer handles the close and
        // opens its prompt.
        WinPostMsg(dlg.hwnd(), UM_NBK_CLOSE, 0, 0);
      },
      pm::driver::kAnyThread);
  pm::driver::onDialog(
      DLG_CLOSE_LINKAGE, [](Window& dlg) { dlg.click(IDB_CLOSE_CANCEL); }, pm::driver::kAnyThread);
  // The second script for the same dialog gets its turn after the cancelled close, and so sees the
  // state that the cancel left behind.
  pm::driver::onDialog(
      DLG_NBK_DESIGNER,
      [&pagesAfterCancel](Window& dlg) {
        pagesAfterCancel =
            WinWindowFromID(dlg.hwnd(), IDN_NBK_NOTEBOOK) != 0 && nbkState.ahwndPages[NBK_PAGE_GENERAL] != 0;
        WinPostMsg(dlg.hwnd(), UM_NBK_CLOSE, 0, 0);
      },
      pm::driver::kAnyThread);
  pm::driver::onDialog(
      DLG_CLOSE_LINKAGE, [](Window& dlg) { dlg.click(IDB_CLOSE_DISCARD); }, pm::driver::kAnyThread);
  run(objectPath("BOOK.NBK"));
  // The flag starts as false, so this also fails if the second script never ran.
  EXPECT_TRUE(pagesAfterCancel);
  EXPECT_EQ(*ended, "") << "discarded: no completion atom";
}

}  // namespace
