// The icon and pointer picker, each case over fIcon = 1 (icons) and 0
// (pointers).
#include <gtest/gtest.h>

#include "image_env.h"

namespace {

using pm::driver::Window;

// One row of fixed expectations per setting of fIcon. The titles, labels and help panels are
// compared with what the dialogs show, while file is also typed or sent as input. A new text that
// differs between the two settings belongs here, so that each case body stays free of branches.
struct Kind {
  ULONG fIcon;
  const char* title;
  const char* group;
  const char* label;
  const char* file;  // a file of the kind in W:\OTHER
  const char* findTitle;
  const char* filter;
  ULONG panel;
  ULONG tableEntry;  // the name field's panel of the sub-table
  const char* helpTitle;
};
const Kind kKinds[] = {
    {1, "Select an Icon", "Current icon", "~System icon", "APP.ICO", "Select the Icon File", "*.ICO", 2001, 2012,
     "Select Icon Help"},
    {0, "Select a Pointer", "Current pointer", "~System pointer", "MOVE.PTR", "Select the Pointer File", "*.PTR", 2200,
     2212, "Select Pointer Help"},
};

class IconPickerTest : public imgtest::ImageDialogTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override { imgtest::ImageDialogTest::SetUp(); }
  void TearDown() override { imgtest::ImageDialogTest::TearDown(); }

  // Registers the script before the call, because ztGetIconFunc runs the dialog to its end before
  // it returns. The script therefore has to close the dialog itself, as these cases do with
  // DID_OK, and may capture locals of the test by reference.
  LONG runModal(IconPickerBlock& b, pm::driver::DialogAction script) {
    pm::driver::onDialog(DLG_ICON_PICKER, std::move(script));
    return ztGetIconFunc(&b);
  }
  static std::optional<pm::win::PointerInfo> shown(const Window& dlg) {
    return pm::win::pointerInfo(dlg.staticHandle(IDI_ICO_PREVIEW));
  }
};

TEST_P(IconPickerTest, TextsAndAFileChosenWithFindFollowTheKind) {
  const Kind& k = GetParam();
  auto b = iconBlock(k.fIcon);
  // A value other than the expected 1, so the check after the call proves that the picker wrote
  // the field.
  b.usResult = 5;
  ASSERT_EQ(runModal(b,
                     [&](Window& dlg) {
                       EXPECT_EQ(dlg.title(), k.title);
                       EXPECT_EQ(dlg.text(IDG_ICO_CURRENT), k.group);
                       EXPECT_EQ(dlg.text(IDT_ICO_SYSTEM), k.label);
                       EXPECT_EQ(dlg.itemCount(IDC_ICO_SYSTEM), 24);
                       EXPECT_EQ(shown(dlg)->kind, pm::win::PointerKind::Loaded) << "the placeholder";
                       // The inner script has to be in place before the Find button is clicked,
                       // since that click opens the file picker and the next line already expects
                       // its answer.
                       pm::driver::onDialog(DLG_FILEPICKER, [&](Window& picker) {
                         EXPECT_EQ(picker.title(), k.findTitle);
                         EXPECT_EQ(picker.text(IDL_PICK_TYPES), k.filter);
                         picker.focus(IDE_PICK_NAME);
                         picker.type(k.file);
                         picker.click(IDB_PICK_OK);
                       });
                       dlg.click(IDB_ICO_FIND);
                       EXPECT_EQ(dlg.text(IDE_ICO_NAME), std::string("W:\\OTHER\\") + k.file);
                       auto info = shown(dlg);
                       // Inside a lambda a failed ASSERT leaves only the script, not the test; the
                       // checks after the modal call still run.
                       ASSERT_TRUE(info);
                       EXPECT_EQ(info->kind, pm::win::PointerKind::Created);
                       EXPECT_EQ(info->icon, k.fIcon == 1);
                       EXPECT_TRUE(dlg.enabled(DID_OK));
                       // Two help requests in a fixed order: the button first, then contextual
                       // help with the focus in the name field. The checks below index them as 0
                       // and 1, and the focus decides which panel the second one names.
                       dlg.click(IDB_ICO_HELP);
                       dlg.focus(IDE_ICO_NAME);
                       dlg.help();
                       dlg.click(DID_OK);
                     }),
            0);
  EXPECT_EQ(b.usResult, 1);
  EXPECT_EQ(b.usDialogResult, 1);
  EXPECT_EQ(b.bKind, PICKER_KIND_FILE);
  EXPECT_STREQ(b.szDirectory, "W:\\OTHER\\");
  auto info = pm::win::pointerInfo(b.hptrImage);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->icon, k.fIcon == 1);
  auto help = pm::driver::helpRequests();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].panel, k.panel);
  EXPECT_EQ(help[0].title, k.helpTitle);
  EXPECT_EQ(help[1].kind, pm::driver::HelpKind::Contextual);
  EXPECT_EQ(help[1].panel, k.tableEntry);
  // The returned pointer belongs to the caller. It must go before expectNothingLeft, which
  // compares the live pointers with the number counted during set-up.
  WinDestroyPointer(b.hptrImage);
  expectNothingLeft();
}

// Names that share an id: a name selects its own row and takes the id; an id
// alone selects the first row with it.
TEST_P(IconPickerTest, SystemPointersAreFoundByNameAndById) {
  const Kind& k = GetParam();
  struct Case {
    const char* name;
    USHORT id;
    const char* row;
  };
  // Name alone, id alone, then both. SPTR_QUESICON and SPTR_ICONQUESTION share id 12, so the
  // second case shows that an id by itself lands on the earlier row.
  const Case cases[] = {
      {"SPTR_QUESICON", 0, "SPTR_QUESICON"}, {"", 12, "SPTR_ICONQUESTION"}, {"SPTR_NOTEICON", 11, "SPTR_NOTEICON"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    auto b = iconBlock(k.fIcon);
    std::strcpy(b.szSystemName, c.name);
    b.usSystemId = c.id;
    ASSERT_EQ(runModal(b,
                       [&](Window& dlg) {
                         EXPECT_EQ(dlg.text(IDC_ICO_SYSTEM), c.row);
                         EXPECT_TRUE(dlg.enabled(DID_OK));
                         auto info = shown(dlg);
                         ASSERT_TRUE(info);
                         EXPECT_EQ(info->kind, pm::win::PointerKind::SystemCopy);
                         dlg.click(DID_OK);
                       }),
              0);
    EXPECT_STREQ(b.szSystemName, c.row);
    // Only the first case passes id 0; there the 12 has to come from the row found by name.
    EXPECT_EQ(b.usSystemId, c.id ? c.id : 12);
    EXPECT_EQ(b.bKind, PICKER_KIND_SYSTEM);
    auto info = pm::win::pointerInfo(b.hptrImage);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->kind, pm::win::PointerKind::SystemCopy);
    EXPECT_EQ(info->systemId, static_cast<LONG>(b.usSystemId));
    WinDestroyPointer(b.hptrImage);
  }
  expectNothingLeft();
}

TEST_P(IconPickerTest, ThePageShowsFilesItIsToldOfWithoutChangingTheResult) {
  const Kind& k = GetParam();
  // Mode 0 with a notebook makes a page instead of a modal dialog, so the call returns at once and
  // the test drives the page through hwndPage without a script.
  auto b = iconBlock(k.fIcon, 0);
  b.hwndNotebook = notebook();
  b.usSystemId = 3;
  std::strcpy(b.szDefaultFile, k.file);
  ASSERT_EQ(ztGetIconFunc(&b), 0);
  EXPECT_EQ(pm::driver::pages(notebook())[0].tabText, k.fIcon ? "Icon" : "Pointer");
  Window page(b.hwndPage);
  EXPECT_EQ(page.text(IDC_ICO_SYSTEM), "SPTR_WAIT");
  // Keeping the handle itself allows a stricter check than comparing kinds: an equal handle means
  // the preview was not replaced.
  HPOINTER before = page.staticHandle(IDI_ICO_PREVIEW);

  WinSendMsg(b.hwndPage, UM_ICON_SETFILE, MPFROMP(""), nullptr);
  EXPECT_EQ(page.text(IDE_ICO_NAME), "");
  EXPECT_EQ(page.staticHandle(IDI_ICO_PREVIEW), before) << "an empty text leaves the preview";
  WinSendMsg(b.hwndPage, UM_ICON_SETFILE, MPFROMP(k.file), nullptr);
  EXPECT_EQ(page.text(IDE_ICO_NAME), k.file);
  EXPECT_EQ(pm::win::pointerInfo(page.staticHandle(IDI_ICO_PREVIEW))->kind, pm::win::PointerKind::Created);

  IconPickerBlock seen{};
  // Marker values: the query fills the rest of the block but must leave these two result fields as
  // the caller set them.
  seen.usResult = 9;
  seen.usDialogResult = 8;
  ASSERT_TRUE(ztGetInfoFromIconPage(b.hwndPage, &seen));
  EXPECT_EQ(seen.usResult, 9);
  EXPECT_EQ(seen.usDialogResult, 8);
  EXPECT_EQ(seen.bKind, PICKER_KIND_SYSTEM) << "the list still names SPTR_WAIT";
  EXPECT_EQ(seen.usSystemId, 3);
  EXPECT_STREQ(seen.szFileName, k.file);
  EXPECT_EQ(seen.ulPageId, b.ulPageId);
  EXPECT_EQ(seen.hwndPage, b.hwndPage);
  EXPECT_EQ(pm::win::pointerInfo(seen.hptrImage)->kind, pm::win::PointerKind::SystemCopy);
  // The query hands out an image of its own, a system copy while the preview shows the created
  // file image, so it is destroyed separately from the page.
  WinDestroyPointer(seen.hptrImage);

  // Default takes szDefaultFile and sets the list to None; Reset goes back to the state the block
  // described at the start, an empty name and id 3, SPTR_WAIT.
  page.click(IDB_ICO_DEFAULT);
  EXPECT_EQ(page.text(IDE_ICO_NAME), k.file);
  EXPECT_EQ(page.text(IDC_ICO_SYSTEM), "None");
  page.click(IDB_ICO_RESET);
  EXPECT_EQ(page.text(IDE_ICO_NAME), "");
  EXPECT_EQ(page.text(IDC_ICO_SYSTEM), "SPTR_WAIT");

  // The page outlives the call that made it, and its preview counts as a live pointer, so page and
  // window are removed before the final count.
  WinSendMsg(notebook(), BKM_DELETEPAGE, MPFROMLONG(b.ulPageId), MPFROMSHORT(BKA_SINGLE));
  WinDestroyWindow(b.hwndPage);
  expectNothingLeft();
}

TEST_P(IconPickerTest, TheFileNameFieldTakes255Characters) {
  const Kind& k = GetParam();
  auto b = iconBlock(k.fIcon);
  ASSERT_EQ(runModal(b,
                     [](Window& dlg) {
                       // Of 300 characters typed, 255 stay. No such file exists, yet OK still
                       // returns the name, with a null image that needs no destroying.
                       dlg.typeInto(IDE_ICO_NAME, std::string(300, 'A'));
                       EXPECT_EQ(dlg.text(IDE_ICO_NAME).size(), 255u);
                       dlg.click(DID_OK);
                     }),
            0);
  EXPECT_EQ(std::string(b.szFileName), std::string(255, 'A'));
  EXPECT_EQ(b.hptrImage, 0u);
  expectNothingLeft();
}

// The suffix comes from fIcon, giving names such as
// Kinds/IconPickerTest.TheFileNameFieldTakes255Characters/Icons. Suffixes must be unique, so
// another row with the same fIcon would need a different rule.
INSTANTIATE_TEST_SUITE_P(Kinds, IconPickerTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return info.param.fIcon ? "Icons" : "Pointers"; });

}  // namespace
