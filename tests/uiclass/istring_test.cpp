/*
 * Pins down how the string class treats edges: reading past the end with charAt yields a null
 * character, while indexing or writing there throws. Substrings are padded to the length asked
 * for, number parsing stops at the first character that is no digit, and character classes are
 * checked byte by byte.
 */
#include "uiclass/istring.h"

#include <gtest/gtest.h>

#include "uiclass/iexception.h"

TEST(IString, ReadsPastTheEndAreSafe) {
  const IString s("ab");
  EXPECT_EQ(s.charAt(1), 'b');
  EXPECT_EQ(s.charAt(2), '\0');
  EXPECT_EQ(s.charAt(1000), '\0');
  EXPECT_THROW(s[2], IInvalidRequest);
  IString t("ab");
  EXPECT_THROW(t.setCharAt(2, 'x'), IInvalidRequest);
  EXPECT_EQ(t.setCharAt(1, 'x'), IString("ax"));
}

TEST(IString, SubStringPadsWithBlanks) {
  const IString s("12/3");
  EXPECT_EQ(s.subString(0, 2), IString("12"));
  // Index 3 holds the last of the four characters, so one position is copied and the second is
  // padding.
  EXPECT_EQ(s.subString(3, 2), IString("3 "));
  EXPECT_EQ(s.subString(9, 2), IString("  "));
  EXPECT_EQ(s.subString(3, 2, '*'), IString("3*"));
}

TEST(IString, AsUnsignedStopsAtFirstNonDigit) {
  struct Case {
    const char* text;
    unsigned long value;
  };
  for (const Case& c : {Case{"31", 31}, Case{"3 ", 3}, Case{" 3", 0}, Case{"", 0}, Case{"1x2", 1}, Case{"007", 7}})
    EXPECT_EQ(IString(c.text).asUnsigned(), c.value) << c.text;
}

TEST(IString, KeepsEmbeddedNulsAndConcatenates) {
  // The explicit length matters: measured up to its terminator, this literal would be just "a".
  const IString block("a\0b", 3);
  EXPECT_EQ(block.length(), 3u);
  EXPECT_EQ(block.charAt(2), 'b');
  EXPECT_EQ("99" + IString("/") + "99", IString("99/99"));
  EXPECT_EQ(IString(3, ' '), IString("   "));
}

// Every byte value: only 7-bit letters and digits count, whatever the locale.
TEST(IString, CharacterClassesOverAllBytes) {
  for (int c = 0; c < 256; ++c) {
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    EXPECT_EQ(IString::isLetter(c), upper || lower) << c;
    EXPECT_EQ(IString::isDigit(c), digit) << c;
    EXPECT_EQ(IString::isLetterOrDigit(c), upper || lower || digit) << c;
    EXPECT_EQ(IString::isPrintable(c), c >= 32 && c <= 126) << c;
    const char ch = static_cast<char>(c);
    EXPECT_EQ(IString::upperCase(ch), lower ? static_cast<char>(c - 32) : ch) << c;
  }
}
