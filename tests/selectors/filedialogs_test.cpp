/*
 * Plays a user at three dialogs, which choose one file from a list, name an output file and name a
 * directory, and at the notebook page form of the first. Each fixture's run() registers a script
 * for the dialog's id and then loads the dialog, which runs the script and returns 1 after OK or 0
 * after Cancel in the cases checked. Answers to message boxes are queued before the click that
 * raises them, since the box waits inside that click. What was typed and chosen is checked on the
 * live window, and the outcome in the caller's block and in the recorded message texts, which add
 * up over all runs of a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pickers/filepicker.h"
#include "pickers/selectors.h"
#include "selector_env.h"

namespace {

using pm::driver::Window;
using Strings = std::vector<std::string>;

// Keeps the dialog's block with the test, so that one block can be filled, run and then examined.
class GetFileTest : public seltest::SelectorTest {
 protected:
  // types is a list of patterns with a semicolon after each, such as "*.CNR;". The block starts
  // out zeroed, so no file is chosen unless the test sets szFileName. szFindTitle becomes the
  // title of the picker that Find opens.
  GetFileBlock block(const char* types, USHORT source = 0) {
    GetFileBlock b{};
    std::strcpy(b.szTitle, "Choose a file");
    std::strcpy(b.szFindTitle, "Find a file");
    std::strcpy(b.szTypes, types);
    b.fShowFind = 1;
    b.usSource = source;
    return b;
  }
  // The script must be in place before the load call, because the dialog has come and gone by the
  // time that call returns.
  LONG run(GetFileBlock& b, std::function<void(Window&)> script) {
    pm::driver::onDialog(DLG_GETFILE, std::move(script));
    return ztLoadGenGetFileDlg(&b, owner_);
  }
  // Enters the row with exactly this text, as a double click would. If the row is missing, ASSERT
  // leaves this helper only and the script carries on.
  static void enterText(Window& dlg, const std::string& text) {
    auto items = dlg.items(IDL_GETF_AVAILABLE);
    auto at = std::find(items.begin(), items.end(), text);
    ASSERT_NE(at, items.end()) << text;
    pm::driver::enterItem(dlg, IDL_GETF_AVAILABLE, static_cast<LONG>(at - items.begin()));
  }
};

TEST_F(GetFileTest, EnterChoosesAFileAndASecondChoiceKeepsTheFirstOutOfTheList) {
  auto b = block("*.CNR;");
  EXPECT_EQ(run(b,
                [](Window& dlg) {
                  EXPECT_EQ(dlg.title(), "Choose a file");
                  EXPECT_EQ(dlg.items(IDL_GETF_KINDS), Strings{"*.CNR"});
                  EXPECT_EQ(dlg.itemCount(IDL_GETF_AVAILABLE), 4);
                  // OK has nothing to return yet. It becomes enabled, and the default button, with
                  // the first choice.
                  EXPECT_FALSE(dlg.enabled(1));
                  enterText(dlg, "W:\\CNR\\ALPHA.CNR");
                  EXPECT_EQ(dlg.text(IDT_GETF_CHOSEN), "W:\\CNR\\ALPHA.CNR");
                  EXPECT_TRUE(dlg.enabled(1));
                  EXPECT_EQ(dlg.defaultButton(), 1);
                  enterText(dlg, "W:\\WORK\\WORK.CNR");
                  EXPECT_EQ(dlg.text(IDT_GETF_CHOSEN), "W:\\WORK\\WORK.CNR");
                  // Of the four files, ALPHA was chosen first and WORK second. Both stay out of
                  // the list, which leaves two.
                  EXPECT_EQ(dlg.items(IDL_GETF_AVAILABLE), (Strings{"W:\\CNR\\A.B.CNR", "W:\\CNR\\BROKEN.CNR"}))
                      << "the first choice does not return";
                  // Enter on the list takes the selected file and leaves the dialog open.
                  pm::driver::chooseItem(dlg, IDL_GETF_AVAILABLE, "W:\\CNR\\BROKEN.CNR");
                  // OK is the default button by now, so Enter would end the dialog if the list did
                  // not take the key for itself.
                  dlg.enter();
                  EXPECT_EQ(dlg.text(IDT_GETF_CHOSEN), "W:\\CNR\\BROKEN.CNR");
                  EXPECT_TRUE(dlg.visible(IDL_GETF_AVAILABLE));
                  dlg.click(1);
                }),
            1);
  EXPECT_EQ(b.usResult, 1);
  EXPECT_STREQ(b.szFileName, "W:\\CNR\\BROKEN.CNR");
  EXPECT_FALSE(b.pDllInfo);
}

TEST_F(GetFileTest, AllKindsAreTheClassesWithTheFifthFlagAndFindWorks) {
  auto b = block("*.*;");
  // A name already in the block counts as chosen from the start, which is why OK is enabled before
  // anything is clicked.
  std::strcpy(b.szFileName, "W:\\CNR\\ALPHA.CNR");
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_GETF_KINDS), (Strings{"*.*", "*.CNR", "*.MNU", "*.PANL"})) << "the notebook is not offered";
    auto files = dlg.items(IDL_GETF_AVAILABLE);
    EXPECT_EQ(std::find(files.begin(), files.end(), "W:\\CNR\\ALPHA.CNR"), files.end()) << "the chosen file is shown";
    EXPECT_EQ(dlg.text(IDT_GETF_CHOSEN), "W:\\CNR\\ALPHA.CNR");
    EXPECT_TRUE(dlg.enabled(1));
    pm::driver::chooseItem(dlg, IDL_GETF_KINDS, "*.MNU");
    EXPECT_EQ(dlg.items(IDL_GETF_AVAILABLE), Strings{"W:\\CNR\\M.MNU"});
    // Find runs the picker inside its click, so the picker's script is registered before the
    // click, from within the outer script.
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      EXPECT_EQ(picker.title(), "Find a file");
      // The kind shown in the dialog is handed to the picker as its filter.
      EXPECT_EQ(picker.text(IDL_PICK_TYPES), "*.MNU");
      picker.click(IDC_PICK_ENVIRONMENT);  // free browsing: no object type is known
      // Row 0 is the root of the drive. Entering it lists the directories below, among them CNR
      // with an indentation of two blanks.
      pm::driver::enterItem(picker, IDL_PICK_DIRS, 0);
      auto dirs = picker.items(IDL_PICK_DIRS);
      auto at = std::find(dirs.begin(), dirs.end(), "  CNR");
      ASSERT_NE(at, dirs.end());
      pm::driver::enterItem(picker, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
      // The name is typed without an extension and comes back as M.MNU, so the picker completes it
      // from its filter.
      picker.typeInto(IDE_PICK_NAME, "M");
      picker.click(IDB_PICK_OK);
    });
    dlg.click(IDB_GETF_FIND);
    EXPECT_EQ(dlg.text(IDT_GETF_CHOSEN), "W:\\CNR\\M.MNU");
    dlg.click(IDB_GETF_CANCEL);
  });
  EXPECT_EQ(b.usResult, 0);
  EXPECT_STREQ(b.szFileName, "W:\\CNR\\ALPHA.CNR") << "Cancel keeps the caller's block";
}

TEST_F(GetFileTest, OnlyAllFilesDisablesFindAndAnotherSourceListsNothing) {
  // Replaces the configuration by one whose single class has GetFile=0. No class is offered then,
  // "*.*" is the only kind left, and Find has no kind to pass on.
  open(
      "[Workbench]\nDrive=W\nTempDrive=T\nWorkingDir=W:\\WORK\\\n"
      "\n[Class Container]\nExtension=CNR\nDirectories=W:\\CNR\nGetFile=0\n");
  auto b = block("*.*;");
  run(b, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_GETF_KINDS), Strings{"*.*"});
    EXPECT_FALSE(dlg.enabled(IDB_GETF_FIND));
    dlg.click(IDB_GETF_CANCEL);
  });
  // The same pattern lists four files with source 0. With source 1 this dialog fills neither list.
  auto other = block("*.CNR;", 1);
  run(other, [](Window& dlg) {
    EXPECT_TRUE(dlg.items(IDL_GETF_KINDS).empty());
    EXPECT_TRUE(dlg.items(IDL_GETF_AVAILABLE).empty());
    dlg.click(IDB_GETF_CANCEL);
  });
}

TEST_F(GetFileTest, ThePageIsQueriedResetAndDefaulted) {
  // The page lives in a notebook, which the test creates and later destroys.
  HWND book =
      WinCreateWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 600, 400, owner_, HWND_TOP, 77, nullptr, nullptr);
  auto b = block("*.CNR;");
  std::strcpy(b.szPageText, "Source file");
  std::strcpy(b.szFileName, "W:\\CNR\\ALPHA.CNR");
  // With this flag the page opens with the chosen file alone. The available list stays empty until
  // UM_PAGE_REFILL is sent.
  b.fNoInitialFill = 1;
  char status[] = "File", tab[] = "File";
  ASSERT_NE(ztLoadGenGetFilePage(&b, book, book, owner_, 0, ZTS_PAGE_LAST, status, tab), 0u);
  Window page(b.hwndPage);
  EXPECT_EQ(page.text(IDT_GETF_PAGE_TEXT), "Source file");
  EXPECT_EQ(page.text(IDT_GETF_CHOSEN), "W:\\CNR\\ALPHA.CNR");
  EXPECT_TRUE(page.items(IDL_GETF_AVAILABLE).empty()) << "only the chosen file at first";
  WinSendMsg(b.hwndPage, UM_PAGE_REFILL, nullptr, nullptr);
  // Three of the four files, because ALPHA is already chosen.
  EXPECT_EQ(page.itemCount(IDL_GETF_AVAILABLE), 3);
  enterText(page, "W:\\CNR\\BROKEN.CNR");
  // The query writes to a second block, so b keeps ALPHA. The Reset further down depends on that.
  GetFileBlock out{};
  WinSendMsg(b.hwndPage, UM_PAGE_QUERY, MPFROMP(&out), nullptr);
  EXPECT_STREQ(out.szFileName, "W:\\CNR\\BROKEN.CNR");
  page.click(IDB_GETF_DEFAULT);
  EXPECT_EQ(page.text(IDT_GETF_CHOSEN), "");
  // Default gives up the chosen file, which returns to the list: three and one make four.
  EXPECT_EQ(page.itemCount(IDL_GETF_AVAILABLE), 4);
  page.click(IDB_GETF_RESET);
  // Reset goes back to the block the page was loaded from, not to the last file entered or
  // queried.
  EXPECT_EQ(page.text(IDT_GETF_CHOSEN), "W:\\CNR\\ALPHA.CNR");
  // Destroying the notebook takes the page with it, and the page then clears the DLL information
  // in b.
  WinDestroyWindow(book);
  EXPECT_FALSE(b.pDllInfo);
}

// Adds a helper for refused input, since many cases end in a message box with the dialog still
// open.
class OutputFileTest : public seltest::SelectorTest {
 protected:
  ULONG run(OutputFileBlock& b, std::function<void(Window&)> script) {
    pm::driver::onDialog(DLG_OUTPUTFILE, std::move(script));
    return ztLoadOutputFileDlg(&b, owner_);
  }
  // The default directory ends in a backslash, so directory and name join directly to
  // W:\WORK\REPORT.TXT.
  static OutputFileBlock block() {
    OutputFileBlock b{};
    std::strcpy(b.szDefaultDir, "W:\\WORK\\");
    std::strcpy(b.szDefaultName, "REPORT.TXT");
    return b;
  }
  // OK on a typed text that is refused: the box, then the dialog is still up.
  static void refused(Window& dlg, const std::string& text) {
    dlg.click(IDE_OUTF_NAME);
    dlg.press(VK_END);
    // Empties the field from its end. 300 key presses are more than the longest text typed here,
    // which has 252 characters.
    for (int i = 0; i < 300; ++i) dlg.press(VK_BACKSPACE);
    dlg.type(text);
    // Queued before the click, because the message box opens inside it and would otherwise find no
    // answer.
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(IDB_OUTF_OK);
    // The focus is back in the name field, which shows both that the dialog is still open and that
    // the user can correct the text at once.
    EXPECT_TRUE(dlg.hasFocus(IDE_OUTF_NAME)) << text;
  }
};

TEST_F(OutputFileTest, AnEmptyFieldAndABareNameGoToTheDefaultDirectory) {
  auto b = block();
  EXPECT_EQ(run(b,
                [](Window& dlg) {
                  EXPECT_EQ(dlg.title(), "Get File Name");
                  // Nothing was typed, so OK takes the default name as well as the default
                  // directory.
                  dlg.click(IDB_OUTF_OK);
                }),
            1u);
  EXPECT_STREQ(b.szFileName, "W:\\WORK\\REPORT.TXT");
  EXPECT_FALSE(b.hwndHelp) << "the help instance is destroyed";

  auto bare = block();
  EXPECT_EQ(run(bare,
                [](Window& dlg) {
                  dlg.typeInto(IDE_OUTF_NAME, "OUT FILE.TXT");
                  // The blank is dropped as it is typed, without a message. The check after both
                  // runs confirms that no box came up.
                  EXPECT_EQ(dlg.text(IDE_OUTF_NAME), "OUTFILE.TXT") << "blanks are refused";
                  dlg.enter();
                }),
            1u);
  EXPECT_STREQ(bare.szFileName, "W:\\WORK\\OUTFILE.TXT");
  EXPECT_TRUE(pm::driver::messageBoxes().empty());
}

TEST_F(OutputFileTest, AnExistingFileNeedsYes) {
  auto b = block();
  EXPECT_EQ(run(b,
                [](Window& dlg) {
                  // W:\WORK already holds a file of this name, and a bare name is looked for in
                  // the default directory.
                  dlg.typeInto(IDE_OUTF_NAME, "WORK.CNR");
                  pm::driver::answerMessageBox(MBID_NO);
                  dlg.click(IDB_OUTF_OK);
                  EXPECT_TRUE(dlg.hasFocus(IDE_OUTF_NAME));
                  // The text is still in the field after No, so a second click on OK asks the same
                  // question again.
                  pm::driver::answerMessageBox(MBID_YES);
                  dlg.click(IDB_OUTF_OK);
                }),
            1u);
  EXPECT_STREQ(b.szFileName, "W:\\WORK\\WORK.CNR");
  ASSERT_EQ(messageTexts().size(), 2u);
  EXPECT_EQ(messageTexts()[0], "The file W:\\WORK\\WORK.CNR already exists.  Do you wish to overwrite it?");
  // Questions carry the dialog's title as their caption, unlike refusals, which are shown as
  // errors.
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Get File Name");
}

TEST_F(OutputFileTest, ANameWithADirectoryConfirmsTheDirectory) {
  auto b = block();
  EXPECT_EQ(run(b,
                [](Window& dlg) {
                  // Neither NEW nor DEEP exists. One question names the whole path, and one Yes
                  // creates both levels.
                  dlg.typeInto(IDE_OUTF_NAME, "W:\\NEW\\DEEP\\X.TXT");
                  pm::driver::answerMessageBox(MBID_NO);
                  dlg.click(IDB_OUTF_OK);
                  EXPECT_TRUE(dlg.hasFocus(IDE_OUTF_NAME)) << "No keeps the dialog open";
                  // After No not even the first level may have been created.
                  EXPECT_FALSE(pm::dos::fileExists("W:\\NEW"));
                  pm::driver::answerMessageBox(MBID_YES);
                  dlg.click(IDB_OUTF_OK);
                }),
            1u);
  EXPECT_STREQ(b.szFileName, "W:\\NEW\\DEEP\\X.TXT");
  EXPECT_TRUE(pm::dos::fileExists("W:\\NEW\\DEEP"));
  EXPECT_EQ(messageTexts()[0], "The directory W:\\NEW\\DEEP does not exist.  Do you wish to create it?");
  // A relative directory lies below the default directory.
  auto relative = block();
  EXPECT_EQ(run(relative,
                [](Window& dlg) {
                  dlg.typeInto(IDE_OUTF_NAME, "SUB\\Y.TXT");
                  // SUB is missing below W:\WORK\, so the question about creating it comes up here
                  // too.
                  pm::driver::answerMessageBox(MBID_YES);
                  dlg.click(IDB_OUTF_OK);
                }),
            1u);
  EXPECT_STREQ(relative.szFileName, "W:\\WORK\\SUB\\Y.TXT");
}

TEST_F(OutputFileTest, InvalidPathsNamesAndLengthsAreRefused) {
  auto b = block();
  const std::string longName(252, 'N');
  EXPECT_EQ(run(b,
                [&](Window& dlg) {
                  refused(dlg, "A|B");          // a bad character: invalid path
                  refused(dlg, "W:\\OUT\\");    // no file name: invalid file name
                  refused(dlg, "W:\\.HIDDEN");  // a name beginning with a period
                  refused(dlg, "W:\\WORK");     // a directory is no file
                  refused(dlg, longName);       // 8 + 252 characters do not fit
                  // No retyping is needed: the refused text is still in the field with the focus
                  // there, so one backspace shortens it by one.
                  dlg.press(VK_BACKSPACE);      // 8 + 251 do
                  dlg.click(IDB_OUTF_OK);
                }),
            1u);
  // The name consists of equal letters, so leaving out the first gives the same text as leaving
  // out the last.
  EXPECT_EQ(std::string(b.szFileName), "W:\\WORK\\" + longName.substr(1));
  // One message for each of the five refused texts, in the order they were typed. Both the bad
  // character and the excessive length count as an invalid path, and the three in between as an
  // invalid name.
  EXPECT_EQ(messageTexts(), (Strings{"Invalid path.", "Invalid file name.", "Invalid file name.", "Invalid file name.",
                                     "Invalid path."}));
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "VORN:C++ Error");
}

TEST_F(OutputFileTest, HelpShowsTheFieldsPanelAndWithoutHelpTheDialogStillWorks) {
  auto b = block();
  run(b, [](Window& dlg) {
    dlg.focus(IDE_OUTF_NAME);
    // Asks for help with the focus in the name field, so the panel expected below is that field's
    // own.
    dlg.help();
    dlg.click(IDB_OUTF_CANCEL);
  });
  auto help = pm::driver::helpRequests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].panel, static_cast<ULONG>(HLP_OUTF_NAME));
  // The block was zeroed, so the library name must have been filled in by the dialog.
  EXPECT_STREQ(b.szHelpLibrary, "ZTCMN.HLP");

  // The help instance cannot be created now. That message comes up while the dialog is loading, so
  // its answer is queued before run() and not inside the script.
  pm::win::failHelpInstances(1, 1);
  pm::driver::answerMessageBox(MBID_OK);
  auto without = block();
  EXPECT_EQ(run(without, [](Window& dlg) { dlg.click(IDB_OUTF_OK); }), 1u);
  ASSERT_FALSE(messageTexts().empty());
  EXPECT_EQ(messageTexts()[0], "No help is available.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Get File Name Help");
}

// The field checked here takes a directory alone, and the result goes back in the same block.
class GetDirectoryTest : public seltest::SelectorTest {
 protected:
  ULONG run(GetDirBlock& b, std::function<void(Window&)> script) {
    pm::driver::onDialog(DLG_GETDIR, std::move(script));
    return ztLoadGetDirDlg(&b, owner_);
  }
  // Used where the field already holds a text: End and 300 backspaces clear it before the new one
  // is typed.
  static void retype(Window& dlg, const std::string& text) {
    dlg.click(IDE_GETD_DIRECTORY);
    dlg.press(VK_END);
    for (int i = 0; i < 300; ++i) dlg.press(VK_BACKSPACE);
    dlg.type(text);
  }
};

TEST_F(GetDirectoryTest, OkWaitsForATextAndTheDirectoryEndsInOneBackslash) {
  GetDirBlock b{};
  EXPECT_EQ(run(b,
                [](Window& dlg) {
                  EXPECT_EQ(dlg.title(), "Get Directory");
                  // OK follows the field: one character enables it, and deleting that character
                  // disables it again.
                  EXPECT_FALSE(dlg.enabled(IDB_GETD_OK));
                  dlg.typeInto(IDE_GETD_DIRECTORY, "W");
                  EXPECT_TRUE(dlg.enabled(IDB_GETD_OK));
                  dlg.press(VK_BACKSPACE);
                  EXPECT_FALSE(dlg.enabled(IDB_GETD_OK));
                  // A directory without drive and root, a doubled backslash at the end and a bad
                  // character. The output file dialog accepts a relative directory, but this one
                  // does not.
                  for (const char* bad : {"WORK", "W:\\WORK\\\\", "W:\\A|B"}) {
                    retype(dlg, bad);
                    pm::driver::answerMessageBox(MBID_OK);
                    dlg.click(IDB_GETD_OK);
                    EXPECT_TRUE(dlg.hasFocus(IDE_GETD_DIRECTORY)) << bad;
                  }
                  retype(dlg, "W:\\WORK");
                  dlg.click(IDB_GETD_OK);
                }),
            1u);
  // The missing backslash is added, and the second run shows that one already typed is not
  // doubled.
  EXPECT_STREQ(b.szDirectory, "W:\\WORK\\");
  EXPECT_EQ(messageTexts(), (Strings{"Invalid path.", "Invalid path.", "Invalid path."}));

  GetDirBlock slash{};
  run(slash, [](Window& dlg) {
    dlg.typeInto(IDE_GETD_DIRECTORY, "W:\\WORK\\");
    dlg.click(IDB_GETD_OK);
  });
  EXPECT_STREQ(slash.szDirectory, "W:\\WORK\\");
}

TEST_F(GetDirectoryTest, AMissingDirectoryIsCreatedOnYesAndTheLengthIsChecked) {
  GetDirBlock b{};
  EXPECT_EQ(run(b,
                [](Window& dlg) {
                  dlg.typeInto(IDE_GETD_DIRECTORY, "W:\\MADE");
                  // The first click is answered No and the second Yes. The text stays in the field
                  // between them.
                  pm::driver::answerMessageBox(MBID_NO);
                  dlg.click(IDB_GETD_OK);
                  EXPECT_TRUE(dlg.visible(IDE_GETD_DIRECTORY));
                  pm::driver::answerMessageBox(MBID_YES);
                  dlg.click(IDB_GETD_OK);
                }),
            1u);
  EXPECT_STREQ(b.szDirectory, "W:\\MADE\\");
  EXPECT_TRUE(pm::dos::fileExists("W:\\MADE"));

  // A directory that cannot be made (a file stands in its way) is reported.
  GetDirBlock blocked{};
  EXPECT_EQ(run(blocked,
                [](Window& dlg) {
                  dlg.typeInto(IDE_GETD_DIRECTORY, "W:\\WORK\\WORK.CNR\\SUB");
                  // One click raises two boxes, so two answers are queued in the order of the
                  // boxes: Yes to creating the directory, then OK to the report that it failed.
                  pm::driver::answerMessageBox(MBID_YES);
                  pm::driver::answerMessageBox(MBID_OK);
                  dlg.click(IDB_GETD_OK);
                  EXPECT_TRUE(dlg.hasFocus(IDE_GETD_DIRECTORY));
                  dlg.click(IDB_GETD_CANCEL);
                }),
            0u);
  // The questions of the earlier run are in the same record, so the last text is the one to check.
  EXPECT_EQ(messageTexts().back(), "The directory W:\\WORK\\WORK.CNR\\SUB could not be created.");

  // 259 characters leave no room for the backslash; 258 do.
  const std::string a(100, 'A'), bb(100, 'B');
  // Both directories are created beforehand, so that the shorter one is accepted without a
  // question and the length alone decides.
  std::filesystem::create_directories(hostFolder() / a / bb / std::string(54, 'C'));
  std::filesystem::create_directories(hostFolder() / a / bb / std::string(53, 'C'));
  const std::string full = "W:\\" + a + "\\" + bb + "\\" + std::string(54, 'C');
  // 3 for the drive and root, 100, a backslash, 100, a backslash and 54 make 259.
  ASSERT_EQ(full.size(), 259u);
  GetDirBlock boundary{};
  EXPECT_EQ(run(boundary,
                [&](Window& dlg) {
                  dlg.typeInto(IDE_GETD_DIRECTORY, full);
                  pm::driver::answerMessageBox(MBID_OK);
                  dlg.click(IDB_GETD_OK);
                  EXPECT_TRUE(dlg.visible(IDE_GETD_DIRECTORY));
                  // Removes the last C, which gives the existing directory with 53 of them. Its
                  // 258 characters and the added backslash make 259.
                  dlg.press(VK_BACKSPACE);
                  dlg.click(IDB_GETD_OK);
                }),
            1u);
  EXPECT_EQ(std::string(boundary.szDirectory), full.substr(0, 258) + "\\");
}

}  // namespace
