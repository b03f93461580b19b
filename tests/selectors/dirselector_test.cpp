/*
 * Plays a user at two directory dialogs: one collects a list of directories, the other returns the
 * single directory it shows. A script is registered for the dialog's id first, and the load call
 * then runs it and returns when the dialog has ended. Expectations inside a script look at the
 * live window, while those after the call look at the block, which carries the input in and the
 * result out. A list travels as one text with a semicolon after every entry, and a text returned
 * by OK is freed by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pickers/selectors.h"
#include "selector_env.h"

namespace {

using pm::driver::Window;
using Strings = std::vector<std::string>;

class DirSelectorTest : public seltest::SelectorTest {
 protected:
  // The script has to be registered before the load call, which does not return until the dialog
  // is over. The call gives 0 after OK and after Cancel alike, so the tests tell the two apart by
  // usResult, which is 1 or 0.
  void run(DirSelectorBlock& b, std::function<void(Window&)> script) {
    std::strcpy(b.szTitle, "Search path");
    std::strcpy(b.szListLabel, "Directories searched");
    pm::driver::onDialog(DLG_DIRSELECTOR, std::move(script));
    EXPECT_EQ(ztLoadGenDirSelectorDlg(&b, owner_), 0);
  }
  // Shows a null pointer as "(null)", so that a missing text cannot pass for an empty one.
  static std::string dirs(const DirSelectorBlock& b) { return b.pszDirs ? b.pszDirs.get() : "(null)"; }

  // Looks the row up by its exact text, including the indentation of two blanks per level. A
  // failed ASSERT leaves this helper but not the calling script, which goes on with its next step.
  static void enter(Window& dlg, USHORT id, const std::string& text) {
    auto items = dlg.items(id);
    auto at = std::find(items.begin(), items.end(), text);
    ASSERT_NE(at, items.end()) << text;
    pm::driver::enterItem(dlg, id, static_cast<LONG>(at - items.begin()));
  }
};

TEST_F(DirSelectorTest, AddsRootsAndDeepDirectoriesOnceEach) {
  DirSelectorBlock b{};
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Search path");
    EXPECT_EQ(dlg.text(IDT_DSEL_LABEL), "Directories searched");
    EXPECT_EQ(dlg.presParamText(IDL_DSEL_DIRS, PP_FONTNAMESIZE), "8.Courier");
    EXPECT_EQ(dlg.presParamText(IDL_DSEL_CHOSEN, PP_FONTNAMESIZE), "8.Courier");
    // The rows down to the current directory end in a backslash and its subdirectories do not.
    // With W:\OTHER current, that gives the root, OTHER with a backslash and DEEP without one.
    EXPECT_EQ(dlg.items(IDL_DSEL_DIRS), (Strings{"W:\\", "  OTHER\\", "    DEEP"}));
    EXPECT_EQ(dlg.text(IDT_DSEL_CURRENT), "W:\\OTHER");
    EXPECT_EQ(dlg.text(IDL_DSEL_DRIVES), "W:");
    EXPECT_FALSE(dlg.enabled(IDB_DSEL_ADD));
    // Index 1 is added twice to show that a directory already chosen is not repeated: four clicks
    // leave three entries, in the order they were added. The indented rows come out as full paths.
    for (LONG index : {0, 2, 1, 1}) {
      pm::driver::chooseItem(dlg, IDL_DSEL_DIRS, index);
      EXPECT_TRUE(dlg.enabled(IDB_DSEL_ADD));
      dlg.click(IDB_DSEL_ADD);
    }
    EXPECT_EQ(dlg.items(IDL_DSEL_CHOSEN), (Strings{"W:\\", "W:\\OTHER\\DEEP", "W:\\OTHER"}));
    // Down to W:\CNR\SUB: after each descent nothing is selected.
    enter(dlg, IDL_DSEL_DIRS, "W:\\");
    enter(dlg, IDL_DSEL_DIRS, "  CNR");
    EXPECT_EQ(dlg.items(IDL_DSEL_DIRS), (Strings{"W:\\", "  CNR\\", "    SUB"}));
    EXPECT_EQ(dlg.text(IDT_DSEL_CURRENT), "W:\\CNR");
    EXPECT_FALSE(dlg.enabled(IDB_DSEL_ADD));
    EXPECT_EQ(dlg.selection(IDL_DSEL_DIRS), -1);
    pm::driver::chooseItem(dlg, IDL_DSEL_DIRS, "    SUB");
    dlg.click(IDB_DSEL_ADD);
    // Enter on the chosen list does not end the dialog.
    dlg.focus(IDL_DSEL_CHOSEN);
    dlg.enter();
    EXPECT_TRUE(dlg.visible(IDL_DSEL_CHOSEN));
    // Button 1 is DID_OK.
    dlg.click(1);
  });
  EXPECT_EQ(b.usResult, 1);
  EXPECT_EQ(dirs(b), "W:\\;W:\\OTHER\\DEEP;W:\\OTHER;W:\\CNR\\SUB;");
  DosFreeMem(b.pszDirs.get());
}

TEST_F(DirSelectorTest, MovesResetDrivesAndAnEmptyList) {
  DirSelectorBlock b{};
  b.pszDirs.set(arenaText("W:\\A;W:\\B;W:\\C;"));
  // A value other than 0, so that the 0 expected at the end must have been written by the dialog.
  b.ulDirsReserved = 5;
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_DSEL_CHOSEN), (Strings{"W:\\A", "W:\\B", "W:\\C"}));
    pm::driver::chooseItem(dlg, IDL_DSEL_CHOSEN, 0);
    EXPECT_FALSE(dlg.enabled(IDB_DSEL_UP));
    // Two moves take W:\A from the first place to the last: A B C becomes B A C, then B C A. The
    // selection goes with the entry, which is why the second click moves the same one.
    dlg.click(IDB_DSEL_DOWN);
    dlg.click(IDB_DSEL_DOWN);
    EXPECT_EQ(dlg.items(IDL_DSEL_CHOSEN), (Strings{"W:\\B", "W:\\C", "W:\\A"}));
    EXPECT_EQ(dlg.selection(IDL_DSEL_CHOSEN), 2);
    EXPECT_FALSE(dlg.enabled(IDB_DSEL_DOWN));
    dlg.click(IDB_DSEL_RESET);
    EXPECT_EQ(dlg.items(IDL_DSEL_CHOSEN), (Strings{"W:\\A", "W:\\B", "W:\\C"})) << "Reset reloads the block";
    pm::driver::chooseItem(dlg, IDL_DSEL_DRIVES, "D:");
    EXPECT_EQ(dlg.items(IDL_DSEL_DIRS), Strings{"D:\\"});
    EXPECT_EQ(dlg.text(IDT_DSEL_CURRENT), "D:\\");
    // Index 0 is right each time, because the remaining entries move up after a removal. Three
    // rounds empty the list.
    for (int i = 0; i < 3; ++i) {
      pm::driver::chooseItem(dlg, IDL_DSEL_CHOSEN, 0);
      dlg.click(IDB_DSEL_REMOVE);
    }
    dlg.click(1);
  });
  EXPECT_EQ(b.usResult, 1);
  EXPECT_FALSE(b.pszDirs) << "OK on an empty list gives no text";
  EXPECT_EQ(b.ulDirsReserved, 0u);
}

TEST_F(DirSelectorTest, ADirectoryRemovedMeanwhileLeavesTheListAsItWas) {
  DirSelectorBlock b{};
  run(b, [this](Window& dlg) {
    // DEEP disappears from the disk while the open dialog still lists it at index 2, so entering
    // it must fail without changing the list or the current directory.
    std::filesystem::remove(hostFolder() / "OTHER" / "DEEP");
    pm::driver::enterItem(dlg, IDL_DSEL_DIRS, 2);
    EXPECT_EQ(dlg.items(IDL_DSEL_DIRS), (Strings{"W:\\", "  OTHER\\", "    DEEP"}));
    EXPECT_EQ(dlg.text(IDT_DSEL_CURRENT), "W:\\OTHER");
    dlg.click(IDB_DSEL_CANCEL);
  });
  EXPECT_EQ(b.usResult, 0);
  EXPECT_FALSE(b.pszDirs);
}

TEST_F(DirSelectorTest, WithoutMemoryOkKeepsTheTextAndTheDialog) {
  DirSelectorBlock b{};
  char* old = arenaText("W:\\A;");
  b.pszDirs.set(old);
  run(b, [](Window& dlg) {
    pm::driver::chooseItem(dlg, IDL_DSEL_DIRS, 0);
    dlg.click(IDB_DSEL_ADD);
    // Allocation is made to fail only now, so that loading the dialog and Add work normally and OK
    // is the step that runs out of memory.
    pm::failAllocations(0, 1);
    // The answer is queued before the click, because the box opens and waits inside it.
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(1);
    pm::failAllocations(0, 0);
    EXPECT_TRUE(dlg.visible(IDL_DSEL_CHOSEN));
    dlg.click(IDB_DSEL_CANCEL);
  });
  EXPECT_EQ(b.usResult, 0);
  // Comparing the pointers shows that the text was not replaced by an equal copy. It still belongs
  // to the test, which frees it.
  EXPECT_EQ(b.pszDirs.get(), old);
  ASSERT_EQ(messageTexts(), Strings{"Unable to allocate memory"});
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "VORN:C++ Error");
  DosFreeMem(old);
}

TEST_F(DirSelectorTest, TheFinderReturnsTheDirectoryShown) {
  // szDirectory holds the starting directory on the way in and the result on the way out. The
  // block is returned by value, so each case can be checked after its dialog has gone.
  auto find = [this](const char* start, std::function<void(Window&)> script) {
    DirFinderBlock b{};
    std::strcpy(b.szTitle, "Find a directory");
    std::strcpy(b.szDirectory, start);
    pm::driver::onDialog(DLG_DIRFINDER, std::move(script));
    EXPECT_EQ(ztLoadGenDirFindDlg(&b, owner_), 0);
    return b;
  };
  auto unchanged = find("W:\\START", [](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Find a directory");
    EXPECT_EQ(dlg.text(IDT_DFND_CURRENT), "W:\\START");
    EXPECT_EQ(dlg.selection(IDL_DFND_DIRS), 1) << "the current directory is selected";
    EXPECT_EQ(dlg.presParamText(IDL_DFND_DIRS, PP_FONTNAMESIZE), "8.Courier");
    dlg.click(1);
  });
  EXPECT_EQ(unchanged.usResult, 1);
  EXPECT_STREQ(unchanged.szDirectory, "W:\\START");

  auto descended = find("W:\\START", [](Window& dlg) {
    enter(dlg, IDL_DFND_DIRS, "W:\\");
    EXPECT_EQ(dlg.text(IDT_DFND_CURRENT), "W:\\");
    enter(dlg, IDL_DFND_DIRS, "  CNR");
    EXPECT_EQ(dlg.text(IDT_DFND_CURRENT), "W:\\CNR");
    dlg.click(1);
  });
  EXPECT_STREQ(descended.szDirectory, "W:\\CNR");

  auto drive = find("W:\\START", [](Window& dlg) {
    pm::driver::chooseItem(dlg, IDL_DFND_DRIVES, "D:");
    EXPECT_EQ(dlg.text(IDT_DFND_CURRENT), "D:\\");
    dlg.click(1);
  });
  // A root keeps its backslash, whereas W:\CNR above comes back without one.
  EXPECT_STREQ(drive.szDirectory, "D:\\");

  changeTo("W:\\OTHER");  // the finder leaves the drive and directory it browsed to
  auto cancelled = find("W:\\START", [](Window& dlg) {
    enter(dlg, IDL_DFND_DIRS, "W:\\");
    dlg.click(IDB_DFND_CANCEL);
  });
  EXPECT_EQ(cancelled.usResult, 0);
  // The script had already moved to W:\, so this shows that browsing does not touch the block
  // until OK.
  EXPECT_STREQ(cancelled.szDirectory, "W:\\START");
}

}  // namespace
