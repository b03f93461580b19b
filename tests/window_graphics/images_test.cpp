// The image file reader: what it makes of good files of every kind, the
// error it gives for damaged ones, and a corruption loop.
#include <gtest/gtest.h>

#include <random>

#include "testsupport/image_builder.h"
#include "pm/images.h"

namespace {

using namespace gfxtest;
using pm::img::Kind;
using pm::img::parseImage;

// Checks parseImage and bitsSize on image files built in memory. Well-formed bitmaps, icons,
// pointers and arrays come first and have their parsed fields compared. Then files with one
// damaged spot each must yield a matching piece of error text. Last, randomly edited files go
// through the parser, and checkInside judges each result. The parsed spans point into the caller's
// bytes, so a test that reads them must keep those bytes alive as long as the result.
TEST(ImageFile, BitmapsOfBothHeaderVersions) {
  struct Case {
    const char* name;
    BitmapShape shape;
    ULONG colors;
  };
  BitmapShape v1;
  v1.version2 = false;
  v1.bitCount = 8;
  BitmapShape shortV2;
  shortV2.cbFix = 16;
  shortV2.bitCount = 1;
  BitmapShape used;
  used.bitCount = 8;
  used.colorsUsed = 20;
  BitmapShape trueColor;
  trueColor.bitCount = 24;
  trueColor.cx = 3;
  const Case cases[] = {{"version 1, 8 bits", v1, 256},
                        {"version 2, 16-byte header", shortV2, 2},
                        {"version 2, 20 colours used", used, 20},
                        {"version 2, 24 bits, no table", trueColor, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = bitmapFile(c.shape);
    auto r = parseImage(file);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.file->images.size(), 1u);
    const auto& img = r.file->images[0];
    EXPECT_EQ(img.kind, Kind::Bitmap);
    EXPECT_EQ(img.width(), c.shape.cx);
    EXPECT_EQ(img.height(), c.shape.cy);
    const auto& bm = img.parts.at(0);
    EXPECT_EQ(bm.version2, c.shape.version2);
    EXPECT_EQ(bm.colorCount, c.colors);
    // A colour takes 3 bytes in version 1 and 4 in version 2: 256 colours fill 768 bytes, 20
    // colours fill 80.
    EXPECT_EQ(bm.colors.size(), c.colors * (c.shape.version2 ? 4u : 3u));
    EXPECT_EQ(bm.bits.size(), pm::img::bitsSize(c.shape.cx, c.shape.cy, c.shape.bitCount));
    // Comparing addresses, not contents, shows that the span is a view into the file and no copy.
    // The builder puts the bits last, so they start at the file's end minus their size.
    EXPECT_EQ(bm.bits.data(), file.data() + file.size() - bm.bits.size()) << "the bits at offBits";
  }
}

TEST(ImageFile, RowsArePaddedToFourBytes) {
  EXPECT_EQ(pm::img::bitsSize(1, 1, 1), 4u);
  // 33 one-bit pixels need 33 bits, which round up to 64, so a row takes 8 bytes and two rows 16.
  EXPECT_EQ(pm::img::bitsSize(33, 2, 1), 16u);
  EXPECT_EQ(pm::img::bitsSize(3, 1, 24), 12u);
  // A row is 0x8000 * 4 = 2^17 bytes, and 2^15 rows make 2^32, one more than 32 bits can hold. The
  // result 0 stands for that overflow.
  EXPECT_EQ(pm::img::bitsSize(0x8000, 0x8000, 32), 0u) << "4 GB of bits do not fit";
}

TEST(ImageFile, IconsPointersAndArrays) {
  auto mono = parseImage(monoIcon(BFT_ICON, 32));
  ASSERT_TRUE(mono.ok()) << mono.error;
  EXPECT_EQ(mono.file->images[0].kind, Kind::Icon);
  EXPECT_FALSE(mono.file->images[0].color);
  EXPECT_EQ(mono.file->images[0].height(), 32u) << "the mask holds two planes";

  auto colour = parseImage(colorIcon(BFT_COLORPOINTER, 16, 3, 5));
  ASSERT_TRUE(colour.ok()) << colour.error;
  const auto& ptr = colour.file->images[0];
  EXPECT_EQ(ptr.kind, Kind::Pointer);
  EXPECT_TRUE(ptr.color);
  // Must stop the test on failure, as parts[1] is indexed below. Part 0 is the mask and carries
  // the hotspot, part 1 holds the colours.
  ASSERT_EQ(ptr.parts.size(), 2u);
  EXPECT_EQ(ptr.parts[0].xHotspot, 3);
  EXPECT_EQ(ptr.parts[0].yHotspot, 5);
  EXPECT_EQ(ptr.parts[1].bitCount, 4);
  EXPECT_EQ(ptr.width(), 16u);
  EXPECT_EQ(ptr.height(), 16u);

  BitmapShape small, large;
  small.cx = 16, large.cx = 40, large.cy = 40, large.bitCount = 8;
  const Bytes array = bitmapArray({bitmapFile(small), bitmapFile(large), colorIcon(BFT_COLORICON, 32)}, 1024, 768);
  auto r = parseImage(array);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.file->array);
  ASSERT_EQ(r.file->images.size(), 3u);
  EXPECT_EQ(r.file->images[0].parts[0].headerOffset, 14u) << "the first file header is 14 bytes in";
  EXPECT_EQ(r.file->images[1].width(), 40u);
  EXPECT_EQ(r.file->images[2].kind, Kind::Icon);
  EXPECT_EQ(r.file->images[2].cxDisplay, 1024);
  EXPECT_EQ(pm::img::imageKind(array), Kind::Bitmap) << "an array is of its first image's kind";
}

// Damaged files: each gets an error that names what is wrong.
TEST(ImageFile, DamagedFilesGetClearErrors) {
  struct Case {
    const char* name;
    Bytes data;
    const char* error;
  };
  const Bytes good = bitmapFile({});
  // Damages a fresh copy of the good file, so cases don't add up. The width must match the field:
  // the plane count at 14 + 12 and the bit count at 14 + 14 are 16-bit neighbours, and a wide
  // write to the first would change both.
  auto with = [&](std::size_t at, std::uint32_t v, bool wide = true) {
    Bytes b = good;
    wide ? put32(b, at, v) : put16(b, at, v);
    return b;
  };
  Bytes cut = good;
  // The bits end with the file, so losing one byte leaves them one short.
  cut.resize(good.size() - 1);
  Bytes backwards = bitmapArray({bitmapFile({}), bitmapFile({})});
  put32(backwards, get32(backwards, 6) + 6, 2);  // the second element names offset 2, behind it
  Bytes notArray = bitmapArray({bitmapFile({}), bitmapFile({})});
  // Offset 6 of an array header holds the file offset of the next element, whose first two bytes
  // are its type.
  put16(notArray, get32(notArray, 6), BFT_BMAP);
  Bytes mixedIcon = colorIcon(BFT_COLORICON, 16);
  // The second header follows the mask's 14-byte file header, its 64-byte info header and two
  // colours of 4 bytes, at offset 86.
  put16(mixedIcon, 14 + 64 + 8, BFT_BMAP);  // the colour bitmap's header

  // Offsets from 14 on are fields of the info header, which follows the 14-byte file header. The
  // bits offset 0xFFFFFFF0 lies so near the 32-bit limit that adding a size to it in 32 bits could
  // wrap round to a small, valid-looking end.
  const Case cases[] = {
      {"empty", {}, "too short"},
      {"header only", Bytes(good.begin(), good.begin() + 16), "ends inside a bitmap file header"},
      {"unknown type", with(0, 'X' | 'Y' << 8, false), "unknown image type \"XY\""},
      {"info header size 80", with(14, 80), "bad info header size 80"},
      {"info header size 13", with(14, 13), "bad info header size 13"},
      {"two planes", with(14 + 12, 2, false), "bad plane count 2"},
      {"three bits a pixel", with(14 + 14, 3, false), "bad bit count 3"},
      {"zero width", with(14 + 4, 0), "bad bitmap size 0 x 2"},
      {"huge height", with(14 + 8, 0x40000), "bad bitmap size"},
      {"more colours than bits allow", with(14 + 32, 17), "colour count 17 above 16"},
      {"bits cut short", cut, "lie outside the data"},
      {"bits offset far beyond", with(10, 0xFFFFFFF0u), "lie outside the data"},
      {"compressed without size", with(14 + 16, 1), "compressed bits without their size"},
      {"array element pointing back", backwards, "bad offset 2 of the next bitmap array element"},
      {"array element of another type", notArray, "has type \"BM\""},
      {"colour icon with a bitmap inside", mixedIcon, "colour bitmap of a colour icon"},
      {"icon mask of 4 bits",
       [] {
         Bytes b = monoIcon(BFT_ICON, 8);
         put16(b, 14 + 14, 4);
         return b;
       }(),
       "mask must be 1 bit deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parseImage(c.data);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

// Every span the reader hands out must lie inside the data, whatever the
// bytes; ASan catches a read outside.
void checkInside(const pm::img::ParseResult& r, std::span<const std::byte> data) {
  // A refused file has to say why, and its result holds no images to look at.
  if (!r.ok()) {
    EXPECT_FALSE(r.error.empty());
    return;
  }
  auto inside = [&](std::span<const std::byte> s) {
    // An empty span may have any address, even null, so only its size counts. An end equal to the
    // end of the data is still inside.
    return s.empty() || (s.data() >= data.data() && s.data() + s.size() <= data.data() + data.size());
  };
  for (const auto& img : r.file->images)
    for (const auto& p : img.parts) {
      EXPECT_TRUE(inside(p.bits));
      EXPECT_TRUE(inside(p.colors));
      // Volatile keeps the compiler from dropping the reads, without which ASan would have nothing
      // to check.
      volatile std::byte sink{};
      for (auto b : p.bits) sink = b;
      for (auto b : p.colors) sink = b;
      (void)sink;
    }
}

TEST(ImageFile, CorruptionLoop) {
  BitmapShape v1;
  v1.version2 = false;
  const std::vector<Bytes> seeds = {bitmapFile({}), bitmapFile(v1), monoIcon(BFT_POINTER, 8),
                                    colorIcon(BFT_COLORICON, 8),
                                    bitmapArray({bitmapFile({}), colorIcon(BFT_COLORPOINTER, 8)})};
  // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  for (const auto& seed : seeds) {
    for (int round = 0; round < 3000; ++round) {
      Bytes b = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        const std::size_t at = rng() % b.size();
        switch (rng() % 4) {
          case 0:
            b[at] = std::byte(rng() & 0xFF);
            break;
          case 1:
            b[at] = std::byte{0xFF};
            break;
          case 2:
            // Only shortens, since at is below the size, and keeps at least one byte, so the next
            // edit's rng() % b.size() never divides by zero.
            b.resize(at + 1);
            break;
          default:
            // Rounds down to an even offset, 7 to 6 for example, because the header fields start
            // at even offsets.
            put32(b, at & ~std::size_t{1}, static_cast<std::uint32_t>(rng()));
            break;
        }
      }
      // An exact-size heap copy, so that ASan sees one byte too far.
      auto copy = std::make_unique<std::byte[]>(b.size());
      // A shortened vector keeps its old capacity, so a read past its new end could land in memory
      // it still owns and go unnoticed.
      std::copy(b.begin(), b.end(), copy.get());
      std::span<const std::byte> data(copy.get(), b.size());
      checkInside(parseImage(data), data);
    }
  }
}

}  // namespace
