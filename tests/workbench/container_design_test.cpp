// workbench design on container objects: the Container Designer started by
// the launcher and worked by person-action scripts, on copies of the sample.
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

constexpr const char* kMain = "W:\\OBJECTS\\MAIN.CNR";

using wbtest::endedWithoutAtom;
using wbtest::received;

// Types a new frame window title on the General page.
std::string retitle(const std::string& title) {
  return "dialog 6000\ntab \"General\"\nfocus 5552\nkey Home\nkey Shift+End\ntype \"" + title + "\"\n";
}

class ContainerDesign : public wbtest::DesignTest {};

TEST_F(ContainerDesign, TheSampleContainersFrameTitleIsEditedAndSaved) {
  const std::string before = exported(kMain);
  Outcome o = design("dialog 6000\nexpect title \"Container Designer - (MAIN.CNR)\"\n" +
                         retitle("Orders and Customers") + "menu 5003\nclose\nwait-end\n",
                     {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr(received("atom", UM_FILE_SAVED)));
  EXPECT_THAT(o.out, HasSubstr(endedWithoutAtom()));
  const std::string after = exported(kMain);
  EXPECT_THAT(after, HasSubstr("\"szFrameWindowTitle\": \"Orders and Customers\""));
  EXPECT_THAT(after, HasSubstr("\"szObjectName\": \"MAIN\""));
}

}  // namespace

namespace {

// Closing stand-alone: the prompt's Save writes and names the object in the
// completion atom, Discard leaves the file, Cancel keeps the window.
TEST_F(ContainerDesign, StandAloneCloseFollowsThePrompt) {
  struct Case {
    std::string typed;
    std::string answers;
    std::string atom;
    std::string title;
  };
  const Case cases[] = {
      {"Saved", "dialog 100\nclick 101\n", "E#W:\\\\OBJECTS\\\\MAIN.CNR", "Saved"},
      {"Dropped", "dialog 100\nclick 103\n", "atom=0", ""},
      {"Kept", "dialog 100\nclick 104\ndialog 6000\nexpect 5552 text \"Kept\"\nclose\ndialog 100\nclick 103\n",
       "atom=0", ""},
  };
  for (const Case& c : cases) {
    const std::string before = exported(kMain);
    Outcome o = design(retitle(c.typed) + "close\n" + c.answers + "wait-end\n", {kMain});
    EXPECT_EQ(o.status, 0) << o.err << o.out;
    EXPECT_THAT(o.out, HasSubstr(c.atom)) << c.answers;
    if (c.title.empty())
      EXPECT_EQ(exported(kMain), before) << c.answers;
    else
      EXPECT_THAT(exported(kMain), HasSubstr("\"szFrameWindowTitle\": \"" + c.title + "\""));
  }
}

// What counts as a change: a profile edit stays one when the General title
// is typed and put back; a Menu page change alone is one; looking is none.
TEST_F(ContainerDesign, TheCloseAsksExactlyWhenSomethingChanged) {
  Outcome untouched = design("dialog 6000\ntab \"General\"\ntab \"Menu\"\nclose\nwait-end\n", {kMain});
  EXPECT_EQ(untouched.status, 0) << untouched.err << untouched.out;
  EXPECT_THAT(untouched.out, HasSubstr(endedWithoutAtom()));

  Outcome restored = design(retitle("Other") + retitle("Order Entry") + "close\nwait-end\n", {kMain});
  EXPECT_EQ(restored.status, 0) << restored.err << restored.out;
  EXPECT_THAT(restored.out, HasSubstr(endedWithoutAtom()));

  Outcome profile = design("dialog 6000\ntab \"Profile\"\nfocus 905\nkey End\ntype \"!\"\n" + retitle("Other") +
                               retitle("Order Entry") + "close\ndialog 100\nclick 103\nwait-end\n",
                           {kMain});
  EXPECT_EQ(profile.status, 0) << profile.err << profile.out;

  Outcome menu = design(
      "dialog 6000\ntab \"Menu\"\nfocus 1605\ntype \"POPUP.MNU\"\nclose\ndialog 100\nclick 103\n"
      "wait-end\n",
      {kMain});
  EXPECT_EQ(menu.status, 0) << menu.err << menu.out;
}

// A title of 255 characters is taken whole; the 256th is refused.
TEST_F(ContainerDesign, TheFrameTitleHoldsAtMost255Characters) {
  const std::string longTitle(256, 'x');
  Outcome o = design(retitle(longTitle) + "menu 5003\nclose\nwait-end\n", {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(exported(kMain), HasSubstr("\"szFrameWindowTitle\": \"" + std::string(255, 'x') + "\""));
}

// A new object saved as a name holds the defaults and the C++ flavour's
// drop pair; the picker cancelled inside New's prompt keeps the edit.
TEST_F(ContainerDesign, ANewContainerIsSavedAsANewName) {
  Outcome o = design("dialog 6000\nexpect title \"Container Designer - (untitled)\"\n" + retitle("Kept") +
                         "menu 5001\ndialog 100\nclick 102\npick cancel\ndialog 6000\nexpect 5552 text \"Kept\"\n"
                         "menu 5004\npick \"W:\\\\OBJECTS\\\\NEWCNR.CNR\"\n"
                         "expect title \"Container Designer - (NEWCNR.CNR)\"\nclose\nwait-end\n",
                     {"--new", "CNR"});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  const std::string text = exported("W:\\OBJECTS\\NEWCNR.CNR");
  EXPECT_THAT(text, HasSubstr("\"szContTitle\": \"Sample Container\""));
  EXPECT_THAT(text, HasSubstr("\"szFrameWindowTitle\": \"Kept\""));
  EXPECT_THAT(text, HasSubstr("\"szMechanism\": \"IDM::rmLibrary\""));
  EXPECT_THAT(text, HasSubstr("\"szLabel\": \"NEWCNR\""));
}

// Started from a parent: Internal chosen and closed asks; Continue (106)
// leaves a temporary copy named by "I#" and the file as it was.
TEST_F(ContainerDesign, FromAParentTheLinkageIsSettledAtClose) {
  const std::string before = exported(kMain);
  Outcome internal = design(
      "dialog 6000\nmenu 5051\nexpect title \"Container Designer - (Internal Object)\"\n"
      "close\ndialog 150\nclick 101\nwait-end\n",
      {kMain, "--from-parent"});
  EXPECT_EQ(internal.status, 0) << internal.err << internal.out;
  EXPECT_THAT(internal.out, HasSubstr("I#T:\\"));
  EXPECT_EQ(exported(kMain), before);

  Outcome cancelled = design(
      "dialog 6000\nmenu 5052\nclose\ndialog 150\nclick 101\npick cancel\n"
      "dialog 6000\nclose\ndialog 150\nclick 103\nwait-end\n",
      {kMain, "--linkage", "I", "--from-parent"});
  EXPECT_EQ(cancelled.status, 0) << cancelled.err << cancelled.out;
  EXPECT_THAT(cancelled.out, HasSubstr(endedWithoutAtom()));

  // Made external (107) under a new name: the atom and the saved file name it.
  Outcome named = design(
      "dialog 6000\nmenu 5052\nclose\ndialog 150\nclick 101\npick \"W:\\\\OBJECTS\\\\OUTER.CNR\"\n"
      "wait-end\n",
      {kMain, "--linkage", "I", "--from-parent"});
  EXPECT_EQ(named.status, 0) << named.err << named.out;
  EXPECT_THAT(named.out, HasSubstr("E#W:\\\\OBJECTS\\\\OUTER.CNR"));
  EXPECT_THAT(named.out, HasSubstr("saved W:\\OBJECTS\\OUTER.CNR"));
  EXPECT_THAT(exported("W:\\OBJECTS\\OUTER.CNR"), HasSubstr("\"szObjectName\": \"OUTER\""));
}

// The message page offers the container's events for the C++ target.
TEST_F(ContainerDesign, TheEventsPageListsTheContainersEvents) {
  Outcome o = design("dialog 6000\ntab \"Events\"\nlist 1104\nclose\nwait-end\n", {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr("IFocusHandler::gotFocus"));
  EXPECT_THAT(o.out, HasSubstr("*destructor"));
  EXPECT_THAT(o.out, Not(HasSubstr("WM_ACTIVATE")));
}

}  // namespace

namespace {

// For a C target the page offers the notifications and the window
// messages; links the browser leaves unchanged (type 2) survive a save.
TEST_F(ContainerDesign, TheMessagesPageAndTheLinksItLeavesAlone) {
  const fs::path ini = sample_.folder() / "VORN.INI";
  wbtest::writeFile(ini, std::regex_replace(wbtest::readFile(ini), std::regex("TargetKind=2"), "TargetKind=0"));
  std::string text = exported(kMain);
  const auto at = text.find("\"nMessageType\": 0", text.find("\"WM_CREATE\""));
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 17, "\"nMessageType\": 2");
  const fs::path json = sample_.folder() / "WORK" / "main.json";
  wbtest::writeFile(json, text);
  Outcome imported = sample_.run({"import", json.string(), kMain});
  ASSERT_EQ(imported.status, 0) << imported.err;

  Outcome o = design("dialog 6000\ntab \"Messages\"\nlist 1104\n" + retitle("Orders") + "menu 5003\nclose\nwait-end\n",
                     {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr("CN_BEGINEDIT"));
  EXPECT_THAT(o.out, HasSubstr("DEFAULT"));
  EXPECT_THAT(o.out, HasSubstr("WM_WINDOWPOSCHANGED"));
  EXPECT_THAT(o.out, Not(HasSubstr("IFocusHandler")));
  const std::string after = exported(kMain);
  EXPECT_THAT(after, HasSubstr("\"nMessageType\": 2"));
  EXPECT_THAT(after, HasSubstr("\"szFrameWindowTitle\": \"Orders\""));
}

// Open replaces the object: the title names the opened file, and a save
// writes that file, not the one shown before.
TEST_F(ContainerDesign, OpenReplacesTheObject) {
  const std::string main = exported(kMain);
  Outcome o = design(
      "dialog 6000\nmenu 5002\npick \"W:\\\\OBJECTS\\\\ORDERS.CNR\"\n"
      "expect title \"Container Designer - (ORDERS.CNR)\"\n" +
          retitle("Order list") + "menu 5003\nclose\nwait-end\n",
      {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr("saved W:\\OBJECTS\\ORDERS.CNR"));
  EXPECT_THAT(exported("W:\\OBJECTS\\ORDERS.CNR"), HasSubstr("\"szFrameWindowTitle\": \"Order list\""));
  EXPECT_THAT(exported("W:\\OBJECTS\\ORDERS.CNR"), HasSubstr("\"szObjectName\": \"ORDERS\""));
  EXPECT_EQ(exported(kMain), main);
}

}  // namespace

namespace {

// Reset brings back the title as last saved, Default empties it.
TEST_F(ContainerDesign, ResetAndDefaultOfTheGeneralPage) {
  Outcome o = design(retitle("Saved") + "menu 5003\n" + retitle("Typed") +
                         "click 5553\nexpect 5552 text \"Saved\"\nclick 5554\nexpect 5552 text \"\"\n"
                         "close\ndialog 100\nclick 103\nwait-end\n",
                     {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(exported(kMain), HasSubstr("\"szFrameWindowTitle\": \"Saved\""));
}

}  // namespace

namespace {

// Open of a file that holds no container: the change made before was saved
// by the prompt, the box says what happened, the designer holds a new
// untitled object and the picked file is left as it was.
TEST_F(ContainerDesign, AnUnreadableOpenLosesNothingAndClaimsNothing) {
  const fs::path json = sample_.folder() / "WORK" / "empty.json";
  wbtest::writeFile(json, "{\"type\": \"ObjHead\", \"szDescription\": \"no container\"}\n");
  Outcome imported = sample_.run({"import", json.string(), "W:\\OBJECTS\\EMPTY.CNR"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string empty = exported("W:\\OBJECTS\\EMPTY.CNR");

  Outcome o =
      design(retitle("Before open") +
                 "menu 5002\ndialog 100\nclick 101\npick \"W:\\\\OBJECTS\\\\EMPTY.CNR\"\n"
                 "box ok\nexpect box \"The file W:\\\\OBJECTS\\\\EMPTY.CNR holds no container object that can be "
                 "read.\"\ndialog 6000\nexpect title \"Container Designer - (untitled)\"\nclose\nwait-end\n",
             {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr(endedWithoutAtom()));
  EXPECT_THAT(exported(kMain), HasSubstr("\"szFrameWindowTitle\": \"Before open\""));
  EXPECT_EQ(exported("W:\\OBJECTS\\EMPTY.CNR"), empty);
}

// The picker cancelled inside the close prompt keeps the window and the edit.
TEST_F(ContainerDesign, ThePickerCancelledAtCloseKeepsTheWindow) {
  Outcome o = design(retitle("Unsaved") +
                         "close\ndialog 100\nclick 102\npick cancel\ndialog 6000\n"
                         "expect 5552 text \"Unsaved\"\nclose\ndialog 100\nclick 103\nwait-end\n",
                     {"--new", "CNR"});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr(endedWithoutAtom()));
}

}  // namespace

namespace {

// The product information box and the General page's help.
TEST_F(ContainerDesign, ProductInformationAndHelp) {
  Outcome o = design(
      "dialog 6000\nmenu 5104\ndialog 1050\nclick 1\ndialog 6000\ntab \"General\"\nclick 5555\n"
      "close\nwait-end\n",
      {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr("8049"));
}

}  // namespace
