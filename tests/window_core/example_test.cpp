// A small rename dialog of our own, driven end to end as a person would use
// it: typing, a rejected name with its message box, a suggestion sent from
// another thread while the dialog is modal, a confirmation box answered both
// ways, the Help button, and OK.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <unistd.h>

#include "harness.h"
#include "pm/dos.h"

namespace {

using namespace wintest;
using pm::driver::Window;

// Runs a modal dialog whose procedure keeps its caller's RenameBlock in the window's QWL_USER
// pointer and writes the new name back only when OK is accepted. The fixture builds the dialog
// template and a mapped drive holding the help file. The test queues its steps with onDialog
// before WinDlgBox blocks, and the first step starts a worker that queues the second. The checks
// after the call read what both steps and the driver recorded.
constexpr USHORT DLG_RENAME = 4000;
constexpr USHORT ID_NEWNAME = 4001;
constexpr USHORT ID_HELP = 4003;
constexpr USHORT ID_STATUS = 4004;
constexpr ULONG UM_SUGGEST = WM_USER + 100;  // mp1 = suggested name; -> 1

// Passed through WinDlgBox as the create parameter, so it must outlive the dialog. The name takes
// 8 characters plus the terminator, matching the entry field's limit.
struct RenameBlock {
  char szName[9];
  HWND hwndHelp;
};

// Runs at WM_INITDLG and on each EN_CHANGE, so OK follows the field's length: "OLD" enables it, an
// emptied field disables it.
void enableOk(HWND hwnd) { WinEnableControl(hwnd, DID_OK, WinQueryDlgItemTextLength(hwnd, ID_NEWNAME) > 0); }

// Letters and digits pass. An empty string passes too, since the loop finds nothing to refuse; the
// disabled OK button is what keeps empty names out.
bool validName(const char* s) {
  for (; *s; ++s)
    if (!std::isalnum(static_cast<unsigned char>(*s))) return false;
  return true;
}

MRESULT RenameDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* pBlock = static_cast<RenameBlock*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      // QWL_USER is not set yet when this message comes, so the pointer is taken from mp2 and
      // stored for the messages that follow.
      pBlock = static_cast<RenameBlock*>(PVOIDFROMMP(mp2));
      WinSetWindowPtr(hwnd, QWL_USER, pBlock);
      if (pBlock->hwndHelp) WinAssociateHelpInstance(pBlock->hwndHelp, hwnd);
      WinSendDlgItemMsg(hwnd, ID_NEWNAME, EM_SETTEXTLIMIT, MPFROMSHORT(8), nullptr);
      WinSetDlgItemText(hwnd, ID_NEWNAME, pBlock->szName);
      enableOk(hwnd);
      // FALSE says the procedure set no focus itself, so the dialog gives it to the first tab
      // stop, the name field.
      return MRFROMLONG(FALSE);
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == ID_NEWNAME && SHORT2FROMMP(mp1) == EN_CHANGE) enableOk(hwnd);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK: {
          char szName[9];
          WinQueryDlgItemText(hwnd, ID_NEWNAME, sizeof szName, szName);
          if (!validName(szName)) {
            WinMessageBox(HWND_DESKTOP, hwnd, "Invalid name.", "Rename", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
            // Clicking OK took the focus away from the field; this gives it back so the user can
            // correct the name at once.
            WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, ID_NEWNAME));
            return nullptr;
          }
          // The question is asked for exactly "TAKEN"; for another name strcmp fails first and no
          // box opens. An answer other than Yes leaves the dialog open and the block untouched.
          if (std::strcmp(szName, "TAKEN") == 0 && WinMessageBox(HWND_DESKTOP, hwnd, "Replace existing TAKEN?",
                                                                 "Rename", 0, MB_YESNO | MB_QUERY) != MBID_YES)
            return nullptr;
          // Both buffers are 9 bytes. The copy comes after every check, so a refused or cancelled
          // rename leaves the caller's name as it was.
          std::strcpy(pBlock->szName, szName);
          WinDismissDlg(hwnd, 1);
          return nullptr;
        }
        case DID_CANCEL:
          WinDismissDlg(hwnd, 0);
          return nullptr;
        default:
          return nullptr;
      }
    case WM_HELP:
      // The panel is shown only when the Help button has the focus; help asked for from another
      // control goes on to WinDefDlgProc.
      if (pBlock->hwndHelp && WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, ID_HELP)) {
        WinSendMsg(pBlock->hwndHelp, HM_DISPLAY_HELP, MPFROMSHORT(4100), MPFROMSHORT(HM_RESOURCEID));
        return nullptr;
      }
      break;
    case UM_SUGGEST: {
      // The sender waits in WinSendMsg until this returns, so its string stays valid while it is
      // copied into the status text.
      std::string status = std::string("Suggested: ") + static_cast<const char*>(PVOIDFROMMP(mp1));
      WinSetDlgItemText(hwnd, ID_STATUS, status.c_str());
      return MRFROMLONG(1);
    }
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class RenameDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("wincore_example_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "RENAME.HLP") << "help";
    ASSERT_EQ(pm::dos::mapDrive('R', folder), NO_ERROR);
    pm::win::setHelpPath("R:\\");

    ModuleContents c;
    c.dialogs.push_back(dialog(
        DLG_RENAME, "Rename",
        {control("LTEXT", "New ~name:", 4002, {"WS_VISIBLE"}),
         control("ENTRYFIELD", "", ID_NEWNAME, {"WS_VISIBLE", "WS_TABSTOP", "ES_MARGIN"}),
         control("LTEXT", "", ID_STATUS, {"WS_VISIBLE"}), control("DEFPUSHBUTTON", "~OK", DID_OK, {"WS_VISIBLE"}),
         control("PUSHBUTTON", "Cancel", DID_CANCEL, {"WS_VISIBLE"}),
         control("PUSHBUTTON", "Help", ID_HELP, {"WS_VISIBLE", "BS_HELP"})}));
    hmod = makeModule(c);
  }
  void TearDown() override {
    // The base class ends the driver session first, and the folder is removed after that.
    WindowTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  HMODULE hmod = 0;
};

void clearField(const Window& w, USHORT id) {
  w.focus(id);
  w.press(VK_END);
  // The length is read once, before the first key: "OLD" gives three backspaces from the end. Real
  // key presses make the field send EN_CHANGE, which a direct text change here would not exercise.
  for (std::size_t n = w.text(id).size(); n > 0; --n) w.press(VK_BACKSPACE);
}

TEST_F(RenameDialogTest, APersonRenamesAnObject) {
  HELPINIT hi{};
  hi.cb = sizeof hi;
  hi.pszHelpWindowTitle = const_cast<PSZ>("Rename Help");
  hi.pszHelpLibraryName = const_cast<PSZ>("RENAME.HLP");
  RenameBlock block{"OLD", WinCreateHelpInstance(hab, &hi)};
  ASSERT_NE(block.hwndHelp, 0u);

  const auto dialogThread = std::this_thread::get_id();
  std::thread worker;
  std::promise<ULONG> suggestionAnswer;
  std::string status;

  // 1. A name with a blank is refused with a message box; the focus comes back to the field.
  pm::driver::onDialog(DLG_RENAME, [&](Window& w) {
    EXPECT_EQ(w.title(), "Rename");
    EXPECT_EQ(w.text(ID_NEWNAME), "OLD");
    EXPECT_EQ(w.focusId(), ID_NEWNAME);
    clearField(w, ID_NEWNAME);
    EXPECT_FALSE(w.enabled(DID_OK)) << "no name, no OK";
    w.type("bad name!");
    EXPECT_EQ(w.text(ID_NEWNAME), "bad name") << "the field holds 8 characters";
    pm::driver::answerMessageBox(MBID_OK);
    w.click(DID_OK);
    EXPECT_EQ(w.focusId(), ID_NEWNAME);
    // 2. Another thread suggests a name while the dialog is modal; the next
    // step is queued only once its send has been answered.
    const HWND dlg = w.hwnd();
    worker = std::thread([&, dlg] {
      // This blocks until the dialog's thread handles messages again, after the first step has
      // returned. Sending from within the step itself would not test a call between threads.
      suggestionAnswer.set_value(LONGFROMMR(WinSendMsg(dlg, UM_SUGGEST, MPFROMP("NEWNAME"), nullptr)));
      pm::driver::onDialog(
          DLG_RENAME,
          [&](Window& w2) {
            status = w2.text(ID_STATUS);
            // 3. An existing name asks first: No keeps the dialog, Yes takes it.
            clearField(w2, ID_NEWNAME);
            w2.type("TAKEN");
            // The dialog's thread is named because this box and the step were set up from a
            // worker, while the dialog runs on the test's own thread.
            pm::driver::answerMessageBox(MBID_NO, dialogThread);
            w2.enter();
            EXPECT_TRUE(WinIsWindowVisible(w2.hwnd()));
            w2.click(ID_HELP);
            pm::driver::answerMessageBox(MBID_YES, dialogThread);
            w2.click(DID_OK);
          },
          dialogThread);
    });
  });

  const ULONG result = WinDlgBox(HWND_DESKTOP, 0, RenameDlgProc, hmod, DLG_RENAME, &block);
  // The worker uses the test's locals by reference, so it has to finish before they are read or go
  // out of scope.
  worker.join();

  EXPECT_EQ(result, 1u);
  EXPECT_STREQ(block.szName, "TAKEN");
  EXPECT_EQ(suggestionAnswer.get_future().get(), 1u);
  EXPECT_EQ(status, "Suggested: NEWNAME");
  auto boxes = pm::driver::messageBoxes();
  // One box for "bad name", then two for "TAKEN", answered No and Yes.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Invalid name.");
  EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR | MB_MOVEABLE);
  EXPECT_EQ(boxes[1].text, "Replace existing TAKEN?");
  EXPECT_EQ(boxes[1].answer, MBID_NO);
  EXPECT_EQ(boxes[2].answer, MBID_YES);
  auto help = pm::driver::helpRequests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].kind, pm::driver::HelpKind::DisplayPanel);
  EXPECT_EQ(help[0].panel, 4100u);
  EXPECT_EQ(help[0].title, "Rename Help");
  WinDestroyHelpInstance(block.hwndHelp);
}

}  // namespace
