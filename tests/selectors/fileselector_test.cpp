/*
 * Plays a user at the dialog that collects several files, and at its notebook page form. Files
 * move between an available and a chosen list, while a third list repeats the chosen entries with
 * a letter that tells where each came from. run() registers the script and then loads the dialog,
 * so the block can be examined as soon as the call returns. The chosen files go in and out through
 * the block as one text with a semicolon after every entry. A text returned by OK or by a page
 * query is freed by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pickers/filepicker.h"
#include "pickers/selectors.h"
#include "pm/modules.h"
#include "selector_env.h"

namespace {

using pm::driver::Window;
using Strings = std::vector<std::string>;

// Holds the block, the run and the two picker scripts that the Find tests share.
class FileSelectorTest : public seltest::SelectorTest {
 protected:
  // types is a list of patterns with a semicolon after each, and source decides how the list is
  // read. ordered switches from a sorted chosen list to one that keeps its order and can be
  // rearranged. The rest is zero, so nothing is chosen and no help instance is given.
  FileSelectorBlock block(const char* types, USHORT source = SELECTOR_SOURCE_TYPES, bool ordered = false) {
    FileSelectorBlock b{};
    std::strcpy(b.szTitle, "Choose files");
    std::strcpy(b.szPageText, "Object files");
    std::strcpy(b.szTypes, types);
    std::strcpy(b.szFindTitle, "Find a file");
    b.fShowFind = 1;
    b.usSource = source;
    b.fOrdered = ordered ? 1 : 0;
    return b;
  }

  // Registers the script before loading, because the load call returns only after the dialog has
  // ended.
  LONG run(FileSelectorBlock& b, std::function<void(Window&)> script) {
    pm::driver::onDialog(DLG_FILESELECTOR, std::move(script));
    return ztLoadGenFileSelectorDlg(&b, owner_);
  }

  // Shows a null pointer as "(null)", so that a missing text differs from an empty one in a failed
  // comparison.
  static std::string selected(const FileSelectorBlock& b) {
    return b.pszSelected ? std::string(b.pszSelected.get()) : std::string("(null)");
  }

  // The file picker of Find: a file of W:\CNR in environment mode, or one
  // of W:\OTHER through free browsing.
  static void findInCnr(const char* name) {
    // Prepares the picker and does not open it, so it is called before the click on Find. The
    // script runs after this function has returned, which is why name is captured by value.
    pm::driver::onDialog(DLG_FILEPICKER, [name](Window& picker) {
      auto dirs = picker.items(IDL_PICK_DIRS);
      auto at = std::find(dirs.begin(), dirs.end(), "W:\\CNR");
      ASSERT_NE(at, dirs.end());
      pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
      // The name has no extension. The picker adds the one of its filter, so "ALPHA" comes back as
      // ALPHA.CNR.
      picker.typeInto(IDE_PICK_NAME, name);
      picker.click(IDB_PICK_OK);
    });
  }
  static void findOutside() {
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      // Leaves environment mode, in which the directory list offers configured directories such as
      // W:\CNR. After that, row 0 is the root, and entering it shows OTHER with two blanks before
      // it.
      picker.click(IDC_PICK_ENVIRONMENT);
      pm::driver::enterItem(picker, IDL_PICK_DIRS, 0);
      auto dirs = picker.items(IDL_PICK_DIRS);
      auto at = std::find(dirs.begin(), dirs.end(), "  OTHER");
      ASSERT_NE(at, dirs.end());
      pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
      picker.typeInto(IDE_PICK_NAME, "OUTSIDE");
      picker.click(IDB_PICK_OK);
    });
  }
};

TEST_F(FileSelectorTest, SourceZeroListsOneKindOrEveryQualifyingKind) {
  auto b = block("*.CNR;");
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Choose files");
    EXPECT_EQ(dlg.items(IDL_FSEL_KINDS), Strings{"*.CNR"});
    // Full paths in sorted order, gathered from more than one directory.
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE),
              (Strings{"W:\\CNR\\A.B.CNR", "W:\\CNR\\ALPHA.CNR", "W:\\CNR\\BROKEN.CNR", "W:\\WORK\\WORK.CNR"}));
    EXPECT_FALSE(dlg.enabled(IDB_FSEL_ADD));
    EXPECT_FALSE(dlg.enabled(1)) << "nothing chosen yet";
    // Cancel is the default as long as nothing is chosen, and OK takes over once the chosen list
    // has an entry.
    EXPECT_EQ(dlg.defaultButton(), IDB_FSEL_CANCEL);
    EXPECT_FALSE(dlg.visible(IDB_FSEL_UP)) << "a sorted list has no move buttons";
    dlg.click(IDB_FSEL_CANCEL);
  });
  EXPECT_EQ(b.usResult, 0);

  // "*.*" with the type filter 0: every listed type (the notebook is not).
  auto all = block("*.*;");
  run(all, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_FSEL_KINDS), (Strings{"*.*", "*.CNR", "*.MNU", "*.PANL"}));
    EXPECT_EQ(dlg.text(IDL_FSEL_KINDS), "*.*");
    auto files = dlg.items(IDL_FSEL_AVAILABLE);
    EXPECT_NE(std::find(files.begin(), files.end(), "W:\\CNR\\M.MNU"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "W:\\PNL\\P.PANL"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "W:\\NBK\\BOOK.NBK"), files.end());
    // A kind chosen lists its files only.
    pm::driver::chooseItem(dlg, IDL_FSEL_KINDS, "*.MNU");
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), Strings{"W:\\CNR\\M.MNU"});
    dlg.click(IDB_FSEL_CANCEL);
  });

  // A type filter: (open action or data source) and offered by the selectors.
  auto filtered = block("*.*;");
  // Compared with filter 0 above, this loses *.MNU and keeps the other kinds.
  filtered.usTypeFilter = 1;
  run(filtered, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_FSEL_KINDS), (Strings{"*.*", "*.CNR", "*.PANL"}));
    dlg.click(IDB_FSEL_CANCEL);
  });
}

TEST_F(FileSelectorTest, SourcesOneAndTwo) {
  auto ext = block("*.*;*.BMP;", SELECTOR_SOURCE_EXTENSIONS);
  run(ext, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_FSEL_KINDS), (Strings{"*.*", "*.BMP"}));
    // "*.*" stands for the extensions named in szTypes here, not for every file: *.BMP is the one
    // other pattern, so a single bitmap is listed.
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), Strings{"W:\\IMG\\A.BMP"});
    dlg.click(IDB_FSEL_CANCEL);
  });
  auto oneExt = block("*.BMP;", SELECTOR_SOURCE_EXTENSIONS);
  run(oneExt, [](Window& dlg) {
    // With a single pattern there is no "*.*" row, just as with source 0.
    EXPECT_EQ(dlg.items(IDL_FSEL_KINDS), Strings{"*.BMP"});
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), Strings{"W:\\IMG\\A.BMP"});
    dlg.click(IDB_FSEL_CANCEL);
  });
  // Source 2 ignores szTypes at the start: every class offered by the selectors.
  auto selectable = block("*.CNR;", SELECTOR_SOURCE_SELECTABLE);
  run(selectable, [](Window& dlg) {
    // The notebook kind is offered here and the menu kind is not, the reverse of source 0 with
    // filter 0. The two sources go by different settings of a class.
    EXPECT_EQ(dlg.items(IDL_FSEL_KINDS), (Strings{"*.*", "*.CNR", "*.NBK", "*.PANL"}));
    pm::driver::chooseItem(dlg, IDL_FSEL_KINDS, "*.NBK");
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), Strings{"W:\\NBK\\BOOK.NBK"});
    dlg.click(IDB_FSEL_CANCEL);
  });
}

TEST_F(FileSelectorTest, AddRemoveAndTheSortedResult) {
  auto b = block("*.CNR;");
  run(b, [](Window& dlg) {
    // WORK is added first although it sorts last, so the order checked below must come from
    // sorting and not from the order of adding.
    pm::driver::chooseItem(dlg, IDL_FSEL_AVAILABLE, "W:\\WORK\\WORK.CNR");
    EXPECT_EQ(dlg.text(IDT_FSEL_CLICKED), "W:\\WORK\\WORK.CNR");
    EXPECT_TRUE(dlg.enabled(IDB_FSEL_ADD));
    dlg.click(IDB_FSEL_ADD);
    pm::driver::enterItem(dlg, IDL_FSEL_AVAILABLE, 0);  // Enter (double click) adds too
    EXPECT_EQ(dlg.items(IDL_FSEL_CHOSEN), (Strings{"W:\\CNR\\A.B.CNR", "W:\\WORK\\WORK.CNR"})) << "sorted";
    // The mirror has the same rows in the same order with one letter appended. W marks a file from
    // the available list, and F, in a later test, one that Find brought from elsewhere.
    EXPECT_EQ(dlg.items(IDL_FSEL_MIRROR), (Strings{"W:\\CNR\\A.B.CNRW", "W:\\WORK\\WORK.CNRW"}));
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), (Strings{"W:\\CNR\\ALPHA.CNR", "W:\\CNR\\BROKEN.CNR"}));
    EXPECT_TRUE(dlg.enabled(1));
    EXPECT_EQ(dlg.defaultButton(), 1);
    // Select all, add, remove one again: it returns to the available list.
    dlg.click(IDB_FSEL_SELECT_ALL);
    // Takes the two files that are left, so all four are chosen before one is removed.
    dlg.click(IDB_FSEL_ADD);
    EXPECT_TRUE(dlg.items(IDL_FSEL_AVAILABLE).empty());
    pm::driver::chooseItem(dlg, IDL_FSEL_CHOSEN, "W:\\CNR\\BROKEN.CNR");
    EXPECT_TRUE(dlg.enabled(IDB_FSEL_REMOVE));
    dlg.click(IDB_FSEL_REMOVE);
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), Strings{"W:\\CNR\\BROKEN.CNR"});
    EXPECT_FALSE(dlg.enabled(IDB_FSEL_REMOVE));
    // Enter on a list acts on the list and never ends the dialog.
    dlg.focus(IDL_FSEL_AVAILABLE);
    // BROKEN is in the list but not selected, so Enter adds nothing. The result below has three
    // files and BROKEN is not among them.
    dlg.enter();
    EXPECT_TRUE(dlg.visible(IDL_FSEL_CHOSEN));
    dlg.click(1);
  });
  EXPECT_EQ(b.usResult, 1);
  EXPECT_EQ(selected(b), "W:\\CNR\\A.B.CNR;W:\\CNR\\ALPHA.CNR;W:\\WORK\\WORK.CNR;");
  EXPECT_FALSE(b.pDllInfo) << "the copy of the DLL information is released";
  DosFreeMem(b.pszSelected.get());
}

TEST_F(FileSelectorTest, AnOrderedListKeepsTheOrderAndMovesStopAtTheEnds) {
  auto b = block("*.CNR;", SELECTOR_SOURCE_TYPES, true);
  // WORK comes before ALPHA on purpose: a sorted list would swap them.
  b.pszSelected.set(arenaText("W:\\WORK\\WORK.CNR;W:\\CNR\\ALPHA.CNR;"));
  b.ulSelectedReserved = 77;
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_FSEL_CHOSEN), (Strings{"W:\\WORK\\WORK.CNR", "W:\\CNR\\ALPHA.CNR"}));
    EXPECT_EQ(dlg.items(IDL_FSEL_AVAILABLE), (Strings{"W:\\CNR\\A.B.CNR", "W:\\CNR\\BROKEN.CNR"}));
    EXPECT_TRUE(dlg.enabled(1)) << "a text was given";
    pm::driver::chooseItem(dlg, IDL_FSEL_AVAILABLE, "W:\\CNR\\A.B.CNR");
    dlg.click(IDB_FSEL_ADD);
    EXPECT_EQ(dlg.items(IDL_FSEL_CHOSEN).back(), "W:\\CNR\\A.B.CNR") << "at the end";
    pm::driver::chooseItem(dlg, IDL_FSEL_CHOSEN, 0);
    EXPECT_FALSE(dlg.enabled(IDB_FSEL_UP)) << "the first entry cannot move up";
    EXPECT_TRUE(dlg.enabled(IDB_FSEL_DOWN));
    // Two steps take WORK from the first place to the last. The selection moves along, so the
    // second click needs no new choice.
    dlg.click(IDB_FSEL_DOWN);
    dlg.click(IDB_FSEL_DOWN);
    EXPECT_EQ(dlg.items(IDL_FSEL_CHOSEN), (Strings{"W:\\CNR\\ALPHA.CNR", "W:\\CNR\\A.B.CNR", "W:\\WORK\\WORK.CNR"}));
    // The mirror is rearranged together with the chosen list. If it were not, the letters would
    // end up with the wrong files.
    EXPECT_EQ(dlg.items(IDL_FSEL_MIRROR).back(), "W:\\WORK\\WORK.CNRW");
    EXPECT_EQ(dlg.selection(IDL_FSEL_CHOSEN), 2) << "the moved entry stays selected";
    EXPECT_FALSE(dlg.enabled(IDB_FSEL_DOWN)) << "the last entry cannot move down";
    dlg.click(IDB_FSEL_UP);
    EXPECT_EQ(dlg.selection(IDL_FSEL_CHOSEN), 1);
    dlg.click(1);
  });
  // The Up click put WORK back in the middle, and the text follows the list as shown.
  EXPECT_EQ(selected(b), "W:\\CNR\\ALPHA.CNR;W:\\WORK\\WORK.CNR;W:\\CNR\\A.B.CNR;");
  DosFreeMem(b.pszSelected.get());
}

TEST_F(FileSelectorTest, FindTakesAListedFileFromTheAvailableListAndDropsAnOutsideOne) {
  auto b = block("*.CNR;");
  run(b, [](Window& dlg) {
    // Registers the picker's script for the next Find. It is set up anew before every click on
    // Find in this test.
    findInCnr("ALPHA");
    dlg.click(IDB_FSEL_FIND);
    EXPECT_EQ(dlg.items(IDL_FSEL_CHOSEN), Strings{"W:\\CNR\\ALPHA.CNR"});
    EXPECT_EQ(dlg.items(IDL_FSEL_MIRROR), Strings{"W:\\CNR\\ALPHA.CNRW"});
    // Four files less the one that was found.
    EXPECT_EQ(dlg.itemCount(IDL_FSEL_AVAILABLE), 3) << "it left the available list";
    findOutside();
    dlg.click(IDB_FSEL_FIND);
    // W:\OTHER is not among the listed directories, so this file gets the letter F. ALPHA was
    // found the same way but belongs to the available list and has W.
    EXPECT_EQ(dlg.items(IDL_FSEL_MIRROR), (Strings{"W:\\CNR\\ALPHA.CNRW", "W:\\OTHER\\OUTSIDE.CNRF"}));
    findInCnr("ALPHA");
    dlg.click(IDB_FSEL_FIND);
    EXPECT_EQ(dlg.itemCount(IDL_FSEL_CHOSEN), 2) << "a file chosen already is not added again";
    dlg.click(IDB_FSEL_SELECT_ALL);
    // The chosen list takes more than one selection: the second choice adds to the first, and one
    // click on Remove empties the list.
    pm::driver::chooseItem(dlg, IDL_FSEL_CHOSEN, 0);
    pm::driver::chooseItem(dlg, IDL_FSEL_CHOSEN, 1);
    dlg.click(IDB_FSEL_REMOVE);
    auto available = dlg.items(IDL_FSEL_AVAILABLE);
    // The letter decides what Remove does: ALPHA with W returns to the available list, and OUTSIDE
    // with F is dropped because it was never there.
    EXPECT_NE(std::find(available.begin(), available.end(), "W:\\CNR\\ALPHA.CNR"), available.end());
    EXPECT_EQ(std::find(available.begin(), available.end(), "W:\\OTHER\\OUTSIDE.CNR"), available.end())
        << "a found file is dropped";
    EXPECT_FALSE(dlg.enabled(1));
    EXPECT_EQ(dlg.defaultButton(), IDB_FSEL_CANCEL);
    dlg.click(IDB_FSEL_CANCEL);
  });
}

TEST_F(FileSelectorTest, FindUsesTheShownKindOrTheTypeListAndNeverOverflowsTheFilter) {
  auto b = block("*.*;");
  run(b, [](Window& dlg) {
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      EXPECT_EQ(picker.title(), "Find a file");
      // With "*.*" shown, the filter is put together from the rows below it. *.PANL is left out
      // and the others still arrive.
      EXPECT_EQ(picker.items(IDL_PICK_TYPES), (Strings{"*.CNR", "*.MNU"}))
          << "the kinds from the second on; the four-letter kind does not fit the filter";
      picker.click(IDB_PICK_CANCEL);
    });
    dlg.click(IDB_FSEL_FIND);
    // Now the kind that does not fit is the one shown, so the picker falls back to "*.*".
    pm::driver::chooseItem(dlg, IDL_FSEL_KINDS, "*.PANL");
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      EXPECT_EQ(picker.text(IDL_PICK_TYPES), "*.*") << "a kind that does not fit is never copied";
      picker.click(IDB_PICK_CANCEL);
    });
    dlg.click(IDB_FSEL_FIND);
    EXPECT_TRUE(dlg.items(IDL_FSEL_CHOSEN).empty());
    // Without memory for the type list: message 101, nothing else happens.
    pm::driver::chooseItem(dlg, IDL_FSEL_KINDS, "*.*");
    // "*.*" was chosen again first, because that is the case in which Find needs memory for a type
    // list. The failure is set just before the click and lifted after it.
    pm::failAllocations(0, 1);
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(IDB_FSEL_FIND);
    pm::failAllocations(0, 0);
    dlg.click(IDB_FSEL_CANCEL);
  });
  // A single box in the whole test, so the two cancelled pickers raised none.
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "Unable to allocate memory");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "VORN:C++ Error");
}

TEST_F(FileSelectorTest, HelpShowsTheCallersPanelThroughTheCallersInstance) {
  HMODULE common = NULLHANDLE;
  // DosQueryModuleHandle finds a module that is already loaded and does not load one, so ZTCOMMON
  // has to be in the process by now.
  ASSERT_EQ(DosQueryModuleHandle("ZTCOMMON", &common), NO_ERROR);
  char title[] = "Designer Help", library[] = "ZTCMN.HLP";
  HELPINIT init{};
  init.cb = sizeof init;
  init.idHelpTable = HLP_GETD_TABLE;
  init.hmodHelpTableModule = common;
  init.pszHelpWindowTitle = title;
  init.pszHelpLibraryName = library;
  HWND help = WinCreateHelpInstance(hab_, &init);
  ASSERT_NE(help, 0u);
  auto b = block("*.CNR;");
  // The block carries the caller's own help instance and panel number, and both must come back
  // unchanged in the requests.
  b.hwndHelp = help;
  b.ulHelpPanel = 4242;
  run(b, [](Window& dlg) {
    // Help is asked for in two ways, with the button and from a list that has the focus. Both have
    // to lead to the same panel, which makes two requests.
    dlg.click(IDB_FSEL_HELP);
    dlg.focus(IDL_FSEL_AVAILABLE);
    dlg.help();
    dlg.click(IDB_FSEL_CANCEL);
  });
  auto requests = pm::driver::helpRequests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.instance, help);
    EXPECT_EQ(r.panel, 4242u);
  }
  // The instance was created by the test, which destroys it once the dialog has ended.
  WinDestroyHelpInstance(help);
}

TEST_F(FileSelectorTest, WithoutMemoryOkKeepsTheDialogAndTheOldText) {
  auto b = block("*.CNR;");
  char* old = arenaText("W:\\CNR\\ALPHA.CNR;");
  b.pszSelected.set(old);
  run(b, [](Window& dlg) {
    // Adding a second file makes the new text differ from the old one, so a replaced text would
    // show.
    pm::driver::chooseItem(dlg, IDL_FSEL_AVAILABLE, "W:\\WORK\\WORK.CNR");
    dlg.click(IDB_FSEL_ADD);
    // Set after Add, so that OK is the step that finds no memory.
    pm::failAllocations(0, 1);
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(1);
    pm::failAllocations(0, 0);
    EXPECT_TRUE(dlg.visible(IDL_FSEL_CHOSEN)) << "the dialog stays open";
    dlg.click(IDB_FSEL_CANCEL);
  });
  EXPECT_EQ(b.usResult, 0);
  // The pointer shows that the text was not exchanged, and the comparison after it that it was not
  // overwritten in place.
  EXPECT_EQ(b.pszSelected.get(), old) << "the caller's text is kept";
  EXPECT_STREQ(old, "W:\\CNR\\ALPHA.CNR;");
  DosFreeMem(old);
}

TEST_F(FileSelectorTest, ThePageFillsOnlyTheChosenListAtFirstAndAnsweredQueriesReplaceTheText) {
  // The page needs a notebook as its parent. The test owns it and destroys it at the end.
  HWND book =
      WinCreateWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 600, 400, owner_, HWND_TOP, 77, nullptr, nullptr);
  auto b = block("*.CNR;");
  // Only the chosen list is filled at first. Kinds and available files follow when UM_PAGE_REFILL
  // arrives.
  b.fNoInitialFill = 1;
  b.pszSelected.set(arenaText("W:\\CNR\\ALPHA.CNR;"));
  char status[] = "Files", tab[] = "Files";
  ASSERT_NE(ztLoadGenFileSelectorPage(&b, book, book, owner_, 0, ZTS_PAGE_LAST, status, tab), 0u);
  Window page(b.hwndPage);
  EXPECT_EQ(page.text(IDT_FSEL_PAGE_TEXT), "Object files");
  EXPECT_EQ(page.items(IDL_FSEL_CHOSEN), Strings{"W:\\CNR\\ALPHA.CNR"});
  EXPECT_TRUE(page.items(IDL_FSEL_KINDS).empty());
  EXPECT_TRUE(page.items(IDL_FSEL_AVAILABLE).empty());
  EXPECT_EQ(page.text(IDB_FSEL_DOWN), "Move d~own");
  WinSendMsg(b.hwndPage, UM_PAGE_REFILL, nullptr, nullptr);
  EXPECT_EQ(page.items(IDL_FSEL_KINDS), Strings{"*.CNR"});
  EXPECT_EQ(page.itemCount(IDL_FSEL_AVAILABLE), 3) << "the chosen file is not available again";

  // Default empties the chosen list; a query of the empty list gives null.
  page.click(IDB_FSEL_DEFAULT);
  EXPECT_TRUE(page.items(IDL_FSEL_CHOSEN).empty());
  // ALPHA is available again after Default, so all four files are listed.
  EXPECT_EQ(page.itemCount(IDL_FSEL_AVAILABLE), 4);
  // A value other than 0, to show that the query itself sets it to 0 for an empty list.
  b.ulSelectedReserved = 9;
  // The query writes into the block the page was loaded from. A later Reset therefore reads this
  // empty result and not the file given at the start.
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
  EXPECT_FALSE(b.pszSelected);
  EXPECT_EQ(b.ulSelectedReserved, 0u);
  // Reset reloads the block: nothing chosen now.
  page.click(IDB_FSEL_RESET);
  EXPECT_TRUE(page.items(IDL_FSEL_CHOSEN).empty());
  // Index 1 is ALPHA, which follows A.B.CNR in the sorted list.
  pm::driver::chooseItem(page, IDL_FSEL_AVAILABLE, 1);
  page.click(IDB_FSEL_ADD);
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&b), nullptr);
  EXPECT_EQ(selected(b), "W:\\CNR\\ALPHA.CNR;");
  // Help goes to the caller's help instance when there is one: none here.
  page.click(IDB_FSEL_HELP);
  // Destroying the notebook ends the page as well. The text from the last query outlives it and is
  // freed by the test.
  WinDestroyWindow(book);
  EXPECT_FALSE(b.pDllInfo) << "the page releases its copy";
  DosFreeMem(b.pszSelected.get());
}

}  // namespace
