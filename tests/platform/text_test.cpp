/*
 * Runs tables of cases through the bounded copies, the trimming functions and the ASCII case
 * helpers. Both copy tests share CopyCase and fill the target with 'x' beforehand, so the expected
 * field shows exactly which bytes were written. One copy zero-fills the rest and reports a cut;
 * the other writes a single zero and returns a count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/text.h"

namespace {

struct CopyCase {
  const char* name;
  std::size_t width;
  std::string_view text;
  std::string field;  // every byte of the field after the copy
  bool cut;
};

TEST(TextCopy, TerminatesZeroFillsAndTellsACut) {
  // The explicit lengths keep the zeros in the expected strings; without them std::string would
  // stop at the first one.
  const CopyCase cases[] = {
      {"empty span", 0, "abc", "", true},
      {"empty span, empty text", 0, "", "", false},
      {"width 1", 1, "abc", std::string(1, '\0'), true},
      {"exact fit", 4, "abc", std::string("abc\0", 4), false},
      {"one too long", 3, "abc", std::string("ab\0", 3), true},
      {"zero-filled behind", 6, "ab", std::string("ab\0\0\0\0", 6), false},
  };
  for (const auto& c : cases) {
    std::vector<char> field(c.width, 'x');
    EXPECT_EQ(pm::text::copy(field, c.text), c.cut) << c.name;
    EXPECT_EQ(std::string(field.begin(), field.end()), c.field) << c.name;
  }
}

TEST(TextCopyTerminated, WritesOneZeroLeavesTheRestAndCounts) {
  const CopyCase cases[] = {
      {"empty span", 0, "abc", "", true},
      {"width 1", 1, "abc", std::string("\0", 1), true},
      {"exact fit", 4, "abc", std::string("abc\0", 4), false},
      {"one too long", 3, "abc", std::string("ab\0", 3), true},
      {"bytes behind kept", 6, "ab", std::string("ab\0xxx", 6), false},
      {"empty text", 3, "", std::string("\0xx", 3), false},
  };
  for (const auto& c : cases) {
    std::vector<char> out(c.width, 'x');
    // One byte goes to the zero, so width 3 leaves room for 2 characters. Width 0 is handled apart
    // because 0 - 1 would wrap around in size_t.
    const std::size_t expected = c.cut ? (c.width ? c.width - 1 : 0) : c.text.size();
    EXPECT_EQ(pm::text::copyTerminated(out, c.text), expected) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.field) << c.name;

    // The pointer-and-size form must give the same count and the same bytes as the span form.
    std::vector<char> buffer(c.width, 'x');
    EXPECT_EQ(pm::text::copyTerminated(buffer.data(), buffer.size(), c.text), expected) << c.name;
    EXPECT_EQ(buffer, out) << c.name;
  }
  // A null target counts as having no room, whatever size is passed with it.
  EXPECT_EQ(pm::text::copyTerminated(nullptr, 8, "abc"), 0u);
}

TEST(TextTrim, DropsOnlyTheGivenBlanks) {
  struct Case {
    std::string_view in, blanks, left, right, both;
  };
  // Only the characters the caller lists are blanks: with " " alone the tabs around "a" stay.
  const Case cases[] = {
      {"", " ", "", "", ""},
      {"   ", " ", "", "", ""},
      {" \t\r\n", pm::text::kWhiteSpace, "", "", ""},
      {"  a b  ", " ", "a b  ", "  a b", "a b"},
      {"\ta\t", " ", "\ta\t", "\ta\t", "\ta\t"},
      {"\t a \r", " \t\r", "a \r", "\t a", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pm::text::trimLeft(c.in, c.blanks), c.left) << '"' << c.in << '"';
    EXPECT_EQ(pm::text::trimRight(c.in, c.blanks), c.right) << '"' << c.in << '"';
    EXPECT_EQ(pm::text::trim(c.in, c.blanks), c.both) << '"' << c.in << '"';
  }
}

TEST(TextCase, UpperAndCompareAreAsciiOnly) {
  EXPECT_EQ(pm::text::upper("c:\\Obj-1.cnr"), "C:\\OBJ-1.CNR");
  EXPECT_EQ(pm::text::upper("\xe9z"), "\xe9Z");
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // 0xE9 and 0xC9, like "[" and "{", differ only in bit 0x20, just as "a" and "A" do. A comparison
  // that merely masked that bit would wrongly call them equal.
  const Case cases[] = {
      {"", "", true},    {"Main.CNR", "main.cnr", true}, {"main", "mains", false},
      {"a", "b", false}, {"\xe9", "\xc9", false},        {"[", "{", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pm::text::equalsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
