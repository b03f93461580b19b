// Presentation spaces, colour modes, the draw log, bitmaps and pointers made
// from images.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "gfx_harness.h"
#include "testsupport/image_builder.h"
#include "pm/resource_codec.h"
#include "pm/dos.h"
#include "pm/gpi.h"
#include "pm/modules.h"

namespace {

using namespace gfxtest;
using pm::gpi::DrawOp;

// Exercises presentation spaces, the draw log, bitmaps and pointers through the Gpi, Win and Drg
// calls, and reads the outcome back through the pm:: inspection functions. Images come from a
// resource module built in memory, from byte buffers or from files on a mapped drive. The fixture
// gives each test a fresh visible window and compares the numbers of live spaces and bitmaps
// before and after, so a test has to release what it creates, also when it only checks a handle.
// The ids below tie the resources in the module to the tests that load them.
constexpr ULONG kBitmapGood = 15, kBitmapDamaged = 16, kBitmapArray = 17, kIconAsBitmap = 18, kPointer = 3;

HMODULE testModule() {
  // The static initializer runs once, so the module is registered a single time however many tests
  // ask for it.
  static HMODULE hmod = [] {
    BitmapShape big;
    big.cx = 48, big.cy = 24, big.bitCount = 8;
    BitmapShape first;
    first.cx = 20, first.cy = 10;
    Bytes damaged = bitmapFile({});
    // Three bytes short of a whole bitmap file, so loading has to notice that the data ends too
    // early.
    damaged.resize(damaged.size() - 3);
    namespace codec = pm::res::codec;
    std::vector<codec::BlobEntry> e;
    e.push_back({RT_POINTER, kPointer, colorIcon(BFT_COLORPOINTER, 16)});
    e.push_back({RT_BITMAP, kBitmapGood, bitmapFile(big)});
    e.push_back({RT_BITMAP, kBitmapDamaged, damaged});
    // The two bitmaps differ in width, 20 against 48, so a test can tell which of them was loaded.
    e.push_back({RT_BITMAP, kBitmapArray, bitmapArray({bitmapFile(first), bitmapFile(big)})});
    e.push_back({RT_BITMAP, kIconAsBitmap, colorIcon(BFT_COLORICON, 16)});
    return pm::modules::registerModule("ZTGFXTST", {}, codec::buildBlob(std::move(e)));
  }();
  return hmod;
}

// A client that fills itself in RGB mode when it paints.
MRESULT paintingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    RECTL rc{};
    HPS hps = WinBeginPaint(hwnd, 0, &rc);
    // The switch to RGB has to come before the fill; only then is 0x00C0FF taken as a colour value
    // and not as an index.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinFillRect(hps, &rc, 0x00C0FF);
    WinEndPaint(hps);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class GpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = windowSystem();
    ASSERT_TRUE(WinRegisterClass(hab_, "GFXPAINT", paintingProc, CS_SIZEREDRAW, 0));
    hwnd_ = WinCreateWindow(HWND_DESKTOP, "GFXPAINT", "", WS_VISIBLE, 0, 0, 120, 80, 0, HWND_TOP, 7, nullptr, nullptr);
    ASSERT_NE(hwnd_, 0u);
    // The counts are taken once the window exists, so they are the baseline for what the test body
    // itself creates.
    spaces_ = pm::gpi::livePresentationSpaces();
    bitmaps_ = pm::win::liveBitmaps();
  }
  void TearDown() override {
    // The window goes before the counts are compared, so a space that it still held would show up
    // here.
    WinDestroyWindow(hwnd_);
    EXPECT_EQ(pm::gpi::livePresentationSpaces(), spaces_) << "a space was left behind";
    EXPECT_EQ(pm::win::liveBitmaps(), bitmaps_) << "a bitmap was left behind";
  }
  HAB hab_ = 0;
  HWND hwnd_ = 0;
  std::size_t spaces_ = 0, bitmaps_ = 0;
};

TEST_F(GpiTest, PaintingFillsInTheModeOfTheSpace) {
  pm::gpi::paint(hwnd_);
  auto log = pm::gpi::drawLog(hwnd_);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].op, DrawOp::FillRect);
  EXPECT_TRUE(log[0].rgb);
  EXPECT_TRUE(log[0].painting);
  EXPECT_EQ(log[0].color, 0x00C0FF);
  // The update rectangle covers the whole new window of 120 by 80, and with the origin at the
  // bottom left its top edge is 80.
  EXPECT_EQ(log[0].rect.xRight, 120);
  EXPECT_EQ(log[0].rect.yTop, 80);
  pm::gpi::clearDrawLog(hwnd_);
  EXPECT_TRUE(pm::gpi::drawLog(hwnd_).empty());
}

TEST_F(GpiTest, ColourModesBoxesAndReleasedSpaces) {
  HPS hps = WinGetPS(hwnd_);
  ASSERT_NE(hps, 0u);
  EXPECT_EQ(pm::gpi::windowOf(hps), hwnd_);
  EXPECT_EQ(GpiQueryColorMode(hps), LCOLF_DEFAULT);
  // In the default mode colours are indexes, and negative ones are accepted too.
  EXPECT_TRUE(GpiSetColor(hps, CLR_PALEGRAY));
  EXPECT_TRUE(GpiSetColor(hps, -42)) << "a system colour";
  ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
  EXPECT_EQ(GpiQueryColorMode(hps), LCOLF_RGB);
  // One more than 0xFFFFFF, the largest 24-bit value.
  EXPECT_FALSE(GpiSetColor(hps, 0x1000000)) << "RGB mode takes 24-bit colours only";
  // CLR_BLACK is a negative index, which has no meaning once the space is in RGB mode.
  EXPECT_FALSE(GpiSetColor(hps, CLR_BLACK));
  EXPECT_EQ(WinGetLastError(hab_), PMERR_INV_COLOR_DATA);
  ASSERT_TRUE(GpiSetColor(hps, 0x808080));

  // A one-pixel outline: from the current position to the corner.
  POINTL from{10, 20}, to{50, 40};
  GpiMove(hps, &from);
  EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &to, 0, 0), GPI_OK);
  // An unknown control value is refused and must leave no entry, as the size of the log shows
  // further down.
  EXPECT_EQ(GpiBox(hps, 9, &to, 0, 0), GPI_ERROR);
  // Back to indexes, so that CLR_PALEGRAY is valid again for the fill.
  ASSERT_TRUE(GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr));
  EXPECT_EQ(GpiQueryColorMode(hps), LCOLF_DEFAULT);
  RECTL r{1, 2, 3, 4};
  EXPECT_TRUE(WinFillRect(hps, &r, CLR_PALEGRAY));

  auto log = pm::gpi::drawLog(hwnd_);
  // Only the good box and the fill are logged; moves, colour changes and the refused box are not.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].op, DrawOp::Box);
  EXPECT_EQ(log[0].control, DRO_OUTLINE);
  EXPECT_EQ(log[0].color, 0x808080);
  EXPECT_TRUE(log[0].rgb);
  // The box runs from (10,20), set by GpiMove, to (50,40), so its left edge is 10 and its top is
  // 40.
  EXPECT_EQ(log[0].rect.xLeft, 10);
  EXPECT_EQ(log[0].rect.yTop, 40);
  EXPECT_FALSE(log[0].painting);
  EXPECT_FALSE(log[1].rgb);
  EXPECT_EQ(log[1].color, CLR_PALEGRAY);

  ASSERT_TRUE(WinReleasePS(hps));
  EXPECT_FALSE(WinReleasePS(hps));
  // A released handle is dead for drawing calls as well, not only for a second release.
  EXPECT_FALSE(GpiSetColor(hps, 1));
  EXPECT_EQ(WinGetLastError(hab_), PMERR_INV_HPS);
  EXPECT_EQ(WinGetPS(4660), 0u) << "no window, no space";
  pm::gpi::clearDrawLog(hwnd_);
}

TEST_F(GpiTest, DragSpacesDrawIntoTheWindowAndAreReleasedAsDragSpaces) {
  pm::gpi::clearDrawLog(hwnd_);
  HPS drag = DrgGetPS(hwnd_);
  ASSERT_NE(drag, 0u);
  EXPECT_EQ(pm::gpi::windowOf(drag), hwnd_);
  ASSERT_TRUE(GpiSetColor(drag, CLR_PALEGRAY));
  POINTL from{1, 2}, to{30, 12};
  GpiMove(drag, &from);
  GpiBox(drag, DRO_OUTLINE, &to, 0, 0);
  auto log = pm::gpi::drawLog(hwnd_);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].op, pm::gpi::DrawOp::Box);
  EXPECT_EQ(log[0].color, CLR_PALEGRAY);

  // The refused release must leave the space alive, or the DrgReleasePS that follows would fail.
  // The plain space below checks the same rule the other way round.
  EXPECT_FALSE(WinReleasePS(drag)) << "a drag space is no ordinary space";
  EXPECT_TRUE(DrgReleasePS(drag));
  EXPECT_FALSE(DrgReleasePS(drag));
  EXPECT_EQ(WinGetLastError(hab_), PMERR_INV_HPS);
  HPS plain = WinGetPS(hwnd_);
  EXPECT_FALSE(DrgReleasePS(plain));
  EXPECT_TRUE(WinReleasePS(plain));
  EXPECT_EQ(DrgGetPS(4660), 0u);
  pm::gpi::clearDrawLog(hwnd_);
}

TEST_F(GpiTest, LoadedBitmapsKeepTheirSizeOrAreStretched) {
  // A width and height of 0 keep the size stored in the resource, 48 by 24; other values stretch
  // the bitmap to them.
  HBITMAP hbm = GpiLoadBitmap(0, testModule(), kBitmapGood, 0, 0);
  ASSERT_NE(hbm, 0u);
  BITMAPINFOHEADER2 h{};
  // The caller states the size of its header first, as the query fills no more than cbFix bytes.
  h.cbFix = sizeof h;
  ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &h));
  EXPECT_EQ(h.cx, 48u);
  EXPECT_EQ(h.cy, 24u);
  EXPECT_EQ(h.cBitCount, 8);
  EXPECT_EQ(h.cPlanes, 1);

  HBITMAP stretched = GpiLoadBitmap(0, testModule(), kBitmapGood, 64, 64);
  BITMAPINFOHEADER v1{};
  ASSERT_TRUE(GpiQueryBitmapParameters(stretched, &v1));
  EXPECT_EQ(v1.cx, 64);
  EXPECT_EQ(v1.cy, 64);

  HBITMAP first = GpiLoadBitmap(0, testModule(), kBitmapArray, 0, 0);
  ASSERT_TRUE(GpiQueryBitmapParameters(first, &v1));
  EXPECT_EQ(v1.cx, 20) << "an array gives its first bitmap";

  // A short header is filled only as far as its cbFix reaches.
  BITMAPINFOHEADER2 shortHeader;
  std::memset(&shortHeader, 0xEE, sizeof shortHeader);
  // Sixteen bytes end right after cBitCount, so ulCompression is the first field that must keep
  // its 0xEE filling.
  shortHeader.cbFix = 16;
  ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &shortHeader));
  EXPECT_EQ(shortHeader.cx, 48u);
  EXPECT_EQ(shortHeader.ulCompression, 0xEEEEEEEEu);

  EXPECT_EQ(GpiLoadBitmap(0, testModule(), kBitmapDamaged, 0, 0), 0u);
  EXPECT_EQ(WinGetLastError(hab_), PMERR_INV_BITMAP_DATA);
  EXPECT_EQ(GpiLoadBitmap(0, testModule(), kIconAsBitmap, 0, 0), 0u) << "an icon is no bitmap";
  EXPECT_EQ(WinGetLastError(hab_), PMERR_INV_BITMAP_DATA);
  EXPECT_EQ(GpiLoadBitmap(0, testModule(), 99, 0, 0), 0u);
  // A missing id is told apart from a resource that exists but cannot be used.
  EXPECT_EQ(WinGetLastError(hab_), PMERR_RESOURCE_NOT_FOUND);

  for (HBITMAP b : {hbm, stretched, first}) EXPECT_TRUE(GpiDeleteBitmap(b));
  // The second delete checks that the handle is no longer known.
  EXPECT_FALSE(GpiDeleteBitmap(hbm));
  EXPECT_EQ(WinGetLastError(hab_), PMERR_INV_HBITMAP);
}

TEST_F(GpiTest, CreatedBitmapsTakeTheirBitsAndRefuseBadHeaders) {
  BITMAPINFOHEADER2 h{};
  h.cbFix = 16;
  h.cx = 8;
  h.cy = 2;
  h.cPlanes = 1;
  h.cBitCount = 8;
  // Eight pixels of 8 bits make rows of 8 bytes, already a multiple of four, so two rows need
  // exactly these 16 bytes.
  const BYTE bits[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  HPS desktop = WinGetPS(HWND_DESKTOP);
  HBITMAP hbm = GpiCreateBitmap(desktop, &h, CBM_INIT, bits, nullptr);
  ASSERT_NE(hbm, 0u);
  auto info = pm::win::bitmapInfo(hbm);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->bits.size(), 16u);
  EXPECT_EQ(std::to_integer<int>(info->bits[15]), 16);

  struct Bad {
    const char* name;
    ULONG cbFix;
    ULONG cx;
    USHORT planes;
    USHORT bitCount;
    const BYTE* init;
  };
  const Bad cases[] = {{"header of 8 bytes", 8, 8, 1, 8, bits}, {"no width", 16, 0, 1, 8, bits},
                       {"two planes", 16, 8, 2, 8, bits},       {"3 bits a pixel", 16, 8, 1, 3, bits},
                       {"too wide", 16, 0x9000, 1, 8, bits},    {"CBM_INIT without bits", 16, 8, 1, 8, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the good header and spoils one thing, so an accepted case points to the
    // rule that is missing. An accepted case would also leave a bitmap behind for TearDown to
    // count.
    BITMAPINFOHEADER2 b = h;
    b.cbFix = c.cbFix, b.cx = c.cx, b.cPlanes = c.planes, b.cBitCount = c.bitCount;
    EXPECT_EQ(GpiCreateBitmap(desktop, &b, CBM_INIT, c.init, nullptr), 0u);
  }
  EXPECT_EQ(GpiCreateBitmap(4242, &h, 0, nullptr, nullptr), 0u) << "a space that is none";

  // Compressed bits are taken as cbImage bytes, never as the uncompressed size.
  BITMAPINFOHEADER2 packed = h;
  // The header has to reach 24 bytes to take in both ulCompression and cbImage, which lie behind
  // the first 16.
  packed.cbFix = 24;
  packed.ulCompression = 1;
  packed.cbImage = 5;
  HBITMAP small = GpiCreateBitmap(desktop, &packed, CBM_INIT, bits, nullptr);
  ASSERT_NE(small, 0u);
  EXPECT_EQ(pm::win::bitmapInfo(small)->bits.size(), 5u);
  GpiDeleteBitmap(small);
  // For compressed bits the length cannot be worked out from width and height, so a cbImage of 0
  // is refused.
  packed.cbImage = 0;
  EXPECT_EQ(GpiCreateBitmap(desktop, &packed, CBM_INIT, bits, nullptr), 0u);

  // Drawn stretched over a rectangle, or at a point with its own size.
  RECTL target{0, 0, 100, 50};
  EXPECT_TRUE(WinDrawBitmap(desktop, hbm, nullptr, &target, 0, 0, DBM_STRETCH));
  POINTL at{5, 5};
  EXPECT_TRUE(WinDrawBitmap(desktop, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
  auto log = pm::gpi::drawLog(HWND_DESKTOP);
  // The desktop's log is not cleared beforehand, so entries from elsewhere may come first and the
  // checks count from the end.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].rect.xRight, 100);
  // Drawn at x = 5 with its own width of 8, the bitmap ends at 13.
  EXPECT_EQ(log.back().rect.xRight, 13);
  EXPECT_EQ(log.back().hbm, hbm);
  pm::gpi::clearDrawLog(HWND_DESKTOP);
  WinReleasePS(desktop);
  GpiDeleteBitmap(hbm);
}

TEST_F(GpiTest, PointersAreMadeFromIconAndPointerImagesOnly) {
  const Bytes pointer = colorIcon(BFT_COLORPOINTER, 16, 2, 3);
  HPOINTER hptr = pm::gpi::createPointerFromImage(pointer, false);
  ASSERT_NE(hptr, 0u);
  auto info = pm::win::pointerInfo(hptr);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->kind, pm::win::PointerKind::Created);
  // The pointer keeps the image bytes it was made from, unchanged.
  EXPECT_EQ(info->image, pointer);
  EXPECT_TRUE(WinDestroyPointer(hptr));

  std::string why;
  EXPECT_EQ(pm::gpi::createPointerFromImage(bitmapFile({}), true, &why), 0u);
  EXPECT_NE(why.find("a bitmap"), std::string::npos) << why;
  Bytes cut = pointer;
  // Cut after 40 bytes, so that the reader runs out of data partway through the image.
  cut.resize(40);
  EXPECT_EQ(pm::gpi::createPointerFromImage(cut, true, &why), 0u);
  EXPECT_NE(why.find("ends inside"), std::string::npos) << why;

  HBITMAP hbm = pm::gpi::createBitmapFromImage(bitmapFile({}));
  ASSERT_NE(hbm, 0u);
  HPOINTER fromBitmap = WinCreatePointer(HWND_DESKTOP, hbm, TRUE, 0, 0);
  EXPECT_NE(fromBitmap, 0u);
  // Deleting must succeed while the pointer made from the bitmap still exists; the pointer is
  // destroyed separately.
  EXPECT_TRUE(GpiDeleteBitmap(hbm)) << "the bitmap stays the caller's";
  WinDestroyPointer(fromBitmap);
  EXPECT_EQ(WinCreatePointer(HWND_DESKTOP, 0, TRUE, 0, 0), 0u);
}

TEST_F(GpiTest, ImageFilesAreLoadedByPlatformPathAndKind) {
  // The process id in the name keeps test programs that run at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("wingfx-img-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const Bytes& b) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before anything loads it. Binary mode keeps the bytes from being translated.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  BitmapShape logo;
  logo.cx = 30;
  write("LOGO.BMP", bitmapFile(logo));
  write("ARROW.PTR", colorIcon(BFT_COLORPOINTER, 32));
  Bytes cut = monoIcon(BFT_ICON, 32);
  cut.resize(cut.size() / 2);
  write("BAD.ICO", cut);
  ASSERT_EQ(pm::dos::mapDrive('G', dir), NO_ERROR);

  // The file was written as LOGO.BMP; the lower-case name must find it, since platform paths
  // ignore case even where the host's file system does not.
  HBITMAP hbm = pm::gpi::loadBitmapFile("G:\\logo.bmp");
  ASSERT_NE(hbm, 0u);
  EXPECT_EQ(pm::win::bitmapInfo(hbm)->width, 30u);
  HPOINTER hptr = pm::gpi::loadPointerFile("G:\\ARROW.PTR", false);
  EXPECT_NE(hptr, 0u);
  struct Bad {
    const char* path;
    const char* error;
  };
  // Each path fails for a different reason, and the fragment beside it must appear in the message:
  // the wrong kind of image, an image cut in half, and a file that is not there.
  for (const Bad& b : {Bad{"G:\\LOGO.BMP", "a bitmap"}, Bad{"G:\\BAD.ICO", "outside the data"},
                       Bad{"G:\\NONE.ICO", "does not exist"}}) {
    std::string why;
    EXPECT_EQ(pm::gpi::loadPointerFile(b.path, true, &why), 0u) << b.path;
    EXPECT_NE(why.find(b.error), std::string::npos) << b.path << ": " << why;
  }
  // The bitmap has to go before TearDown compares the counts.
  GpiDeleteBitmap(hbm);
  WinDestroyPointer(hptr);
  // The drive is unmapped before its directory is removed, so the mapping never points at a
  // missing directory.
  pm::dos::unmapDrive('G');
  std::filesystem::remove_all(dir);
}

}  // namespace
