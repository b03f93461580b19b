// The components page (1650) and dialog (1600), used as a person uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "message_env.h"
#include "pickers/components.h"
#include "pickers/filepicker.h"
#include "pm/driver_controls.h"
#include "zte.h"

namespace {

using pm::driver::Window;

// Tests fill a block, insert it as a notebook page or pass it to the dialog, and then read the
// fields on screen and the block that query returns. The system information in sysInfo_ is shared
// by all blocks of a test and freed after it.
class ComponentsTest : public msgtest::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    ASSERT_EQ(ztsGetSystemInfo(owner_, &sysInfo_), 0);
  }
  void TearDown() override {
    if (sysInfo_) DosFreeMem(sysInfo_);
    sysInfo_ = nullptr;
    MessageTest::TearDown();
  }

  // The filter decides the kind of component: its extension picks the class whose designer is
  // started and completes typed names. With no name set, the page starts empty.
  ComponentsBlock block(const char* filter = "*.MNU") {
    ComponentsBlock b{};
    std::strcpy(b.szTitle, "Select a Container Popup Menu");
    std::strcpy(b.szGroupText, "Container popup menu");
    std::strcpy(b.szNameLabel, "Menu");
    std::strcpy(b.szDescLabel, "Description");
    std::strcpy(b.szPageText, "Popup menu");
    std::strcpy(b.szFindTitle, "Find a menu");
    std::strcpy(b.szFilter, filter);
    b.hab = hab_;
    b.hwndWorkbench = owner_;
    b.pSysInfo.set(sysInfo_);
    return b;
  }

  // The page's block lives as long as the fixture, beyond the windows.
  ComponentsBlock& insert(ComponentsBlock block) {
    // A deque leaves its elements in place when it grows, so references returned by earlier calls
    // stay valid, as does the address each page was given.
    ComponentsBlock& b = blocks_.emplace_back(block);
    b.hwndNotebook = notebook();
    char status[] = "Container popup menu";
    char tab[] = "Menu";
    ULONG id = ztLoadGenGetObjPage(&b, book_, book_, book_, 321, ZTS_PAGE_LAST, status, tab);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id, +b.ulPageId);
    // The page fills its fields on this message, so the tests find it loaded when insert returns.
    WinSendMsg(b.hwndPage, UM_PAGE_REFRESH, nullptr, nullptr);
    return b;
  }

  // The page writes into the caller's block. WinSendMsg returns only after the page has handled
  // the message, so a local variable will do.
  static ComponentsBlock query(HWND page) {
    ComponentsBlock out{};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(page, UM_PAGE_QUERY, MPFROMP(&out), nullptr)), 1u);
    return out;
  }

  // Replaces the text by keystrokes, as a person would: Home and Shift+End select what is there,
  // Delete removes it. It also works on an empty field, and an empty text just clears the name.
  static void retype(Window& w, const std::string& text) {
    w.focus(IDE_COMP_NAME);
    w.press(VK_HOME);
    w.press(VK_END, KC_SHIFT);
    w.press(VK_DELETE);
    w.type(text);
  }

  PZTSSYSINFO sysInfo_ = nullptr;
  std::deque<ComponentsBlock> blocks_;
};

TEST_F(ComponentsTest, AnExternalComponentIsShownAndTypedNamesAreCompleted) {
  ComponentsBlock b = block();
  // Only the bare name is given. The page finds the folder itself and writes the full path back
  // into the block.
  std::strcpy(b.szName, "MENU1.MNU");
  b.usLinkage = 'E';
  ComponentsBlock& shown = insert(b);
  Window w(shown.hwndPage);
  EXPECT_EQ(w.text(IDG_COMP_GROUP), "Container popup menu");
  EXPECT_EQ(w.text(IDT_COMP_NAME_LABEL), "Menu");
  EXPECT_EQ(w.text(IDT_COMP_PAGE_TEXT), "Popup menu");
  EXPECT_EQ(w.text(IDE_COMP_NAME), "MENU1.MNU");
  EXPECT_EQ(w.text(IDT_COMP_DESCRIPTION), "The first menu");
  // The hidden field holds the linkage letter, a # and the full path. The hidden change field
  // beside it holds T or F, which query returns as 1 or 0.
  EXPECT_EQ(w.text(IDE_COMP_REFERENCE), "E#W:\\OBJ\\MENU1.MNU");
  EXPECT_EQ(w.text(IDE_COMP_CHANGED), "F");
  EXPECT_FALSE(w.visible(IDE_COMP_REFERENCE));
  EXPECT_TRUE(w.enabled(IDB_COMP_EDIT));
  EXPECT_STREQ(shown.szPath, "W:\\OBJ\\MENU1.MNU") << "located";
  ComponentsBlock out = query(w.hwnd());
  EXPECT_STREQ(out.szName, "MENU1.MNU");
  EXPECT_STREQ(out.szPath, "W:\\OBJ\\MENU1.MNU");
  EXPECT_STREQ(out.szDescription, "The first menu");
  EXPECT_EQ(+out.usLinkage, 'E');
  EXPECT_EQ(+out.usChanged, 0);

  struct Case {
    const char* typed;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"menu2", "MENU2.MNU", "W:\\OBJ\\MENU2.MNU"},                 // the object path service
      {"notes.txt", "NOTES.MNU", "W:\\OBJ\\NOTES.MNU"},             // another extension is replaced
      {"w:\\my.app\\menu3", "MENU3.MNU", "W:\\MY.APP\\MENU3.MNU"},  // a dotted directory is no extension
  };
  for (const auto& c : cases) {
    retype(w, c.typed);
    EXPECT_EQ(w.text(IDE_COMP_CHANGED), "T") << c.typed;
    // With a name in the field Enter means Edit; once it is emptied below, Edit is disabled and
    // Create becomes the default.
    EXPECT_EQ(w.defaultButton(), IDB_COMP_EDIT);
    // The typed text is completed when the page is asked: menu2 comes back as MENU2.MNU with its
    // full path.
    out = query(w.hwnd());
    EXPECT_STREQ(out.szName, c.name);
    EXPECT_STREQ(out.szPath, c.path);
    EXPECT_EQ(+out.usChanged, 1);
  }
  retype(w, "");
  EXPECT_FALSE(w.enabled(IDB_COMP_EDIT));
  EXPECT_EQ(w.defaultButton(), IDB_COMP_CREATE);
  out = query(w.hwnd());
  EXPECT_STREQ(out.szName, "");
  EXPECT_STREQ(out.szPath, "");
  WinSendMsg(w.hwnd(), UM_COMPONENT_SAVED, nullptr, nullptr);
  EXPECT_EQ(w.text(IDE_COMP_CHANGED), "F");
}

TEST_F(ComponentsTest, AnInvalidNameTurnsTheNotebookBackAndKeepsTheFocus) {
  ComponentsBlock b = block();
  ComponentsBlock& shown = insert(b);
  Window w(shown.hwndPage);
  ULONG other = LONGFROMMR(WinSendMsg(book_, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
  w.typeInto(IDE_COMP_NAME, "MENU*");
  // The answer is queued before the page is turned, because leaving the page checks the name and
  // raises the box.
  pm::driver::answerMessageBox(MBID_OK);
  WinSendMsg(book_, BKM_TURNTOPAGE, MPFROMLONG(other), nullptr);
  // Lets the messages still waiting run before the top page and the focus are checked.
  pm::win::dispatchPending();
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid file name specified.");
  EXPECT_EQ(boxes[0].caption, "VORN:C++ Error");
  EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_CRITICAL);
  EXPECT_EQ(pm::driver::topPage(book_), +shown.ulPageId);
  EXPECT_TRUE(w.hasFocus(IDE_COMP_NAME));
  // Leaves a valid name in the field, so the windows are not taken down with the refused one still
  // in it.
  retype(w, "MENU1");
}

TEST_F(ComponentsTest, CreateMakesANewInternalComponentAndEditOpensIt) {
  ComponentsBlock b = block();
  ComponentsBlock& shown = insert(b);
  Window w(shown.hwndPage);
  EXPECT_FALSE(w.enabled(IDB_COMP_EDIT));
  w.click(IDB_COMP_CREATE);
  ASSERT_TRUE(tld::waitForRuns(1));
  // A copy, because two more runs are added to the list while this one is still compared against.
  tld::Run run = tld::runs()[0];
  EXPECT_EQ(run.block.cLinkage, 'I');
  // Mode 0 with an empty file name asks for a new object. Edit further down uses mode 1 with the
  // path of the existing one.
  EXPECT_EQ(+run.block.ulOpenMode, 0u);
  EXPECT_STREQ(run.block.szFileName, "");
  EXPECT_EQ(+run.block.hwndNotify, w.hwnd());
  EXPECT_EQ(+run.block.ulCloseValue, owner_) << "the parent of the caller's notebook";
  EXPECT_EQ(+shown.launch.hmod, NULLHANDLE) << "the page leaves the module to the launcher";
  EXPECT_EQ(+run.block.sClassIndex, ztsClassIndexByExtension("MNU"));
  EXPECT_EQ(w.text(IDE_COMP_NAME), "Internal (MNU)");
  EXPECT_EQ(w.text(IDE_COMP_REFERENCE), "I#" + run.path);
  EXPECT_EQ(w.text(IDE_COMP_CHANGED), "T");
  EXPECT_EQ(w.text(IDT_COMP_DESCRIPTION), "made by the designer");
  ComponentsBlock out = query(w.hwnd());
  EXPECT_EQ(+out.usLinkage, 'I');
  EXPECT_EQ(std::string(out.szPath), run.path);
  EXPECT_EQ("T:\\" + std::string(out.szName), run.path);
  EXPECT_EQ(+out.usChanged, 1);

  tld::setPlan({"edited", true});
  w.click(IDB_COMP_EDIT);
  ASSERT_TRUE(tld::waitForRuns(2));
  EXPECT_EQ(+tld::runs()[1].block.ulOpenMode, 1u);
  EXPECT_EQ(tld::runs()[1].block.cLinkage, 'I');
  EXPECT_EQ(std::string(tld::runs()[1].block.szFileName), run.path);
  EXPECT_EQ(w.text(IDT_COMP_DESCRIPTION), "edited");

  // A designer that ends without reporting leaves the page as it was.
  tld::setPlan({"ignored", false});
  w.click(IDB_COMP_EDIT);
  ASSERT_TRUE(tld::waitForRuns(3));
  EXPECT_EQ(w.text(IDT_COMP_DESCRIPTION), "edited");
  EXPECT_EQ(w.text(IDE_COMP_REFERENCE), "I#" + run.path);
  // The component's file is still there after the edits, so the test deletes it itself.
  DosDelete(run.path.c_str());
}

TEST_F(ComponentsTest, MissingAndUnreadableObjectsAreReported) {
  std::vector<std::string> errors;
  // The observer holds a reference to the local vector, so it is removed again below, before the
  // vector can go out of scope.
  zte::setErrorObserver([&errors](HWND, const std::string& text) { errors.push_back(text); });
  ComponentsBlock b = block();
  std::strcpy(b.szName, "BROKEN.MNU");
  b.usLinkage = 'E';
  // Loading the page already raises the box, so the answer has to be queued before insert.
  pm::driver::answerMessageBox(MBID_OK);
  ComponentsBlock& shown = insert(b);
  Window w(shown.hwndPage);
  EXPECT_EQ(errors, std::vector<std::string>{"Error dblOpen"});
  EXPECT_EQ(w.text(IDT_COMP_DESCRIPTION), "");
  zte::setErrorObserver({});

  retype(w, "GHOST");
  pm::driver::answerMessageBox(MBID_OK);
  w.click(IDB_COMP_EDIT);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "File GHOST.MNU was not found.  Cannot edit.");
  EXPECT_EQ(boxes.back().caption, "VORN:C++ Error");
  EXPECT_TRUE(tld::runs().empty()) << "nothing was started";
  // A result other than 0 means the designer is free. Edit must give it back when the file is not
  // found, or the next Edit could not start it.
  EXPECT_NE(ztsDesignerAvailable(ztsClassIndexByExtension("MNU"), nullptr), 0) << "the in-use mark is cleared";

  // A name typed without its extension is completed and located for Edit.
  retype(w, "menu1");
  w.click(IDB_COMP_EDIT);
  // The refused Edit started nothing, so this is the first run.
  ASSERT_TRUE(tld::waitForRuns(1));
  EXPECT_EQ(tld::runs()[0].block.cLinkage, 'E');
  EXPECT_EQ(+tld::runs()[0].block.ulOpenMode, 1u);
  EXPECT_STREQ(tld::runs()[0].block.szFileName, "W:\\OBJ\\MENU1.MNU");
  EXPECT_EQ(w.text(IDE_COMP_NAME), "MENU1.MNU");
  EXPECT_EQ(w.text(IDE_COMP_REFERENCE), "E#W:\\OBJ\\MENU1.MNU");
}

TEST_F(ComponentsTest, AFailedLaunchClearsTheInUseMark) {
  ComponentsBlock b = block("*.DOB");
  ComponentsBlock& shown = insert(b);
  Window w(shown.hwndPage);
  LONG index = ztsClassIndexByExtension("DOB");
  // Checked before the click as well, so the same check afterwards shows that the failed start
  // left nothing behind.
  ASSERT_NE(ztsDesignerAvailable(index, nullptr), 0);
  w.click(IDB_COMP_CREATE);
  EXPECT_NE(ztsDesignerAvailable(index, nullptr), 0) << "the designer's module is missing: no start, no mark";
  EXPECT_EQ(w.text(IDE_COMP_NAME), "");
}

TEST_F(ComponentsTest, FindSetsTheNameAndClearsTheChangeMark) {
  ComponentsBlock b = block();
  ComponentsBlock& shown = insert(b);
  Window w(shown.hwndPage);
  // Typing sets the change mark first, so the F at the end can only come from Find.
  w.typeInto(IDE_COMP_NAME, "X");
  EXPECT_EQ(w.text(IDE_COMP_CHANGED), "T");
  pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
    EXPECT_EQ(picker.title(), "Find a menu");
    auto dirs = picker.items(IDL_PICK_DIRS);
    auto at = std::find(dirs.begin(), dirs.end(), "W:\\OBJ");
    ASSERT_NE(at, dirs.end());
    pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
    picker.typeInto(IDE_PICK_NAME, "MENU1");
    picker.enter();
  });
  w.click(IDB_COMP_FIND);
  EXPECT_EQ(w.text(IDE_COMP_NAME), "MENU1.MNU");
  EXPECT_EQ(w.text(IDE_COMP_REFERENCE), "E#W:\\OBJ\\MENU1.MNU");
  EXPECT_EQ(w.text(IDT_COMP_DESCRIPTION), "The first menu");
  EXPECT_EQ(w.text(IDE_COMP_CHANGED), "F");
}

TEST_F(ComponentsTest, TheDialogHidesButtonsAndReturnsItsBlockOnlyOnOk) {
  ComponentsBlock b = block();
  b.flHide = COMPONENTS_HIDE_CREATE | COMPONENTS_HIDE_EDIT | COMPONENTS_HIDE_FIND;
  std::strcpy(b.szName, "MENU1.MNU");
  b.usLinkage = 'E';
  pm::driver::onDialog(DLG_COMPONENTS, [](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Select a Container Popup Menu");
    EXPECT_FALSE(dlg.visible(IDB_COMP_CREATE));
    EXPECT_FALSE(dlg.visible(IDB_COMP_EDIT));
    EXPECT_FALSE(dlg.visible(IDB_COMP_FIND));
    EXPECT_EQ(dlg.text(IDE_COMP_NAME), "MENU1.MNU");
    retype(dlg, "OTHER");
    dlg.click(IDB_COMP_CANCEL);
  });
  // Cancel returns 0 and OK returns 1. The name typed before Cancel must not reach the caller's
  // block.
  EXPECT_EQ(ztLoadGenGetObjDlg(&b, owner_), 0u);
  EXPECT_STREQ(b.szName, "MENU1.MNU") << "Cancel leaves the caller's block";

  pm::driver::onDialog(DLG_COMPONENTS, [](Window& dlg) {
    retype(dlg, "BAD|NAME");
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(IDB_COMP_OK);
    // The second attempt waits until the refused OK has been dealt with and the focus is back on
    // the name. The window is captured by value, which makes it const inside the lambda, hence the
    // const_cast.
    pm::driver::onIdle([dlg] {
      EXPECT_TRUE(dlg.hasFocus(IDE_COMP_NAME)) << "the dialog stays open on the name";
      retype(const_cast<Window&>(dlg), "menu2");
      dlg.click(IDB_COMP_OK);
    });
  });
  EXPECT_EQ(ztLoadGenGetObjDlg(&b, owner_), 1u);
  EXPECT_STREQ(b.szName, "MENU2.MNU");
  EXPECT_STREQ(b.szPath, "W:\\OBJ\\MENU2.MNU");
  EXPECT_EQ(+b.usChanged, 1);
  EXPECT_EQ(+b.ulMode, COMPONENTS_MODE_DIALOG);
}

}  // namespace
