// The file and directory selectors, the small file dialogs and the logic
// pages through `workbench dialog`, worked by scripts on copies of the sample
// workbench.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "testsupport/cli_runner.h"
#include "commands.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::IsEmpty;
using wbtest::Outcome;

// Each test gets its own copy of the sample workbench. dialog() writes the script, runs the
// program and returns its outcome with the JSON it printed; boxes() then reads the journal the run
// left behind, so it belongs after a dialog() call.
class SelectorDialogsCli : public testing::Test {
 protected:
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), IsEmpty()); }

  // The caller's arguments start with the dialog's name; the command word goes in front of them
  // and the script and journal options behind. The script has a fixed name, so a second call
  // replaces the first script.
  std::pair<Outcome, json> dialog(std::vector<std::string> args, const std::string& scriptText) {
    const fs::path file = sample_.folder() / "S.TXT";
    wbtest::writeFile(file, scriptText);
    args.insert(args.begin(), "dialog");
    for (const char* a : {"--script", file.c_str(), "--journal", journal_.c_str()}) args.push_back(a);
    Outcome o = sample_.run(args);
    json printed;
    // Output that is not JSON gives a discarded value instead of an exception, and no output
    // leaves a null. The tests assert the exit status before they read a key, so a failed run
    // shows its error text first.
    if (!o.out.empty()) printed = json::parse(o.out, nullptr, false);
    return {o, printed};
  }
  std::vector<json> boxes() const {
    std::vector<json> out;
    // The journal holds one JSON value a line. Entries of another kind are passed over, while a
    // line that does not parse throws and fails the test.
    std::istringstream in(wbtest::readFile(journal_));
    for (std::string line; std::getline(in, line);)
      if (auto e = json::parse(line); e["kind"] == "message-box") out.push_back(e);
    return out;
  }

  // Members are initialised in the order of their declaration, and journal_ takes its path from
  // sample_, so sample_ has to come first.
  wbtest::SampleWorkbench sample_;
  std::string journal_ = (sample_.folder() / "JOURNAL.JSON").string();
};

TEST_F(SelectorDialogsCli, TheFileSelectorReturnsTheChosenFilesAsDialogAndPage) {
  // The script's strings have escapes of their own: four backslashes in the C++ literal are two in
  // the script and one in the path.
  auto [o, printed] = dialog({"file-selector"},
                             "dialog 500\n"
                             "expect 514 text \"*.CNR\"\n"
                             "choose 503 \"W:\\\\OBJECTS\\\\ORDERS.CNR\"\n"
                             "click 504\n"
                             "choose 503 \"W:\\\\OBJECTS\\\\MAIN.CNR\"\n"
                             "click 504\n"
                             "click 1\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["result"], 1);
  // ORDERS.CNR was chosen first, yet MAIN.CNR leads the result, so the list does not follow the
  // order of choosing. A semicolon ends each name, the last one too.
  EXPECT_EQ(printed["block"]["pszSelected"], "W:\\OBJECTS\\MAIN.CNR;W:\\OBJECTS\\ORDERS.CNR;");

  const fs::path block = sample_.folder() / "B.JSON";
  wbtest::writeFile(block, R"({"pszSelected": "W:\\OBJECTS\\MAIN.CNR;", "fOrdered": 1})");
  auto [page, queried] = dialog({"file-selector", "--page", "--block", block.string()},
                                "choose 507 \"W:\\\\OBJECTS\\\\MAIN.CNR\"\n"
                                "click 505\n");
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(queried["block"]["pszSelected"], nullptr) << "the page was queried with an empty list";
}

TEST_F(SelectorDialogsCli, AFailedAllocationKeepsTheDirectorySelectorOpen) {
  // The list's first entry is the root of the current drive; its text depends on the host.
  auto [shown, result] = dialog({"dir-finder"}, "dialog 350\nclick 1\n");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(result["block"]["usResult"], 1);
  const std::string root = result["block"]["szDirectory"].get<std::string>().substr(0, 3);

  // The failed allocation brings up a message box, which the script answers before it clicks 1 a
  // second time. That click can only end the dialog if it is still open, and the directory chosen
  // earlier must then be in the result.
  auto [failed, block] = dialog({"dir-selector", "--fail-alloc", "1"},
                                "dialog 400\n"
                                "choose 403 \"" +
                                    root.substr(0, 2) +
                                    "\\\\\"\n"
                                    "click 404\n"
                                    "click 1\n"
                                    "box ok\n"
                                    "click 1\n");
  ASSERT_EQ(failed.status, 0) << failed.err;
  EXPECT_EQ(block["block"]["usResult"], 1);
  EXPECT_EQ(block["block"]["pszDirs"], root + ";");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0]["text"], "Unable to allocate memory");
}

TEST_F(SelectorDialogsCli, TheOutputFileAndDirectoryDialogs) {
  auto [o, printed] = dialog({"output-file"},
                             "dialog 1500\n"
                             "type 1502 \"W:\\\\NEW\\\\OUT.TXT\"\n"
                             "click 1504\n"
                             "box yes\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["result"], 1);
  EXPECT_EQ(printed["block"]["szFileName"], "W:\\NEW\\OUT.TXT");
  EXPECT_TRUE(fs::is_directory(sample_.folder() / "NEW"));

  auto [dir, result] = dialog({"get-directory"},
                              "dialog 1550\n"
                              "type 1552 \"W:\\\\WORK\"\n"
                              "click 1553\n");
  ASSERT_EQ(dir.status, 0) << dir.err;
  // The directory was typed without a backslash at its end and comes back with one.
  EXPECT_EQ(result["block"]["szDirectory"], "W:\\WORK\\");
}

TEST_F(SelectorDialogsCli, TheGetFileDialogTakesAnEnteredFile) {
  auto [o, printed] = dialog({"get-file", "--object", "W:\\OBJECTS\\MAIN.CNR"},
                             "dialog 1400\n"
                             "expect 1414 text \"W:\\\\OBJECTS\\\\MAIN.CNR\"\n"
                             "open 1406 \"W:\\\\OBJECTS\\\\ORDERS.CNR\"\n"
                             "click 1\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["block"]["szFileName"], "W:\\OBJECTS\\ORDERS.CNR");
}

TEST_F(SelectorDialogsCli, TheLogicPagesStoreTheirCodeAndFile) {
  auto [o, printed] = dialog({"logic-page", "post"},
                             "expect 461 text \"Post-logic internal file\"\n"
                             "type 451 \"call done;\"\n"
                             "type 453 \"W:\\\\OBJECTS\\\\INIT.UDC\"\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["block"]["pText"], "call done;");
  // The length counts the ten characters of the text and no terminator. The entered path comes
  // back in two parts, the directory keeping its last backslash.
  EXPECT_EQ(printed["block"]["ulTextLength"], 10);
  EXPECT_EQ(printed["block"]["szFileName"], "INIT.UDC");
  EXPECT_EQ(printed["block"]["szDirectory"], "W:\\OBJECTS\\");

  Outcome noVariant = dialog({"logic-page"}, "").first;
  EXPECT_EQ(noVariant.status, wb::kExitFailure);
  EXPECT_THAT(noVariant.err, HasSubstr("pre, post"));
}

}  // namespace
