// The per-character tests and whole-text rules of the validator kinds.
#include <gtest/gtest.h>

#include <functional>

#include "ztclass/zmaskvalidator.h"
#include "ztclass/zvalidator.h"

namespace {

// Plain ranges instead of the library's classification, which depends on the locale: bytes above
// 127 are no letters here, whatever the code page says.
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// Compares test() of each kind with an independently written rule for all 256 byte values. This is
// the character stage alone; whether the whole text makes sense is left to isValid().
TEST(ValidatorTest, EveryKindOverAllByteValues) {
  ZValidator base(0);
  ZAlphaValidator alpha;
  ZNumericValidator numeric;
  ZNumericValidator unsignedNumeric;
  unsignedNumeric.disableSign();
  ZAlphaNumericValidator alphaNumeric;
  ZRealValidator real;
  ZCurrencyValidator currency;
  ZMaskValidator mask("99");

  struct Row {
    // Names the row in a failure message, next to the byte value that differed.
    const char* name;
    const ZValidator* validator;
    std::function<bool(int)> expected;
  };
  // Base, currency and mask let every byte through, so passing test() does not mean that a mask
  // position takes the character. A blank passes for alpha but not for alphanumeric.
  const Row rows[] = {
      {"base", &base, [](int) { return true; }},
      {"currency", &currency, [](int) { return true; }},
      {"mask", &mask, [](int) { return true; }},
      {"alpha", &alpha, [](int c) { return isLetter(c) || c == ' '; }},
      {"numeric", &numeric, [](int c) { return isDigit(c) || c == '-'; }},
      {"numeric without sign", &unsignedNumeric, [](int c) { return isDigit(c); }},
      {"alphanumeric", &alphaNumeric, [](int c) { return isLetter(c) || isDigit(c); }},
      {"real", &real,
       [](int c) {
         // Both exponent letters count in either case. Where a sign, point or exponent may stand
         // is no matter of the single character: "1+2" passes here byte by byte and still is no
         // real number.
         return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd';
       }},
  };
  for (const Row& row : rows)
    for (int c = 0; c < 256; ++c) EXPECT_EQ(row.validator->test(c), row.expected(c)) << row.name << " " << c;
}

// The flag is 1 for the kinds where legal characters can still make a wrong text, such as "12-"
// for a numeric field.
TEST(ValidatorTest, WholeTextFlagsAndSignDefaults) {
  EXPECT_EQ(ZAlphaValidator().validatesWholeText, 0);
  EXPECT_EQ(ZAlphaNumericValidator().validatesWholeText, 0);
  EXPECT_EQ(ZCurrencyValidator().validatesWholeText, 0);
  EXPECT_EQ(ZNumericValidator().validatesWholeText, 1);
  EXPECT_EQ(ZRealValidator().validatesWholeText, 1);
  EXPECT_EQ(ZMaskValidator("9").validatesWholeText, 1);
  ZNumericValidator numeric;
  EXPECT_EQ(numeric.signEnabled, 1);
  // The given number is stored as it is and not reduced to 0 or 1, so code that reads signEnabled
  // should test for nonzero instead of comparing with 1.
  EXPECT_EQ(numeric.enableSign(5).signEnabled, 5);
  EXPECT_EQ(numeric.disableSign().signEnabled, 0);
  EXPECT_TRUE(ZCurrencyValidator::settings().symbol.isEmpty());
}

// For the alpha kinds a text fails as soon as one character fails: "ab1" is no alpha text because
// of the 1, and "ab 1" no alphanumeric one because of the blank.
TEST(ValidatorIsValid, BaseAndNumeric) {
  ZAlphaValidator alpha;
  EXPECT_TRUE(alpha.isValid("ab cd", 0));
  EXPECT_FALSE(alpha.isValid("ab1", 0));
  EXPECT_TRUE(ZAlphaNumericValidator().isValid("ab1", 0));
  EXPECT_FALSE(ZAlphaNumericValidator().isValid("ab 1", 0));

  ZNumericValidator numeric;
  struct Case {
    const char* text;
    bool withSign;
    bool withoutSign;
  };
  // With the sign enabled, "-" may stand only in front and only once, and it may stand alone. An
  // empty text is valid either way, so a field can be cleared.
  const Case cases[] = {
      {"", true, true},      {"12", true, true},    {"-12", true, false},   {"-", true, false},   {"1-2", false, false},
      {"--5", false, false}, {"12-", false, false}, {"-1-2", false, false}, {"1a", false, false}, {" 1", false, false},
  };
  for (const Case& c : cases) {
    // One validator serves all rows, and the previous row left its sign disabled, so it has to be
    // enabled again here.
    numeric.enableSign(1);
    EXPECT_EQ(numeric.isValid(c.text, 0), c.withSign) << "'" << c.text << "' signed";
    numeric.disableSign();
    EXPECT_EQ(numeric.isValid(c.text, 0), c.withoutSign) << "'" << c.text << "' unsigned";
  }
}

// The rule must also accept unfinished numbers, because the text is judged after each key: if "1E"
// or "1E-" were refused, "1E-3" could never be typed.
TEST(ValidatorIsValid, RealNumberGrammar) {
  ZRealValidator real;
  const char* accepted[] = {"1.5E-3", "1D2",    ".5",      "5.", "+",   "-",   "",     ".",
                            "12",     "-12.75", "+.5e+10", "1e", "1E+", "3d-", "0.0D0"};
  // An exponent needs a digit before it, so "E5", ".E5" and "+E1" fail. It takes no point
  // ("1E5.0"), and its sign must follow the letter directly ("1E5-").
  const char* rejected[] = {"E5",    "1.2.3", "1E5.0", "..", ".E5", "+E1", "1+2",
                            "1E5E5", "1E--5", "1 2",   "1x", "++1", "1E5-"};
  for (const char* text : accepted) EXPECT_TRUE(real.isValid(text, 0)) << "'" << text << "'";
  for (const char* text : rejected) EXPECT_FALSE(real.isValid(text, 0)) << "'" << text << "'";
}

// A position is the offset of a two-digit part in the text. With one separator between the parts
// these are 0, 3 and 6: order 0 puts the month first, 1 the day and 2 the year. Orders outside 0
// to 2 still get a mask, but all three positions stay 0.
TEST(DateSettings, PositionsForEveryOrder) {
  struct Case {
    const char* separator;
    long order;
    const char* mask;
    int day, month, year;
  };
  const Case cases[] = {
      {"-", 0, "99-99-99", 3, 0, 6}, {".", 1, "99.99.99", 0, 3, 6},  {"/", 2, "99/99/99", 6, 3, 0},
      {"-", 3, "99-99-99", 0, 0, 0}, {"-", -1, "99-99-99", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ZDateValidator::Settings s = ZDateValidator::settingsFor(c.separator, c.order);
    EXPECT_EQ(s.mask, IString(c.mask)) << c.order;
    EXPECT_EQ(s.separator, IString(c.separator));
    EXPECT_EQ(s.dayPosition, c.day) << c.order;
    EXPECT_EQ(s.monthPosition, c.month) << c.order;
    EXPECT_EQ(s.yearPosition, c.year) << c.order;
  }
}

TEST(DateSettings, DatesAtThePositions) {
  // The names give the order of the parts in the text; the cases below point to these three
  // objects.
  const auto dayMonthYear = ZDateValidator::settingsFor(".", 1);
  const auto monthDayYear = ZDateValidator::settingsFor("-", 0);
  const auto yearMonthDay = ZDateValidator::settingsFor("/", 2);
  struct Case {
    const ZDateValidator::Settings* settings;
    const char* text;
    bool valid;
  };
  // The same digits can be a date in one order and none in another: "31-12-99" read month first
  // has month 31. "29.02.96" passes because 1996 is a leap year.
  const Case cases[] = {
      {&dayMonthYear, "31.12.99", true},  {&dayMonthYear, "31.02.99", false}, {&dayMonthYear, "29.02.96", true},
      {&dayMonthYear, "29.02.00", false},  // two-digit years are 1900-1999: 1900 is no leap year
      {&monthDayYear, "12-31-99", true},  {&monthDayYear, "31-12-99", false}, {&yearMonthDay, "99/12/31", true},
      {&yearMonthDay, "99/02/30", false}, {&monthDayYear, "1 -2 -99", true},  // reading stops at the blank: 1, 2
      {&monthDayYear, "  -  -  ", false},                                     // no digits: month 0
      {&monthDayYear, "12-3", true},  // padded with blanks: 12, 3 and year 0 (1900)
      {&monthDayYear, "12", false},   // day 0
  };
  for (const Case& c : cases) EXPECT_EQ(ZDateValidator::isDate(c.text, *c.settings), c.valid) << c.text;
}
