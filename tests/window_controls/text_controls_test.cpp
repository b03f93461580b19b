// Entry fields and multi-line entry fields: limits, editing keys, focus
// notifications, key routing, import and export.
#include <optional>
#include <string>

#include "controls_fixture.h"

using namespace ctltest;
using ::testing::ElementsAre;

namespace {

// Types into, sets and edits the form's entry fields, and compares the text and the recorded
// notifications with what is expected. Nothing is added to the form fixture. The name field has
// the focus when a test starts, so typing goes there without a focus call. The multi-line field
// has a fixture of its own further down, with helpers for import and export.
class EntryFieldTest : public FormTest {};

TEST_F(EntryFieldTest, DefaultLimitIs32AndAnOverflowIsReported) {
  // Of 40 characters the first 32 are taken, each with an EN_CHANGE, and the other 8 are refused,
  // each with an EN_OVERFLOW.
  type(std::string(40, 'x'));
  EXPECT_EQ(text(CT_ID_NAME), std::string(32, 'x'));
  const auto events = take();
  EXPECT_EQ(std::count(events.begin(), events.end(), ctl(CT_ID_NAME, EN_CHANGE)), 32);
  EXPECT_EQ(std::count(events.begin(), events.end(), ctl(CT_ID_NAME, EN_OVERFLOW)), 8);
}

TEST_F(EntryFieldTest, TextSetByCodeIsCutToTheLimitAndNotifiesOnlyOnChange) {
  send(CT_ID_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(5));
  // Text set by code is cut to five characters without an overflow notice. Setting the same five
  // again changes nothing, so the two calls together give one EN_CHANGE.
  WinSetDlgItemText(dlg_, CT_ID_NAME, "abcdefgh");
  EXPECT_EQ(text(CT_ID_NAME), "abcde");
  WinSetDlgItemText(dlg_, CT_ID_NAME, "abcde");
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_NAME, EN_CHANGE)));
  // Lowering the limit below the text cuts it, which is a change.
  send(CT_ID_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(3));
  EXPECT_EQ(text(CT_ID_NAME), "abc");
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_NAME, EN_CHANGE)));
  EXPECT_EQ(WinQueryWindowTextLength(item(CT_ID_NAME)), 3);
}

TEST_F(EntryFieldTest, EditingKeys) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything and get the running test as
    // an argument.
    void (*act)(EntryFieldTest&);
    const char* expected;
  };
  const Case cases[] = {
      {"backspace",
       [](EntryFieldTest& t) {
         t.type("abc");
         t.press(VK_BACKSPACE);
       },
       "ab"},
      {"delete at home",
       [](EntryFieldTest& t) {
         t.type("abc");
         t.press(VK_HOME);
         t.press(VK_DELETE);
       },
       "bc"},
      {"insert in the middle",
       [](EntryFieldTest& t) {
         t.type("ac");
         t.press(VK_LEFT);
         t.type("b");
       },
       "abc"},
      {"overwrite mode",
       [](EntryFieldTest& t) {
         t.type("abc");
         t.press(VK_HOME);
         // Insert switches to overwrite mode, so X and Y replace a and b instead of pushing them
         // along.
         t.press(VK_INSERT);
         t.type("XY");
       },
       "XYc"},
      {"typing replaces the selection",
       [](EntryFieldTest& t) {
         t.type("hello");
         t.press(VK_HOME);
         // Two steps right with Shift held select "he"; the J then takes the place of both
         // letters, which leaves "Jllo".
         t.press(VK_RIGHT, KC_SHIFT);
         t.press(VK_RIGHT, KC_SHIFT);
         t.type("J");
       },
       "Jllo"},
      {"blank typed as space key", [](EntryFieldTest& t) { t.type("a b"); }, "a b"},
      {"ctrl letters are not text", [](EntryFieldTest&) { sendKey(KC_CHAR | KC_CTRL, 'v', 0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WinSetDlgItemText(dlg_, CT_ID_NAME, "");
    // Clearing the text is not enough between cases: the overwrite case leaves insert mode off,
    // which would change the cases after it.
    send(CT_ID_NAME, EM_SETINSERTMODE, MPFROMSHORT(TRUE));
    c.act(*this);
    EXPECT_EQ(text(CT_ID_NAME), c.expected);
  }
}

TEST_F(EntryFieldTest, ReadOnlyFieldTakesNoTypingButTakesTextFromCode) {
  focus(CT_ID_READONLY);
  // Neither characters nor Backspace alter the field. Read-only binds the keyboard, not
  // WinSetDlgItemText.
  type("zz");
  press(VK_BACKSPACE);
  EXPECT_EQ(text(CT_ID_READONLY), "fixed");
  WinSetDlgItemText(dlg_, CT_ID_READONLY, "set");
  EXPECT_EQ(text(CT_ID_READONLY), "set");
  EXPECT_EQ(LONGFROMMR(send(CT_ID_READONLY, EM_QUERYREADONLY)), 1u);
  send(CT_ID_READONLY, EM_SETREADONLY, MPFROMSHORT(FALSE));
  type("!");
  EXPECT_EQ(text(CT_ID_READONLY), "set!");
}

TEST_F(EntryFieldTest, KeysTheFieldDoesNotUseGoToTheOwner) {
  type("a");
  take();
  // Enter, Esc and Tab mean nothing to a single-line field, so both the press and the release are
  // passed to the owner.
  press(VK_NEWLINE);
  press(VK_ESC);
  press(VK_TAB);
  EXPECT_THAT(take(), ElementsAre(key(VK_NEWLINE), key(VK_NEWLINE, true), key(VK_ESC), key(VK_ESC, true), key(VK_TAB),
                                  key(VK_TAB, true)));
  // Editing keys stay in the field; only their key-up goes on.
  press(VK_LEFT);
  EXPECT_THAT(take(), ElementsAre(key(VK_LEFT, true)));
}

TEST_F(EntryFieldTest, SelectionAndChangedFlag) {
  WinSetDlgItemText(dlg_, CT_ID_NAME, "file.txt");
  // An end of 0xFFFF means up to the end of the text; the query gives it back as 8, the length of
  // "file.txt".
  send(CT_ID_NAME, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_NAME, EM_QUERYSEL)), LONGFROMMR(MRFROM2SHORT(0, 8)));
  // Reading the changed flag also resets it, so the second query answers 0. A caller that needs
  // the value twice has to keep it.
  EXPECT_EQ(LONGFROMMR(send(CT_ID_NAME, EM_QUERYCHANGED)), 1u);
  EXPECT_EQ(LONGFROMMR(send(CT_ID_NAME, EM_QUERYCHANGED)), 0u);
  send(CT_ID_NAME, EM_CLEAR);
  EXPECT_EQ(text(CT_ID_NAME), "");
}

TEST_F(EntryFieldTest, FocusChangesNotifyInTheOrderAPersonCausesThem) {
  click(CT_ID_OK);
  // The field loses the focus before the command is sent, so an owner can check or store the field
  // in EN_KILLFOCUS and rely on it in the command.
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_NAME, EN_KILLFOCUS), cmd(CT_ID_OK)));
  focus(CT_ID_NAME);
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_NAME, EN_SETFOCUS)));
}

// The clipboard keys and messages, as a person and a program use them.
TEST_F(EntryFieldTest, CutCopyAndPasteGoThroughTheClipboard) {
  struct Case {
    const char* name;
    const char* clipboard;  // before; nullptr = empty
    void (*act)(EntryFieldTest&);
    const char* expected;
    const char* clipboardAfter;  // nullptr = empty
  };
  // Each case starts with "hello world", "world" selected, in insert mode.
  const Case cases[] = {
      {"Ctrl+Ins copies", "old", [](EntryFieldTest& t) { t.press(VK_INSERT, KC_CTRL); }, "hello world", "world"},
      {"Shift+Del cuts", "old", [](EntryFieldTest& t) { t.press(VK_DELETE, KC_SHIFT); }, "hello ", "world"},
      {"Shift+Ins pastes over the selection", "there", [](EntryFieldTest& t) { t.press(VK_INSERT, KC_SHIFT); },
       "hello there", "there"},
      {"a paste inserts at the cursor", "big ",
       [](EntryFieldTest& t) {
         // An empty selection at 6 is just a cursor in front of "world", so "big " is inserted
         // there and nothing is replaced.
         t.send(CT_ID_NAME, EM_SETSEL, MPFROM2SHORT(6, 6));
         t.press(VK_INSERT, KC_SHIFT);
       },
       "hello big world", "big "},
      {"a paste overwrites in overwrite mode", "WO",
       [](EntryFieldTest& t) {
         t.send(CT_ID_NAME, EM_SETSEL, MPFROM2SHORT(6, 6));
         // In overwrite mode the pasted WO covers as many characters as it has, turning "world"
         // into "WOrld".
         t.send(CT_ID_NAME, EM_SETINSERTMODE, MPFROMSHORT(FALSE));
         t.press(VK_INSERT, KC_SHIFT);
       },
       "hello WOrld", "WO"},
      {"only the first line is pasted", "one\r\ntwo", [](EntryFieldTest& t) { t.press(VK_INSERT, KC_SHIFT); },
       "hello one", "one\r\ntwo"},
      {"an empty clipboard pastes nothing", nullptr, [](EntryFieldTest& t) { t.press(VK_INSERT, KC_SHIFT); },
       "hello world", nullptr},
      {"an empty selection copies nothing", "old",
       [](EntryFieldTest& t) {
         // With nothing selected, neither copy nor cut may touch the clipboard, so "old" has to
         // survive both keys.
         t.send(CT_ID_NAME, EM_SETSEL, MPFROM2SHORT(3, 3));
         t.press(VK_INSERT, KC_CTRL);
         t.press(VK_DELETE, KC_SHIFT);
       },
       "hello world", "old"},
      {"EM_COPY", "old", [](EntryFieldTest& t) { t.send(CT_ID_NAME, EM_COPY); }, "hello world", "world"},
      {"EM_CUT", "old", [](EntryFieldTest& t) { t.send(CT_ID_NAME, EM_CUT); }, "hello ", "world"},
      {"EM_PASTE", "you", [](EntryFieldTest& t) { t.send(CT_ID_NAME, EM_PASTE); }, "hello you", "you"},
      {"EM_CLEAR leaves the clipboard", "old", [](EntryFieldTest& t) { t.send(CT_ID_NAME, EM_CLEAR); }, "hello ",
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WinSetDlgItemText(dlg_, CT_ID_NAME, "hello world");
    send(CT_ID_NAME, EM_SETINSERTMODE, MPFROMSHORT(TRUE));
    // Has to come after the text is set, because 6 to 11 covers "world" in that text. Insert mode
    // is restored as well, since one case switches it off.
    send(CT_ID_NAME, EM_SETSEL, MPFROM2SHORT(6, 11));
    if (c.clipboard)
      pm::win::setClipboardText(c.clipboard);
    else
      pm::win::emptyClipboard();
    // Drops the events caused by the preparation, so that the counts below cover the case's own
    // action.
    take();
    c.act(*this);
    EXPECT_EQ(text(CT_ID_NAME), c.expected);
    // An empty clipboard is nullopt, which differs from a clipboard that holds an empty string.
    EXPECT_EQ(pm::win::clipboardText(), c.clipboardAfter ? std::optional<std::string>(c.clipboardAfter) : std::nullopt);
    const auto events = take();
    // A paste or cut of several characters is one change, so "hello " to "hello there" gives a
    // single EN_CHANGE. Cases that leave the text alone give none.
    EXPECT_EQ(std::count(events.begin(), events.end(), ctl(CT_ID_NAME, EN_CHANGE)),
              std::string(c.expected) == "hello world" ? 0 : 1);
    // Counts key-down events; the release of the same key is a different event and may still reach
    // the owner.
    EXPECT_EQ(std::count(events.begin(), events.end(), key(VK_INSERT)), 0) << "the clipboard keys are the field's";
    EXPECT_EQ(std::count(events.begin(), events.end(), key(VK_DELETE)), 0);
  }
}

TEST_F(EntryFieldTest, APasteThatDoesNotFitOrAReadOnlyFieldChangesNothing) {
  send(CT_ID_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(8));
  WinSetDlgItemText(dlg_, CT_ID_NAME, "abcdef");
  pm::win::setClipboardText("xyz");
  take();
  // Six characters held and three on the clipboard make 9, one more than the limit of 8. Typing
  // and WinSetDlgItemText keep what fits; a paste does not.
  press(VK_INSERT, KC_SHIFT);
  EXPECT_EQ(text(CT_ID_NAME), "abcdef") << "refused whole, never cut";
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_NAME, EN_OVERFLOW), key(VK_INSERT, true)));
  EXPECT_EQ(LONGFROMMR(send(CT_ID_NAME, EM_PASTE)), 0u);

  focus(CT_ID_READONLY);
  // Selects the whole word "fixed", so the paste and cut that follow would have something to
  // replace or remove.
  send(CT_ID_READONLY, EM_SETSEL, MPFROM2SHORT(0, 5));
  press(VK_INSERT, KC_SHIFT);
  press(VK_DELETE, KC_SHIFT);
  EXPECT_EQ(LONGFROMMR(send(CT_ID_READONLY, EM_CUT)), 0u);
  EXPECT_EQ(text(CT_ID_READONLY), "fixed");
  EXPECT_EQ(pm::win::clipboardText(), "xyz") << "a cut that cannot delete copies nothing either";
  press(VK_INSERT, KC_CTRL);
  EXPECT_EQ(pm::win::clipboardText(), "fixed") << "a read-only text can be copied";
}

// A subclass that refuses blanks, as the file-name fields do.
PFNWP previousProc = nullptr;
// A window procedure gets no context of its own, so the one it replaces is kept in the global
// previousProc.
MRESULT NoBlankProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // A blank arrives as the virtual key VK_SPACE. Returning here without calling previousProc keeps
  // it from the field and from the owner, which would otherwise be offered the key.
  if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) return MRFROMLONG(0);
  return previousProc(hwnd, msg, mp1, mp2);
}

TEST_F(EntryFieldTest, SubclassedFieldSwallowsBlanks) {
  // NoBlankProc calls through previousProc for nearly all messages, so the result must be stored
  // before the field gets its next one.
  previousProc = WinSubclassWindow(item(CT_ID_NAME), NoBlankProc);
  ASSERT_NE(previousProc, nullptr);
  type("my file.txt");
  EXPECT_EQ(text(CT_ID_NAME), "myfile.txt");
}

// Adds import and export for the multi-line field. Both work in two steps: MLM_SETIMPORTEXPORT
// names a buffer, then a second message moves text through it. The buffer therefore has to stay
// alive until the second step is done.
class MleTest : public FormTest {
 protected:
  // Returns how many bytes the field accepted, which is less than the input when a limit cuts it.
  // An insertion point of -1 stands for the cursor position.
  ULONG importText(std::string_view bytes, IPT at = -1) {
    // A private copy, because the message takes a pointer to writable characters and a string_view
    // does not offer one.
    std::string buffer(bytes);
    send(CT_ID_MLE, MLM_SETIMPORTEXPORT, MPFROMP(buffer.data()), MPFROMLONG(buffer.size()));
    IPT ipt = at;
    return LONGFROMMR(send(CT_ID_MLE, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(buffer.size())));
  }
  // Collects the text in pieces of at most chunk bytes. The field moves ipt and left forward by
  // itself at each call, so the loop passes the same two variables back in.
  std::string exportAll(std::size_t chunk = 1024) {
    std::string out;
    std::string buffer(chunk, '\0');
    send(CT_ID_MLE, MLM_SETIMPORTEXPORT, MPFROMP(buffer.data()), MPFROMLONG(buffer.size()));
    IPT ipt = 0;
    // Counts positions in the field, not exported bytes: a translated line end is one position but
    // two bytes. For that reason the loop runs on left and not on the size of out.
    ULONG left = LONGFROMMR(send(CT_ID_MLE, MLM_QUERYTEXTLENGTH));
    while (left > 0) {
      const ULONG n = LONGFROMMR(send(CT_ID_MLE, MLM_EXPORT, MPFROMP(&ipt), MPFROMP(&left)));
      // An export that delivers nothing would leave left unchanged, and the loop would not end.
      if (n == 0) break;
      out.append(buffer.data(), n);
    }
    return out;
  }
};

TEST_F(MleTest, ImportAndExportTranslateLineEndsByFormat) {
  struct Case {
    ULONG format;
    const char* in;
    ULONG length;
    const char* out;
  };
  // In the first case both kinds of line end count as one position: 3 + 1 + 3 + 1 + 5 = 13, while
  // the export writes two bytes for each and gives 15. MLFIE_NOTRANS keeps the bytes as they are,
  // so there the carriage return counts too and the length is 9.
  const Case cases[] = {
      {MLFIE_CFTEXT, "one\r\ntwo\nthree", 13, "one\r\ntwo\r\nthree"},
      {MLFIE_NOTRANS, "one\r\ntwo\n", 9, "one\r\ntwo\n"},
      {MLFIE_WINFMT, "a\r\n\r\nb", 4, "a\r\n\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Empties the field between cases by deleting from 0 over the current length.
    send(CT_ID_MLE, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(LONGFROMMR(send(CT_ID_MLE, MLM_QUERYTEXTLENGTH))));
    // The format must be chosen before the import, since it governs how line ends are read as well
    // as how they are written.
    send(CT_ID_MLE, MLM_FORMAT, MPFROMLONG(c.format));
    importText(c.in);
    EXPECT_EQ(LONGFROMMR(send(CT_ID_MLE, MLM_QUERYTEXTLENGTH)), c.length);
    // A length of 0xFFFFFFFF asks for everything from position 0 on, counted as exported bytes.
    EXPECT_EQ(LONGFROMMR(send(CT_ID_MLE, MLM_QUERYFORMATTEXTLENGTH, MPFROMLONG(0), MPFROMLONG(0xFFFFFFFF))),
              std::string(c.out).size());
    EXPECT_EQ(exportAll(), c.out);
  }
}

TEST_F(MleTest, ExportInPiecesNeverSplitsALineEnd) {
  send(CT_ID_MLE, MLM_FORMAT, MPFROMLONG(MLFIE_CFTEXT));
  importText("ab\ncd\nef");
  // After "ab" a piece of 3 bytes has one byte left, too little for a two-byte line end, so that
  // has to wait for the next call. The joined pieces must still give the full text.
  EXPECT_EQ(exportAll(3), "ab\r\ncd\r\nef");
}

TEST_F(MleTest, NoLimitUntilOneIsSetThenImportIsCutAndReported) {
  const std::string big(10000, 'c');
  EXPECT_EQ(importText(big), big.size());
  EXPECT_EQ(LONGFROMMR(send(CT_ID_MLE, MLM_QUERYTEXTLENGTH)), big.size());
  // A limit below the text held is refused.
  EXPECT_EQ(LONGFROMMR(send(CT_ID_MLE, MLM_SETTEXTLIMIT, MPFROMLONG(100))), 0u);
  // The field has to be emptied first: with 10000 characters in it the limit of 4 would be
  // refused, as 100 was.
  send(CT_ID_MLE, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(big.size()));
  send(CT_ID_MLE, MLM_SETTEXTLIMIT, MPFROMLONG(4));
  take();
  EXPECT_EQ(importText("123456"), 4u);
  EXPECT_EQ(text(CT_ID_MLE), "1234");
  // The import reports the overflow before the change, and reports the change once for the four
  // characters kept.
  EXPECT_THAT(take(), ElementsAre(ctl(CT_ID_MLE, MLN_OVERFLOW), ctl(CT_ID_MLE, MLN_CHANGE)));
}

TEST_F(MleTest, LineQueries) {
  // Line starts are 0, 6, 18 and 19: "first" and its line end take 0 to 5, "second line" 6 to 16
  // with its end at 17, and the empty line is just the line end at 18.
  importText("first\nsecond line\n\nlast");
  auto q = [&](ULONG msg, LONG arg) {
    // The casts to signed let -1 come back as -1, the answer for a line that does not exist.
    return static_cast<LONG>(LONGFROMMR(send(CT_ID_MLE, msg, MPFROMLONG(static_cast<ULONG>(arg)))));
  };
  EXPECT_EQ(q(MLM_QUERYLINECOUNT, 0), 4);
  EXPECT_EQ(q(MLM_CHARFROMLINE, 1), 6);
  EXPECT_EQ(q(MLM_CHARFROMLINE, 3), 19);
  EXPECT_EQ(q(MLM_CHARFROMLINE, 4), -1);
  EXPECT_EQ(q(MLM_LINEFROMCHAR, 8), 1);
  // The length is that of the line holding the position, without its line end, wherever in the
  // line the position lies.
  EXPECT_EQ(q(MLM_QUERYLINELENGTH, 8), 11);
  EXPECT_EQ(q(MLM_QUERYLINELENGTH, 18), 0);
}

TEST_F(MleTest, ReadOnlyColoursAndTyping) {
  focus(CT_ID_MLE);
  type("ab");
  // Enter is text in this field, unlike in an entry field, and is held as a single "\n".
  press(VK_NEWLINE);
  type("c");
  EXPECT_EQ(text(CT_ID_MLE), "ab\nc");
  send(CT_ID_MLE, MLM_SETREADONLY, MPFROMSHORT(TRUE));
  type("zz");
  EXPECT_EQ(text(CT_ID_MLE), "ab\nc");
  EXPECT_EQ(importText("!"), 1u);  // code still writes into a read-only field
  send(CT_ID_MLE, MLM_SETBACKCOLOR, MPFROMLONG(CLR_PALEGRAY));
  send(CT_ID_MLE, MLM_SETTEXTCOLOR, MPFROMLONG(CLR_DARKBLUE));
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(send(CT_ID_MLE, MLM_QUERYBACKCOLOR))), CLR_PALEGRAY);
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(send(CT_ID_MLE, MLM_QUERYTEXTCOLOR))), CLR_DARKBLUE);
}

}  // namespace
