// The driver's control verbs inside a modal loop: a script runs on the
// dialog's own thread and works the form as a person would.
#include "controls_fixture.h"
#include "pm/driver_controls.h"

using namespace ctltest;
using ::testing::Contains;
using ::testing::IsEmpty;

namespace {

// With both overrides empty, dlg_ stays 0 and the inherited helpers that use it have no form to
// work on. The suite setup still runs, so module() is valid, and each test brings its own
// Recorder.
class DriverVerbsTest : public FormTest {
 protected:
  void SetUp() override {}  // the dialog comes from WinDlgBox below
  void TearDown() override {}
};

TEST_F(DriverVerbsTest, AScriptFillsInTheFormAndPressesOk) {
  std::vector<std::string> failures;
  pm::driver::Session session([&](const std::string& m) { failures.push_back(m); });
  Recorder rec;
  // Without this FormProc would record OK but leave the dialog open, and WinDlgBox would not
  // return.
  rec.dismissOnOk = true;
  // Filled inside the script, because the dialog and its controls are gone by the time the checks
  // run.
  std::string typed, chosen;
  ULONG topAfterTurn = 0, second = 0;

  // Only registers the script. It runs later, inside the WinDlgBox call below, so the order is
  // session, script, dialog, and the captured locals must live until that call returns.
  pm::driver::onDialog(CT_DLG_FORM, [&](pm::driver::Window& w) {
    for (const char* t : {"Icon", "Pointer"})
      WinSendDlgItemMsg(w.hwnd(), CT_ID_DROPLIST, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t));
    const HWND book = w.item(CT_ID_BOOK);
    // Both pages are added at the end, so second ends up with the id of the last one, and turning
    // to it is a real change of page.
    for (int i = 0; i < 2; ++i)
      second =
          LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));

    w.typeInto(CT_ID_NAME, "report.txt");
    pm::driver::chooseItem(w, CT_ID_DROPLIST, std::string_view("Pointer"));
    pm::driver::turnPage(book, second);
    typed = w.text(CT_ID_NAME);
    chosen = w.text(CT_ID_DROPLIST);
    topAfterTurn = pm::driver::topPage(book);
    w.click(CT_ID_OK);
  });

  const ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, FormProc, module(), CT_DLG_FORM, &rec);
  // The 1 is what FormProc passes to WinDismissDlg for OK, so any other way out of the dialog
  // would show here.
  EXPECT_EQ(result, 1u);
  EXPECT_THAT(failures, IsEmpty());
  EXPECT_EQ(typed, "report.txt");
  EXPECT_EQ(chosen, "Pointer");
  EXPECT_EQ(topAfterTurn, second);
  // CBN_ENTER shows that the driver chose as a person does; selecting by message alone does not
  // send it.
  EXPECT_THAT(rec.events, Contains(ctl(CT_ID_DROPLIST, CBN_ENTER)));
  EXPECT_EQ(rec.events.back(), cmd(CT_ID_OK));
}

TEST_F(DriverVerbsTest, AcceleratorKeysReachTheDialogAsCommands) {
  std::vector<std::string> failures;
  pm::driver::Session session([&](const std::string& m) { failures.push_back(m); });
  Recorder rec;
  rec.dismissOnOk = true;
  std::string textAfter;
  pm::driver::onDialog(CT_DLG_FORM, [&](pm::driver::Window& w) {
    // The table is attached to the dialog window, although the keys go to the field that has the
    // focus.
    WinSetAccelTable(0, WinLoadAccelTable(0, module(), CT_ACCEL), w.hwnd());
    w.typeInto(CT_ID_NAME, "ab");
    w.press(VK_INSERT, KC_CTRL);  // the table's, not the field's insert-mode key
    w.type("c");
    textAfter = w.text(CT_ID_NAME);
    w.click(CT_ID_OK);
  });
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, FormProc, module(), CT_DLG_FORM, &rec);
  EXPECT_THAT(failures, IsEmpty());
  // The source tells this command from one sent by a push button.
  EXPECT_THAT(rec.events, Contains(cmd(CT_CMD_COPY, CMDSRC_ACCELERATOR)));
  // The "c" follows "ab" directly, so the accelerator key left the field's text alone and typing
  // went on as before.
  EXPECT_EQ(textAfter, "abc");
}

TEST_F(DriverVerbsTest, ChoosingWhatIsNotThereFails) {
  std::vector<std::string> failures;
  pm::driver::Session session([&](const std::string& m) { failures.push_back(m); });
  Recorder rec;
  rec.dismissOnOk = true;
  pm::driver::onDialog(CT_DLG_FORM, [&](pm::driver::Window& w) {
    // Each of these four calls must report one failure and return. The script has to reach the
    // click on OK, or the modal loop would not end.
    pm::driver::chooseItem(w, CT_ID_LIST, 0);                          // an empty list
    pm::driver::chooseItem(w, CT_ID_DROPLIST, std::string_view("x"));  // no such text
    WinEnableControl(w.hwnd(), CT_ID_MULTILIST, FALSE);
    pm::driver::chooseItem(w, CT_ID_MULTILIST, 0);  // disabled
    pm::driver::pickPopupItem(1);                   // no popup shown
    w.click(CT_ID_OK);
  });
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, FormProc, module(), CT_DLG_FORM, &rec);
  // One failure for each of the four bad requests; the click on OK adds none.
  EXPECT_EQ(failures.size(), 4u);
}

}  // namespace
