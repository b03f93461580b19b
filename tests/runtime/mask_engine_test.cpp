// The mask rules as plain functions, without a window.
#include "ztclass/zmaskengine.h"

#include <gtest/gtest.h>

using namespace zmask;

namespace {
const Layout kDate = buildLayout("99/99/99");
}

TEST(MaskLayout, TemplateAndPositionTypes) {
  const Layout l = buildLayout("xX9? -a");
  EXPECT_EQ(l.templateText, IString("     -a"));  // fixed characters keep their case
  const char expected[] = {kLetter, kLetter, kDigit, kPrintable, kBlank, kFixed, kFixed};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(typeAt(l, i), expected[i]) << i;
  EXPECT_EQ(typeAt(l, 7), kNone);  // past the mask
  EXPECT_EQ(kDate.templateText, IString("  /  /  "));
}

TEST(MaskLayout, TypedAndValidCharactersPerType) {
  for (int c = 0; c < 256; ++c) {
    const bool letter = IString::isLetter(c), digit = IString::isDigit(c), printable = c >= 32 && c <= 126;
    EXPECT_EQ(acceptsTyped(kLetter, c), letter) << c;
    EXPECT_EQ(acceptsTyped(kDigit, c), digit) << c;
    EXPECT_EQ(acceptsTyped(kPrintable, c), printable) << c;
    EXPECT_FALSE(acceptsTyped(kBlank, c)) << c;
    EXPECT_FALSE(acceptsTyped(kFixed, c)) << c;
    EXPECT_EQ(acceptsInText(kLetter, c, ' '), letter) << c;
    EXPECT_EQ(acceptsInText(kDigit, c, ' '), digit) << c;
    EXPECT_TRUE(acceptsInText(kPrintable, c, ' ')) << c;
    EXPECT_EQ(acceptsInText(kBlank, c, ' '), c == ' ') << c;
    EXPECT_EQ(acceptsInText(kFixed, c, '/'), c == '/') << c;
  }
}

TEST(MaskValidText, LengthAndEveryPosition) {
  struct Case {
    const char* mask;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"99/99/99", "12/31/99", true},
      {"99/99/99", "12/31/9", false},
      {"99/99/99", "12/31/999", false},
      {"99/99/99", "12-31-99", false},
      {"99/99/99", "1a/31/99", false},
      {"99/99/99", "  /  /  ", false},
      {"X9?", "a1 ", true},
      {"X9?", "11 ", false},
      {"X X", "a b", true},
      {"X X", "axb", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isValidText(buildLayout(c.mask), c.text), c.valid) << c.mask << " / '" << c.text << "'";
}

TEST(MaskDelete, BlanksSelectionOrCursorPositionOnly) {
  struct Case {
    std::size_t lower, upper;
    const char* result;
  };
  const Case cases[] = {
      {0, 0, " 2/31/99"},                       // empty selection: the position at the cursor
      {2, 2, "12/31/99"},                       // a fixed position gets its own character back
      {0, 2, "  /31/99"},                       // [lower, upper): position 2 and 3 untouched
      {1, 4, "1 / 1/99"},  {4, 1, "1 / 1/99"},  // bounds in either order
      {7, 8, "12/31/9 "},  {8, 8, "12/31/99"},  // cursor at the end: nothing inside the text
      {6, 20, "12/31/  "},                      // selection past the end is cut to the text
  };
  for (const Case& c : cases)
    EXPECT_EQ(deleteSelection(kDate, "12/31/99", c.lower, c.upper), IString(c.result)) << c.lower << "," << c.upper;
}

TEST(MaskTyping, PositionsAndOverwrite) {
  struct Case {
    const char* text;
    std::size_t lower, upper;
    char key;
    bool accepted;
    const char* result;
    std::size_t cursor;
  };
  const Case cases[] = {
      {"  /  /  ", 0, 0, '1', true, "1 /  /  ", 1},
      {"1 /  /  ", 1, 1, '2', true, "12/  /  ", 2},
      {"12/  /  ", 3, 3, 'a', false, "12/  /  ", 3},  // a letter into a "9"
      {"12/  /  ", 2, 2, '3', false, "12/  /  ", 2},  // on a fixed position
      {"12/34/56", 8, 8, '7', false, "12/34/56", 8},  // cursor at the end of the text
      {"12/3", 4, 4, '4', false, "12/3", 4},          // text shorter than the mask
      {"", 0, 0, '1', false, "", 0},
      // A selection: the first input position takes the key, the rest of the
      // selection gets the template back; the shape stays.
      {"12/34/56", 0, 5, '9', true, "9 /  /56", 1},
      {"12/34/56", 2, 5, '9', true, "12/9 /56", 4},
      {"12/34/56", 2, 3, '9', false, "12/34/56", 3},  // only a fixed position selected
  };
  for (const Case& c : cases) {
    const Edit e = typeCharacter(kDate, c.text, c.lower, c.upper, c.key);
    EXPECT_EQ(e.accepted, c.accepted) << c.text << " @" << c.lower << "-" << c.upper;
    EXPECT_EQ(e.text, IString(c.result)) << c.text << " @" << c.lower << "-" << c.upper;
    if (c.accepted) {
      EXPECT_EQ(e.cursor, c.cursor);
      EXPECT_EQ(e.text.length(), kDate.length());
    }
  }
}

TEST(MaskCursor, AdjustmentSkipsFixedAndBlankPositions) {
  const Layout lead = buildLayout("(999) 99");
  struct Case {
    const Layout* layout;
    std::size_t position;
    int direction;
    int resultDirection;
    std::size_t moves;
  };
  const Case cases[] = {
      {&kDate, 2, kRight, kRight, 1},                                  // after the second digit: over the slash
      {&kDate, 2, kLeft, kLeft, 1},                                    // Backspace's Left lands on the slash: on to 1
      {&kDate, 3, kLeft, kLeft, 0},   {&kDate, 8, kRight, kRight, 0},  // at the end: stays
      {&kDate, 8, kLeft, kLeft, 0},                                    // past the mask: nothing to read
      {&lead, 0, kLeft, kRight, 1},                                    // a leading fixed character: always after it
      {&lead, 0, kRight, kRight, 1},  {&lead, 4, kRight, kRight, 2},   // ")" and the blank
      {&lead, 5, kLeft, kLeft, 2},                                     // back over blank and ")"
  };
  for (const Case& c : cases) {
    const Adjustment a = adjustment(*c.layout, c.position, c.direction);
    EXPECT_EQ(a.direction, c.resultDirection) << c.layout->mask.c_str() << " @" << c.position;
    EXPECT_EQ(a.moves, c.moves) << c.layout->mask.c_str() << " @" << c.position;
  }
}
