// The extraction dialogs: images out of 16- and 32-bit program files, saved
// byte for byte, and everything a person can do wrong on the way.
#include <gtest/gtest.h>

#include "image_env.h"
#include "pm/driver_container.h"
#include "pm/modules.h"
#include "zts_images.h"

namespace {

using imgtest::Bytes;
using imgtest::fileBytes;
using imgtest::widthOf;
using pm::driver::Window;

// Works the dialogs that list the images of a module file and save one of them to a file of its
// own. A block naming the module goes in, a registered script acts inside the modal call, and on
// success the same block comes back naming the saved file and holding its image. The tests compare
// that file with the source bytes, and check that cancelled or failed steps leave the dialog
// usable. Answers to pickers and message boxes are queued before the action that brings them up.
class ExtractionTest : public imgtest::ImageDialogTest {
 protected:
  // The directory and name fields serve both ways: they give the module on entry and, after a
  // successful save, the saved file. Fields not set here start as zero.
  BitmapPickerBlock moduleBlock(const char* module) const {
    BitmapPickerBlock b{};
    b.hwndOwner = owner_;
    b.fFreeBrowse = 1;
    std::strcpy(b.szDirectory, "W:\\OTHER\\");
    std::strcpy(b.szFileName, module);
    return b;
  }
  // fIcon chooses between the two uses of the one icon dialog: 1 lists icons, 0 lists pointers.
  IconPickerBlock moduleIconBlock(const char* module, ULONG fIcon) const {
    IconPickerBlock b{};
    b.hwndOwner = owner_;
    b.fIcon = fIcon;
    b.fFreeBrowse = 1;
    std::strcpy(b.szDirectory, "W:\\OTHER\\");
    std::strcpy(b.szFileName, module);
    return b;
  }
  // Returns the container's contents as they are at the moment of the call, so it must be called
  // again after a refill or a new selection.
  static std::vector<pm::driver::RecordView> records(const Window& dlg, USHORT id) {
    return pm::driver::records(dlg.item(id));
  }
};

TEST_F(ExtractionTest, BitmapsOfBothProgramFormatsAreShownAndSavedByteForByte) {
  // Both modules carry the same images, which lets one script and one set of expected bytes serve
  // the two formats.
  for (const char* module : {"TOOL.DLL", "OLD.EXE"}) {
    SCOPED_TRACE(module);
    auto b = moduleBlock(module);
    pm::driver::onDialog(DLG_BITMAP_EXTRACT, [](Window& dlg) {
      EXPECT_EQ(dlg.title(), "Select a bit map for extraction");
      // "W:\OTHER\" has 9 characters, so substr(9) is whatever module name follows. The line thus
      // checks the folder in front and fits both modules.
      EXPECT_EQ(dlg.text(IDE_BMX_MODULE), "W:\\OTHER\\" + std::string(dlg.text(IDE_BMX_MODULE)).substr(9));
      EXPECT_TRUE(pm::driver::windowAttributes(dlg.item(IDC_BMX_IMAGES)) & CA_DRAWBITMAP);
      auto shown = records(dlg, IDC_BMX_IMAGES);
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(widthOf(shown[0].bitmap), 8u) << "the array's first bitmap";
      EXPECT_EQ(widthOf(shown[1].bitmap), 12u);
      EXPECT_TRUE(shown[0].attributes & CRA_RECORDREADONLY);
      EXPECT_EQ(shown[1].text, "2") << "records are named by their place in the module";
      // OK is enabled as soon as there are records, even before one is selected.
      EXPECT_TRUE(dlg.enabled(DID_OK));
      pm::driver::selectRecord(dlg, IDC_BMX_IMAGES, shown[0].record);
      // OK brings up the file picker for the target, so the answer has to be set before the click.
      answerPicker("SAVED.BMP");
      dlg.click(DID_OK);
    });
    ASSERT_EQ(ztExtractBitmapFunc(&b), 0);
    EXPECT_EQ(b.usResult, 1);
    EXPECT_EQ(b.bFromFile, 1);
    EXPECT_STREQ(b.szDirectory, "W:\\OTHER\\");
    // The block entered with the module's name and now names the file that was written.
    EXPECT_STREQ(b.szFileName, "SAVED.BMP");
    EXPECT_EQ(fileBytes(host("W:\\OTHER\\SAVED.BMP")), images_.array) << "the whole array";
    // The file holds the whole array, but the image returned is one bitmap: the first of the
    // array, 8 wide, the same as the record showed.
    EXPECT_EQ(widthOf(b.hbmImage), 8u);
    // Loading the file once more gives a second bitmap, and comparing the bits shows that the
    // saved file and the returned image agree. Both handles are deleted afterwards.
    HBITMAP again = ztsLoadImageFile(hab_, "W:\\OTHER\\SAVED.BMP", ZTS_IMAGE_BITMAP);
    auto loaded = pm::win::bitmapInfo(again);
    auto returned = pm::win::bitmapInfo(b.hbmImage);
    ASSERT_TRUE(loaded && returned);
    EXPECT_EQ(loaded->bits, returned->bits) << "the saved file loads back the same";
    GpiDeleteBitmap(again);
    GpiDeleteBitmap(b.hbmImage);
    // Removed so that the next module does not meet an existing target, which would bring a
    // question about replacing it, and so that its bytes are really its own.
    std::filesystem::remove(host("W:\\OTHER\\SAVED.BMP"));
  }
  pm::driver::clearJournal();
  // Opening a record saves it too; a version 1 bitmap is kept as it was.
  auto b = moduleBlock("OLD.EXE");
  pm::driver::onDialog(DLG_BITMAP_EXTRACT, [](Window& dlg) {
    // Opening a record starts the same save as OK, so the picker's answer is again needed first.
    answerPicker("OLDSTYLE.BMP");
    pm::driver::openRecord(dlg, IDC_BMX_IMAGES, records(dlg, IDC_BMX_IMAGES)[1].record);
  });
  ASSERT_EQ(ztExtractBitmapFunc(&b), 0);
  EXPECT_EQ(b.usResult, 1);
  EXPECT_EQ(fileBytes(host("W:\\OTHER\\OLDSTYLE.BMP")), images_.oldBitmap);
  GpiDeleteBitmap(b.hbmImage);
  expectNothingLeft();
}

// The project's own libraries are module files too: ZTCOMMON carries the
// placeholders.
TEST_F(ExtractionTest, TheLibrarysOwnImagesAreExtractedFromItsFile) {
  HMODULE common = NULLHANDLE;
  // DosQueryModuleHandle finds only modules that are already loaded; it gives the handle without
  // loading the library again.
  ASSERT_EQ(DosQueryModuleHandle("ZTCOMMON", &common), NO_ERROR);
  char path[CCHMAXPATH] = {};
  ASSERT_EQ(DosQueryModuleName(common, sizeof path, path), NO_ERROR);
  // The library's folder as drive M:.
  std::filesystem::path library = path;
  // The dialog is given drive paths, so the host folder that holds the library needs a drive
  // letter for as long as the two dialogs run.
  ASSERT_EQ(pm::dos::mapDrive('M', library.parent_path()), NO_ERROR);
  auto b = moduleBlock("");
  std::strcpy(b.szDirectory, "M:\\");
  std::strcpy(b.szFileName, library.filename().c_str());
  pm::driver::onDialog(DLG_BITMAP_EXTRACT, [](Window& dlg) {
    // Images are sorted by kind: the library yields one record in the bitmap dialog and one in the
    // icon dialog.
    EXPECT_EQ(records(dlg, IDC_BMX_IMAGES).size(), 1u) << "the placeholder bitmap";
    dlg.click(DID_CANCEL);
  });
  ASSERT_EQ(ztExtractBitmapFunc(&b), 0);
  // fIcon stays 0 in this zeroed block, so the dialog lists pointers.
  IconPickerBlock p{};
  p.hwndOwner = owner_;
  std::memcpy(p.szDirectory, b.szDirectory, sizeof p.szDirectory);
  std::memcpy(p.szFileName, b.szFileName, sizeof p.szFileName);
  pm::driver::onDialog(DLG_ICON_EXTRACT, [](Window& dlg) {
    EXPECT_EQ(records(dlg, IDC_ICX_IMAGES).size(), 1u) << "the placeholder pointer";
    dlg.click(DID_CANCEL);
  });
  ASSERT_EQ(ztExtractIconFunc(&p), 0);
  // The drive is needed until the second dialog has ended, since both read the module through it.
  pm::dos::unmapDrive('M');
  expectNothingLeft();
}

// One row of expectations for the shared icon dialog. fIcon selects the kind, and the title, the
// message for a module without images and the name to save under must match it.
struct IconKind {
  ULONG fIcon;
  const char* title;
  const char* none;
  const char* name;
};
// Adds the parameter to the extraction fixture, so that each test written for it runs once for
// icons and once for pointers.
class IconExtractionTest : public ExtractionTest, public ::testing::WithParamInterface<IconKind> {};

TEST_P(IconExtractionTest, TheSavedImagesPointerGoesToTheCaller) {
  const IconKind& k = GetParam();
  const Bytes& expected = k.fIcon ? images_.icon : images_.pointer;
  for (const char* module : {"TOOL.DLL", "OLD.EXE"}) {
    SCOPED_TRACE(module);
    auto b = moduleIconBlock(module, k.fIcon);
    // Filled inside the script and compared after the call, when the dialog is already gone.
    HPOINTER offered = 0;
    pm::driver::onDialog(DLG_ICON_EXTRACT, [&](Window& dlg) {
      EXPECT_EQ(dlg.title(), k.title);
      auto shown = records(dlg, IDC_ICX_IMAGES);
      // Each module has both an icon and a pointer, so a single record means that the other kind
      // was left out.
      ASSERT_EQ(shown.size(), 1u);
      offered = shown[0].icon;
      auto info = pm::win::pointerInfo(offered);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->icon, k.fIcon == 1);
      pm::driver::selectRecord(dlg, IDC_ICX_IMAGES, shown[0].record);
      answerPicker(k.name);
      dlg.click(DID_OK);
    });
    ASSERT_EQ(ztExtractIconFunc(&b), 0);
    EXPECT_EQ(b.usResult, 1);
    EXPECT_EQ(b.usDialogResult, 0) << "the extraction reports through usResult";
    EXPECT_STREQ(b.szFileName, k.name);
    // The pointer is passed on and not made anew. The dialog must therefore not destroy the chosen
    // record's pointer when it ends, and from here on the caller has to.
    EXPECT_EQ(b.hptrImage, offered) << "the record's own pointer";
    auto info = pm::win::pointerInfo(b.hptrImage);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->image, expected);
    EXPECT_EQ(fileBytes(host(std::string("W:\\OTHER\\") + k.name)), expected);
    WinDestroyPointer(b.hptrImage);
    std::filesystem::remove(host(std::string("W:\\OTHER\\") + k.name));
  }
  expectNothingLeft();

  auto none = moduleIconBlock("NONE.DLL", k.fIcon);
  pm::driver::answerMessageBox(MBID_OK);  // the dialog fills itself as it opens
  pm::driver::onDialog(DLG_ICON_EXTRACT, [](Window& dlg) {
    // Without records there is nothing to save, so OK stays disabled and Cancel is the way out.
    EXPECT_FALSE(dlg.enabled(DID_OK));
    dlg.click(DID_CANCEL);
  });
  ASSERT_EQ(ztExtractIconFunc(&none), 0);
  ASSERT_EQ(pm::driver::messageBoxes().size(), 1u);
  EXPECT_EQ(pm::driver::messageBoxes()[0].text, k.none);
  EXPECT_EQ(pm::driver::messageBoxes()[0].caption, "Message");
  EXPECT_EQ(none.usResult, 0);
}

// With the caller's help instance: the Help button shows the dialog's panel,
// F1 on the images the container's.
TEST_P(IconExtractionTest, HelpComesFromTheCallersInstance) {
  const IconKind& k = GetParam();
  HMODULE common = NULLHANDLE;
  ASSERT_EQ(DosQueryModuleHandle("ZTCOMMON", &common), NO_ERROR);
  char library[] = "ZTCMN.HLP";
  char title[] = "Help";
  HELPINIT init{};
  init.cb = sizeof init;
  // The help table goes by kind as well: icons and pointers have separate panels for the same
  // dialog.
  init.idHelpTable = k.fIcon ? HLP_ICON_TABLE : HLP_POINTER_TABLE;
  init.hmodHelpTableModule = common;
  init.pszHelpWindowTitle = title;
  init.pszHelpLibraryName = library;
  HWND help = WinCreateHelpInstance(hab_, &init);
  ASSERT_NE(help, NULLHANDLE);
  auto b = moduleIconBlock("OLD.EXE", k.fIcon);
  // The dialog takes its help from this instance, which the test creates and destroys itself.
  b.hwndHelp = help;
  pm::driver::onDialog(DLG_ICON_EXTRACT, [](Window& dlg) {
    dlg.click(IDB_ICX_HELP);
    pm::driver::pressOnRecord(dlg.hwnd(), IDC_ICX_IMAGES, records(dlg, IDC_ICX_IMAGES)[0].record, VK_F1);
    dlg.click(DID_CANCEL);
  });
  ASSERT_EQ(ztExtractIconFunc(&b), 0);
  auto shown = pm::driver::helpRequests();
  ASSERT_EQ(shown.size(), 2u);
  // The first request is the button's and the second is F1's on the record. For icons the panels
  // are 2100 and 2110, for pointers 2300 and 2310.
  EXPECT_EQ(shown[0].panel, k.fIcon ? 2100u : 2300u);
  EXPECT_EQ(shown[1].panel, k.fIcon ? 2110u : 2310u);
  // Destroyed only after the dialog has ended, because the block still refers to it while the
  // dialog runs.
  WinDestroyHelpInstance(help);
  expectNothingLeft();
}

// The last argument names the two runs "Icons" and "Pointers", so a failure tells which kind it
// concerns.
INSTANTIATE_TEST_SUITE_P(Kinds, IconExtractionTest,
                         ::testing::Values(IconKind{1, "Select an Icon For Extraction",
                                                    "No icons were found in the selected file.", "SAVED.ICO"},
                                           IconKind{0, "Select a Pointer For Extraction",
                                                    "No pointers were found in the selected file.", "SAVED.PTR"}),
                         [](const auto& info) { return info.param.fIcon ? "Icons" : "Pointers"; });

// Save as changes nothing until the whole file is written: with no record
// selected, a cancelled picker, a target that cannot be opened and a short
// write the dialog stays open with its records.
TEST_F(ExtractionTest, SaveAsThatWritesNothingLeavesTheDialogOpenAndTheBlockUnchanged) {
  auto b = moduleBlock("TOOL.DLL");
  // 4242 is only a marker: it must come back untouched, while the 1 in usResult, left as if from
  // an earlier success, must be cleared.
  b.hbmImage = 4242;
  b.usResult = 1;
  pm::driver::onDialog(DLG_BITMAP_EXTRACT, [&](Window& dlg) {
    // Run after every attempt: the dialog must still be visible with both records, so that the
    // person can try again.
    auto stillOpen = [&] {
      EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd()));
      EXPECT_EQ(records(dlg, IDC_BMX_IMAGES).size(), 2u);
    };
    dlg.click(DID_OK);  // no record selected: no picker comes
    stillOpen();
    pm::driver::selectRecord(dlg, IDC_BMX_IMAGES, records(dlg, IDC_BMX_IMAGES)[1].record);
    cancelPicker();
    dlg.click(DID_OK);
    stillOpen();

    // The failure is armed inside the picker's script, right before its OK, so that it hits the
    // opening of the target and not an earlier file access.
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      picker.focus(IDE_PICK_NAME);
      picker.type("REFUSED.BMP");
      pm::dos::failFileOpens(0, 1);
      picker.click(IDB_PICK_OK);
    });
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(DID_OK);
    stillOpen();
    // Here the target opens but the write comes up short, so what was begun must be removed again.
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      picker.focus(IDE_PICK_NAME);
      picker.type("SHORT.BMP");
      pm::dos::shortenFileWrites(0, 1);
      picker.click(IDB_PICK_OK);
    });
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(DID_OK);
    stillOpen();
    // A short write over a file that is there leaves it as it was.
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& picker) {
      picker.focus(IDE_PICK_NAME);
      picker.type("LOGO.BMP");
      pm::dos::shortenFileWrites(0, 1);
      picker.click(IDB_PICK_OK);
    });
    // Two boxes follow in this order: the question about replacing the file, then the report of
    // the failed write. The answers must be queued the same way round.
    pm::driver::answerMessageBox(MBID_YES);  // replace it
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(DID_OK);
    stillOpen();
    dlg.click(DID_CANCEL);
  });
  ASSERT_EQ(ztExtractBitmapFunc(&b), 0);
  auto boxes = pm::driver::messageBoxes();
  // One box for the refused open, one for the first short write, and two for LOGO.BMP, the
  // question and the error. Index 3 is therefore the second write error.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "Unable to open save file.  DosOpen() error:  5");
  EXPECT_EQ(boxes[0].caption, "Message");
  EXPECT_EQ(boxes[1].text, "Unable to write the save file; nothing was saved.  DosWrite() error:  112");
  EXPECT_EQ(boxes[3].text, boxes[1].text);
  EXPECT_EQ(fileBytes(host("W:\\OTHER\\LOGO.BMP")), imgtest::bitmapOf(4)) << "the file it would replace is kept";
  // Neither the old contents may be lost nor a file named LOGO.BMP~ be left beside them.
  EXPECT_FALSE(std::filesystem::exists(host("W:\\OTHER\\LOGO.BMP~")));
  EXPECT_FALSE(std::filesystem::exists(host("W:\\OTHER\\SHORT.BMP"))) << "no partial file is left";
  EXPECT_FALSE(std::filesystem::exists(host("W:\\OTHER\\REFUSED.BMP")));
  EXPECT_EQ(b.usResult, 0);
  EXPECT_EQ(b.hbmImage, 4242u);
  // The block still names the module, because the name of a target is taken over only when the
  // save succeeds.
  EXPECT_STREQ(b.szFileName, "TOOL.DLL");
  expectNothingLeft();
}

TEST_F(ExtractionTest, DamagedOrEmptyModulesGiveNoRecordsAndTheFieldRefills) {
  // One image in this module is damaged. It is passed over and the sound one is still listed, so a
  // bad image does not spoil the whole module.
  auto mixed = moduleBlock("MIXED.DLL");
  pm::driver::onDialog(DLG_BITMAP_EXTRACT, [](Window& dlg) {
    auto shown = records(dlg, IDC_BMX_IMAGES);
    ASSERT_EQ(shown.size(), 1u) << "the damaged bitmap gets no record";
    EXPECT_EQ(widthOf(shown[0].bitmap), 12u);
    dlg.click(DID_CANCEL);
  });
  ASSERT_EQ(ztExtractBitmapFunc(&mixed), 0);

  auto b = moduleBlock("CUT.DLL");
  // The box about missing bitmaps comes while the dialog fills itself, so the answer must be there
  // before the call.
  pm::driver::answerMessageBox(MBID_OK);
  pm::driver::onDialog(DLG_BITMAP_EXTRACT, [](Window& dlg) {
    EXPECT_TRUE(records(dlg, IDC_BMX_IMAGES).empty());
    EXPECT_FALSE(dlg.enabled(DID_OK));
    // Another module typed (a blank is not taken) and Enter: it is read in place.
    dlg.focus(IDE_BMX_MODULE);
    dlg.press(VK_HOME);
    dlg.press(VK_END, KC_SHIFT);
    dlg.type("W:\\OTHER\\TOOL .DLL");
    EXPECT_EQ(dlg.text(IDE_BMX_MODULE), "W:\\OTHER\\TOOL.DLL");
    // Enter reads the typed module without ending the dialog, and the records found enable OK
    // again.
    dlg.enter();
    EXPECT_TRUE(WinIsWindowVisible(dlg.hwnd()));
    EXPECT_EQ(records(dlg, IDC_BMX_IMAGES).size(), 2u);
    EXPECT_TRUE(dlg.enabled(DID_OK));
    // Leaving the field with the same module keeps the records and the choice.
    pm::driver::selectRecord(dlg, IDC_BMX_IMAGES, records(dlg, IDC_BMX_IMAGES)[0].record);
    EXPECT_TRUE(records(dlg, IDC_BMX_IMAGES)[0].attributes & CRA_SELECTED);
    // Find picks another module.
    answerPicker("NONE.DLL");
    pm::driver::answerMessageBox(MBID_OK);
    dlg.click(IDB_BMX_FIND);
    EXPECT_EQ(dlg.text(IDE_BMX_MODULE), "W:\\OTHER\\NONE.DLL");
    // The records of TOOL.DLL must go when another module is read, even if that one supplies none.
    EXPECT_TRUE(records(dlg, IDC_BMX_IMAGES).empty());
    dlg.close();
  });
  ASSERT_EQ(ztExtractBitmapFunc(&b), 0);
  auto boxes = pm::driver::messageBoxes();
  // One box is for CUT.DLL on opening and one for NONE.DLL after Find; TOOL.DLL in between brings
  // none.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "No bit maps were found in the selected file.");
  EXPECT_EQ(boxes[1].text, "No bit maps were found in the selected file.");
  EXPECT_EQ(b.usResult, 0);
  expectNothingLeft();
}

// A record that cannot be made stops the filling; the records made keep
// their image blocks, and Save as writes the image shown.
TEST_F(ExtractionTest, ARecordFailureKeepsTheRecordsMadeAndTheirImages) {
  auto b = moduleBlock("TOOL.DLL");
  pm::driver::onDialog(DLG_BITMAP_EXTRACT, [&](Window& dlg) {
    ASSERT_EQ(records(dlg, IDC_BMX_IMAGES).size(), 2u);
    // Reading gives the array and two blocks; the first record is made, the second fails.
    pm::failAllocations(4, 1);
    // Four allocations pass: one for the array, two for the blocks and one for the first record.
    // The fifth, for the second record, fails.
    dlg.focus(IDE_BMX_MODULE);
    // Enter reads the module again although the name has not changed, which is what runs the
    // filling a second time.
    dlg.enter();
    // Switched off before anything else is allocated, so that the selection and the save run
    // undisturbed.
    pm::failAllocations(0, 0);
    auto shown = records(dlg, IDC_BMX_IMAGES);
    ASSERT_EQ(shown.size(), 1u);
    pm::driver::selectRecord(dlg, IDC_BMX_IMAGES, shown[0].record);
    answerPicker("FIRST.BMP");
    dlg.click(DID_OK);
  });
  ASSERT_EQ(ztExtractBitmapFunc(&b), 0);
  EXPECT_EQ(b.usResult, 1);
  // The surviving record must still lead to its own image block: the first image is the array, and
  // that is what has to be in the file.
  EXPECT_EQ(fileBytes(host("W:\\OTHER\\FIRST.BMP")), images_.array);
  GpiDeleteBitmap(b.hbmImage);
  expectNothingLeft();
}

// The picker's Extract button: the module chosen, the extraction, and the
// saved file in the picker.
TEST_F(ExtractionTest, ThePickersExtractShowsTheSavedImage) {
  BitmapPickerBlock b{};
  b.hwndOwner = owner_;
  b.ulMode = PICKER_MODE_DIALOG;
  b.fAllowExtract = 1;
  b.fFreeBrowse = 1;
  // Starts with a system bitmap selected, so that the extraction has something to replace in the
  // list.
  b.usSystemId = 16;
  pm::driver::onDialog(DLG_BITMAP_PICKER, [](Window& dlg) {
    EXPECT_TRUE(dlg.visible(IDB_BMP_EXTRACT));
    // Extract asks for the module first. That picker, the extraction dialog and its own picker all
    // run nested inside one click, so the first answer and the inner script are registered before
    // it.
    answerPicker("OLD.EXE");
    pm::driver::onDialog(DLG_BITMAP_EXTRACT, [](Window& x) {
      EXPECT_EQ(x.text(IDE_BMX_MODULE), "W:\\OTHER\\OLD.EXE");
      pm::driver::selectRecord(x, IDC_BMX_IMAGES, records(x, IDC_BMX_IMAGES)[1].record);
      // Set only now, as the answer to the second picker, which asks for the name to save under.
      answerPicker("PART.BMP");
      x.click(DID_OK);
    });
    dlg.click(IDB_BMP_EXTRACT);
    EXPECT_EQ(dlg.text(IDE_BMP_NAME), "W:\\OTHER\\PART.BMP");
    // The saved file takes the place of the earlier choice: the list goes back to "None", so OK
    // later returns the file and not system bitmap 16.
    EXPECT_EQ(dlg.text(IDC_BMP_SYSTEM), "None");
    EXPECT_EQ(widthOf(dlg.staticHandle(IDI_BMP_PREVIEW)), 12u);
    dlg.click(DID_OK);
  });
  ASSERT_EQ(ztGetBitmapFunc(&b), 0);
  EXPECT_EQ(b.bKind, PICKER_KIND_FILE);
  EXPECT_STREQ(b.szFileName, "W:\\OTHER\\PART.BMP");
  EXPECT_EQ(widthOf(b.hbmImage), 12u);
  GpiDeleteBitmap(b.hbmImage);
  expectNothingLeft();

  // With the flag off the picker still opens, but without a visible Extract button.
  b.fAllowExtract = 0;
  pm::driver::onDialog(DLG_BITMAP_PICKER, [](Window& dlg) {
    EXPECT_FALSE(dlg.visible(IDB_BMP_EXTRACT));
    dlg.click(IDB_BMP_CANCEL);
  });
  ASSERT_EQ(ztGetBitmapFunc(&b), 0);
}

}  // namespace
