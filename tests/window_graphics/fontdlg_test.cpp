// The font dialog as the designers run it: a hook that disables controls, a
// choice the driver makes through the controls, and the result fields.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx_harness.h"
#include "pm/driver_fontdlg.h"
#include "pm/win_fontdlg.h"

namespace {

using namespace gfxtest;
using pm::driver::Window;

// Runs the font dialog with a caller's hook installed and checks the FONTDLG fields, the recorded
// calls and the alarms afterwards. A test registers a driver callback first and then calls
// WinFontDlg; the callback works the controls while that call is still in progress, and the result
// is read once it returns. The hook is a plain function, so it reports through the file-wide log
// declared here, which has to be cleared before each use. The last test runs without a driver
// session, where the dialog has to end by itself.
struct HookLog {
  int initDialogs = 0;
  PVOID initParam = nullptr;
  int helps = 0;
  int messages = 0;
};
HookLog hookLog;

// What the view and font pages do: filter and emphasis controls off at the
// start, outline off on every message; help handled by the hook.
MRESULT designerHook(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ++hookLog.messages;
  if (msg == WM_INITDLG) {
    ++hookLog.initDialogs;
    // The second parameter of WM_INITDLG is kept so that a test can compare it with the address of
    // the FONTDLG it passed in.
    hookLog.initParam = PVOIDFROMMP(mp2);
    for (USHORT id : {DID_DISPLAY_FILTER, DID_EMPHASIS_GROUPBOX, DID_UNDERSCORE, DID_STRIKEOUT})
      WinEnableWindow(WinWindowFromID(hwnd, id), FALSE);
  }
  WinEnableWindow(WinWindowFromID(hwnd, DID_OUTLINE), FALSE);
  if (msg == WM_HELP) {
    ++hookLog.helps;
    // Returning here keeps the message from the default procedure; all others, WM_INITDLG
    // included, go on to it.
    return nullptr;
  }
  return WinDefFontDlgProc(hwnd, msg, mp1, mp2);
}

class FontDialogTest : public SessionTest {
 protected:
  // The base class opens the driver session, which onFontDialog and the alarm list depend on, so
  // it runs first. The hook log and the recorded dialogs outlive a test and are emptied here.
  void SetUp() override {
    SessionTest::SetUp();
    hookLog = {};
    pm::win::clearFontDialogs();
    std::memset(&fd_, 0, sizeof fd_);
    fd_.cbSize = sizeof fd_;
    fd_.pszTitle = "Font Selection Dialog";
    fd_.pszPreview = "Sample String";
    fd_.pszFamilyname = family_;
    fd_.usFamilyBufLen = sizeof family_;
    std::strcpy(family_, "Helv");
    std::strcpy(fd_.fAttrs.szFacename, "Helv");
    fd_.fAttrs.fsSelection = FATTR_SEL_ITALIC;
    fd_.fxPointSize = MAKEFIXED(10, 0);
    fd_.usWeight = fd_.usWidth = 5;
    fd_.clrFore = -1;
    fd_.clrBack = -20;
    // The four flags behind this number are spelled out by the assertion at the start of the first
    // test.
    fd_.fl = 0xA9;
    fd_.pfnDlgProc = designerHook;
  }
  FONTDLG fd_;
  char family_[32];
};

TEST_F(FontDialogTest, TheDriverChoosesAFontThroughTheControls) {
  ASSERT_EQ(FNTS_CENTER | FNTS_HELPBUTTON | FNTS_RESETBUTTON | FNTS_INITFROMFATTRS, 0xA9u);
  HPS hps = WinGetPS(HWND_DESKTOP);
  fd_.hpsScreen = hps;
  // The expectations inside the callback run before chooseFont changes anything, so they see the
  // dialog as filled from fd_: size MAKEFIXED(10, 0) shows as "10", and the italic selection as a
  // checked box.
  pm::driver::onFontDialog([](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Font Selection Dialog");
    EXPECT_EQ(dlg.text(DID_FONTDLG_NAME), "Helv");
    EXPECT_EQ(dlg.text(DID_FONTDLG_SIZE), "10");
    EXPECT_EQ(dlg.text(DID_FONTDLG_SAMPLE), "Sample String");
    EXPECT_EQ(dlg.checked(DID_FONTDLG_ITALIC), 1);
    EXPECT_EQ(dlg.checked(DID_FONTDLG_BOLD), 0);
    for (USHORT id : {DID_DISPLAY_FILTER, DID_EMPHASIS_GROUPBOX, DID_UNDERSCORE, DID_STRIKEOUT, DID_OUTLINE})
      EXPECT_FALSE(dlg.enabled(id)) << "control " << id;
    EXPECT_TRUE(dlg.visible(DID_HELP_BUTTON));
    EXPECT_TRUE(dlg.visible(DID_FONTDLG_RESET));
    pm::driver::chooseFont(dlg, {"Courier", 12, FATTR_SEL_BOLD | FATTR_SEL_ITALIC});
  });
  EXPECT_NE(WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &fd_), 0u);
  WinReleasePS(hps);

  EXPECT_EQ(fd_.lReturn, DID_OK);
  EXPECT_STREQ(fd_.fAttrs.szFacename, "Courier");
  EXPECT_STREQ(family_, "Courier");
  EXPECT_EQ(FIXEDINT(fd_.fxPointSize), 12);
  // The nominal size counts tenths of a point, so 12 points give 120.
  EXPECT_EQ(fd_.sNominalPointSize, 120);
  EXPECT_EQ(fd_.fAttrs.fsSelection, FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
  EXPECT_EQ(hookLog.initDialogs, 1);
  EXPECT_EQ(hookLog.initParam, &fd_);
  EXPECT_GT(hookLog.messages, 10) << "the hook sees every message, not only WM_INITDLG";

  auto calls = pm::win::fontDialogs();
  ASSERT_EQ(calls.size(), 1u);
  // By now fd_ holds Courier, yet the record must still say Helv: it keeps the request as it came
  // in, next to the choice that was made.
  EXPECT_EQ(calls[0].face, "Helv");
  EXPECT_EQ(calls[0].pointSize, 10);
  EXPECT_EQ(calls[0].selection, FATTR_SEL_ITALIC);
  EXPECT_EQ(calls[0].clrBack, -20);
  EXPECT_EQ(calls[0].familyBufLen, 32);
  EXPECT_TRUE(calls[0].hook);
  EXPECT_TRUE(calls[0].presentationSpace);
  EXPECT_EQ(calls[0].chosenFace, "Courier");
  EXPECT_EQ(calls[0].chosenSelection, FATTR_SEL_BOLD | FATTR_SEL_ITALIC);
}

TEST_F(FontDialogTest, CancelResetAndHelpChangeNothing) {
  pm::driver::onFontDialog([](Window& dlg) {
    dlg.typeInto(DID_FONTDLG_NAME, "Tms Rmn");
    dlg.click(DID_FONTDLG_RESET);
    EXPECT_EQ(dlg.text(DID_FONTDLG_NAME), "Helv") << "Reset shows what the caller gave";
    dlg.click(DID_HELP_BUTTON);
    dlg.focus(DID_FONTDLG_SIZE);
    dlg.help();
    dlg.click(DID_CANCEL);
  });
  WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &fd_);
  EXPECT_EQ(fd_.lReturn, DID_CANCEL);
  EXPECT_STREQ(fd_.fAttrs.szFacename, "Helv");
  EXPECT_EQ(fd_.fAttrs.fsSelection, FATTR_SEL_ITALIC);
  EXPECT_EQ(FIXEDINT(fd_.fxPointSize), 10);
  EXPECT_EQ(hookLog.helps, 2) << "the Help button and F1 inside the dialog";
}

TEST_F(FontDialogTest, OkWithoutAUsableSizeOrFaceKeepsTheDialogOpen) {
  pm::driver::onFontDialog([](Window& dlg) {
    for (const char* size : {"0", "x1"}) {
      dlg.focus(DID_FONTDLG_SIZE);
      // Home and then Shift+End select the old text, so the typed characters replace it. Without
      // this a "0" would join the "10" already there and could form a usable size.
      dlg.press(VK_HOME);
      dlg.press(VK_END, KC_SHIFT);
      dlg.type(size);
      dlg.click(DID_OK);
      EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "size " << size;
    }
    // Size 8 is usable, so only the empty face can be what makes the dialog refuse.
    pm::driver::chooseFont(dlg, {"", 8, 0});
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "no face";
    dlg.escape();
  });
  WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &fd_);
  EXPECT_EQ(fd_.lReturn, DID_CANCEL);
  // One alarm for each of the two sizes and one for the missing face.
  EXPECT_EQ(pm::driver::alarms(), (std::vector<ULONG>{WA_ERROR, WA_ERROR, WA_ERROR}));
}

TEST_F(FontDialogTest, BadRequestsAreRefused) {
  EXPECT_EQ(WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr), 0u);
  // Each bad request starts as a copy of the good one and differs in a single field, so the
  // refusal can only come from that field.
  FONTDLG wrong = fd_;
  wrong.cbSize = 12;
  EXPECT_EQ(WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &wrong), 0u);
  wrong = fd_;
  wrong.fl |= FNTS_MODELESS;
  EXPECT_EQ(WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &wrong), 0u);
  // No WM_INITDLG reached the hook, so the refusals came before a dialog was started, and none of
  // them was recorded.
  EXPECT_EQ(hookLog.initDialogs, 0);
  EXPECT_TRUE(pm::win::fontDialogs().empty());
}

TEST(FontDialogHeadless, WithoutADriverTheDialogEndsCancelled) {
  windowSystem();
  hookLog = {};
  FONTDLG fd{};
  fd.cbSize = sizeof fd;
  fd.pfnDlgProc = designerHook;
  // A value that is not DID_CANCEL, so the check below proves that the call wrote the field.
  fd.lReturn = 77;
  EXPECT_NE(WinFontDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
  EXPECT_EQ(fd.lReturn, DID_CANCEL);
  EXPECT_EQ(hookLog.initDialogs, 1);
}

}  // namespace
