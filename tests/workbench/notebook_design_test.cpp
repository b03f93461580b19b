// workbench design on notebook objects: the Notebook Designer started by the
// launcher and worked by person-action scripts, on copies of the sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "design_fixture.h"
#include "testsupport/cli_runner.h"
#include "commands.h"
#include "ztsn.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

constexpr const char* kBook = "W:\\OBJECTS\\ORDERBOOK.NBK";

using wbtest::endedWithoutAtom;
using wbtest::received;

// Types a new title on the General page (leaving the field unleft).
std::string retitle(const std::string& title) {
  return "dialog 5400\ntab \"General\"\nfocus 5953\nkey Home\nkey Shift+End\ntype \"" + title + "\"\n";
}

class NotebookDesign : public wbtest::DesignTest {
 protected:
  void setEdition(int edition) {
    const fs::path ini = sample_.folder() / "VORN.INI";
    wbtest::writeFile(
        ini, std::regex_replace(wbtest::readFile(ini), std::regex("Edition=5"), "Edition=" + std::to_string(edition)));
  }
};

// The sample notebook's title edited and saved: the pages, the message link
// and the internal data object stay; the journal shows the designer opened,
// the file saved and the designer's end.
TEST_F(NotebookDesign, TheSampleNotebooksTitleIsEditedAndSaved) {
  const std::string before = exported(kBook);
  Outcome o = design(
      "dialog 5400\nexpect title \"Notebook Designer - (ORDERBOOK.NBK)\"\n"
      "tab \"General\"\nexpect 5953 text \"Order Book\"\n" +
          retitle("Orders") + "menu 5003\nclose\nwait-end\n",
      {kBook});
  EXPECT_EQ(o.status, 0) << o.err;
  const auto opened = o.out.find(received("designer", UM_DESIGNER_OPENED));
  const auto saved = o.out.find(received("atom", UM_FILE_SAVED));
  const auto closed = o.out.find(received("designer", UM_DESIGNER_CLOSED));
  const auto ended = o.out.find(endedWithoutAtom());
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

// The profile page's description goes into the header on Save, and the
// close after it asks nothing.
TEST_F(NotebookDesign, TheProfileIsSavedIntoTheHeader) {
  Outcome o = design(
      "dialog 5400\ntab \"Profile\"\nfocus 905\nkey Home\nkey Shift+End\ntype \"Edited book\"\n"
      "menu 5003\nclose\nwait-end\n",
      {kBook});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(exported(kBook), HasSubstr("\"szDescription\": \"Edited book\""));
}

// A stand-alone close: unchanged, the end carries 0 unless the edition is 2;
// changed, the prompt's Save writes, Discard drops, Cancel keeps the window.
TEST_F(NotebookDesign, StandAloneCloseFollowsThePrompt) {
  Outcome plain = design("dialog 5400\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr(endedWithoutAtom()));

  Outcome discarded = design(retitle("Dropped") + "close\ndialog 100\nclick 103\nwait-end\n", {kBook});
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_THAT(discarded.out, HasSubstr(endedWithoutAtom())) << "dropped changes give no atom";
  EXPECT_THAT(exported(kBook), HasSubstr("\"Order Book\""));

  Outcome kept = design(retitle("Kept") +
                            "close\ndialog 100\nclick 104\n"
                            "dialog 5400\nexpect 5953 text \"Kept\"\nclose\ndialog 100\nclick 101\nwait-end\n",
                        {kBook});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_THAT(kept.out, HasSubstr("the designer ended: E#")) << "saved at the close: the atom names the file";
  EXPECT_THAT(exported(kBook), HasSubstr("\"szFrameWindowTitle\": \"Kept\""));

  setEdition(2);
  Outcome edition2 = design("dialog 5400\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(edition2.status, 0) << edition2.err;
  EXPECT_THAT(edition2.out, HasSubstr("E#"));
  EXPECT_THAT(edition2.out, HasSubstr("ORDERBOOK.NBK"));
}

// A new notebook saved as a name holds the defaults and no pages.
TEST_F(NotebookDesign, ANewNotebookIsSavedAsANewName) {
  Outcome o = design(
      "dialog 5400\nexpect title \"Notebook Designer - (untitled)\"\n"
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
  Outcome internal = design(
      "dialog 5400\nmenu 5051\nexpect title \"Notebook Designer - (Internal Object)\"\n"
      "close\ndialog 150\nclick 101\nwait-end\n",
      {kBook, "--from-parent"});
  EXPECT_EQ(internal.status, 0) << internal.err;
  EXPECT_THAT(internal.out, HasSubstr("I#T:\\"));
  EXPECT_EQ(exported(kBook), before);

  // External again from an internal start: the picker cancelled keeps the window.
  Outcome cancelled = design(
      "dialog 5400\nmenu 5052\nclose\ndialog 150\nclick 101\npick cancel\n"
      "dialog 5400\nclose\ndialog 150\nclick 103\nwait-end\n",
      {kBook, "--linkage", "I", "--from-parent"});
  EXPECT_EQ(cancelled.status, 0) << cancelled.err;
  EXPECT_THAT(cancelled.out, HasSubstr(endedWithoutAtom()));

  // Discarding the changes of a modified object closes the window.
  Outcome dropped = design(retitle("Dropped") + "close\ndialog 150\nclick 103\nwait-end\n", {kBook, "--from-parent"});
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_THAT(dropped.out, HasSubstr(endedWithoutAtom()));
  EXPECT_EQ(exported(kBook), before);
}

// The Data page shows the internal data object; emptying its name drops the
// link (Process and Step) at the next save.
TEST_F(NotebookDesign, ADataObjectRemovedOnTheDataPageLeavesTheFile) {
  Outcome o = design(
      "dialog 5400\ntab \"Data\"\nexpect 1605 text \"Internal (DOB)\"\n"
      "focus 1605\nkey Home\nkey Shift+End\nkey Delete\nkey Tab\nmenu 5003\nclose\nwait-end\n",
      {kBook});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string after = exported(kBook);
  EXPECT_THAT(after, Not(HasSubstr("Order book data")));
  EXPECT_THAT(after, HasSubstr("ONPAGE.UDC")) << "the message link stays";
}

// The message page's flavour follows the target: events for the C++ target,
// notifications and window messages otherwise.
TEST_F(NotebookDesign, TheMessagePageOffersTheTargetsFlavour) {
  Outcome events = design("dialog 5400\ntab \"Events\"\nlist 1104\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(events.status, 0) << events.err;
  EXPECT_THAT(events.out, HasSubstr("\"*constructor\""));
  EXPECT_THAT(events.out, HasSubstr("\"ZStandardHandler::validateControls\""));

  const fs::path ini = sample_.folder() / "VORN.INI";
  wbtest::writeFile(ini, std::regex_replace(wbtest::readFile(ini), std::regex("TargetKind=2"), "TargetKind=1"));
  Outcome messages = design("dialog 5400\ntab \"Messages\"\nlist 1104\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(messages.status, 0) << messages.err;
  EXPECT_THAT(messages.out, HasSubstr("\"BKN_PAGESELECTED\""));
  EXPECT_THAT(messages.out, HasSubstr("\"WM_WINDOWPOSCHANGED\""));
  EXPECT_THAT(messages.out, Not(HasSubstr("*constructor")));
}

// Without its help library the designer says so once and runs without help.
TEST_F(NotebookDesign, WithoutAHelpLibraryTheDesignerRunsWithoutHelp) {
  fs::remove(sample_.folder() / "HELP" / "ZTNBK.HLP");
  Outcome o = design("box ok\nexpect box \"Help not available\"\ndialog 5400\nmenu 5201\nclose\nwait-end\n", {kBook});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
}

// Open replaces the object the message page shows: saving the opened
// notebook keeps its own links, a link of message type 2 among them.
TEST_F(NotebookDesign, OpenThenSaveKeepsTheOpenedNotebooksLinks) {
  std::string text = wbtest::readFile(wbtest::sampleDirectory() / "app" / "ORDERBOOK.NBK.json");
  text = std::regex_replace(text, std::regex("BKN_PAGESELECTED"), "BKN_NEWPAGESIZE");
  // A second link, of type 2, beside the first.
  const std::string kept = "\"nMessageType\": 0,";
  text.replace(text.find(kept), kept.size(), "\"nMessageType\": 2,");
  const fs::path textFile = sample_.folder() / "WORK" / "other.json";
  wbtest::writeFile(textFile, text);
  ASSERT_EQ(sample_.run({"import", textFile.string(), "W:\\OBJECTS\\OTHER.NBK"}).status, 0);
  const std::string before = exported(kBook);

  Outcome o = design(
      "dialog 5400\nmenu 5002\npick \"W:\\\\OBJECTS\\\\OTHER.NBK\"\n"
      "expect title \"Notebook Designer - (OTHER.NBK)\"\n" +
          retitle("Other") + "menu 5003\nclose\nwait-end\n",
      {kBook});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string other = exported("W:\\OBJECTS\\OTHER.NBK");
  EXPECT_THAT(other, HasSubstr("\"szFrameWindowTitle\": \"Other\""));
  EXPECT_THAT(other, HasSubstr("BKN_NEWPAGESIZE"));
  EXPECT_THAT(other, HasSubstr("\"nMessageType\": 2"));
  EXPECT_THAT(other, Not(HasSubstr("BKN_PAGESELECTED"))) << "the links of the object shown before";
  EXPECT_EQ(exported(kBook), before);
}

}  // namespace
