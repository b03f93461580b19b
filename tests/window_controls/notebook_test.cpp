// Notebooks: page order, the top page and its notification, page windows,
// texts, tab sizes, colours and live style bits.
#include "controls_fixture.h"
#include "pm/driver_controls.h"

using namespace ctltest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Works on the form's one notebook, CT_ID_BOOK: pages are inserted by message, then turned, given
// windows and texts, or deleted. The ids returned by insert() are the keys for the later calls,
// and results are checked both by BKM_ queries and by the driver's view of the pages. A change of
// the top page shows up as a pageSelected event holding the old and the new id.
class NotebookTest : public FormTest {
 protected:
  // Returns the new page's id, or 0 when the insert fails. The reference page matters for relative
  // orders such as BKA_NEXT; first and last do without it.
  ULONG insert(USHORT style, USHORT order, ULONG reference = 0) {
    return LONGFROMMR(send(CT_ID_BOOK, BKM_INSERTPAGE, MPFROMLONG(reference), MPFROM2SHORT(style, order)));
  }
  std::vector<ULONG> order() {
    std::vector<ULONG> ids;
    for (const auto& p : pm::driver::pages(item(CT_ID_BOOK))) ids.push_back(p.id);
    return ids;
  }
  HWND book() const { return item(CT_ID_BOOK); }
  // The page dialog has the notebook as both parent and owner, so it lives on when the page it was
  // assigned to is deleted.
  HWND loadPage() { return WinLoadDlg(book(), book(), WinDefDlgProc, module(), CT_DLG_PAGE, nullptr); }
};

// The flags add up as 256 + 64 + 1; the minor style below has 128 in place of 64.
constexpr USHORT kMajor = BKA_AUTOPAGESIZE | BKA_MAJOR | BKA_STATUSTEXTON;  // 321
constexpr USHORT kMinor = BKA_AUTOPAGESIZE | BKA_MINOR | BKA_STATUSTEXTON;  // 385

TEST_F(NotebookTest, PageStylesAndOrdersHaveTheStoredValues) {
  // Compared with plain numbers on purpose: a changed constant would still equal itself in the
  // other tests, but fails here.
  EXPECT_EQ(kMajor, 321);
  EXPECT_EQ(kMinor, 385);
  EXPECT_EQ(BKA_LAST, 2);
  EXPECT_EQ(BKA_FIRST, 4);
  EXPECT_EQ(BKM_SETNOTEBOOKCOLORS, 868u);
  EXPECT_EQ(BKN_PAGESELECTED, 130);
}

TEST_F(NotebookTest, InsertionOrders) {
  const ULONG a = insert(kMajor, BKA_LAST);
  const ULONG b = insert(kMinor, BKA_LAST);
  const ULONG first = insert(kMajor, BKA_FIRST);
  const ULONG afterA = insert(kMinor, BKA_NEXT, a);
  // The list grows as a; a, b; first, a, b; and then first, a, afterA, b, since BKA_NEXT puts the
  // page directly behind its reference.
  EXPECT_THAT(order(), ElementsAre(first, a, afterA, b));
  EXPECT_EQ(insert(kMajor, BKA_NEXT, 9999), 0u);  // no such reference page
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_QUERYPAGECOUNT)), 4u);
  // The search for the next minor page starting at first passes over a, which is a major page.
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_QUERYPAGEID, MPFROMLONG(first), MPFROM2SHORT(BKA_NEXT, BKA_MINOR))),
            afterA);
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_QUERYPAGESTYLE, MPFROMLONG(b))), kMinor);
}

TEST_F(NotebookTest, PageSelectedOnlyWhenTheTopPageChanges) {
  const ULONG a = insert(kMajor, BKA_LAST);
  const ULONG b = insert(kMajor, BKA_LAST);
  EXPECT_EQ(pm::driver::topPage(book()), a);  // the first page comes up by itself
  EXPECT_THAT(take(), IsEmpty());
  send(CT_ID_BOOK, BKM_TURNTOPAGE, MPFROMLONG(b));
  send(CT_ID_BOOK, BKM_TURNTOPAGE, MPFROMLONG(b));
  // Two turns to b give one event, because the second finds b already on top.
  EXPECT_THAT(take(), ElementsAre(pageSelected(a, b)));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_TURNTOPAGE, MPFROMLONG(777))), 0u);

  // A person clicking the tab: the focus goes to the notebook first.
  WinSendDlgItemMsg(dlg_, CT_ID_BOOK, BKM_SETTABTEXT, MPFROMLONG(a), MPFROMP("~Profile"));
  // The driver finds the tab by its text, which is why the text was set just before.
  pm::driver::turnPageByTab(book(), "~Profile");
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_NAME, EN_KILLFOCUS), pageSelected(b, a)));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), book());

  // From the keyboard: arrows step through the tabs, Alt+PgDn through all pages.
  const ULONG noTab = insert(BKA_AUTOPAGESIZE, BKA_LAST);
  press(VK_RIGHT);
  press(VK_RIGHT);  // b is the last page with a tab: nothing to turn to
  press(VK_PAGEDOWN, KC_ALT);
  // The key-ups travel on to the owner even when the key turned nothing, so the second Right
  // leaves its key-up as its sole trace.
  EXPECT_THAT(take(), ElementsAre(pageSelected(a, b), key(VK_RIGHT, true), key(VK_RIGHT, true), pageSelected(b, noTab),
                                  key(VK_PAGEDOWN, true)));
}

TEST_F(NotebookTest, PageWindowsAreShownWhileOnTop) {
  const ULONG a = insert(kMajor, BKA_LAST);
  const ULONG b = insert(kMajor, BKA_LAST);
  const HWND pageA = loadPage(), pageB = loadPage();
  ASSERT_TRUE(pageA && pageB);
  // Page a is already on top, so its window appears as soon as it is assigned, while b's stays
  // hidden until b is turned to.
  send(CT_ID_BOOK, BKM_SETPAGEWINDOWHWND, MPFROMLONG(a), MPFROMLONG(pageA));
  send(CT_ID_BOOK, BKM_SETPAGEWINDOWHWND, MPFROMLONG(b), MPFROMLONG(pageB));
  EXPECT_TRUE(WinIsWindowVisible(pageA));
  EXPECT_FALSE(WinIsWindowVisible(pageB));
  send(CT_ID_BOOK, BKM_TURNTOPAGE, MPFROMLONG(b));
  EXPECT_FALSE(WinIsWindowVisible(pageA));
  EXPECT_TRUE(WinIsWindowVisible(pageB));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(b))), pageB);

  // Deleting the top page brings up the one that follows (or the one before).
  take();
  send(CT_ID_BOOK, BKM_DELETEPAGE, MPFROMLONG(b), MPFROMSHORT(BKA_SINGLE));
  EXPECT_EQ(pm::driver::topPage(book()), a);
  EXPECT_TRUE(WinIsWindowVisible(pageA));
  EXPECT_FALSE(WinIsWindowVisible(pageB));
  EXPECT_TRUE(WinIsWindow(0, pageB));  // not destroyed: it is a child of the notebook
  // The old page in the event is 0 because b no longer exists when a comes up.
  EXPECT_THAT(take(), ElementsAre(pageSelected(0, a)));

  send(CT_ID_BOOK, BKM_DELETEPAGE, nullptr, MPFROMSHORT(BKA_ALL));
  EXPECT_THAT(order(), IsEmpty());
  EXPECT_EQ(pm::driver::topPage(book()), 0u);
}

TEST_F(NotebookTest, TextsSizesColoursAndStyle) {
  const ULONG a = insert(kMajor, BKA_LAST);
  send(CT_ID_BOOK, BKM_SETSTATUSLINETEXT, MPFROMLONG(a), MPFROMP("Container Profile Definition"));
  send(CT_ID_BOOK, BKM_SETTABTEXT, MPFROMLONG(a), MPFROMP("Profile"));
  const auto pages = pm::driver::pages(book());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].statusText, "Container Profile Definition");
  EXPECT_EQ(pages[0].tabText, "Profile");
  char small[4] = {};
  // Four bytes hold three characters and the terminating zero. The returned length, 3, leaves the
  // terminator out.
  BOOKTEXT bt{small, sizeof small};
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_QUERYTABTEXT, MPFROMLONG(a), MPFROMP(&bt))), 3u);
  EXPECT_STREQ(small, "Pro");

  send(CT_ID_BOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(80, 25), MPFROMSHORT(BKA_MAJORTAB));
  // Major and minor tabs keep separate sizes; the widths 80 and 84 differ so that the query below
  // would show a mix-up.
  send(CT_ID_BOOK, BKM_SETDIMENSIONS, MPFROM2SHORT(84, 25), MPFROMSHORT(BKA_MINORTAB));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_BOOK, BKM_QUERYDIMENSIONS, nullptr, MPFROMSHORT(BKA_MINORTAB))),
            LONGFROMMR(MRFROM2SHORT(84, 25)));
  send(CT_ID_BOOK, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(CLR_PALEGRAY), MPFROMLONG(BKA_BACKGROUNDMAJORCOLORINDEX));
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(
                send(CT_ID_BOOK, BKM_QUERYNOTEBOOKCOLORS, nullptr, MPFROMLONG(BKA_BACKGROUNDMAJORCOLORINDEX)))),
            CLR_PALEGRAY);

  // Style bits are live: the template's, then spiral binding added by code.
  WinSetWindowBits(book(), QWL_STYLE, BKS_SPIRALBIND, BKS_SPIRALBIND);
  // The low 16 bits hold the notebook's own styles; the mask drops the general window styles above
  // them.
  EXPECT_EQ(WinQueryWindowULong(book(), QWL_STYLE) & 0xFFFF, BKS_MAJORTABRIGHT | BKS_BACKPAGESBR | BKS_SPIRALBIND);
}

}  // namespace
