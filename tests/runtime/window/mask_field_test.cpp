// The mask validator on a real entry field, driven through the keyboard.
#include <gtest/gtest.h>

#include "testsupport/field_fixture.h"
#include "ztclass/zmaskvalidator.h"

namespace {

class MaskField : public FieldTest {
 protected:
  void attach(ZMaskValidator& mask) {
    mask.handleEventsFor(field.get());
    IString templ;
    mask.fill(templ);
    field->setText(templ);
    focusField();
  }
};

}  // namespace

TEST_F(MaskField, FocusPutsCursorOnFirstInputAndTypingOverwrites) {
  ZMaskValidator mask("99/99/99");
  attach(mask);
  EXPECT_EQ(text(), "  /  /  ");
  EXPECT_EQ(cursor(), 0u);
  EXPECT_TRUE(field->isOverwrite());

  user.type("1");
  EXPECT_EQ(text(), "1 /  /  ");
  EXPECT_EQ(cursor(), 1u);
  user.type("2");
  EXPECT_EQ(cursor(), 3u);  // over the slash
  user.type("311299");
  EXPECT_EQ(text(), "12/31/12");  // the last key found the end: refused
  EXPECT_EQ(cursor(), 8u);
  EXPECT_EQ(alarmCount(), 2u);
  EXPECT_TRUE(mask.isValid(text().c_str(), 0));
}

TEST_F(MaskField, RefusedKeysBeepAndChangeNothing) {
  ZMaskValidator mask("99/99/99");
  attach(mask);
  user.type("a");         // a letter into a "9"
  user.press(VK_INSERT);  // never allowed
  user.press(VK_SPACE);   // a blank is no digit
  EXPECT_EQ(text(), "  /  /  ");
  EXPECT_EQ(cursor(), 0u);
  EXPECT_EQ(alarmCount(), 3u);
  EXPECT_TRUE(field->isOverwrite());
}

TEST_F(MaskField, KeysAtTheEndOfTheTextChangeNothing) {
  ZMaskValidator mask("99/99");
  attach(mask);
  user.type("1234");
  ASSERT_EQ(cursor(), 5u);
  user.type("5");  // no position left for it
  EXPECT_EQ(text(), "12/34");
  EXPECT_EQ(alarmCount(), 1u);
  user.press(VK_DELETE);  // nothing under the cursor to blank
  EXPECT_EQ(text(), "12/34");
  EXPECT_EQ(cursor(), 5u);
  user.press(VK_RIGHT);
  EXPECT_EQ(cursor(), 5u);
  user.press(VK_BACKSPACE);  // still works from the end
  EXPECT_EQ(text(), "12/3 ");
}

TEST_F(MaskField, DeleteAndBackspacePutTheTemplateBack) {
  ZMaskValidator mask("99/99/99");
  attach(mask);
  user.type("123456");
  ASSERT_EQ(text(), "12/34/56");

  field->setCursorPosition(3);
  user.press(VK_DELETE);  // on a digit: a blank, length kept
  EXPECT_EQ(text(), "12/ 4/56");
  EXPECT_EQ(cursor(), 3u);
  field->setCursorPosition(2);
  user.press(VK_DELETE);  // on a fixed position: the same character
  EXPECT_EQ(text(), "12/ 4/56");

  field->setCursorPosition(3);
  user.press(VK_BACKSPACE);  // left to 2 (fixed), on to 1, which is blanked
  EXPECT_EQ(text(), "1 / 4/56");
  EXPECT_EQ(cursor(), 1u);
  EXPECT_EQ(text().size(), 8u);

  // A selection: exactly the selected positions, the upper bound excluded.
  field->selectRange({4, 7});
  user.press(VK_DELETE);
  EXPECT_EQ(text(), "1 /  / 6");
  EXPECT_EQ(cursor(), 4u);
  EXPECT_EQ(alarmCount(), 0u);
}

TEST_F(MaskField, TypingOverASelectionKeepsTheShape) {
  ZMaskValidator mask("99/99/99");
  attach(mask);
  user.type("123456");
  field->selectRange({1, 5});
  user.type("9");
  EXPECT_EQ(text(), "19/  /56");
  EXPECT_EQ(cursor(), 3u);     // after the typed digit, over the slash
  field->selectRange({2, 3});  // only the slash
  user.type("7");
  EXPECT_EQ(text(), "19/  /56");
  EXPECT_EQ(alarmCount(), 1u);
}

TEST_F(MaskField, ArrowKeysSkipFixedPositions) {
  ZMaskValidator mask("99/99/99");
  attach(mask);
  user.type("12");
  ASSERT_EQ(cursor(), 3u);
  user.press(VK_LEFT);  // 2 is the slash: on to 1
  EXPECT_EQ(cursor(), 1u);
  user.press(VK_RIGHT);
  EXPECT_EQ(cursor(), 3u);
  user.press(VK_END);
  EXPECT_EQ(cursor(), 8u);
  user.press(VK_HOME);
  EXPECT_EQ(cursor(), 0u);
}

TEST_F(MaskField, LeadingFixedCharacterIsNeverTheCursorPosition) {
  ZMaskValidator mask("(999) X");
  attach(mask);
  EXPECT_EQ(text(), "(   )  ");
  EXPECT_EQ(cursor(), 1u);  // the focus Home landed after "("
  user.type("123");
  EXPECT_EQ(cursor(), 6u);  // over ")" and the blank
  user.type("q");
  EXPECT_EQ(text(), "(123) q");
  user.press(VK_HOME);
  EXPECT_EQ(cursor(), 1u);
  user.press(VK_LEFT);
  EXPECT_EQ(cursor(), 1u);
}

// Backspace needs an input position left of the cursor: at the first one it
// changes nothing and sounds the alarm, whatever lies right of the cursor.
TEST_F(MaskField, BackspaceAtTheFirstInputPositionChangesNothing) {
  struct Case {
    const char* mask;
    const char* typed;
    unsigned long cursor;
    const char* text;
  };
  for (const Case& c : {Case{"(999) X", "", 1, "(   )  "}, Case{"(999) X", "123", 1, "(123)  "},
                        Case{"99/99", "12", 0, "12/  "}, Case{"--99", "4", 2, "--4 "}}) {
    ZMaskValidator mask(c.mask);
    attach(mask);
    user.press(VK_HOME);  // the field kept the focus: no focus change went home
    user.type(c.typed);
    field->setCursorPosition(c.cursor);
    pm::driver::clearJournal();
    user.press(VK_BACKSPACE);
    EXPECT_EQ(text(), c.text) << c.mask << " " << c.typed;
    EXPECT_EQ(cursor(), c.cursor) << c.mask << " " << c.typed;
    EXPECT_EQ(pm::driver::alarms(), std::vector<ULONG>{WA_WARNING}) << c.mask << " " << c.typed;
    mask.stopHandlingEventsFor(field.get());
  }
}

// A paste fills input positions only, from the cursor on; a fixed character
// of the pasted text is taken by the same fixed position of the mask.
TEST_F(MaskField, APasteFillsInputPositionsOnly) {
  struct Case {
    const char* name;
    const char* typed;
    unsigned long anchor, cursor;
    const char* clipboard;
    const char* result;
    unsigned long cursorAfter;
    std::size_t alarms;
  };
  const Case cases[] = {
      {"digits only", "", 0, 0, "123199", "12/31/99", 8, 0},
      {"with the separators", "", 0, 0, "12/31/99", "12/31/99", 8, 0},
      {"in the middle", "12", 3, 3, "3", "12/3 /  ", 4, 0},
      {"over a selection", "123456", 1, 4, "9", "19/ 4/56", 3, 0},
      {"a letter for a digit", "", 0, 0, "12a", "  /  /  ", 0, 1},
      {"longer than the positions left", "1234", 6, 6, "123", "12/34/  ", 6, 1},
      {"a wrong separator", "", 0, 0, "12-31", "  /  /  ", 0, 1},
  };
  ZMaskValidator mask("99/99/99");
  attach(mask);
  for (bool byMessage : {false, true}) {
    for (const Case& c : cases) {
      const std::string how = std::string(c.name) + (byMessage ? " (EM_PASTE)" : " (Shift+Ins)");
      IString templ;
      mask.fill(templ);
      field->setText(templ);
      user.press(VK_HOME);
      user.type(c.typed);
      field->setSelection(c.anchor, c.cursor);
      pm::win::setClipboardText(c.clipboard);
      pm::driver::clearJournal();
      if (byMessage)
        field->sendEvent(EM_PASTE);
      else
        user.press(VK_INSERT, KC_SHIFT);
      EXPECT_EQ(text(), c.result) << how;
      EXPECT_EQ(cursor(), c.cursorAfter) << how;
      EXPECT_EQ(alarmCount(), c.alarms) << how;
      EXPECT_TRUE(field->isOverwrite()) << how;
    }
  }
}

TEST_F(MaskField, CutAndClearPutTheTemplateBack) {
  ZMaskValidator mask("99/99/99");
  attach(mask);
  user.type("123199");
  field->selectRange({0, 5});
  user.press(VK_DELETE, KC_SHIFT);
  EXPECT_EQ(text(), "  /  /99");
  EXPECT_EQ(pm::win::clipboardText(), "12/31");
  EXPECT_EQ(cursor(), 0u);
  field->selectRange({6, 8});
  user.press(VK_INSERT, KC_CTRL);
  EXPECT_EQ(pm::win::clipboardText(), "99");
  field->sendEvent(EM_CLEAR);
  EXPECT_EQ(text(), "  /  /  ");
  EXPECT_EQ(text().size(), 8u);
  EXPECT_EQ(alarmCount(), 0u);
}

TEST_F(MaskField, FocusChangesRestoreOverwriteAndGoHome) {
  ZMaskValidator mask("XX-99");
  attach(mask);
  user.type("ab");
  EXPECT_EQ(cursor(), 3u);
  field->enableOverwrite(false);
  IEntryField other(11, nullptr, nullptr, IRectangle(0, 30, 200, 50));
  WinSetFocus(HWND_DESKTOP, other.handle());  // losing the focus
  EXPECT_EQ(cursor(), 0u);
  EXPECT_TRUE(field->isOverwrite());
  focusField();
  user.type("c");
  EXPECT_EQ(text(), "cb-  ");
}

TEST_F(MaskField, HelpersAreDetachedWithTheValidator) {
  {
    ZMaskValidator mask("99");
    mask.handleEventsFor(field.get());
    EXPECT_EQ(field->handlers().size(), 3u);
    mask.stopHandlingEventsFor(field.get());
    EXPECT_TRUE(field->handlers().empty());
    mask.handleEventsFor(field.get());
  }  // destroyed while attached
  EXPECT_TRUE(field->handlers().empty());
  focusField();  // no handler left to run
  user.type("x");
  EXPECT_EQ(text(), "x");
}

TEST(MaskValidator, IsValidLengthAndFill) {
  ZMaskValidator mask("99/99/99");
  EXPECT_TRUE(mask.isValid("12/31/99", 0));
  EXPECT_FALSE(mask.isValid("12/31/9", 0));
  EXPECT_FALSE(mask.isValid("12/31/999", 0));
  IString s("anything");
  mask.fill(s);
  EXPECT_EQ(s, IString("  /  /  "));
  mask.strip(s);
  EXPECT_EQ(s, IString("  /  /  "));
  EXPECT_EQ(ZMaskValidator::left, 21);
  EXPECT_EQ(ZMaskValidator::right, 23);
  EXPECT_EQ(mask.positionTypes().charAt(2), 5);
}
