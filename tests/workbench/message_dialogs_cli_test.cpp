// The link dialog, the components page and the message browser through
// `workbench dialog`, worked by scripts on copies of the sample workbench.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "testsupport/cli_runner.h"
#include "commands.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;

class MessageDialogsCli : public testing::Test {
 protected:
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), IsEmpty()); }

  // Runs `dialog ARGS --script FILE` and returns the outcome together with the printed JSON. The
  // JSON stays null when nothing was printed.
  std::pair<Outcome, json> dialog(std::vector<std::string> args, const std::string& scriptText) {
    const fs::path file = sample_.folder() / "S.TXT";
    wbtest::writeFile(file, scriptText);
    args.insert(args.begin(), "dialog");
    args.push_back("--script");
    args.push_back(file.string());
    Outcome o = sample_.run(args);
    json printed;
    // A journal may follow the JSON, so the output is cut there. Without one, find gives npos and
    // substr keeps everything. Parsing with exceptions off turns bad JSON into a discarded value,
    // and the test fails at its own checks.
    if (!o.out.empty()) printed = json::parse(o.out.substr(0, o.out.find("\njournal:")), nullptr, false);
    return {o, printed};
  }

  std::string exported(const std::string& object) { return sample_.run({"export", object}).out; }

  wbtest::SampleWorkbench sample_;
};

TEST_F(MessageDialogsCli, TheBrowserLinksAMessageAndWritesTheObjectOnOk) {
  // The link is made from the popup menu of the row named WM_CREATE, and push button 1 then closes
  // the browser. The export afterwards is a separate run, so it sees only what was written to the
  // file.
  auto [o, printed] = dialog({"browser", "--object", "W:\\OBJECTS\\MAIN.CNR"},
                             "dialog 1100\n"
                             "expect 1103 text \"Available events\"\n"
                             "popup 1104 \"WM_CREATE\" 1121\n"
                             "click 1\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["result"], 1);
  EXPECT_EQ(printed["block"]["fChanged"], 1);
  const std::string text = exported("W:\\OBJECTS\\MAIN.CNR");
  EXPECT_THAT(text, HasSubstr("\"szMessage\": \"WM_CREATE\""));
  EXPECT_THAT(text, HasSubstr("\"lReserved1\": 1")) << "asked before the link is followed";

  // A browser needs an object; a script that acts on a row that is not there ends with 3.
  Outcome noObject = dialog({"browser"}, "").first;
  EXPECT_EQ(noObject.status, wb::kExitFailure);
  EXPECT_THAT(noObject.err, HasSubstr("--object"));
  auto [missing, ignored] =
      dialog({"browser", "--object", "W:\\OBJECTS\\MAIN.CNR"}, "dialog 1100\npopup 1104 \"NO_SUCH\" 1121\n");
  // A missing row stops the script part of the way, which is kExitIncomplete. The missing --object
  // above is refused with kExitFailure.
  EXPECT_EQ(missing.status, wb::kExitIncomplete);
  EXPECT_THAT(missing.err, HasSubstr("NO_SUCH"));
}

TEST_F(MessageDialogsCli, TheBrowserPageIsWrittenWhenTheCommandAsksForItsState) {
  // The page form has no dialog line to wait for and no push button to close it. The script just
  // ends after the link, and the change must still reach the file.
  auto [o, printed] =
      dialog({"browser", "--page", "--object", "W:\\OBJECTS\\MAIN.CNR"}, "popup 1104 \"WM_CLOSE\" 1121\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["block"]["fChanged"], 1);
  auto object = json::parse(exported("W:\\OBJECTS\\MAIN.CNR"));
  // Needed because the loop checks nothing when no entry matches; without the flag a lost link
  // would pass.
  bool found = false;
  for (const auto& b : object["lChildList"][0]["lMessageList"])
    if (b["szMessage"] == "WM_CLOSE") {
      found = true;
      EXPECT_EQ(b["lReserved1"], 1);
    }
  EXPECT_TRUE(found);
}

TEST_F(MessageDialogsCli, TheComponentsDialogCompletesATypedName) {
  // The old name is selected and replaced, since typing alone would add to it. "other" has to come
  // back in upper case with the extension MNU, and the path must lie in W:\OBJECTS like the
  // object's own.
  auto [o, printed] = dialog({"components", "--object", "W:\\OBJECTS\\MAINPOP.MNU"},
                             "dialog 1600\n"
                             "expect 1605 text \"MAINPOP.MNU\"\n"
                             "focus 1605\nkey Home\nkey Shift+End\ntype \"other\"\n"
                             "click 1617\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["result"], 1);
  EXPECT_EQ(printed["block"]["szName"], "OTHER.MNU");
  EXPECT_EQ(printed["block"]["szPath"], "W:\\OBJECTS\\OTHER.MNU");
  EXPECT_EQ(printed["block"]["usChanged"], 1);
}

TEST_F(MessageDialogsCli, TheLinkDialogOffersTheOpenActionClasses) {
  auto [o, printed] = dialog({"link", "--object", "W:\\OBJECTS\\REPORT.PRC"},
                             "dialog 1250\n"
                             "expect 1204 text \"REPORT.PRC\"\n"
                             "choose 1205 \"None\"\n"
                             "click 1218\n");
  ASSERT_EQ(o.status, 0) << o.err;
  // The result is the id of the push button that was clicked, and the choice None is returned as
  // the path itself.
  EXPECT_EQ(printed["block"]["usResult"], 1218);
  EXPECT_EQ(printed["block"]["szPath"], "None");
}

TEST_F(MessageDialogsCli, CreateOnTheLinkDialogAndPageIsWorkedInTheDesignerAndBackOnTheLink) {
  // The designer runs on a thread of its own: its lines reach it only, and
  // the lines after it closed reach the link again once it has reported.
  const std::string designer =
      "choose 1205 \"Process\"\n"
      "click 1208\n"
      "dialog 7000\n"
      "expect title \"Process Designer - (Internal Object)\"\n"
      "focus 7002\nkey Home\nkey Shift+End\ntype \"Made by a script\"\n"
      "close\n"
      "dialog 150\n"
      "click 101\n"
      "expect 1204 text \"(Internal PRC)\"\n"
      "expect 1202 text \"Made by a script\"\n";
  // The dialog needs a line to wait for its window and a click to close it. The page needs
  // neither, so its two strings are empty.
  struct Case {
    std::vector<std::string> args;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {{"link", "--page"}, "", ""},
      {{"link"}, "dialog 1250\n", "click 1218\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    auto [o, printed] = dialog(c.args, c.before + designer + c.after);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(printed["block"]["szDescription"], "Made by a script");
    EXPECT_EQ(printed["block"]["cContainment"], 'I');
    // Only the drive is compared; the rest of the temporary path is left open.
    EXPECT_TRUE(printed["block"]["szPath"].get<std::string>().starts_with("T:\\")) << "a temporary copy";
  }
}

}  // namespace
