// The script player's verbs for containers, value sets, spin buttons and the
// font dialog, played on the form of the container tests (a window that is
// not modal, as a page is): each line reaches the owner as a person's action.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cnr_fixture.h"
#include "pm/driver_fontdlg.h"
#include "pm/script.h"
#include "testsupport/script_play.h"

namespace xt {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ScriptVerbs : public CnrTest {
 protected:
  // Plays the lines on the form; the failure texts.
  std::vector<std::string> play(const std::string& text) {
    session_.reset();  // the player arms its own session
    return zttest::playOnForm(dlg_, text, zttest::PlayEnd::EndedThenFinish);
  }
  static std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const auto& n : pm::driver::notes())
      if (n.kind == "list")
        for (const auto& f : n.fields)
          if (f.name == "items" || f.name == "emphasis")
            for (const auto& item : std::get<std::vector<std::string>>(f.value)) out.push_back(f.name + ":" + item);
    return out;
  }
};

TEST_F(ScriptVerbs, RecordsAreSelectedOpenedEditedAndDragged) {
  setView(CV_TEXT);
  TestRecord* a = add("Orders");
  add("Customers");
  auto failures = play(
      "record 10 \"Customers\" select\n"
      "expect 10 selected \"Customers\"\n"
      "open 10 \"orders\"          # as a person reads it: any case\n"
      "record 10 white open\n"
      "record 10 \"Customers\" edit \"Clients\"\n"
      "drag 10 \"Orders\" -> \"Clients\"\n"
      "list 10\n");
  EXPECT_THAT(failures, IsEmpty());
  auto events = take();
  EXPECT_THAT(events, testing::Contains("enter Orders mouse"));
  EXPECT_THAT(events, testing::Contains("enter - mouse"));
  EXPECT_THAT(events, testing::Contains("endedit Clients"));
  EXPECT_THAT(events, testing::Contains("drop Clients item " + std::to_string(a->number)));
  EXPECT_THAT(listed(), ElementsAre("items:Orders", "items:Clients", "emphasis:selected cursored", "emphasis:"));
}

TEST_F(ScriptVerbs, ScrollBarsAreClickedAndRecordsOutOfViewAreScrolledTo) {
  setView(CV_TEXT);
  for (int i = 0; i < 30; ++i) add(("R" + std::to_string(i)).c_str());
  auto failures = play(
      "scroll 10 down 2\n"
      "scroll 10 page-down\n"
      "record 10 \"R0\" select\n"
      "wheel 10 3\n"
      "thumb 10 vertical 0\n"
      "wheel 10 -1\n"
      "scroll 10 left\n");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], HasSubstr("no such part of a scroll bar"));
  auto events = take();
  std::erase_if(events, [](const std::string& e) { return e.rfind("scroll", 0) != 0; });
  // Three notches are three lines, one at a time; the thumb taken to the top scrolls at each step on the way; a notch
  // up at the top does nothing.
  EXPECT_THAT(events,
              ElementsAre("scroll v 16", "scroll v 16", "scroll v 192", "scroll v -224", "scroll v 16", "scroll v 16",
                          "scroll v 16", "scroll v -13", "scroll v -12", "scroll v -11", "scroll v -12"));
}

// The form's owner as a designer page answers a record's context menu: a
// popup with two items; the command chosen is kept.
PFNWP formProc = nullptr;
USHORT chosen = 0;
MRESULT popupOwner(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_CONTEXTMENU) {
    HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, hwnd, HWND_TOP, 700, nullptr, nullptr);
    for (USHORT id : {701, 702}) {
      MENUITEM mi{MIT_END, MIS_TEXT, 0, id, 0, 0};
      WinSendMsg(menu, MM_INSERTITEM, &mi, MPFROMP(id == 701 ? "~Edit" : "~Delete"));
    }
    WinPopupMenu(hwnd, hwnd, menu, 10, 10, 0, PU_KEYBOARD | PU_MOUSEBUTTON1);
    return nullptr;
  }
  if (msg == WM_COMMAND && SHORT1FROMMP(mp2) == CMDSRC_MENU) chosen = SHORT1FROMMP(mp1);
  return formProc(hwnd, msg, mp1, mp2);
}

TEST_F(ScriptVerbs, ARecordsContextMenuIsChosenFrom) {
  setView(CV_TEXT);
  add("Orders");
  formProc = WinSubclassWindow(dlg_, popupOwner);
  chosen = 0;
  EXPECT_THAT(play("popup 10 \"Orders\" 702\n"), IsEmpty());
  EXPECT_EQ(chosen, 702);
  chosen = 0;
  EXPECT_THAT(play("record 10 \"Orders\" select\ncontext-menu 10\nmenu \"Edit\"\n"), IsEmpty());
  EXPECT_EQ(chosen, 701);
  EXPECT_THAT(play("popup 10 white 703\n"), testing::Contains(HasSubstr("the context menu has no item 703")));
}

TEST_F(ScriptVerbs, ValueSetItemsAndSpinButtonsAndTheirFailures) {
  WinSendDlgItemMsg(dlg_, XT_ID_SPIN, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(0));
  EXPECT_THAT(play("pick-item 20 2 1\nspin 30 3\nexpect 30 text \"3\"\nspin 30 -1\nexpect 30 text \"2\"\n"), IsEmpty());
  auto events = take();
  EXPECT_THAT(events, testing::Contains("select 2,1"));

  // A record that is not there, and a control the form does not have.
  setView(CV_TEXT);
  add("Orders");
  auto missing = play("record 10 \"Invoices\" select\n");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_THAT(missing[0], HasSubstr("V.TXT line 1 (record 10 \"Invoices\" select): container 10 has no record "
                                    "\"Invoices\" (it holds \"Orders\")"));
  auto noControl = play("\nclick 77\n");
  ASSERT_EQ(noControl.size(), 1u);
  EXPECT_THAT(noControl[0], HasSubstr("V.TXT line 2 (click 77): the dialog has no control 77"));
}

TEST_F(ScriptVerbs, TheFontDialogIsAnsweredByItsLine) {
  session_.reset();
  // A size that is no whole number from 1 to 999 sounds the error alarm and
  // keeps the dialog open for the next line.
  auto parsed = pm::script::parse("font \"Courier\" 0\nexpect alarm 0\nfont \"Courier\" 12\n", "F.TXT");
  pm::script::Player player(std::get<pm::script::Script>(parsed));
  player.start();
  FONTDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = FNTS_CENTER;
  char family[64] = "";
  fd.pszFamilyname = family;
  fd.usFamilyBufLen = sizeof family;
  WinFontDlg(HWND_DESKTOP, dlg_, &fd);
  player.finish();
  EXPECT_THAT(player.failureTexts(), IsEmpty());
  EXPECT_EQ(fd.lReturn, static_cast<LONG>(DID_OK));
  EXPECT_STREQ(fd.fAttrs.szFacename, "Courier");
}

}  // namespace
}  // namespace xt
