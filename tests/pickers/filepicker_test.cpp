/*
 * Runs the whole picker through its exported call while a script plays the user inside the dialog.
 * The fixture's run hands the script to the driver, calls xvInvokePicker, which returns once the
 * dialog is gone, and gives back the return code and result block for the test to check. Answers
 * to message boxes are queued before the action that raises them, and steps that follow a refused
 * name wait in onIdle. The driver's journal of message boxes carries over between runs of one
 * test, so tests that count boxes per run clear it in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/dialog_env.h"
#include "pickers/filepicker.h"
#include "zts_pickers.h"

namespace {

using pm::driver::Window;
using Script = std::function<void(Window&)>;

// What one call of the picker left behind, with the result's character fields as strings so that a
// failed comparison prints their text.
struct PickerRun {
  // Starts at 99, which is neither 1 for a chosen file nor 0 for none, so the initial value cannot
  // pass for an answer.
  ULONG rc = 99;
  FilePickerResult result{};
  std::string directory() const { return result.szDirectory; }
  std::string file() const { return result.szFileName; }
};

// Builds a request with the fields that tests vary most. The rest stays zero, so a test sets
// search directories, an initial path, a type list or free browsing itself, and run fills in the
// owner window. The strings are copied without a length check and must fit their fields.
FilePickerRequest request(const char* filter, BYTE mode, bool objects = true) {
  FilePickerRequest r{};
  std::strcpy(r.szTitle, "Open a container");
  std::strcpy(r.szFilter, filter);
  r.fObjectFiles = objects ? 1 : 0;
  r.bMode = mode;
  return r;
}

// Adds to the dialog fixture the one way most tests here call the picker, with the checks that
// hold however the dialog ends.
class FilePickerTest : public dlgtest::DialogTest {
 protected:
  // Takes the request by value, so setting the owner does not touch the test's copy and a test can
  // pass the same request to a second run.
  PickerRun run(FilePickerRequest req, Script script) {
    req.hwndOwner = owner_;
    // The script has to be in place before the call, because control comes back here only when the
    // dialog has ended.
    pm::driver::onDialog(DLG_FILEPICKER, std::move(script));
    PickerRun out;
    // A pattern other than zero, so that a picker clearing the whole result block would be
    // noticed; the block starts zeroed, and stray zeros would not show.
    std::memset(out.result.abReserved, 0x5A, sizeof out.result.abReserved);
    out.rc = xvInvokePicker(&req, &out.result);
    // Checked after accepted and cancelled runs alike, and wherever the script moved to in
    // between.
    EXPECT_EQ(currentDirectory(), "W:\\OTHER") << "the caller's drive and directory are restored";
    for (char c : out.result.abReserved) EXPECT_EQ(c, 0x5A) << "the reserved bytes come back as passed";
    return out;
  }

  // Environment mode starts in the working directory; this goes to W:\CNR.
  static void enterCnr(Window& dlg) {
    // The row is looked up by name because its position depends on the request's search
    // directories. A failed ASSERT leaves only this helper; the script that called it goes on.
    auto dirs = dlg.items(IDL_PICK_DIRS);
    auto at = std::find(dirs.begin(), dirs.end(), "W:\\CNR");
    ASSERT_NE(at, dirs.end());
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
    ASSERT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\CNR");
  }

  // Queues the answer to one message box. It has to be called before the key or click that raises
  // the box, once for each box expected.
  static void answerNext(ULONG answer) { pm::driver::answerMessageBox(answer); }
};

TEST_F(FilePickerTest, EnvironmentModeListsTheEnvironmentAndOpensATypedName) {
  auto run1 = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    EXPECT_EQ(dlg.title(), "Open a container");
    EXPECT_EQ(dlg.text(IDB_PICK_OK), "~Open");
    EXPECT_EQ(dlg.text(IDC_PICK_ENVIRONMENT), "~VORN:C++ environment");
    EXPECT_EQ(dlg.checked(IDC_PICK_ENVIRONMENT), 1);
    EXPECT_FALSE(dlg.enabled(IDL_PICK_DRIVES)) << "drives belong to free mode";
    EXPECT_EQ(dlg.presParamText(IDE_PICK_NAME, PP_FONTNAMESIZE), "8.Courier");
    // The working directory on top, then the class's directories without
    // the excluded one, in the order listed.
    EXPECT_EQ(dlg.items(IDL_PICK_DIRS), (std::vector<std::string>{"W:\\WORK", "W:\\CNR", "W:\\MISSING"}));
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\WORK");
    // With no name typed the OK button is off and Cancel is the default, so Enter on an empty name
    // cancels. The first letter typed swaps both.
    EXPECT_FALSE(dlg.enabled(IDB_PICK_OK));
    EXPECT_EQ(dlg.defaultButton(), IDB_PICK_CANCEL);
    enterCnr(dlg);
    // Names shown without their extension, cut at the last period.
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), (std::vector<std::string>{"A.B", "ALPHA", "BROKEN"}));
    // Changing the directory moves the focus to the name field, which is why the script can type
    // without setting the focus first.
    EXPECT_TRUE(dlg.hasFocus(IDE_PICK_NAME));
    dlg.type("alpha");
    EXPECT_TRUE(dlg.enabled(IDB_PICK_OK));
    EXPECT_EQ(dlg.defaultButton(), IDB_PICK_OK);
    dlg.enter();
  });
  EXPECT_EQ(run1.rc, 1u);
  EXPECT_EQ(run1.result.usResult, 1);
  // The directory comes back with its final backslash, so directory and file name join to the full
  // path W:\CNR\ALPHA.CNR without anything between them.
  EXPECT_EQ(run1.directory(), "W:\\CNR\\");
  EXPECT_EQ(run1.file(), "ALPHA.CNR") << "the type's extension is added, the name upper-cased";
  EXPECT_STREQ(run1.result.szFilter, "*.CNR");
  // Opening an existing, valid object file asks no questions.
  EXPECT_TRUE(pm::driver::messageBoxes().empty());
}

// The list shows A.B.CNR as A.B. Since the picker put that name into the field itself, the B is
// not taken for an extension and .CNR is added back; the same letters typed by hand would stay
// A.B.
TEST_F(FilePickerTest, ANameChosenFromTheListKeepsEveryPeriod) {
  auto picked = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    enterCnr(dlg);
    pm::driver::chooseItem(dlg, IDL_PICK_FILES, "A.B");
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "A.B");
    dlg.click(IDB_PICK_OK);
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.file(), "A.B.CNR");
}

TEST_F(FilePickerTest, AllFilesKeepTheirNamesAsTheyAre) {
  // Mode 5 is neither open, save nor save as, which gives the button its plain OK. With object
  // files off, W:\CNR gets into the directory list through the request's own search directories.
  auto req = request("*.*", 5, false);
  std::strcpy(req.szSearchDirs, "W:\\CNR;");
  auto picked = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.text(IDB_PICK_OK), "~OK");
    enterCnr(dlg);
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), (std::vector<std::string>{"A.B.CNR", "ALPHA.CNR", "BROKEN.CNR", "NOTES.TXT"}));
    // No file of this name is in the list, so the run also shows that this mode accepts a missing
    // file without a question.
    dlg.type("README");
    dlg.enter();
  });
  EXPECT_EQ(picked.rc, 1u) << "a plain selection does not ask whether the file exists";
  EXPECT_EQ(picked.file(), "README") << "no extension under *.*";
}

TEST_F(FilePickerTest, UnsupportedCharactersAreRefusedInOpenAndOfferedConvertedInSave) {
  // Compared as a whole, so blanks and line breaks of the message count as well as its words.
  const std::string refused =
      "Characters where detected that are unsupported by  \nthe some development tools.   AL-PHA!.CNR is not "
      "considered a valid filename.";
  auto open = run(request("*.CNR", PICKER_MODE_OPEN), [&](Window& dlg) {
    enterCnr(dlg);
    // MBID_ENTER returns to the name field; the run ends only through the Cancel click below.
    answerNext(MBID_ENTER);
    dlg.type("AL-PHA!");
    dlg.enter();
    // Runs after the script has returned, so the window is captured by copy. The expected text may
    // be captured by reference because it lives in the test body, which is still waiting in run.
    pm::driver::onIdle([dlg, &refused] {
      ASSERT_EQ(messageTexts(), std::vector<std::string>{refused});
      EXPECT_TRUE(dlg.hasFocus(IDE_PICK_NAME)) << "the dialog stays open on the name";
      dlg.click(IDB_PICK_CANCEL);
    });
  });
  EXPECT_EQ(open.rc, 0u);
  // The journal outlives the dialog, so caption and style can be checked after the run.
  auto box = pm::driver::messageBoxes().at(0);
  EXPECT_EQ(box.caption, "VORN:C++");
  // The masks pick out the icon and button bits; other style bits are not compared.
  EXPECT_EQ(box.style & (MB_ICONMASK | MB_BUTTONMASK), MB_QUERY | MB_ENTER);

  // Empties the journal, so that the count of one below covers the save alone.
  pm::driver::clearJournal();
  auto save = run(request("*.CNR", PICKER_MODE_SAVE), [&](Window& dlg) {
    enterCnr(dlg);
    // The box asks whether to enter a new name, so No means keeping the converted one, and the
    // save goes through.
    answerNext(MBID_NO);
    // The blank never reaches the field, leaving MY-NEWOBJ; with the extension added that is the
    // MY-NEWOBJ.CNR the message names.
    dlg.type("MY-NEW OBJ");
    dlg.enter();
  });
  EXPECT_EQ(save.rc, 1u);
  EXPECT_EQ(save.file(), "MY_NEWOBJ.CNR") << "a blank cannot be typed; '-' becomes '_'";
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_EQ(messageTexts()[0],
            "Characters where detected that are unsupported by  \nthe some development tools.  These characters were "
            "converted where possible or  \ndiscarded.  The file name was changed from MY-NEWOBJ.CNR to "
            "MY_NEWOBJ.CNR.   \nDo you want to enter a new filename?");
}

TEST_F(FilePickerTest, MissingFilesInOpenAndExistingFilesInSave) {
  // OK on "does not exist" quits the picker; Cancel goes back to the name.
  auto quitRun = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    enterCnr(dlg);
    answerNext(MBID_OK);
    dlg.type("GHOST");
    dlg.enter();
  });
  EXPECT_EQ(quitRun.rc, 0u);
  EXPECT_EQ(quitRun.result.usResult, 0);
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_EQ(messageTexts()[0],
            "The file W:\\CNR\\GHOST.CNR does not exist. \r\r    * Ok to quit \r    * Cancel to select another file.");

  // The overwrite run counts its own two boxes, so the box about the missing file has to go first.
  pm::driver::clearJournal();
  auto overwrite = run(request("*.CNR", PICKER_MODE_SAVE), [](Window& dlg) {
    enterCnr(dlg);
    // No leaves the dialog open with the name still in its field, so the later step needs only
    // another click on OK to raise the same question again.
    answerNext(MBID_NO);
    dlg.type("ALPHA");
    dlg.enter();
    pm::driver::onIdle([dlg] {
      answerNext(MBID_YES);
      dlg.click(IDB_PICK_OK);
    });
  });
  EXPECT_EQ(overwrite.rc, 1u) << "No stays, Yes overwrites";
  EXPECT_EQ(overwrite.file(), "ALPHA.CNR");
  // One box for each attempt, both with the same text.
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>(2, "The file W:\\CNR\\ALPHA.CNR already exists.  Do you wish to overwrite it?"));
}

TEST_F(FilePickerTest, ObjectFilesAreCheckedOnOpen) {
  auto picked = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    enterCnr(dlg);
    answerNext(MBID_OK);
    // Row 2 of A.B, ALPHA, BROKEN. Entering a row accepts the file at once, and the check of its
    // contents then refuses it; the picker stays open, so the script has to cancel.
    pm::driver::enterItem(dlg, IDL_PICK_FILES, 2);  // BROKEN
    pm::driver::onIdle([dlg] { dlg.click(IDB_PICK_CANCEL); });
  });
  EXPECT_EQ(picked.rc, 0u);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"W:\\CNR\\BROKEN.CNR is not a valid DBL file.  Error code = -1"});
}

TEST_F(FilePickerTest, WildcardsFilterTheListAndAnEmptyNameCancels) {
  auto picked = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    enterCnr(dlg);
    // Enter on a pattern lists instead of accepting. A* becomes A*.CNR, which matches A.B.CNR and
    // ALPHA.CNR but not BROKEN.CNR.
    dlg.type("A*");
    EXPECT_FALSE(dlg.enabled(IDB_PICK_OK)) << "a pattern is no name";
    dlg.enter();
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), (std::vector<std::string>{"A.B", "ALPHA"}))
        << "the pattern takes the type's extension";
    // Row 1 is W:\CNR, the directory already shown, so entering it only fills the list anew. The
    // names now stand with their extension.
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, 1);  // a refresh lists by the pattern alone
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), (std::vector<std::string>{"A.B.CNR", "ALPHA.CNR"}));
    pm::driver::chooseItem(dlg, IDL_PICK_FILES, "ALPHA.CNR");
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "ALPHA.CNR");
    dlg.click(IDB_PICK_OK);
  });
  EXPECT_EQ(picked.rc, 1u);
  // The extension is not added a second time, which would give ALPHA.CNR.CNR.
  EXPECT_EQ(picked.file(), "ALPHA.CNR") << "a name listed whole is taken whole";

  auto cancelled = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    dlg.type("X");
    // Typing a letter and erasing it leaves the field empty but counts as a keystroke, so the
    // Enter that follows is not passed over as the first one after opening. It reaches the default
    // button, which is Cancel while there is no name.
    dlg.press(VK_BACKSPACE);
    dlg.enter();
  });
  EXPECT_EQ(cancelled.rc, 0u);
  // Covers both runs, as the journal was not cleared between them.
  EXPECT_TRUE(pm::driver::messageBoxes().empty());
}

TEST_F(FilePickerTest, TheFirstListedTypeIsPreselectedAndTooLongTypesAreLeftOut) {
  auto req = request("*.CNR", PICKER_MODE_OPEN);
  // The list box sorts its rows, but the preselected type is the first one in this string, *.NBK.
  // It takes precedence over the request's own filter *.CNR.
  req.pszTypes = "*.NBK;*.CNR;*.TOOLONG;*.BMP";
  auto picked = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_PICK_TYPES), (std::vector<std::string>{"*.BMP", "*.CNR", "*.NBK"}));
    EXPECT_EQ(dlg.text(IDL_PICK_TYPES), "*.NBK");
    enterCnr(dlg);
    EXPECT_TRUE(dlg.items(IDL_PICK_FILES).empty()) << "no notebook objects";
    // Choosing a type lists the current directory again under the new filter, without entering it
    // anew.
    pm::driver::chooseItem(dlg, IDL_PICK_TYPES, "*.CNR");
    EXPECT_EQ(dlg.itemCount(IDL_PICK_FILES), 3);
    // The focus has to leave the type list before typing, or the letters would go there.
    dlg.focus(IDE_PICK_NAME);
    dlg.type("ALPHA");
    dlg.enter();
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.file(), "ALPHA.CNR");
  // The result names the type chosen last, not the one preselected.
  EXPECT_STREQ(picked.result.szFilter, "*.CNR");
}

TEST_F(FilePickerTest, SaveAsWithAnInitialPathInTheEnvironmentStartsFreeThere) {
  auto req = request("*.CNR", PICKER_MODE_SAVEAS);
  std::strcpy(req.szInitialPath, "W:\\CNR\\SUB\\DRAFT.OLD.CNR");
  // The folder has to exist before the picker opens; an initial folder that cannot be entered
  // leaves the picker in the working directory instead.
  std::filesystem::create_directories(hostFolder() / "CNR" / "SUB");
  auto picked = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.text(IDB_PICK_OK), "Save ~as");
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "DRAFT.OLD");
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\CNR\\SUB");
    // The environment box stays checked although the location is a folder outside the list, so the
    // box does not say that the location is one of the environment's directories.
    EXPECT_EQ(dlg.checked(IDC_PICK_ENVIRONMENT), 1) << "W:\\CNR\\SUB is no environment directory";
    EXPECT_EQ(dlg.defaultButton(), IDB_PICK_OK);
    // A click, because an Enter as the first key after opening would be passed over.
    dlg.click(IDB_PICK_OK);
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.directory(), "W:\\CNR\\SUB\\");
  // DRAFT.OLD holds a period, but it is the name the picker showed, so it still gets .CNR.
  EXPECT_EQ(picked.file(), "DRAFT.OLD.CNR") << "the extension shown away comes back";

  // Reuses the request with only the path changed. The lower-case spelling checks that the
  // comparison with the environment ignores case.
  std::strcpy(req.szInitialPath, "w:\\cnr\\alpha.cnr");
  auto again = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.checked(IDC_PICK_ENVIRONMENT), 0) << "an environment directory opens in free mode";
    EXPECT_TRUE(dlg.enabled(IDL_PICK_DRIVES));
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\CNR");
    // Free mode shows a tree: the root, the folders down to the current one, then its subfolders,
    // each level indented by two more blanks. Scripts have to pass the blanks when they choose a
    // row by its text.
    EXPECT_EQ(dlg.items(IDL_PICK_DIRS), (std::vector<std::string>{"W:\\", "  CNR", "    SUB"}));
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "alpha");
    // ALPHA.CNR exists, so saving under its name asks before overwriting.
    answerNext(MBID_YES);
    dlg.click(IDB_PICK_OK);
  });
  EXPECT_EQ(again.rc, 1u);
  EXPECT_EQ(again.file(), "ALPHA.CNR");
}

TEST_F(FilePickerTest, DescriptionsStandFromColumnFifteenAndTheNameIsTakenAlone) {
  auto picked = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    enterCnr(dlg);
    EXPECT_FALSE(dlg.visible(IDC_PICK_DESCRIPTIONS)) << "the template hides the box";
    // A designer that offers descriptions shows the box.
    WinShowWindow(dlg.item(IDC_PICK_DESCRIPTIONS), TRUE);
    dlg.click(IDC_PICK_DESCRIPTIONS);
    EXPECT_EQ(dlg.checked(IDC_PICK_DESCRIPTIONS), 1);
    // Only a valid object file has a description to show.
    EXPECT_EQ(dlg.items(IDL_PICK_FILES),
              (std::vector<std::string>{"A.B", "ALPHA          The alpha container", "BROKEN"}));
    // The row is chosen by its full text, but only the part in front of the description goes into
    // the name field.
    pm::driver::chooseItem(dlg, IDL_PICK_FILES, "ALPHA          The alpha container");
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "ALPHA");
    // Switching descriptions off fills the list again but leaves the name field alone, so OK still
    // accepts ALPHA.
    dlg.click(IDC_PICK_DESCRIPTIONS);
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), (std::vector<std::string>{"A.B", "ALPHA", "BROKEN"}));
    dlg.click(IDB_PICK_OK);
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.file(), "ALPHA.CNR");
}

// The picker opens with its suppression set: an Enter that reaches the name
// field before any other keystroke or a change of focus is passed over.
TEST_F(FilePickerTest, TheFirstEnterAfterOpeningIsPassedOver) {
  auto req = request("*.CNR", PICKER_MODE_SAVEAS);
  // The initial path fills the name field and makes OK the default button. An Enter that got
  // through would save at once, without a question, as no such file exists; the window still being
  // there shows that it did not.
  std::strcpy(req.szInitialPath, "W:\\CNR\\SUB\\DRAFT.CNR");
  std::filesystem::create_directories(hostFolder() / "CNR" / "SUB");
  auto picked = run(req, [](Window& dlg) {
    EXPECT_TRUE(dlg.hasFocus(IDE_PICK_NAME));
    dlg.enter();
    pm::driver::onIdle([dlg] {
      EXPECT_TRUE(WinIsWindow(0, dlg.hwnd())) << "the first Enter is passed over";
      // The second Enter is no longer held back and accepts the preset name.
      dlg.enter();
    });
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.file(), "DRAFT.CNR");
}

// A bare top-level window that records the UM_NEW_DIRECTORY messages sent to it. The window lives
// as long as the probe, so a probe has to outlast the picker run that may write to its handle.
class MainWindowProbe {
 public:
  explicit MainWindowProbe(HAB hab, PCSZ title) {
    WinRegisterClass(hab, "PICKERMAIN", proc, 0, 0);
    hwnd_ =
        WinCreateWindow(HWND_DESKTOP, "PICKERMAIN", title, 0, 0, 0, 10, 10, NULLHANDLE, HWND_TOP, 7, nullptr, nullptr);
  }
  ~MainWindowProbe() { WinDestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  // Static because the window procedure is a plain function without an instance. All probes share
  // the list, so each entry carries the handle that received it, and a test clears the list before
  // it counts.
  static inline std::vector<std::pair<HWND, std::string>> received;

 private:
  static MRESULT proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The two parameters are read as strings, first the filter and then the directory, and copied
    // while the message is being handled. A save in W:\OTHER is recorded as "*.CNR|W:\OTHER".
    if (msg == UM_NEW_DIRECTORY)
      received.emplace_back(hwnd, std::string(static_cast<PCSZ>(mp1)) + "|" + static_cast<PCSZ>(mp2));
    // Recorded messages go on to the default handling like the others.
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  HWND hwnd_;
};

TEST_F(FilePickerTest, FreeModeTellsTheRegisteredWorkbenchWindowOfANewDirectory) {
  // Two windows of the same class, of which only the first is registered. The second carries a
  // title that a search by title could pick, so the handle checked below shows which way the
  // picker found its target.
  MainWindowProbe registered(hab_, "Workbench");
  MainWindowProbe impostor(hab_, "VORN:C++ Workbench");
  ztsRegisterMainWindow(registered.hwnd());
  MainWindowProbe::received.clear();

  auto req = request("*.CNR", PICKER_MODE_SAVE);
  req.fFreeBrowse = 1;
  auto outside = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.checked(IDC_PICK_ENVIRONMENT), 0);
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\OTHER") << "free mode starts in the current directory";
    // W:\OTHER is not in the environment of *.CNR, so accepting a file there is what triggers the
    // message.
    dlg.type("FRESH");
    dlg.enter();
  });
  EXPECT_EQ(outside.rc, 1u);
  EXPECT_EQ(outside.directory(), "W:\\OTHER\\");
  ASSERT_EQ(MainWindowProbe::received.size(), 1u);
  EXPECT_EQ(MainWindowProbe::received[0].first, registered.hwnd()) << "never a window found by its title";
  EXPECT_EQ(MainWindowProbe::received[0].second, "*.CNR|W:\\OTHER");

  // Inside the environment nothing is told; descending through the tree.
  MainWindowProbe::received.clear();
  auto inside = run(req, [](Window& dlg) {
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, 0);  // W:\ .
    auto dirs = dlg.items(IDL_PICK_DIRS);
    // The list now shows the root with its subfolders, so CNR stands one level down, behind two
    // blanks.
    auto at = std::find(dirs.begin(), dirs.end(), "  CNR");
    ASSERT_NE(at, dirs.end());
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, static_cast<LONG>(at - dirs.begin()));
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\CNR");
    dlg.type("FRESH");
    dlg.enter();
  });
  EXPECT_EQ(inside.rc, 1u);
  EXPECT_EQ(inside.directory(), "W:\\CNR\\");
  // W:\CNR is an environment directory, so the save succeeds without a message to the window.
  EXPECT_TRUE(MainWindowProbe::received.empty());
  // Withdrawn before the probes are destroyed at the end of the test, so that the registration
  // does not keep the handle of a window that is gone.
  ztsRegisterMainWindow(NULLHANDLE);
}

TEST_F(FilePickerTest, FreeModeChangesDrivesAndTheEnvironmentBoxSwitchesModes) {
  auto req = request("*.CNR", PICKER_MODE_SAVE);
  req.fFreeBrowse = 1;
  auto picked = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_PICK_DRIVES), (std::vector<std::string>{"D:", "T:", "W:"}));
    EXPECT_EQ(dlg.text(IDL_PICK_DRIVES), "W:");
    // Choosing a drive goes to its root; D: has no subfolders, so the tree is the single row D:\.
    pm::driver::chooseItem(dlg, IDL_PICK_DRIVES, "D:");
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "D:\\");
    EXPECT_EQ(dlg.items(IDL_PICK_DIRS), std::vector<std::string>{"D:\\"});
    // Switching back does not stay on D: but returns to the working directory, the first row of
    // the environment list.
    dlg.click(IDC_PICK_ENVIRONMENT);  // back to the environment
    EXPECT_FALSE(dlg.enabled(IDL_PICK_DRIVES));
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\WORK");
    // The click has taken the focus away from the name field, so it is put back before typing.
    dlg.focus(IDE_PICK_NAME);
    dlg.type("X");
    dlg.enter();
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.directory(), "W:\\WORK\\");
}

TEST_F(FilePickerTest, DirectoriesAndDrivesThatCannotBeEnteredAreReported) {
  auto req = request("*.TXT", PICKER_MODE_OPEN, false);
  // The first directory lies on a drive that does not exist. It is listed all the same, since the
  // list is not checked until a row is entered.
  std::strcpy(req.szSearchDirs, "Q:\\NOWHERE;W:\\CNR;");
  auto picked = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_PICK_DIRS), (std::vector<std::string>{"W:\\WORK", "Q:\\NOWHERE", "W:\\CNR"}));
    answerNext(MBID_OK);
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, 1);
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\WORK") << "the previous directory stays";
    // The selection goes back to row 0, W:\WORK, so that list and location agree again after the
    // failure.
    EXPECT_EQ(dlg.selection(IDL_PICK_DIRS), 0);
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, 2);
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), std::vector<std::string>{"NOTES"});
    // Closing the window counts as a cancel and returns 0.
    dlg.close();
  });
  EXPECT_EQ(picked.rc, 0u);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  // When the drive itself is missing the message names the drive; a missing folder on an existing
  // drive is reported as a directory, as the second run shows.
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "Drive Q not found.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].style & MB_ICONMASK, MB_WARNING);

  pm::driver::clearJournal();
  auto cnr = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    answerNext(MBID_OK);
    pm::driver::enterItem(dlg, IDL_PICK_DIRS, 2);  // W:\MISSING
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\WORK");
    dlg.click(IDB_PICK_CANCEL);
  });
  EXPECT_EQ(cnr.rc, 0u);
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"Directory W:\\MISSING not found."});
}

TEST_F(FilePickerTest, APathLongerThanTheResultFieldsIsRefused) {
  // A directory of 240 characters: with a name of 20 the path does not fit
  // the caller's 256-character fields.
  std::string deep = std::string(120, 'D');
  std::filesystem::create_directories(hostFolder() / deep / std::string(116, 'E'));
  std::string dir = "W:\\" + deep + "\\" + std::string(116, 'E');
  ASSERT_EQ(dir.size(), 240u);
  auto req = request("*.CNR", PICKER_MODE_SAVEAS);
  // With \X.CNR the initial path has 246 characters and still fits its field, so the picker can
  // start in the folder.
  std::strcpy(req.szInitialPath, (dir + "\\X.CNR").c_str());
  auto picked = run(req, [&](Window& dlg) {
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), dir);
    answerNext(MBID_OK);
    // The typed text replaces the preset X. Sixteen letters and .CNR make 20, and 240 + 1 + 20 =
    // 261 is more than the 255 characters a field holds beside its terminator.
    dlg.type("ABCDEFGHIJKLMNOP");
    dlg.enter();
    pm::driver::onIdle([dlg] {
      EXPECT_TRUE(dlg.hasFocus(IDE_PICK_NAME));
      dlg.click(IDB_PICK_CANCEL);
    });
  });
  EXPECT_EQ(picked.rc, 0u);
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_EQ(messageTexts()[0],
            dir + "\\ABCDEFGHIJKLMNOP.CNR is not a valid filename.  Do you want to enter a new filename?");
}

// The message shows .HIDDEN without .CNR, because the typed period already counts as the start of
// an extension. The picker stays open after the box, hence the close in the idle step.
TEST_F(FilePickerTest, ALeadingPeriodIsRefused) {
  auto picked = run(request("*.CNR", PICKER_MODE_SAVE), [](Window& dlg) {
    answerNext(MBID_ENTER);
    dlg.type(".HIDDEN");
    dlg.enter();
    pm::driver::onIdle([dlg] { dlg.close(); });
  });
  EXPECT_EQ(picked.rc, 0u);
  EXPECT_EQ(messageTexts(),
            std::vector<std::string>{"File name .HIDDEN is invalid.  File names can not start with a period."});
}

TEST_F(FilePickerTest, FillFileListBoxReportsEmptySpecsAndMisses) {
  // The list function is called directly here, but it needs the open dialog, whose list box it
  // fills.
  auto picked = run(request("*.CNR", 5), [](Window& dlg) {
    enterCnr(dlg);
    // Arrays rather than literals, because the function is handed writable character pointers.
    char cnr[] = "*.CNR";
    char empty[] = "";
    char none[] = "*.XYZ";
    char pattern[] = "AL*.CNR";
    EXPECT_EQ(xvFillFileListBox(dlg.hwnd(), empty, IDL_PICK_FILES, nullptr), -1);
    // W:\CNR had filled the list before, so the count of zero shows that a search without a match
    // also empties it.
    EXPECT_NE(xvFillFileListBox(dlg.hwnd(), none, IDL_PICK_FILES, nullptr), 0);
    EXPECT_EQ(dlg.itemCount(IDL_PICK_FILES), 0);
    // The pattern decides which files are found, while the name is still shown without its
    // extension: AL*.CNR finds ALPHA.CNR and lists ALPHA.
    EXPECT_EQ(xvFillFileListBox(dlg.hwnd(), cnr, IDL_PICK_FILES, pattern), 0);
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), std::vector<std::string>{"ALPHA"});
    dlg.click(IDB_PICK_CANCEL);
  });
  EXPECT_EQ(picked.rc, 0u);
}

TEST_F(FilePickerTest, HelpComesFromTheHelpTableAndItsLackIsReported) {
  auto withHelp = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    // The name field has the focus when the dialog opens, so it is that field's panel the request
    // brings up.
    dlg.help();
    dlg.click(IDB_PICK_CANCEL);
  });
  EXPECT_EQ(withHelp.rc, 0u);
  auto help = pm::driver::helpRequests();
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back().panel, 8010u) << "the name field's panel";
  EXPECT_EQ(help.back().title, "File Picker Help");

  pm::win::setHelpPath("");
  // Queued before the run because the box comes up without any action of the script. The picker
  // still opens afterwards, and the script only has to cancel it.
  pm::driver::answerMessageBox(MBID_OK);
  auto withoutHelp = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) { dlg.click(IDB_PICK_CANCEL); });
  EXPECT_EQ(withoutHelp.rc, 0u);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, "No help is available.");
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "File Picker Help");
}

TEST_F(FilePickerTest, TheLumEditionHasNoDrivesAndNoEnvironmentBox) {
  // Reopens the workbench with the other edition's settings before the picker is called, since the
  // picker takes its layout and message captions from there.
  open(dlgtest::workbenchIni(2));
  auto picked = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    // Checked by visibility: the controls can still be asked for, they are only not shown.
    for (USHORT id : {IDC_PICK_ENVIRONMENT, IDT_PICK_DRIVE, IDL_PICK_DRIVES}) EXPECT_FALSE(dlg.visible(id)) << id;
    EXPECT_FALSE(dlg.visible(IDC_PICK_DESCRIPTIONS));
    // Cancel on the question about a missing file goes back to the name, so the dialog has to be
    // cancelled separately.
    answerNext(MBID_CANCEL);
    dlg.type("NONE");
    dlg.enter();
    pm::driver::onIdle([dlg] { dlg.click(IDB_PICK_CANCEL); });
  });
  EXPECT_EQ(picked.rc, 0u);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "VORN:Lum");
}

// The keyboard paths a person takes through the picker: Enter on a list or a
// combination box acts there and never reaches the dialog's default button.
TEST_F(FilePickerTest, EnterOnADirectoryEntersItAndKeepsThePickerOpen) {
  // Save with a typed name: the Enter that enters W:\CNR must not accept.
  auto saved = run(request("*.CNR", PICKER_MODE_SAVE), [](Window& dlg) {
    // A name is there before the directory is chosen, so OK is the default button. An Enter that
    // slipped through to it would save in W:\WORK instead of entering W:\CNR.
    dlg.type("FRESH");
    // Choosing only selects the row and leaves the focus on the list; it is the Enter that follows
    // that changes the directory.
    pm::driver::chooseItem(dlg, IDL_PICK_DIRS, "W:\\CNR");
    dlg.enter();
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "Enter on a directory does not accept";
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\CNR");
    EXPECT_TRUE(dlg.hasFocus(IDE_PICK_NAME)) << "the name field takes the focus after the change";
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "FRESH");
    dlg.enter();
  });
  EXPECT_EQ(saved.rc, 1u);
  EXPECT_EQ(saved.directory(), "W:\\CNR\\");
  EXPECT_EQ(saved.file(), "FRESH.CNR");

  // Free mode with no name: the Enter that enters W:\ must not cancel.
  auto req = request("*.CNR", PICKER_MODE_OPEN);
  req.fFreeBrowse = 1;
  auto free = run(req, [](Window& dlg) {
    pm::driver::chooseItem(dlg, IDL_PICK_DIRS, "W:\\");
    dlg.enter();
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "Enter on a directory does not cancel";
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\");
    auto dirs = dlg.items(IDL_PICK_DIRS);
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "  CNR"), dirs.end());
    // The focus went to the name field after the first change, so the list has to be chosen again
    // before the next Enter.
    pm::driver::chooseItem(dlg, IDL_PICK_DIRS, "  CNR");
    dlg.enter();
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\CNR");
    dlg.type("ALPHA");
    dlg.enter();
  });
  EXPECT_EQ(free.rc, 1u);
  EXPECT_EQ(free.directory(), "W:\\CNR\\");
  EXPECT_EQ(free.file(), "ALPHA.CNR");
  EXPECT_TRUE(pm::driver::messageBoxes().empty());
}

// On the file list Enter does what entering a row does: it takes the name and accepts it in one
// step, in contrast to the directory list.
TEST_F(FilePickerTest, EnterOnAFileAcceptsIt) {
  auto picked = run(request("*.CNR", PICKER_MODE_OPEN), [](Window& dlg) {
    enterCnr(dlg);
    pm::driver::chooseItem(dlg, IDL_PICK_FILES, "ALPHA");
    dlg.enter();
  });
  EXPECT_EQ(picked.rc, 1u);
  EXPECT_EQ(picked.file(), "ALPHA.CNR");
}

TEST_F(FilePickerTest, ADriveOrATypeChosenWithTheKeyboardIsTakenAndThePickerStaysOpen) {
  auto req = request("*.CNR", PICKER_MODE_SAVE);
  req.fFreeBrowse = 1;
  // The initial path puts the picker on D:, so that one Down leads to the next drive in the list,
  // T:.
  std::strcpy(req.szInitialPath, "D:\\NEW.CNR");
  auto drive = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.text(IDL_PICK_DRIVES), "D:");
    dlg.focus(IDL_PICK_DRIVES);
    dlg.press(VK_DOWN);
    // No name was typed here either, so staying open depends on the drive list handling the Enter
    // itself.
    dlg.enter();
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "Enter on the drive list does not cancel";
    EXPECT_EQ(dlg.text(IDL_PICK_DRIVES), "T:");
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "T:\\");
    // After the drive change the focus is set by hand, since the typed name has to reach the name
    // field.
    dlg.focus(IDE_PICK_NAME);
    dlg.type("FRESH");
    dlg.enter();
  });
  EXPECT_EQ(drive.rc, 1u);
  EXPECT_EQ(drive.directory(), "T:\\");

  auto typed = request("*.BMP", PICKER_MODE_OPEN, false);
  // The list ends in a semicolon, which is accepted and adds no problem for moving down to *.CNR.
  typed.pszTypes = "*.BMP;*.CNR;";
  std::strcpy(typed.szSearchDirs, "W:\\CNR;");
  auto type = run(typed, [](Window& dlg) {
    enterCnr(dlg);
    // W:\CNR holds no *.BMP files, so the names that appear after the type change can only come
    // from the new filter.
    EXPECT_TRUE(dlg.items(IDL_PICK_FILES).empty());
    dlg.focus(IDL_PICK_TYPES);
    dlg.press(VK_DOWN);
    dlg.enter();
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "Enter on the type list does not cancel";
    EXPECT_EQ(dlg.text(IDL_PICK_TYPES), "*.CNR");
    EXPECT_EQ(dlg.items(IDL_PICK_FILES), (std::vector<std::string>{"A.B", "ALPHA", "BROKEN"}));
    dlg.focus(IDE_PICK_NAME);
    dlg.type("ALPHA");
    dlg.enter();
  });
  EXPECT_EQ(type.rc, 1u);
  EXPECT_EQ(type.file(), "ALPHA.CNR");
  EXPECT_STREQ(type.result.szFilter, "*.CNR");
}

// A folder another drive's initial path names that cannot be made current
// leaves the picker on the environment's folder: the list, the location and
// the accepted path all name it.
TEST_F(FilePickerTest, AnInitialFolderThatCannotBeEnteredGivesTheDriveBack) {
  // The file sits in the root of D:, under the very name the initial path ends with. If the picker
  // stayed on D: after failing to enter NOPE, the file would turn up in the list.
  ASSERT_EQ(pm::dos::writeFileBytes("D:\\ONLYD.CNR", "only on D"), NO_ERROR);
  auto req = request("*.CNR", PICKER_MODE_SAVEAS);
  std::strcpy(req.szInitialPath, "D:\\NOPE\\ONLYD.CNR");
  auto picked = run(req, [](Window& dlg) {
    EXPECT_EQ(dlg.checked(IDC_PICK_ENVIRONMENT), 1);
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\WORK");
    EXPECT_TRUE(dlg.items(IDL_PICK_FILES).empty()) << "the files of W:\\WORK, not of D:\\";
    // The name part of the initial path is kept although its folder was given up.
    EXPECT_EQ(dlg.text(IDE_PICK_NAME), "ONLYD");
    dlg.click(IDB_PICK_OK);
  });
  EXPECT_EQ(picked.rc, 1u);
  // The accepted path follows the location shown, not the initial path: W:\WORK and not D:\NOPE.
  EXPECT_EQ(picked.directory(), "W:\\WORK\\");
  EXPECT_EQ(picked.file(), "ONLYD.CNR");
  EXPECT_TRUE(pm::driver::messageBoxes().empty());
}

TEST_F(FilePickerTest, FreeModeNamesTheFolderThatCannotBeEntered) {
  // Created before the picker opens, so that the folder is in the tree when the list is filled.
  std::filesystem::create_directories(hostFolder() / "OTHER" / "GONE");
  auto req = request("*.CNR", PICKER_MODE_OPEN);
  req.fFreeBrowse = 1;
  auto picked = run(req, [this](Window& dlg) {
    EXPECT_EQ(dlg.items(IDL_PICK_DIRS), (std::vector<std::string>{"W:\\", "  OTHER", "    GONE"}));
    // Removed only after the list was filled, so the row is still there but can no longer be
    // entered. The script captures this to reach the host folder.
    std::filesystem::remove(hostFolder() / "OTHER" / "GONE");
    answerNext(MBID_OK);
    pm::driver::chooseItem(dlg, IDL_PICK_DIRS, "    GONE");
    dlg.enter();
    EXPECT_EQ(dlg.text(IDE_PICK_LOCATION), "W:\\OTHER");
    dlg.escape();
  });
  EXPECT_EQ(picked.rc, 0u);
  // The message gives the full path, put together from the indented rows W:\, OTHER and GONE,
  // while the location stays at W:\OTHER.
  EXPECT_EQ(messageTexts(), std::vector<std::string>{"Directory W:\\OTHER\\GONE not found."});
}

// A dialog that cannot run is a failure, whatever the caller's block held.
TEST_F(FilePickerTest, APickerThatCannotRunAnswersNoFile) {
  FilePickerRequest req = request("*.CNR", PICKER_MODE_OPEN);
  req.hwndOwner = owner_;
  FilePickerResult res{};
  // The block is made to look like an earlier success, so a picker that fails without resetting
  // usResult would be taken for one that found OLD.CNR.
  res.usResult = 1;
  std::strcpy(res.szDirectory, "W:\\CNR\\");
  std::strcpy(res.szFileName, "OLD.CNR");
  ULONG rc = 99;
  // Joined at once, so rc and the block are read only after the thread has finished writing them.
  // The call bypasses run because no dialog appears for a script to work on.
  std::thread([&] { rc = xvInvokePicker(&req, &res); }).join();  // a thread without a message queue
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(res.usResult, 0);
  EXPECT_STREQ(res.szFileName, "OLD.CNR") << "the caller's old name is left as it was";
}

TEST_F(FilePickerTest, WithoutAWorkbenchNothingIsShownButTheReason) {
  // Closed before the call, so the picker finds no system information and gives up before any
  // dialog appears; the box with the reason is the only thing to answer.
  closeWorkbench();
  FilePickerRequest req = request("*.CNR", PICKER_MODE_OPEN);
  req.hwndOwner = owner_;
  FilePickerResult res{};
  pm::driver::answerMessageBox(MBID_OK);
  EXPECT_EQ(xvInvokePicker(&req, &res), 0u);
  ASSERT_EQ(messageTexts().size(), 1u);
  EXPECT_EQ(messageTexts()[0], "Unable to access shared memory for system info.  File picker could not be invoked.");
}

}  // namespace
