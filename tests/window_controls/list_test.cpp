// List boxes and combination boxes: insertion order, selection and its
// notifications, search, and what a person's choices send.
#include "controls_fixture.h"
#include "pm/driver_controls.h"

using namespace ctltest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ListTest : public FormTest {
 protected:
  LONG insert(USHORT id, const char* text, SHORT where = LIT_END) {
    // The index comes back in 16 bits. The cast to SHORT restores the sign, without which
    // LIT_ERROR would look like a large index.
    return static_cast<SHORT>(
        SHORT1FROMMR(send(id, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(where)), MPFROMP(text))));
  }
  std::vector<std::string> items(USHORT id) {
    std::vector<std::string> out;
    const LONG n = static_cast<LONG>(LONGFROMMR(send(id, LM_QUERYITEMCOUNT)));
    for (LONG i = 0; i < n; ++i) {
      // Texts of more than 63 characters would be cut here, which the items in these tests do not
      // reach.
      char buffer[64] = {};
      send(id, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof buffer), MPFROMP(buffer));
      out.emplace_back(buffer);
    }
    return out;
  }
  std::vector<LONG> selections(USHORT id) {
    std::vector<LONG> out;
    // Each index found is handed back as the place to search behind. With 1 and 3 selected the
    // answers are 1, 3 and LIT_NONE. A single-selection list must also answer LIT_NONE after its
    // one item, or the loop would not end.
    for (SHORT i = LIT_FIRST;;) {
      i = static_cast<SHORT>(SHORT1FROMMR(send(id, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(i)))));
      if (i == LIT_NONE) return out;
      out.push_back(i);
    }
  }
  LONG search(USHORT id, USHORT flags, const char* text, SHORT start = LIT_FIRST) {
    // The flags go in the low half and the start item in the high half; the default LIT_FIRST
    // makes the search begin at item 0.
    return static_cast<SHORT>(
        SHORT1FROMMR(send(id, LM_SEARCHSTRING, MPFROM2SHORT(flags, static_cast<USHORT>(start)), MPFROMP(text))));
  }
};

TEST_F(ListTest, InsertionSortedAtTheEndAndAtAnIndex) {
  for (const char* t : {"delta", "Bravo", "alpha", "Charlie", "bravo"}) insert(CT_ID_LIST, t, LIT_SORTASCENDING);
  // Sorted without regard to case; an equal item goes behind the ones already there.
  EXPECT_THAT(items(CT_ID_LIST), ElementsAre("alpha", "Bravo", "bravo", "Charlie", "delta"));
  // Without a position the item goes to the end, sorted or not, and five items are there already,
  // so its index is 5.
  EXPECT_EQ(insert(CT_ID_LIST, "zulu"), 5);
  EXPECT_EQ(insert(CT_ID_LIST, "*.*", 0), 0);
  // An index far beyond the end is refused and not moved to the nearest valid place.
  EXPECT_EQ(insert(CT_ID_LIST, "bad", 99), LIT_ERROR);
  EXPECT_EQ(items(CT_ID_LIST).front(), "*.*");
  // The result is the number of items left. Five sorted ones, "zulu" and "*.*" make 7, less the
  // deleted one is 6, which also shows that "bad" was not added.
  EXPECT_EQ(LONGFROMMR(send(CT_ID_LIST, LM_DELETEITEM, MPFROMSHORT(0))), 6u);
  send(CT_ID_LIST, LM_DELETEALL);
  EXPECT_THAT(items(CT_ID_LIST), IsEmpty());
}

TEST_F(ListTest, SearchFlags) {
  for (const char* t : {"C:", "D:", "\\WORK\\", "  src", "  SRC2"}) insert(CT_ID_LIST, t);
  struct Case {
    USHORT flags;
    const char* text;
    LONG expected;
  };
  // Without LSS_PREFIX or LSS_SUBSTRING the whole text must match. "  SRC" therefore finds "  src"
  // at 3 when case is ignored, and nothing when case counts, because "  SRC2" is one character
  // longer.
  const Case cases[] = {
      {LSS_PREFIX, "d:", 1},
      {LSS_PREFIX | LSS_CASESENSITIVE, "d:", LIT_NONE},
      {LSS_SUBSTRING, "work", 2},
      {LSS_SUBSTRING | LSS_CASESENSITIVE, "SRC", 4},
      {0, "  SRC", 3},
      {LSS_CASESENSITIVE, "  SRC", LIT_NONE},
      {LSS_CASESENSITIVE, "\\WORK\\", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(search(CT_ID_LIST, c.flags, c.text), c.expected);
  }
  // A search starts behind the given item and wraps round.
  EXPECT_EQ(search(CT_ID_LIST, LSS_SUBSTRING, "src", 3), 4);
  // Item 4 is the last, so the search goes on from the top and passes 0 to 2 before it finds "
  // src" at 3.
  EXPECT_EQ(search(CT_ID_LIST, LSS_SUBSTRING, "src", 4), 3);
}

TEST_F(ListTest, SelectionByCodeNotifiesAndSingleSelectionReplaces) {
  for (const char* t : {"a", "b", "c"}) insert(CT_ID_LIST, t);
  send(CT_ID_LIST, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  send(CT_ID_LIST, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
  // Selecting item 2 has dropped item 0. Each of the two calls sends one LN_SELECT, and the
  // deselected item sends none of its own.
  EXPECT_THAT(selections(CT_ID_LIST), ElementsAre(2));
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_LIST, LN_SELECT), ctl(CT_ID_LIST, LN_SELECT)));
  // LIT_NONE in place of an index clears the whole selection.
  send(CT_ID_LIST, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)), MPFROMSHORT(FALSE));
  EXPECT_THAT(selections(CT_ID_LIST), IsEmpty());
  // Only items 0 to 2 exist, so selecting 7 fails with 0.
  EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMR(send(CT_ID_LIST, LM_SELECTITEM, MPFROMSHORT(7), MPFROMSHORT(TRUE)))), 0);
}

TEST_F(ListTest, MultipleSelectionIteratesInOrder) {
  for (const char* t : {"a", "b", "c", "d"}) insert(CT_ID_MULTILIST, t);
  // Selected in falling order on purpose: the list must report by position, not by the order of
  // selection.
  for (USHORT i : {3, 1}) send(CT_ID_MULTILIST, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
  EXPECT_THAT(selections(CT_ID_MULTILIST), ElementsAre(1, 3));
  // A click toggles an item of a multiple-selection list.
  pm::driver::chooseItem(dlg_, CT_ID_MULTILIST, 1);
  pm::driver::chooseItem(dlg_, CT_ID_MULTILIST, 0);
  // From 1 and 3, the click on 1 takes it out and the click on 0 adds it, while 3 stays untouched.
  EXPECT_THAT(selections(CT_ID_MULTILIST), ElementsAre(0, 3));
}

TEST_F(ListTest, TextsHandlesAndTruncation) {
  insert(CT_ID_LIST, "C:\\LONG\\NAME");
  send(CT_ID_LIST, LM_SETITEMHANDLE, MPFROMSHORT(0), MPFROMLONG(0xCAFE));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_LIST, LM_QUERYITEMHANDLE, MPFROMSHORT(0))), 0xCAFEu);
  char small[5] = {};
  // Five bytes take four characters and the terminator. The result counts the characters copied,
  // here 4; the full length of 12 has its own message below.
  EXPECT_EQ(LONGFROMMR(send(CT_ID_LIST, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof small), MPFROMP(small))), 4u);
  EXPECT_STREQ(small, "C:\\L");
  EXPECT_EQ(LONGFROMMR(send(CT_ID_LIST, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(0))), 12u);
  send(CT_ID_LIST, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP("X"));
  EXPECT_THAT(items(CT_ID_LIST), ElementsAre("X"));
}

TEST_F(ListTest, ClicksKeysAndDoubleClicksOfAPerson) {
  for (const char* t : {"a", "b", "c"}) insert(CT_ID_LIST, t);
  pm::driver::chooseItem(dlg_, CT_ID_LIST, std::string_view("b"));
  EXPECT_THAT(selections(CT_ID_LIST), ElementsAre(1));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), item(CT_ID_LIST));
  // The order is part of the check: the name field loses the focus, the list gains it, and only
  // then is the selection reported.
  EXPECT_THAT(take(),
              ElementsAre(ctl(CT_ID_NAME, EN_KILLFOCUS), ctl(CT_ID_LIST, LN_SETFOCUS), ctl(CT_ID_LIST, LN_SELECT)));

  press(VK_DOWN);
  EXPECT_THAT(selections(CT_ID_LIST), ElementsAre(2));
  press(VK_DOWN);  // already at the end: nothing changes
  // The list uses the Down press itself, so only the releases reach the form. The second press
  // selects nothing new, yet it is not passed on either.
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_LIST, LN_SELECT), key(VK_DOWN, true), key(VK_DOWN, true)));

  press(VK_NEWLINE);  // LN_ENTER, and the dialog sees the key too
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_LIST, LN_ENTER), key(VK_NEWLINE), key(VK_NEWLINE, true)));

  pm::driver::enterItem(dlg_, CT_ID_LIST, 0);
  EXPECT_THAT(selections(CT_ID_LIST), ElementsAre(0));
  // The selection is reported before LN_ENTER, so an owner that acts on LN_ENTER can already query
  // the new item.
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_LIST, LN_SELECT), ctl(CT_ID_LIST, LN_ENTER)));

  // Clicking the selected item again reports it again (the owner may refill from it).
  pm::driver::chooseItem(dlg_, CT_ID_LIST, 0);
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_LIST, LN_SELECT)));
}

TEST_F(ListTest, ItemsBelowTheVisibleOnesAreScrolledToBeforeTheClick) {
  // Each text is the item's own index. Sixty items are more than the list can show, so 57 starts
  // out of view.
  for (int i = 0; i < 60; ++i) insert(CT_ID_LIST, std::to_string(i).c_str());
  pm::driver::chooseItem(dlg_, CT_ID_LIST, 57);
  EXPECT_THAT(selections(CT_ID_LIST), ElementsAre(57));
}

TEST_F(ListTest, DropDownListShowsTheSelectionAndOnlyAPersonsChoiceSendsEnter) {
  for (const char* t : {"Icon", "Pointer", "Bit Map"}) insert(CT_ID_DROPLIST, t);
  send(CT_ID_DROPLIST, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  EXPECT_EQ(text(CT_ID_DROPLIST), "Pointer");
  // Selecting by code changes the shown text and the list selection, but there is no CBN_ENTER,
  // which marks a person's choice.
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_DROPLIST, CBN_EFCHANGE), ctl(CT_ID_DROPLIST, CBN_LBSELECT)));

  pm::driver::chooseItem(dlg_, CT_ID_DROPLIST, std::string_view("Bit Map"));
  EXPECT_EQ(text(CT_ID_DROPLIST), "Bit Map");
  auto events = take();
  // The choice moves the focus away from the name field, which is not what this check is about.
  std::erase(events, ctl(CT_ID_NAME, EN_KILLFOCUS));
  EXPECT_THAT(events, ElementsAre(ctl(CT_ID_DROPLIST, CBN_EFCHANGE), ctl(CT_ID_DROPLIST, CBN_LBSELECT),
                                  ctl(CT_ID_DROPLIST, CBN_ENTER)));

  // Typing picks by first letter and arrows step through the list: choices
  // of a person, so each one sends CBN_ENTER.
  type("i");
  EXPECT_EQ(text(CT_ID_DROPLIST), "Icon");
  // The focus is still on the drop-down list from the choice above. Down goes from item 0, "Icon",
  // to item 1.
  press(VK_DOWN);
  EXPECT_EQ(text(CT_ID_DROPLIST), "Pointer");
  events = take();
  // One for the letter and one for the arrow. Only these are counted, because the text, selection
  // and key events lie between them.
  EXPECT_EQ(std::count(events.begin(), events.end(), ctl(CT_ID_DROPLIST, CBN_ENTER)), 2);
}

TEST_F(ListTest, DropDownTakesTypingAndTextFromCode) {
  insert(CT_ID_DROPDOWN, "*.BMP");
  // The entry field takes a text that is not in the list.
  WinSetDlgItemText(dlg_, CT_ID_DROPDOWN, "*.ICO");
  EXPECT_EQ(text(CT_ID_DROPDOWN), "*.ICO");
  focus(CT_ID_DROPDOWN);
  // Forgets the events of the text set by code and of the focus change.
  take();
  press(VK_BACKSPACE);
  type("X");
  EXPECT_EQ(text(CT_ID_DROPDOWN), "*.ICX");
  // Backspace removes the "O" and "X" replaces it, one change each. Only the release of Backspace
  // shows up as a key, since "X" is sent as a plain character and the form does not record those.
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_DROPDOWN, CBN_EFCHANGE), key(VK_BACKSPACE, true),
                                  ctl(CT_ID_DROPDOWN, CBN_EFCHANGE)));
}

}  // namespace
