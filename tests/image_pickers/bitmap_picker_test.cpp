// The bitmap picker as a modal dialog and as a page, worked as a person does.
#include <gtest/gtest.h>

#include "image_env.h"
#include "pm/modules.h"
#include "zts_start.h"

namespace {

using imgtest::widthOf;
using pm::driver::Window;

// Drives the bitmap picker through ztGetBitmapFunc, either as a modal dialog or as a page in a
// notebook. For the modal form a script is registered first and runs inside the call, so the block
// can be checked only after the call returns. The page form returns at once; the test then works
// the page window directly and reads its state with ztGetInfoFromBitmapPage. Images handed out
// belong to the test, which deletes them before expectNothingLeft looks for leftovers.
class BitmapPickerTest : public imgtest::ImageDialogTest {
 protected:
  // Registering the script has to come before the call, because a modal ztGetBitmapFunc comes back
  // only when the dialog has ended. A script must therefore finish by clicking OK or Cancel or by
  // closing the dialog. The return value is 0 for each of these; acceptance shows in b.usResult.
  LONG runModal(BitmapPickerBlock& b, pm::driver::DialogAction script) {
    pm::driver::onDialog(DLG_BITMAP_PICKER, std::move(script));
    return ztGetBitmapFunc(&b);
  }
};

// Callers may bind to the library by name or by number, so both routes must lead to the same
// address.
TEST_F(BitmapPickerTest, EveryPickerExportResolvesByNameAndOrdinal) {
  HMODULE hmod = NULLHANDLE;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "ZTCOMMON", &hmod), NO_ERROR);
  // The numbers are fixed pairs with the names: 1 to 7 for the icon side and 20 to 26 for the
  // bitmap side. Renumbering an export breaks programs that import by ordinal.
  const std::pair<const char*, ULONG> exports[] = {
      {"ztGetIconFunc", 1},          {"ztfnLookIconWndProc", 2},       {"ztExtractIconFunc", 3},
      {"ztfnExtractIconWndProc", 4}, {"IcoEntryFieldProc", 5},         {"ManIcoEntryFieldProc", 6},
      {"ztGetInfoFromIconPage", 7},  {"ztGetBitmapFunc", 20},          {"ztfnLookBitmapWndProc", 21},
      {"ztExtractBitmapFunc", 22},   {"ztfnExtractBitmapWndProc", 23}, {"BmpEntryFieldProc", 24},
      {"ManBmpEntryFieldProc", 25},  {"ztGetInfoFromBitmapPage", 26}};
  for (const auto& [name, ordinal] : exports) {
    PFN byOrdinal = nullptr, byName = nullptr;
    ASSERT_EQ(DosQueryProcAddr(hmod, ordinal, nullptr, &byOrdinal), NO_ERROR) << name;
    // Ordinal 0 makes DosQueryProcAddr look the name up; with any other ordinal, as in the query
    // before, the name is not used.
    ASSERT_EQ(DosQueryProcAddr(hmod, 0, name, &byName), NO_ERROR) << name;
    EXPECT_EQ(byOrdinal, byName) << name;
  }
  DosFreeModule(hmod);
}

TEST_F(BitmapPickerTest, WithoutSystemBitmapsOkFollowsTheFileNameAlone) {
  auto b = bitmapBlock();
  b.fNoSystem = 1;
  // Neither 0 nor 1, so the 1 expected at the end must have been written by the picker.
  b.usResult = 7;
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       EXPECT_EQ(dlg.title(), "Select a bit map");
                       // With fNoSystem set the list has no rows at all, not even "None", and is
                       // disabled, which leaves the file name as the one thing that can enable OK.
                       EXPECT_EQ(dlg.itemCount(IDC_BMP_SYSTEM), 0);
                       EXPECT_FALSE(dlg.enabled(IDC_BMP_SYSTEM));
                       EXPECT_FALSE(dlg.enabled(IDT_BMP_SYSTEM));
                       EXPECT_FALSE(dlg.enabled(DID_OK));
                       // While OK is disabled Cancel is the default button; the role moves to OK
                       // as soon as a name is typed.
                       EXPECT_EQ(dlg.defaultButton(), IDB_BMP_CANCEL);
                       EXPECT_EQ(dlg.presParamText(IDE_BMP_NAME, PP_FONTNAMESIZE), "8.Helv");
                       dlg.typeInto(IDE_BMP_NAME, "LOGO.BMP");
                       EXPECT_TRUE(dlg.enabled(DID_OK));
                       EXPECT_EQ(dlg.defaultButton(), DID_OK);
                       // No Enter was pressed in the name field, yet the block must come back with
                       // the 4-wide image of LOGO.BMP.
                       dlg.click(DID_OK);
                     }),
            0);
  EXPECT_EQ(b.usResult, 1);
  EXPECT_EQ(b.bKind, PICKER_KIND_FILE);
  EXPECT_EQ(b.bFromFile, 1);
  // The name comes back as it was typed, and the folder in which the file was found is reported
  // separately in szDirectory.
  EXPECT_STREQ(b.szFileName, "LOGO.BMP");
  EXPECT_STREQ(b.szDirectory, "W:\\OTHER\\");
  EXPECT_EQ(widthOf(b.hbmImage), 4u);
  EXPECT_EQ(b.hwndHelp, NULLHANDLE) << "the help instance went with the dialog";
  GpiDeleteBitmap(b.hbmImage);
  expectNothingLeft();
}

// OK hands out the image of the choice: the system bitmap wins over the
// previewed file.
TEST_F(BitmapPickerTest, AFileAndASystemBitmapPreviewTheFileAndOkGivesTheSystemBitmap) {
  auto b = bitmapBlock();
  std::strcpy(b.szFileName, "LOGO.BMP");
  // Id 16 is the row SBMP_FILE, as the checks on the list text and on szSystemName show. File and
  // system bitmap are both set to see which one wins where.
  b.usSystemId = 16;
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       // "None" at index 0 plus 44 system bitmaps make 45 rows, so index 44 is the
                       // last one.
                       EXPECT_EQ(dlg.itemCount(IDC_BMP_SYSTEM), 45);
                       EXPECT_EQ(dlg.items(IDC_BMP_SYSTEM)[0], "None");
                       EXPECT_EQ(dlg.items(IDC_BMP_SYSTEM)[44], "SBMP_TREEMINUS");
                       EXPECT_EQ(dlg.text(IDC_BMP_SYSTEM), "SBMP_FILE");
                       EXPECT_EQ(widthOf(dlg.staticHandle(IDI_BMP_PREVIEW)), 4u) << "the file is previewed";
                       // Edit depends on a file being named: it is enabled here, but disabled in
                       // the next test, where only a system row is preselected.
                       EXPECT_TRUE(dlg.enabled(IDB_BMP_EDIT));
                       dlg.click(DID_OK);
                     }),
            0);
  EXPECT_EQ(b.bKind, PICKER_KIND_SYSTEM);
  EXPECT_EQ(b.bFromFile, 0);
  EXPECT_STREQ(b.szSystemName, "SBMP_FILE");
  EXPECT_EQ(b.usSystemId, 16);
  auto info = pm::win::bitmapInfo(b.hbmImage);
  ASSERT_TRUE(info);
  // The systemId tells the images apart: 16 can only be the system bitmap, while the 4-wide
  // preview came from LOGO.BMP.
  EXPECT_EQ(info->systemId, 16u) << "the system bitmap, not the last preview";
  GpiDeleteBitmap(b.hbmImage);
  expectNothingLeft();
}

// A default row is a suggestion and not yet a choice: the list shows it, but preview, OK and Edit
// behave as if nothing were selected until the person picks a row.
TEST_F(BitmapPickerTest, NothingChosenPreselectsTheDefaultRowAndCancelReportsNoAcceptance) {
  auto b = bitmapBlock();
  b.usDefaultSystemId = 17;
  b.usResult = 1;  // left from an earlier OK
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       EXPECT_EQ(dlg.text(IDC_BMP_SYSTEM), "SBMP_FOLDER");
                       auto shown = pm::win::bitmapInfo(dlg.staticHandle(IDI_BMP_PREVIEW));
                       ASSERT_TRUE(shown);
                       // An id of 0 means the image shown is not a system bitmap, although the
                       // list already reads SBMP_FOLDER, which is id 17.
                       EXPECT_EQ(shown->systemId, 0u) << "the placeholder until the person acts";
                       EXPECT_FALSE(dlg.enabled(DID_OK));
                       EXPECT_FALSE(dlg.enabled(IDB_BMP_EDIT));
                       // Picking a row by hand turns it into a choice: OK is enabled and the
                       // preview changes to id 15.
                       pm::driver::chooseItem(dlg, IDC_BMP_SYSTEM, "SBMP_DRIVE");
                       EXPECT_TRUE(dlg.enabled(DID_OK));
                       EXPECT_EQ(pm::win::bitmapInfo(dlg.staticHandle(IDI_BMP_PREVIEW))->systemId, 15u);
                       dlg.click(IDB_BMP_CANCEL);
                     }),
            0);
  EXPECT_EQ(b.usResult, 0);
  // Cancel came after a valid choice, so this also checks that the previewed bitmap is not handed
  // out.
  EXPECT_EQ(b.hbmImage, 0u);
  expectNothingLeft();

  // The stale 1 is put back so that closing the window has to clear it by itself, apart from the
  // Cancel path.
  b.usResult = 1;
  ASSERT_EQ(runModal(b, [](Window& dlg) { dlg.close(); }), 0);
  EXPECT_EQ(b.usResult, 0) << "closing is no acceptance either";
  expectNothingLeft();
}

// Three ways to end up with a preview are taken in turn: Enter, leaving the field, and a name that
// leads to no image. Each step uses a file of another width, so a stale preview would show.
TEST_F(BitmapPickerTest, EnterAndLeavingTheNameFieldLoadThePreviewAndABlankIsNotTaken) {
  auto b = bitmapBlock();
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       // Kept for comparison: after each unusable file the control must still hold
                       // this very handle.
                       const ULONG placeholder = dlg.staticHandle(IDI_BMP_PREVIEW);
                       // A damaged file and an icon are no bitmaps: the placeholder stays.
                       for (const char* name : {"BAD.BMP", "APP.ICO"}) {
                         dlg.focus(IDE_BMP_NAME);
                         // Home followed by Shift+End selects the whole text, so the next typing
                         // replaces it instead of adding to it.
                         dlg.press(VK_HOME);
                         dlg.press(VK_END, KC_SHIFT);
                         dlg.type(name);
                         dlg.enter();
                         EXPECT_EQ(dlg.staticHandle(IDI_BMP_PREVIEW), placeholder) << name;
                       }
                       dlg.focus(IDE_BMP_NAME);
                       dlg.press(VK_HOME);
                       dlg.press(VK_END, KC_SHIFT);
                       dlg.press(VK_DELETE);
                       dlg.typeInto(IDE_BMP_NAME, "OLD .BMP");
                       // The blank typed before the dot is dropped, so "OLD .BMP" arrives as
                       // "OLD.BMP" and can be found.
                       EXPECT_EQ(dlg.text(IDE_BMP_NAME), "OLD.BMP");
                       dlg.enter();
                       EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd())) << "Enter loads the preview in place";
                       EXPECT_TRUE(dlg.hasFocus(IDE_BMP_NAME));
                       EXPECT_EQ(widthOf(dlg.staticHandle(IDI_BMP_PREVIEW)), 6u);
                       dlg.press(VK_HOME);
                       dlg.press(VK_END, KC_SHIFT);
                       dlg.type("WORK.BMP");
                       dlg.tab();
                       // WORK.BMP is 10 wide where OLD.BMP was 6, so the number proves that losing
                       // the focus loaded the new file.
                       EXPECT_EQ(widthOf(dlg.staticHandle(IDI_BMP_PREVIEW)), 10u)
                           << "leaving the field loads it, found in the working directory";
                       dlg.focus(IDE_BMP_NAME);
                       dlg.press(VK_HOME);
                       dlg.press(VK_END, KC_SHIFT);
                       dlg.type("MISSING.BMP");
                       dlg.tab();
                       auto shown = pm::win::bitmapInfo(dlg.staticHandle(IDI_BMP_PREVIEW));
                       ASSERT_TRUE(shown);
                       // The 10-wide image of WORK.BMP must not remain beside a name it does not
                       // belong to.
                       EXPECT_NE(shown->width, 10u) << "a file that is not there shows the placeholder";
                       dlg.click(DID_OK);
                     }),
            0);
  EXPECT_EQ(b.bKind, PICKER_KIND_FILE);
  // OK still accepts a name without a file behind it. The caller gets the kind and the name, but
  // an empty directory and no image, so hbmImage has to be checked before use; there is also
  // nothing to delete here.
  EXPECT_STREQ(b.szFileName, "MISSING.BMP");
  EXPECT_STREQ(b.szDirectory, "") << "a name that is not found has no directory";
  EXPECT_EQ(b.hbmImage, 0u);
  expectNothingLeft();
}

// Follows one page through its life: a failed creation, a successful one, queries between changes,
// then Default, Find, Reset and deletion.
TEST_F(BitmapPickerTest, ThePageIsQueriedResetAndDefaultedAndReleasesAllWhenDeleted) {
  auto b = bitmapBlock(0);
  b.hwndNotebook = notebook();
  std::strcpy(b.szStatusText, "The object's bit map");
  std::strcpy(b.szFileName, "LOGO.BMP");
  std::strcpy(b.szDefaultFile, "OLD.BMP");
  // The arguments are how many allocations to let through and how many to fail after that: 0 and 1
  // fail the very first. The notebook must be left without a page.
  pm::failAllocations(0, 1);
  EXPECT_EQ(ztGetBitmapFunc(&b), -1) << "no memory for the page's copy";
  pm::failAllocations(0, 0);
  EXPECT_TRUE(pm::driver::pages(notebook()).empty());
  // The same block is used again after the failure, so the failed call must not have spoiled it.
  ASSERT_EQ(ztGetBitmapFunc(&b), 0);
  ASSERT_NE(b.ulPageId, 0u);
  auto pages = pm::driver::pages(notebook());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].tabText, "Bit Map");
  EXPECT_EQ(pages[0].statusText, "The object's bit map");
  EXPECT_EQ(pages[0].window, b.hwndPage);
  Window page(b.hwndPage);
  // A page has no OK button; its state is fetched with ztGetInfoFromBitmapPage whenever the caller
  // wants it.
  EXPECT_FALSE(page.exists(DID_OK));
  EXPECT_EQ(widthOf(page.staticHandle(IDI_BMP_PREVIEW)), 4u);

  BitmapPickerBlock first{};
  // The 7 must survive the query, since usResult records an acceptance and a query is none.
  first.usResult = 7;
  ASSERT_TRUE(ztGetInfoFromBitmapPage(b.hwndPage, &first));
  EXPECT_EQ(first.ulPageId, b.ulPageId);
  EXPECT_EQ(first.hwndPage, b.hwndPage);
  EXPECT_EQ(first.usResult, 7) << "a query accepts nothing";
  EXPECT_EQ(first.bKind, PICKER_KIND_FILE);
  EXPECT_STREQ(first.szDirectory, "W:\\OTHER\\");
  EXPECT_EQ(widthOf(first.hbmImage), 4u);
  // Each query hands out a separate bitmap. If it were the page's preview handle, deleting it
  // would take the image away from the page, and the page's end would take it from the caller.
  EXPECT_NE(first.hbmImage, page.staticHandle(IDI_BMP_PREVIEW)) << "the caller's own handle";

  // Default goes to szDefaultFile, OLD.BMP with width 6, and not to the file the page was opened
  // with.
  page.click(IDB_BMP_DEFAULT);
  EXPECT_EQ(page.text(IDE_BMP_NAME), "OLD.BMP");
  EXPECT_EQ(widthOf(page.staticHandle(IDI_BMP_PREVIEW)), 6u);
  // Find opens the file picker inside the click, so its answer has to be set up before.
  answerPicker("ARRAY.BMP");
  page.click(IDB_BMP_FIND);
  // A file chosen through Find is entered with its full path, unlike the bare names that are
  // typed.
  EXPECT_EQ(page.text(IDE_BMP_NAME), "W:\\OTHER\\ARRAY.BMP");
  EXPECT_EQ(widthOf(page.staticHandle(IDI_BMP_PREVIEW)), 8u) << "the array's first bitmap";
  EXPECT_EQ(page.text(IDC_BMP_SYSTEM), "None");

  // A second, zeroed block shows that the page id and window come from the page and not from what
  // the caller passes in.
  BitmapPickerBlock second{};
  ASSERT_TRUE(ztGetInfoFromBitmapPage(b.hwndPage, &second));
  EXPECT_STREQ(second.szFileName, "W:\\OTHER\\ARRAY.BMP");
  EXPECT_EQ(second.ulPageId, b.ulPageId);
  EXPECT_EQ(second.hwndPage, b.hwndPage);
  EXPECT_EQ(widthOf(second.hbmImage), 8u);

  // Reset returns to LOGO.BMP, the name the page was created with, even after Default and Find
  // have both replaced it.
  page.click(IDB_BMP_RESET);
  EXPECT_EQ(page.text(IDE_BMP_NAME), "LOGO.BMP");
  EXPECT_EQ(widthOf(page.staticHandle(IDI_BMP_PREVIEW)), 4u);

  // The caller's handles stay valid after the page is gone; everything else goes.
  // A designer deletes its pages and destroys their windows without closing them.
  WinSendMsg(notebook(), BKM_DELETEPAGE, MPFROMLONG(b.ulPageId), MPFROMSHORT(BKA_SINGLE));
  WinDestroyWindow(b.hwndPage);
  // Read after the page window is destroyed, the widths 4 and 8 show that each query's image
  // outlives the page and the later changes on it.
  EXPECT_EQ(widthOf(first.hbmImage), 4u);
  EXPECT_EQ(widthOf(second.hbmImage), 8u);
  GpiDeleteBitmap(first.hbmImage);
  GpiDeleteBitmap(second.hbmImage);
  expectNothingLeft();
}

// In the dialog the Help button shows the general panel while help in a field shows that field's
// own. On a page the same field leads to the general panel.
TEST_F(BitmapPickerTest, HelpFollowsTheFocusInTheDialogAndAlwaysShowsThePagePanel) {
  auto b = bitmapBlock();
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       dlg.click(IDB_BMP_HELP);
                       dlg.focus(IDE_BMP_NAME);
                       dlg.help();
                       dlg.click(IDB_BMP_CANCEL);
                     }),
            0);
  auto help = pm::driver::helpRequests();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].kind, pm::driver::HelpKind::DisplayPanel);
  EXPECT_EQ(help[0].panel, static_cast<ULONG>(HLP_BMP_PANEL));
  EXPECT_EQ(help[0].library, "ZTCMN.HLP");
  EXPECT_EQ(help[0].title, "Select Bitmap Help");
  EXPECT_EQ(help[1].kind, pm::driver::HelpKind::Contextual);
  EXPECT_EQ(help[1].panel, 3012u) << "the name field's panel of the sub-table";

  // Without this the two requests from the dialog would be counted along with the page's single
  // one.
  pm::driver::clearJournal();
  auto p = bitmapBlock(0);
  p.hwndNotebook = notebook();
  ASSERT_EQ(ztGetBitmapFunc(&p), 0);
  Window page(p.hwndPage);
  page.focus(IDE_BMP_NAME);
  page.help();
  help = pm::driver::helpRequests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].kind, pm::driver::HelpKind::DisplayPanel);
  EXPECT_EQ(help[0].panel, static_cast<ULONG>(HLP_BMP_PANEL));
  // This page is closed before it is deleted, while the other page test skips the close; both
  // orders must release everything.
  WinSendMsg(page.hwnd(), WM_CLOSE, nullptr, nullptr);
  WinSendMsg(notebook(), BKM_DELETEPAGE, MPFROMLONG(p.ulPageId), MPFROMSHORT(BKA_SINGLE));
  WinDestroyWindow(p.hwndPage);
  expectNothingLeft();
}

TEST_F(BitmapPickerTest, WithoutAHelpLibraryTheBoxSaysSoAndThePickerWorks) {
  pm::win::setHelpPath("");
  auto b = bitmapBlock();
  // The script never asks for help, so the box appears without any request from the person. Its
  // answer must be waiting before the dialog is run.
  pm::driver::answerMessageBox(MBID_OK);
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       dlg.typeInto(IDE_BMP_NAME, "LOGO.BMP");
                       dlg.click(DID_OK);
                     }),
            0);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No help is available.");
  EXPECT_EQ(boxes[0].caption, "Select Bitmap Help");
  // Missing help is not an error for the picker: the choice is accepted and the image returned as
  // usual.
  EXPECT_EQ(b.usResult, 1);
  EXPECT_EQ(widthOf(b.hbmImage), 4u);
  GpiDeleteBitmap(b.hbmImage);
}

TEST_F(BitmapPickerTest, CreateStartsTheIconEditorBareAndEditWithTheQualifiedName) {
  // Waits for the program started last and checks its exit code. The -1 makes sure that a code
  // never filled in does not pass as success.
  auto ran = [] {
    int code = -1;
    EXPECT_EQ(pm::dos::waitProgram(zts::lastStartedProcess(), &code), NO_ERROR);
    EXPECT_EQ(code, 0);
  };
  auto b = bitmapBlock();
  ASSERT_EQ(runModal(b,
                     [&](Window& dlg) {
                       dlg.click(IDB_BMP_CREATE);
                       // Waiting after each start keeps the two log entries in order and lets the
                       // log be read once both programs have ended.
                       ran();
                       dlg.typeInto(IDE_BMP_NAME, "WORK.BMP");
                       dlg.click(IDB_BMP_EDIT);
                       ran();
                       dlg.click(IDB_BMP_CANCEL);
                     }),
            0);
  std::string log = imgtest::text(imgtest::fileBytes(host("W:\\OTHER\\ICONEDIT.LOG")));
  // Create passes no argument, while Edit turns the typed "WORK.BMP" into the full path of the
  // file it was found as.
  EXPECT_EQ(log, "iconedit: 0 arguments\niconedit: 1 argument: W:\\WORK\\WORK.BMP\n");
}

TEST_F(BitmapPickerTest, AnIconEditorThatCannotStartIsReported) {
  // Taking the program away makes the start itself fail, which is different from an editor that
  // starts and ends with an error.
  std::filesystem::remove(hostFolder() / "BIN" / "iconedit");
  auto b = bitmapBlock();
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       pm::driver::answerMessageBox(MBID_OK);
                       dlg.click(IDB_BMP_CREATE);
                       // The dialog must still respond after the error box; Cancel then ends it in
                       // the ordinary way.
                       dlg.click(IDB_BMP_CANCEL);
                     }),
            0);
  auto boxes = pm::driver::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to start the icon editor.");
  EXPECT_EQ(boxes[0].caption, "Error");
}

}  // namespace
