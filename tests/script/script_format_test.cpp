// The script format: every verb as written, the escapes of texts, and the
// lines that are no action, each refused with its number and what was wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pm/script.h"
#include "pm/win.h"

namespace {

using pm::script::Action;
using pm::script::Target;
using pm::script::Verb;
using testing::HasSubstr;

// Parses a single line that is expected to be good. A parse error is recorded as a failure of the
// test, but the run goes on with an empty action, so a table still reports its other rows.
Action parseOne(const std::string& line) {
  auto parsed = pm::script::parse(line + "\n");
  if (auto* e = std::get_if<pm::script::ParseError>(&parsed)) {
    ADD_FAILURE() << line << ": " << e->message;
    return {};
  }
  const auto& s = std::get<pm::script::Script>(parsed);
  // An expectation does not stop the function, hence the check for an empty list before the first
  // action is read.
  EXPECT_EQ(s.actions.size(), 1u) << line;
  return s.actions.empty() ? Action{} : s.actions[0];
}

// Texts are put in quotes and ids are not, so that the id 5 and a record called "5" stay
// distinguishable in the expected strings. A target that was not given shows as "-".
std::string describe(const Target& t) {
  switch (t.kind) {
    case Target::Kind::None:
      return "-";
    case Target::Kind::Id:
      return std::to_string(t.id);
    case Target::Kind::Text:
      return "\"" + t.text + "\"";
    case Target::Kind::White:
      return "white";
  }
  return "?";
}

// Everything a line says, in one text, so that a table can state it.
std::string summary(const Action& a) {
  // Fixed order: verb, control, item, drop control, drop item, text in brackets, mode and the two
  // values. Unset fields are printed too, so a word stored in the wrong field shows up as a
  // difference.
  std::string s = pm::script::verbName(a.verb) + " " + describe(a.control) + " " + describe(a.item) + " " +
                  describe(a.dropControl) + " " + describe(a.dropItem) + " [" + a.text + "] " +
                  (a.mode.empty() ? "-" : a.mode) + " " + std::to_string(a.values[0]) + " " +
                  std::to_string(a.values[1]);
  // Key code, modifiers and character are added for this verb only; on other verbs a stray key
  // would not be noticed. A zero character prints as nothing instead of putting a null byte into
  // the text.
  if (a.verb == Verb::Key)
    s += " key " + std::to_string(a.key) + "/" + std::to_string(a.modifiers) + "/" +
         (a.keyChar ? std::string(1, a.keyChar) : "");
  // Only a box line carries an answer, so for other verbs the field is not compared.
  if (a.verb == Verb::Box) s += " answer " + std::to_string(a.answer);
  return s;
}

// Each row pairs a script line with its summary, and so also fixes the defaults: "scroll 10 up"
// means 1 click, a drag without a mode is a move, and "checked" without a number expects 1.
TEST(ScriptFormat, EveryVerbReadsAsWritten) {
  // Backslashes are halved twice: four in this source are two in the script and one in the parsed
  // text. A quoted caption becomes the control for dialog and menu, but the text for tab. A drag
  // within one control leaves the drop control unset. Modifiers add up: Ctrl alone gives 16,
  // shift+ctrl gives 24. A box label loses its "~" and its capitals, so "~Retry" is stored as
  // retry.
  const std::pair<const char*, const char*> cases[] = {
      {"dialog 1350", "dialog 1350 - - - [] - 0 0"},
      {"dialog \"Generate - W:\\\\MAIN.CNR\"", "dialog \"Generate - W:\\MAIN.CNR\" - - - [] - 0 0"},
      {"tab \"~Styles\"", "tab - - - - [~Styles] - 0 0"},
      {"click 1371", "click 1371 - - - [] - 0 0"},
      {"double-click 0x10", "double-click 16 - - - [] - 0 0"},
      {"scroll 10 page-down 3", "scroll 10 - - - [] page-down 3 0"},
      {"scroll 10 up", "scroll 10 - - - [] up 1 0"},
      {"thumb 10 horizontal 40", "thumb 10 - - - [] horizontal 40 0"},
      {"wheel 10 -3", "wheel 10 - - - [] - -3 0"},
      {"context-menu 6001", "context-menu 6001 - - - [] - 0 0"},
      {"focus 1351", "focus 1351 - - - [] - 0 0"},
      {"type 1351 \"REPORT\"", "type 1351 - - - [REPORT] - 0 0"},
      {"type \"a b\"", "type - - - - [a b] - 0 0"},
      {"key Enter", "key - - - - [] - 0 0 key 8/0/"},
      {"key shift+ctrl+F10", "key - - - - [] - 0 0 key 41/24/"},
      {"key Ctrl+C", "key - - - - [] - 0 0 key 0/16/c"},
      {"choose 1370 \"*.CNR\"", "choose 1370 - - - [*.CNR] - 0 0"},
      {"open 1354 \"  OBJECTS\"", "open 1354 - - - [  OBJECTS] - 0 0"},
      {"menu 5001", "menu 5001 - - - [] - 0 0"},
      {"menu \"~Save as...\"", "menu \"~Save as...\" - - - [] - 0 0"},
      {"record 6010 \"Orders\" select", "record 6010 \"Orders\" - - [] select 0 0"},
      {"record 6010 white open", "record 6010 white - - [] open 0 0"},
      {"record 6010 \"Orders\" edit \"Sales\"", "record 6010 \"Orders\" - - [Sales] edit 0 0"},
      {"popup 6010 \"Orders\" 5120", "popup 6010 \"Orders\" - - [] - 5120 0"},
      {"drag 6010 \"A\" -> \"B\"", "drag 6010 \"A\" - \"B\" [] move 0 0"},
      {"drag 6010 \"A\" -> 6020 white copy", "drag 6010 \"A\" 6020 white [] copy 0 0"},
      {"pick-item 3001 2 1", "pick-item 3001 - - - [] - 2 1"},
      {"drag-item 3001 1 2 -> 3002", "drag-item 3001 - 3002 - [] - 1 2"},
      {"spin 4001 -3", "spin 4001 - - - [] - -3 0"},
      {"font \"Helv\" 12", "font - - - - [Helv] - 12 0"},
      {"pick \"W:\\\\OBJECTS\\\\MAIN.CNR\"", "pick - - - - [W:\\OBJECTS\\MAIN.CNR] - 0 0"},
      {"pick cancel", "pick - - - - [] cancel 0 0"},
      {"box yes", "box - - - - [] yes 0 0 answer 6"},
      {"box \"~Retry\"", "box - - - - [] retry 0 0 answer 4"},
      {"close", "close - - - - [] - 0 0"},
      {"list 1352", "list 1352 - - - [] - 0 0"},
      {"wait-end", "wait-end - - - - [] - 0 0"},
      {"expect 1351 text \"\"", "expect 1351 - - - [] text 0 0"},
      {"expect 1009 checked", "expect 1009 - - - [] checked 1 0"},
      {"expect 1009 checked 0", "expect 1009 - - - [] checked 0 0"},
      {"expect 1352 selected \"MAIN\"", "expect 1352 - - - [MAIN] selected 0 0"},
      {"expect 1371 disabled", "expect 1371 - - - [] disabled 0 0"},
      {"expect 1351 focus", "expect 1351 - - - [] focus 0 0"},
      {"expect box \"does not exist\"", "expect - - - - [does not exist] box 0 0"},
      {"expect alarm 2", "expect - - - - [] alarm 2 0"},
      {"expect title \"Open\"", "expect - - - - [Open] title 0 0"},
      {"snapshot \"generate\"", "snapshot - - - - [generate] - 0 0"},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(summary(parseOne(line)), want) << line;
}

TEST(ScriptFormat, TextsCarryTheirEscapesAndCommentsAndBlankLinesAreSkipped) {
  // The raw string hands the backslashes to the script parser untouched, so its own escapes are
  // tested and not those of C++. The quotes after the # must not open another text.
  EXPECT_EQ(parseOne(R"(type 5 "say \"hi\"\\ \n\tend" # a comment with "quotes")").text, "say \"hi\"\\ \n\tend");
  // Within quotes a # is an ordinary character; cutting comments off before the quotes are read
  // would break this line.
  EXPECT_EQ(parseOne(R"(type 5 "# not a comment")").text, "# not a comment");
  // Starts with a UTF-8 byte order mark, which must not become part of the first line. The \xBF
  // escape ends at the # because that is no hex digit; a letter from a to f there would be drawn
  // into it. One line ends in a carriage return and line feed, which must read like a plain line
  // end.
  auto parsed = pm::script::parse("\xEF\xBB\xBF# heading\n\n   \ndialog 1050\r\n  click 1   # OK\n");
  ASSERT_TRUE(std::holds_alternative<pm::script::Script>(parsed));
  const auto& s = std::get<pm::script::Script>(parsed);
  ASSERT_EQ(s.actions.size(), 2u);
  EXPECT_EQ(s.actions[0].line, 4);
  EXPECT_EQ(s.actions[1].line, 5);
  // The source is kept without the indentation and the trailing comment.
  EXPECT_EQ(s.actions[1].source, "click 1");
}

// Each row gives a script, the line number of its error and a part of the message. Only that part
// has to occur, so the rest of the wording may change.
TEST(ScriptFormat, LinesThatAreNoActionAreRefusedWithTheirNumber) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"clik 5", 1, "unknown verb \"clik\""},
      {"click", 1, "expected a control id (a number from 0 to 65535), found the end of the line"},
      {"click 70000", 1, "found \"70000\""},
      {"click OK", 1, "found \"OK\""},
      {"click 5 6", 1, "expected the end of the line, found \"6\""},
      {"type 5 unquoted", 1, "expected the text to type in double quotes, found \"unquoted\""},
      {"type 5 \"open", 1, "has no closing double quote"},
      {"type 5 \"a\\qb\"", 1, "unknown escape \\q"},
      {"key Hyper+A", 1, "expected Shift+, Ctrl+ or Alt+"},
      {"key Q", 1, "expected a key name"},
      {"box maybe", 1, "expected an answer (ok, cancel"},
      {"record 5 \"A\" rename", 1, "expected select, open or edit, found \"rename\""},
      {"record 5 A select", 1, "expected a record's text in double quotes or \"white\", found \"A\""},
      {"drag 5 \"A\" \"B\"", 1, "expected \"->\""},
      {"expect 5 shiny", 1, "expected text, checked, selected"},
      {"expect 5 text", 1, "expected the expected text in double quotes"},
      {"pick W:\\X", 1, "a file's path in double quotes or \"cancel\""},
      {"\"dialog\" 5", 1, "expected a verb"},
      {"snapshot picker", 1, "expected the snapshot's name in double quotes"},
      {"scroll 10 sideways", 1, "expected up, down, page-up, page-down, left, right, page-left or page-right"},
      {"scroll 10 down 0", 1, "the number of clicks must be from 1 to 1000, found 0"},
      {"thumb 10 diagonal 4", 1, "expected vertical or horizontal"},
      {"thumb 10 vertical -1", 1, "the thumb's offset must be from 0 to 32767, found -1"},
      {"wheel 10 0", 1, "the notches must be from -1000 to 1000 and not 0, found 0"},
      {"wheel 10", 1, "expected the number of notches (negative: up)"},
      {"dialog 1000\nclick 1004\n\n  spin 5 up\n", 4, "expected the number of steps"},
  };
  for (const auto& [text, line, message] : cases) {
    // One bad line makes the result an error instead of a script, even when the lines before it
    // were good.
    auto parsed = pm::script::parse(text);
    // Has to be an assertion: std::get on the wrong alternative throws. It also ends the test, so
    // the rows after it are not tried.
    ASSERT_TRUE(std::holds_alternative<pm::script::ParseError>(parsed)) << text;
    const auto& e = std::get<pm::script::ParseError>(parsed);
    EXPECT_EQ(e.line, line) << text;
    EXPECT_THAT(e.message, HasSubstr(message)) << text;
  }
  EXPECT_EQ(std::get<pm::script::ParseError>(pm::script::parse("close\nclose now\n")).describe("S.TXT"),
            "S.TXT line 2: expected the end of the line, found \"now\"");
  auto missing = pm::script::load("/nonexistent/script.txt");
  ASSERT_TRUE(std::holds_alternative<pm::script::ParseError>(missing));
  EXPECT_EQ(std::get<pm::script::ParseError>(missing).line, 0);
}

}  // namespace
