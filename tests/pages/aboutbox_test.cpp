/*
 * Runs the about box under scripted handlers and checks what it shows. A handler is registered
 * with onDialog before ztInvokeAboutBox is called, because it runs inside that call: it reads the
 * texts and the icon, then leaves the dialog, which lets the call return 0. The product name
 * follows the workbench settings, while version and icon come from the module in the AboutBlock.
 * The VersionRecord tests read and format version records straight from library files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/dialog_env.h"
#include "pages/aboutbox.h"
#include "pm/modules.h"
#include "pm/win_images.h"
#include "zts_version.h"

std::span<const std::byte> aboutIconResources();

namespace {

using pm::driver::Window;

class AboutBoxTest : public dlgtest::DialogTest {};

// A helper that returns a value cannot use ASSERT_EQ, so a failed lookup is recorded and the test
// goes on with hmod, which starts as NULLHANDLE.
HMODULE commonModule() {
  HMODULE hmod = NULLHANDLE;
  EXPECT_EQ(DosQueryModuleHandle("ZTCOMMON", &hmod), NO_ERROR);
  return hmod;
}

TEST_F(AboutBoxTest, EachEditionShowsItsProductLineAndTheProjectVersion) {
  struct Case {
    int edition;
    const char* product;
    const char* mark;
  };
  // The blanks are part of the expected text. The mark is indented by the length of the product
  // name: 8 for VORN:DYL, 14 for VORN:DYL/COBOL, 6 for MO:DYL.
  for (const Case& c : {Case{0, "VORN:DYL     Container Designer", "        (TM)"},
                        Case{1, "VORN:DYL/COBOL     Container Designer", "              (TM)"},
                        Case{2, "VORN:Lum      Container Designer", "        (TM)"},
                        Case{4, "MO:DYL      Container Designer", "      (TM)"},
                        Case{5, "VORN:C++      Container Designer", "        (TM)"}}) {
    open(dlgtest::workbenchIni(c.edition));
    // Zeroed, so usIconId stays 0 and the icon field is left without a pointer.
    AboutBlock b{};
    b.hmodCaller = commonModule();
    std::strcpy(b.szComponent, "Container Designer");
    pm::driver::onDialog(DLG_ABOUT, [&](Window& dlg) {
      EXPECT_EQ(dlg.title(), "Product Information");
      EXPECT_EQ(dlg.text(IDT_ABOUT_PRODUCT), c.product) << c.edition;
      EXPECT_EQ(dlg.text(IDT_ABOUT_MARK), c.mark) << c.edition;
      EXPECT_EQ(dlg.text(IDT_ABOUT_VERSION), std::string("Version ") + ZT_PROJECT_VERSION) << c.edition;
      EXPECT_EQ(dlg.staticHandle(IDI_ABOUT_ICON), 0u) << "no icon asked for";
      dlg.click(IDB_ABOUT_OK);
    });
    EXPECT_EQ(ztInvokeAboutBox(owner_, &b), 0u);
  }
}

TEST_F(AboutBoxTest, AnEmptyComponentAndAFileWithoutVersion) {
  AboutBlock b{};
  b.hmodCaller = NULLHANDLE;  // the running program, which carries no version record
  pm::driver::onDialog(DLG_ABOUT, [](Window& dlg) {
    EXPECT_EQ(dlg.text(IDT_ABOUT_PRODUCT), "VORN:C++       ");
    EXPECT_EQ(dlg.text(IDT_ABOUT_VERSION), "");
    dlg.enter();
  });
  EXPECT_EQ(ztInvokeAboutBox(owner_, &b), 0u);
}

TEST_F(AboutBoxTest, TheCallersPointerIsShownAndReleasedWithTheDialog) {
  HMODULE caller = pm::modules::registerModule("ZTABOUTT", {}, aboutIconResources());
  // NULLHANDLE would stand for the running program, so the test must not go on with it.
  ASSERT_NE(caller, NULLHANDLE);
  AboutBlock b{};
  b.hmodCaller = caller;
  b.usIconId = 5;
  std::strcpy(b.szComponent, "Test Designer");
  // Kept outside the handler so the handle can be looked up again once the dialog is gone.
  HPOINTER shown = 0;
  pm::driver::onDialog(DLG_ABOUT, [&](Window& dlg) {
    shown = dlg.staticHandle(IDI_ABOUT_ICON);
    auto info = pm::win::pointerInfo(shown);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->hmod, caller);
    EXPECT_EQ(info->resourceId, 5u);
    EXPECT_EQ(dlg.text(IDT_ABOUT_PRODUCT), "VORN:C++      Test Designer");
    dlg.click(IDB_ABOUT_OK);
  });
  EXPECT_EQ(ztInvokeAboutBox(owner_, &b), 0u);
  ASSERT_NE(shown, 0u);
  EXPECT_FALSE(pm::win::pointerInfo(shown)) << "the dialog's pointer is destroyed with it";
  // Freed only after the lookup, so unloading the module cannot be what removed the pointer.
  DosFreeModule(caller);
}

TEST(VersionRecord, IsReadFromTheLibraryFileAndFormatted) {
  HMODULE hmod = commonModule();
  char file[1024] = {};
  ASSERT_EQ(DosQueryModuleName(hmod, sizeof file, file), NO_ERROR);
  ZtsVersionRecord record{};
  ASSERT_EQ(ztsReadFileVersion(file, &record), ZTS_VERSION_OK) << file;
  char text[ZTS_VERSION_TEXT_MAX];
  // The result counts characters without the terminator, hence the comparison with strlen.
  EXPECT_EQ(ztsFormatVersion(&record, text, sizeof text), static_cast<LONG>(std::strlen(ZT_PROJECT_VERSION)));
  EXPECT_STREQ(text, ZT_PROJECT_VERSION);
  EXPECT_EQ(ztsFormatVersion(&record, text, 3), -1) << "a text that does not fit is refused";

  EXPECT_EQ(ztsReadFileVersion("/no/such/libZTNONE.so", &record), ZTS_VERSION_NO_FILE);
  EXPECT_EQ(ztsReadFileVersion(nullptr, &record), ZTS_VERSION_BAD_ARGUMENT);
  // A library of the system without a version record.
  auto support = pm::modules::libraryFileFor("ZTSUPORT");
  ASSERT_TRUE(support);
  EXPECT_EQ(ztsReadFileVersion(support->c_str(), &record), ZTS_VERSION_NONE);
}

TEST(VersionRecord, TheDesignerLibrariesCarryTheProjectVersion) {
  for (const char* name : {"ZTCOMMON", "ZTCNR"}) {
    auto file = pm::modules::libraryFileFor(name);
    ASSERT_TRUE(file) << name;
    ZtsVersionRecord record{};
    ASSERT_EQ(ztsReadFileVersion(file->c_str(), &record), ZTS_VERSION_OK) << name;
    char text[ZTS_VERSION_TEXT_MAX];
    // On -1 the text may be unset, so the comparison below must not be reached.
    ASSERT_GT(ztsFormatVersion(&record, text, sizeof text), 0) << name;
    EXPECT_STREQ(text, ZT_PROJECT_VERSION) << name;
  }
}

}  // namespace
