// The runtime example's customer panel through `workbench dialog
// customer-panel`: a window that is not modal, worked by scripts as a person
// types into its masked phone number field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "testsupport/cli_runner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::IsEmpty;

class CustomerPanelCli : public testing::Test {
 protected:
  // Plays the lines on the panel; the printed result and the alarms journaled.
  struct Played {
    wbtest::Outcome outcome;
    json printed;
    std::size_t alarms = 0;
  };
  Played play(const std::string& lines) {
    const fs::path script = sample_.folder() / "P.TXT";
    const fs::path journal = sample_.folder() / "J.JSON";
    wbtest::writeFile(script, lines);
    Played p;
    p.outcome = sample_.run({"dialog", "customer-panel", "--script", script.string(), "--journal", journal.string()});
    if (!p.outcome.out.empty()) p.printed = json::parse(p.outcome.out, nullptr, false);
    std::istringstream in(wbtest::readFile(journal));
    for (std::string line; std::getline(in, line);)
      if (json::parse(line, nullptr, false).value("kind", "") == "alarm") ++p.alarms;
    return p;
  }

  wbtest::SampleWorkbench sample_{false};
};

TEST_F(CustomerPanelCli, TheMaskTakesDigitsIntoItsInputPositionsAndRefusesTheRest) {
  struct Case {
    const char* keys;  // script lines after the click into the field
    const char* text;  // the field's text afterwards
    std::size_t alarms;
  };
  const Case cases[] = {
      {"type \"5551234567\"\n", "(555) 123-4567", 0},
      {"type \"5x5-5\"\n", "(555)    -    ", 2},               // a letter and a dash are no digits
      {"type \"555\"\nkey Backspace\n", "(55 )    -    ", 0},  // back over the fixed ") " to the last digit
      {"type \"12\"\nkey Insert\nkey Delete\n", "(12 )    -    ", 1},
      {"type \"55512345678\"\n", "(555) 123-4567", 1},  // nothing past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto p = play(std::string("click 107\n") + c.keys + "expect 107 text \"" + c.text + "\"\n");
    EXPECT_EQ(p.outcome.status, 0) << p.outcome.err;
    EXPECT_EQ(p.alarms, c.alarms);
    EXPECT_EQ(p.printed["result"], 0) << "the lines ended with the panel open";
  }
}

TEST_F(CustomerPanelCli, TheNumericFieldAndTheListsWorkAsInTheExample) {
  auto p = play(
      "type 101 \"12A\"\n"
      "expect alarm 2\n"
      "expect 101 text \"471112\"\n"
      "open 103 \"OBJECTS\"\n"
      "expect 106 text \"W:\\\\OBJECTS\"\n"
      "close\n");
  ASSERT_EQ(p.outcome.status, 0) << p.outcome.err;
  EXPECT_EQ(p.alarms, 1u);
  EXPECT_EQ(p.printed["result"], 1) << "closed through its frame";
}

TEST_F(CustomerPanelCli, AWrongExpectationIsReportedAndThePanelStillCloses) {
  auto p = play("type 107 \"9\"\nexpect 107 text \"(555)    -    \"\n");
  EXPECT_EQ(p.outcome.status, 3) << p.outcome.out;
  EXPECT_THAT(p.outcome.err, HasSubstr("107"));
  EXPECT_EQ(p.printed["result"], 0);
}

TEST_F(CustomerPanelCli, ThePanelHasNoPageFormAndTakesNoBlockFields) {
  auto page = sample_.run({"dialog", "customer-panel", "--page"});
  EXPECT_NE(page.status, 0);
  EXPECT_THAT(page.err, HasSubstr("no page form"));
  EXPECT_THAT(sample_.run({"dialog", "--help"}).out, HasSubstr("customer-panel"));
}

}  // namespace
