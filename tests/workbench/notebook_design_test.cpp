// workbench design on notebook objects: the Notebook Designer started by the
// launcher and worked by person-action scripts, on copies of the sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "cli_runner.h"
#include "commands.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

constexpr const char* kBook = "W:\\OBJECTS\\ORDERBOOK.NBK";

// Types a new title on the General page (leaving the field unleft).
std::string retitle(const std::string& title) {
  return "dialog 5400\ntab \"General\"\nfocus 5953\nkey Home\nkey Shift+End\ntype \"" + title + "\"\n";
}

class NotebookDesign : public testing::Test {
 protected:
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), IsEmpty()); }

  Outcome design(const std::string& script, std::vector<std::string> args) {
    const fs::path file = sample_.folder() / "WORK" / "design.txt";
    wbtest::writeFile(file, script);
    args.insert(args.begin(), "design");
    args.push_back("--script");
    args.push_back(file.string());
    return sample_.run(args);
  }

  std::string exported(const std::string& object) {
    Outcome o = sample_.run({"export", object});
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
  }

  void setEdition(int edition) {
    const fs::path ini = sample_.folder() / "VORN.INI";
    wbtest::writeFile(ini, std::regex_replace(wbtest::readFile(ini), std::regex("Edition=5"),
                                              "Edition=" + std::to_string(edition)));
  }

  SampleWorkbench sample_;
};

// The sample notebook's title edited and saved: the pages, the message link
// and the internal data object stay; the journal shows the designer opened,
// the file saved and the designer's end.
TEST_F(NotebookDesign, TheSampleNotebooksTitleIsEditedAndSaved) {
  const std::string before = exported(kBook);
  Outcome o = design("dialog 5400\nexpect title \"Notebook Designer - (ORDERBOOK.NBK)\"\n"
                     "tab \"General\"\nexpect 5953 text \"Order Book\"\n" +
                         retitle("Orders") + "menu 5003\nclose\nwait-end\n",
                     {kBook});
  EXPECT_EQ(o.status, 0) << o.err;
  const auto opened = o.out.find("designer message=4410");
  const auto saved = o.out.find("atom message=4405");
  const auto closed = o.out.find("designer message=4411");
  const auto ended = o.out.find("atom message=4401 atom=0");
  ASSERT_NE(opened, std::string::npos) << o.out;
  EXPECT_LT(opened, saved);
  EXPECT_LT(saved, closed);
  EXPECT_LT(closed, ended);
  EXPECT_THAT(o.out, HasSubstr("text=\"W:\\\\OBJECTS\\\\ORDERBOOK.NBK\""));

  const std::string after = exported(kBook);
  EXPECT_THAT(after, HasSubstr("\"szFrameWindowTitle\": \"Orders\""));
  EXPECT_THAT(after, HasSubstr("\"nPageCount\": 3"));
  EXPECT_THAT(after, HasSubstr("\"szTabTextOrBitmapName\": \"Summary\""));
  EXPECT_THAT(after, HasSubstr("\"szRequirementsFile\": \"ONPAGE.UDC\""));
  EXPECT_THAT(after, HasSubstr("\"szDescription\": \"Order book data\""));
  EXPECT_THAT(after, HasSubstr("\"szObjectName\": \"ORDERBOOK\""));
  EXPECT_THAT(before, Not(HasSubstr("\"Orders\"")));
}

// A stand-alone close: unchanged, the end carries 0 unless the edition is 2;
// changed, the prompt's Save writes, Discard drops, Cancel keeps the window.
TEST_F(NotebookDesign, StandAloneCloseFollowsThePrompt) {
  Outcome plain = design("dialog 5400\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("atom message=4401 atom=0"));

  Outcome discarded = design(retitle("Dropped") + "close\ndialog 100\nclick 103\nwait-end\n", {kBook});
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_THAT(exported(kBook), HasSubstr("\"Order Book\""));

  Outcome kept = design(retitle("Kept") + "close\ndialog 100\nclick 104\n"
                            "dialog 5400\nexpect 5953 text \"Kept\"\nclose\ndialog 100\nclick 101\nwait-end\n",
                        {kBook});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_THAT(exported(kBook), HasSubstr("\"szFrameWindowTitle\": \"Kept\""));

  setEdition(2);
  Outcome edition2 = design("dialog 5400\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(edition2.status, 0) << edition2.err;
  EXPECT_THAT(edition2.out, HasSubstr("E#"));
  EXPECT_THAT(edition2.out, HasSubstr("ORDERBOOK.NBK"));
}

// A new notebook saved as a name holds the defaults and no pages.
TEST_F(NotebookDesign, ANewNotebookIsSavedAsANewName) {
  Outcome o = design("dialog 5400\nexpect title \"Notebook Designer - (untitled)\"\n"
                     "menu 5004\npick \"W:\\\\OBJECTS\\\\NEWBOOK.NBK\"\n"
                     "expect title \"Notebook Designer - (NEWBOOK.NBK)\"\nclose\nwait-end\n",
                     {"--new", "NBK"});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string text = exported("W:\\OBJECTS\\NEWBOOK.NBK");
  EXPECT_THAT(text, HasSubstr("\"szFontName\": \"10.Helv\""));
  EXPECT_THAT(text, HasSubstr("\"nPageCount\": 0"));
  EXPECT_THAT(text, HasSubstr("\"szLabel\": \"NEWBOOK\""));
}

// Started from a parent: choosing Internal and closing without other changes
// still asks; Continue (106) leaves a temporary copy named by "I#".
TEST_F(NotebookDesign, FromAParentTheLinkageIsSettledAtClose) {
  const std::string before = exported(kBook);
  Outcome internal = design("dialog 5400\nmenu 5051\nexpect title \"Notebook Designer - (Internal Object)\"\n"
                            "close\ndialog 150\nclick 101\nwait-end\n",
                            {kBook, "--from-parent"});
  EXPECT_EQ(internal.status, 0) << internal.err;
  EXPECT_THAT(internal.out, HasSubstr("I#T:\\"));
  EXPECT_EQ(exported(kBook), before);

  // External again from an internal start: the picker cancelled keeps the window.
  Outcome cancelled = design("dialog 5400\nmenu 5052\nclose\ndialog 150\nclick 101\npick cancel\n"
                             "dialog 5400\nclose\ndialog 150\nclick 103\nwait-end\n",
                             {kBook, "--linkage", "I", "--from-parent"});
  EXPECT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_THAT(cancelled.out, HasSubstr("atom message=4401 atom=0"));
}

}  // namespace
