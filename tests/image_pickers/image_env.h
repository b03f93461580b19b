// The test workbench of the image pickers: the dialog workbench with image
// files, program files carrying images, damaged copies and the icon-editor
// stand-in at W:\BIN\ICONEDIT.EXE.
//
//   W:\OTHER   LOGO.BMP (4 wide, header version 2), OLD.BMP (6 wide, version 1),
//              ARRAY.BMP (an array of an 8 and a 16 wide bitmap), BAD.BMP (cut short), APP.ICO (colour
//              icon), MOVE.PTR (pointer), TOOL.DLL (32-bit program file),
//              OLD.EXE (16-bit program file), NONE.DLL (no images), CUT.DLL (cut short),
//              MIXED.DLL (a damaged bitmap and a good one)
//   W:\WORK    WORK.BMP (10 wide), found through the working directory
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/dialog_env.h"
#include "testsupport/image_builder.h"
#include "pickers/filepicker.h"
#include "pickers/imagepicker.h"
#include "pm/dos.h"
#include "pm/gpi.h"
#include "pm/memory.h"
#include "pm/resources.h"
#include "pm/win_images.h"

namespace imgtest {

using gfxtest::Bytes;
using pm::driver::Window;

inline Bytes bitmapOf(ULONG cx, bool version2 = true, std::uint8_t fill = 0x5A) {
  gfxtest::BitmapShape s;
  s.cx = cx;
  s.version2 = version2;
  s.fill = fill;
  return gfxtest::bitmapFile(s);
}

// The resources of the program files, in resource order.
struct ModuleImages {
  Bytes array = gfxtest::bitmapArray({bitmapOf(8), bitmapOf(16, true, 0x11)});
  Bytes oldBitmap = bitmapOf(12, false);
  Bytes icon = gfxtest::colorIcon(BFT_COLORICON, 32);
  Bytes pointer = gfxtest::monoIcon(BFT_POINTER, 32);
  std::vector<gfxtest::Resource> resources() const {
    return {{RT_BITMAP, 10, array}, {RT_BITMAP, 11, oldBitmap}, {RT_POINTER, 20, icon}, {RT_POINTER, 21, pointer}};
  }
};

inline std::string text(const Bytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

inline Bytes fileBytes(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes out(s.size());
  std::memcpy(out.data(), s.data(), s.size());
  return out;
}

inline ULONG widthOf(HBITMAP hbm) {
  auto info = pm::win::bitmapInfo(hbm);
  return info ? info->width : 0;
}

class ImageDialogTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override { openWith(true); }

  void openWith(bool withIconEditor) {
    std::string ini = dlgtest::workbenchIni();
    ini.insert(ini.find('\n') + 1, "IconEditor=W:\\BIN\\ICONEDIT.EXE\n");
    open(ini);
    std::filesystem::create_directories(hostFolder() / "BIN");
    if (withIconEditor)
      std::filesystem::copy_file(ZT_ICONEDIT_PROGRAM, hostFolder() / "BIN" / "iconedit",
                                 std::filesystem::copy_options::overwrite_existing);
    write("W:\\OTHER\\LOGO.BMP", bitmapOf(4));
    write("W:\\OTHER\\OLD.BMP", bitmapOf(6, false));
    write("W:\\OTHER\\ARRAY.BMP", gfxtest::bitmapArray({bitmapOf(8), bitmapOf(16)}));
    Bytes bad = bitmapOf(40);
    bad.resize(bad.size() - 8);  // the bits run past the end
    write("W:\\OTHER\\BAD.BMP", bad);
    write("W:\\OTHER\\APP.ICO", images_.icon);
    write("W:\\OTHER\\MOVE.PTR", images_.pointer);
    write("W:\\WORK\\WORK.BMP", bitmapOf(10));
    write("W:\\OTHER\\TOOL.DLL", gfxtest::lxProgram(images_.resources()));
    write("W:\\OTHER\\OLD.EXE", gfxtest::neProgram(images_.resources()));
    write("W:\\OTHER\\NONE.DLL", gfxtest::neProgram({{RT_RCDATA, 5, Bytes(40, std::byte{7})}}));
    Bytes cut = gfxtest::neProgram(images_.resources());
    cut.resize(80);  // the resource table runs past the end
    write("W:\\OTHER\\CUT.DLL", cut);
    Bytes damaged = bitmapOf(20);
    damaged.resize(30);
    write("W:\\OTHER\\MIXED.DLL", gfxtest::lxProgram({{RT_BITMAP, 1, damaged}, {RT_BITMAP, 2, images_.oldBitmap}}));
    bitmaps_ = pm::win::liveBitmaps();
    pointers_ = pm::win::livePointers();
    arenaBlocks_ = pm::arenaStats().liveBlocks;
  }

  void TearDown() override {
    pm::failAllocations(0, 0);
    pm::dos::failFileOpens(0, 0);
    pm::dos::shortenFileWrites(0, 0);
    dlgtest::DialogTest::TearDown();
  }

  static void write(const std::string& platformPath, const Bytes& bytes) {
    ASSERT_EQ(pm::dos::writeFileBytes(platformPath, text(bytes)), NO_ERROR) << platformPath;
  }

  std::filesystem::path host(const std::string& platformPath) const {
    return pm::dos::hostPath(platformPath).value_or(std::filesystem::path());
  }

  // Nothing the dialogs made is left: bitmaps, pointers, arena blocks.
  void expectNothingLeft() const {
    EXPECT_EQ(pm::win::liveBitmaps(), bitmaps_);
    EXPECT_EQ(pm::win::livePointers(), pointers_);
    EXPECT_EQ(pm::arenaStats().liveBlocks, arenaBlocks_);
  }

  // The file picker's answer: the name typed in the directory it opens in
  // (free mode opens in the current directory, W:\OTHER), then OK.
  static void answerPicker(const std::string& name) {
    pm::driver::onDialog(DLG_FILEPICKER, [name](Window& dlg) {
      dlg.focus(IDE_PICK_NAME);
      dlg.press(VK_HOME);
      dlg.press(VK_END, KC_SHIFT);
      dlg.type(name);
      dlg.click(IDB_PICK_OK);
    });
  }
  static void cancelPicker() {
    pm::driver::onDialog(DLG_FILEPICKER, [](Window& dlg) { dlg.click(IDB_PICK_CANCEL); });
  }

  BitmapPickerBlock bitmapBlock(ULONG mode = PICKER_MODE_DIALOG) const {
    BitmapPickerBlock b{};
    b.hwndOwner = owner_;
    b.ulMode = mode;
    b.fAllowExtract = 1;
    b.fFreeBrowse = 1;
    return b;
  }
  IconPickerBlock iconBlock(ULONG fIcon, ULONG mode = PICKER_MODE_DIALOG) const {
    IconPickerBlock b{};
    b.hwndOwner = owner_;
    b.fIcon = fIcon;
    b.ulMode = mode;
    b.fAllowExtract = 1;
    b.fFreeBrowse = 1;
    return b;
  }

  HWND notebook() {
    if (!book_)
      book_ =
          WinCreateWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 500, 400, owner_, HWND_TOP, 77, nullptr, nullptr);
    return book_;
  }

  ModuleImages images_;
  std::size_t bitmaps_ = 0;
  std::size_t pointers_ = 0;
  std::uint64_t arenaBlocks_ = 0;
  HWND book_ = NULLHANDLE;
};

}  // namespace imgtest
