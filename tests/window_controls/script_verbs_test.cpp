// The script player's verbs for menus, notebook tabs, lists, combination
// boxes, typing and keys, played on the controls form (a window that is not
// modal, as a page is).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "pm/driver.h"
#include "pm/script.h"
#include "testsupport/script_play.h"

namespace ctltest {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;

class ScriptVerbs : public FormTest {
 protected:
  std::vector<std::string> play(const std::string& text) { return zttest::playOnForm(dlg_, text); }
  void fill(USHORT id, std::initializer_list<const char*> items) {
    for (const char* i : items) send(id, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(i));
  }
};

TEST_F(ScriptVerbs, MenusTabsListsAndKeysReachTheFormAsAPersonsInput) {
  ASSERT_NE(WinLoadMenu(dlg_, module(), CT_MENU_BAR), NULLHANDLE);
  fill(CT_ID_LIST, {"Alpha", "Beta", "Gamma"});
  fill(CT_ID_DROPLIST, {"*.CNR", "*.NBK"});
  const HWND book = item(CT_ID_BOOK);
  for (const char* tab : {"~Profile", "~Styles"}) {
    const ULONG page = LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP(tab));
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(page),
               MPFROMLONG(WinLoadDlg(book, book, WinDefDlgProc, module(), CT_DLG_PAGE, nullptr)));
  }
  auto failures = play(
      "menu \"Open\"          # the item \"~Open...\" as a person reads it\n"
      "menu 214\n"
      "tab \"Styles\"\n"
      "choose 40 \"Beta\"\n"
      "expect 40 selected \"Beta\"\n"
      "open 40 \"Gamma\"\n"
      "choose 50 \"*.NBK\"\n"
      "expect 50 text \"*.NBK\"\n"
      "type 10 \"ab\"\n"
      "key Home\n"
      "type \"X\"\n"
      "expect 10 text \"Xab\"\n"
      "expect 10 focus\n"
      "click 20\n"
      "expect 20 checked\n");
  EXPECT_THAT(failures, IsEmpty());
  auto events = take();
  EXPECT_THAT(events, Contains(cmd(CT_CMD_OPEN, CMDSRC_MENU)));
  EXPECT_THAT(events, Contains(cmd(CT_CMD_BYDATE, CMDSRC_MENU)));
  EXPECT_THAT(events, Contains(ctl(CT_ID_LIST, LN_ENTER)));
  EXPECT_THAT(events, Contains(pageSelected(1, 2)));

  // A disabled menu item, a list item that is not there, a tab that is not there.
  EXPECT_THAT(play("menu \"Exit\"\n"), Contains(HasSubstr("V.TXT line 1 (menu \"Exit\")")));
  EXPECT_THAT(play("choose 40 \"Delta\"\n"),
              Contains(HasSubstr("control 40 has no item \"Delta\" (it holds \"Alpha\", \"Beta\", \"Gamma\")")));
  EXPECT_THAT(play("tab \"Colors\"\n"), Contains(HasSubstr("no notebook of the dialog has the tab \"Colors\"")));
}

}  // namespace
}  // namespace ctltest
