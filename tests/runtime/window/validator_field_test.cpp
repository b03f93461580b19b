// Validators on a real entry field, driven through the keyboard.
#include <gtest/gtest.h>

#include "testsupport/field_fixture.h"
#include "ztclass/zvalidator.h"

using ValidatorField = FieldTest;

// A key goes through two stages: its character is tested alone, then the whole text it would make
// is judged. Either refusal must leave the text as it was and sound one alarm.
TEST_F(ValidatorField, NumericRejectsKeysThatMakeTheTextInvalid) {
  ZNumericValidator numeric;
  numeric.handleEventsFor(field.get());
  focusField();

  user.type("12");
  EXPECT_EQ(text(), "12");
  EXPECT_EQ(alarmCount(), 0u);

  user.type("-");  // passes the character test, but "12-" is no number
  EXPECT_EQ(text(), "12");
  EXPECT_EQ(cursor(), 2u);
  EXPECT_EQ(alarmCount(), 1u);
  EXPECT_EQ(pm::driver::alarms().back(), WA_WARNING);
  // A refusal must not leave the field's updates switched off.
  EXPECT_TRUE(field->isUpdateEnabled());

  // At position 0 the key that was just refused gives "-12", a number, so the verdict depends on
  // where the character lands and not on the character alone.
  user.press(VK_HOME);
  user.type("-");
  EXPECT_EQ(text(), "-12");
  user.type("-");  // "--12"
  EXPECT_EQ(text(), "-12");

  user.type("a");        // fails the character test
  user.press(VK_SPACE);  // Space is a virtual key with a character: tested too
  EXPECT_EQ(text(), "-12");
  // The count runs on from the top of the test: "-" after "12", the second leading "-", "a" and
  // the blank make four.
  EXPECT_EQ(alarmCount(), 4u);
}

// Guards against a key that takes effect twice, once while it is tried and once when it is
// accepted: "4" at position 1 of "123" must give "1423" and not "14423".
TEST_F(ValidatorField, AcceptedKeyIsAppliedOnceWhereTyped) {
  ZNumericValidator numeric;
  numeric.handleEventsFor(field.get());
  focusField();
  prepare("123", 1, 1);
  user.type("4");
  EXPECT_EQ(text(), "1423");
  EXPECT_EQ(cursor(), 2u);

  // A refused key leaves text, selection and cursor as they were.
  prepare("-123", 3, 1);  // selection 1..3, cursor at 1
  user.type("-");         // would give "--3"
  EXPECT_EQ(text(), "-123");
  // The range comes back in ascending order although it was set from 3 down to 1, so the cursor is
  // checked separately to show that the selection kept its direction.
  EXPECT_EQ(selection(), (IEntryField::Range{1, 3}));
  EXPECT_EQ(cursor(), 1u);
  // An accepted key over the same selection replaces it once.
  user.type("9");
  EXPECT_EQ(text(), "-93");
}

// Deleting can break or repair a number just as typing can, so the text that would remain is
// judged, not the text before the key.
TEST_F(ValidatorField, BackspaceAndDeleteAreTriedOnTheWholeText) {
  ZNumericValidator numeric;
  numeric.handleEventsFor(field.get());
  focusField();
  prepare("1-2", 0, 0);   // an invalid text set by the program
  user.press(VK_DELETE);  // "-2": valid
  EXPECT_EQ(text(), "-2");
  prepare("5-2", 2, 2);
  user.press(VK_BACKSPACE);  // would leave "52"
  EXPECT_EQ(text(), "52");
  // A lone "-" has to pass, or the sign could neither be typed first nor be left over when the
  // digits are erased.
  prepare("-5", 2, 2);
  user.press(VK_BACKSPACE);
  EXPECT_EQ(text(), "-");
  EXPECT_EQ(alarmCount(), 0u);

  prepare("1--2", 0, 0);
  user.press(VK_DELETE);  // "--2" is no number: refused
  EXPECT_EQ(text(), "1--2");
  EXPECT_EQ(alarmCount(), 1u);
}

// Each row runs one validator kind on an emptied field. The real rows show both stages: in "E5"
// the "E" passes as a character but makes no number, so only "5" arrives.
TEST_F(ValidatorField, CharacterTestPerKindThroughTheKeyboard) {
  struct Case {
    const char* name;
    std::unique_ptr<ZValidator> validator;
    const char* typed;
    const char* result;
    std::size_t alarms;
  };
  Case cases[] = {
      {"alpha", std::make_unique<ZAlphaValidator>(), "ab c1", "ab c", 1},
      {"alpha, 8-bit letter", std::make_unique<ZAlphaValidator>(), "a\xE9", "a", 1},
      {"alphanumeric", std::make_unique<ZAlphaNumericValidator>(), "ab c1", "abc1", 1},
      {"real", std::make_unique<ZRealValidator>(), "1.5E-3.", "1.5E-3", 1},
      {"real exponent first", std::make_unique<ZRealValidator>(), "E5", "5", 1},
      {"currency", std::make_unique<ZCurrencyValidator>(), "$1,5", "$1,5", 0},
  };
  focusField();
  for (Case& c : cases) {
    prepare("", 0, 0);
    // Alarms are counted per row, so those of the previous row have to go first.
    pm::driver::clearJournal();
    c.validator->handleEventsFor(field.get());
    user.type(c.typed);  // a blank goes in as the Space key
    EXPECT_EQ(text(), c.result) << c.name;
    EXPECT_EQ(alarmCount(), c.alarms) << c.name;
    // Without this the next row's keys would be judged by two validators at once.
    c.validator->stopHandlingEventsFor(field.get());
  }
}

TEST_F(ValidatorField, ControlKeysAndCtrlCombinationsAreNotCharacterTested) {
  ZNumericValidator numeric;
  numeric.handleEventsFor(field.get());
  focusField();
  user.type("12");
  user.press(VK_TAB);
  user.press(VK_NEWLINE);
  user.press(VK_ESC);
  // A plain "a" is refused by the numeric character test; held with Ctrl it is a command and must
  // not sound the alarm.
  user.pressChar('a', KC_CTRL);
  EXPECT_EQ(alarmCount(), 0u);
  EXPECT_EQ(text(), "12");
}

// The inner scope destroys the validator while it is still attached. It has to take itself off the
// field's handler list, or the next event would reach a dead object. "a-" then goes in, though a
// numeric validator would refuse both keys.
TEST_F(ValidatorField, DestroyedValidatorLeavesTheField) {
  {
    ZNumericValidator numeric;
    numeric.handleEventsFor(field.get());
    EXPECT_EQ(field->handlers().size(), 1u);
  }
  EXPECT_TRUE(field->handlers().empty());
  focusField();
  user.type("a-");
  EXPECT_EQ(text(), "a-");
}

// A paste is judged as the same text typed at that place: taken whole or
// refused whole with the alarm. The key and the message are judged alike.
TEST_F(ValidatorField, APasteIsTakenWholeOrRefusedWhole) {
  struct Case {
    const char* name;
    std::unique_ptr<ZValidator> validator;
    const char* before;
    unsigned long anchor, cursor;
    const char* clipboard;
    const char* result;
    std::size_t alarms;
  };
  // Rows with one alarm keep the text from before the paste, even if part of the clipboard would
  // fit: "3a4" does not leave the 3 behind. "-5" has only legal characters but would make "12-5",
  // while "-" pasted at 0 makes "-12" and is taken.
  Case cases[] = {
      {"numeric digits", std::make_unique<ZNumericValidator>(), "12", 2, 2, "34", "1234", 0},
      {"numeric, a letter inside", std::make_unique<ZNumericValidator>(), "12", 2, 2, "3a4", "12", 1},
      {"numeric, the text it makes is no number", std::make_unique<ZNumericValidator>(), "12", 2, 2, "-5", "12", 1},
      {"numeric, a sign in front", std::make_unique<ZNumericValidator>(), "12", 0, 0, "-", "-12", 0},
      {"numeric over a selection", std::make_unique<ZNumericValidator>(), "-123", 1, 3, "77", "-773", 0},
      {"alpha", std::make_unique<ZAlphaValidator>(), "", 0, 0, "ab c", "ab c", 0},
      {"alpha, a digit inside", std::make_unique<ZAlphaValidator>(), "x", 1, 1, "ab1", "x", 1},
      {"real, a second point", std::make_unique<ZRealValidator>(), "1.5", 3, 3, ".2", "1.5", 1},
      {"the first line only is judged", std::make_unique<ZNumericValidator>(), "", 0, 0, "42\r\nabc", "42", 0},
  };
  focusField();
  // The whole table runs twice, since a paste can arrive as Shift+Ins or as the EM_PASTE message
  // and both must give the same result.
  for (bool byMessage : {false, true}) {
    for (Case& c : cases) {
      // The starting text is set before the validator is attached, and again in each round because
      // the previous row left its own result in the field.
      prepare(c.before, c.anchor, c.cursor);
      pm::win::setClipboardText(c.clipboard);
      pm::driver::clearJournal();
      c.validator->handleEventsFor(field.get());
      if (byMessage)
        field->sendEvent(EM_PASTE);
      else
        user.press(VK_INSERT, KC_SHIFT);
      EXPECT_EQ(text(), c.result) << c.name << (byMessage ? " (EM_PASTE)" : " (Shift+Ins)");
      EXPECT_EQ(alarmCount(), c.alarms) << c.name << (byMessage ? " (EM_PASTE)" : " (Shift+Ins)");
      // Judging a paste must not alter the clipboard, not even when only its first line is used,
      // as with "42\r\nabc".
      EXPECT_EQ(pm::win::clipboardText(), c.clipboard) << c.name;
      c.validator->stopHandlingEventsFor(field.get());
    }
  }
}

TEST_F(ValidatorField, ACutIsJudgedAsDeletingTheSelection) {
  ZNumericValidator numeric;
  numeric.handleEventsFor(field.get());
  focusField();
  // A known old content makes it visible whether the refused cut wrote to the clipboard.
  pm::win::setClipboardText("old");
  prepare("1--2", 0, 1);
  user.press(VK_DELETE, KC_SHIFT);  // would leave "--2"
  EXPECT_EQ(text(), "1--2");
  EXPECT_EQ(pm::win::clipboardText(), "old") << "a refused cut copies nothing";
  EXPECT_EQ(alarmCount(), 1u);
  // Cutting the "5" leaves "-2", a number, so this time the text changes and the clipboard
  // receives the cut part.
  prepare("5-2", 0, 1);
  user.press(VK_DELETE, KC_SHIFT);
  EXPECT_EQ(text(), "-2");
  EXPECT_EQ(pm::win::clipboardText(), "5");
  user.press(VK_INSERT, KC_CTRL);  // a copy changes nothing to judge
  // Still the one alarm of the refused cut: neither the accepted cut nor the copy adds another.
  EXPECT_EQ(alarmCount(), 1u);
}
