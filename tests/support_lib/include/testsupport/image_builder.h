// Small image files and program files made by the tests themselves: bitmaps
// of both header versions, bitmap arrays, icons and pointers, and 16-bit and
// 32-bit program files carrying them as resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pm/base.h"
#include "pm/images.h"

namespace gfxtest {

using Bytes = std::vector<std::byte>;

struct BitmapShape {
  USHORT type = BFT_BMAP;
  ULONG cx = 4;
  ULONG cy = 2;
  USHORT bitCount = 4;
  bool version2 = true;
  ULONG cbFix = 64;      // version 2 only
  ULONG colorsUsed = 0;  // version 2 only
  SHORT xHotspot = 0;
  SHORT yHotspot = 0;
  std::uint8_t fill = 0x5A;  // every byte of the bits
};

// A bitmap file image: file header, info header, colour table, bits.
Bytes bitmapFile(const BitmapShape& shape);
// A monochrome icon or pointer ("IC"/"PT"): one 1-bit mask of twice the height.
Bytes monoIcon(USHORT type, ULONG size, std::uint8_t fill = 0x0F);
// A colour icon or pointer ("CI"/"CP"): the mask, then a 4-bit colour bitmap.
Bytes colorIcon(USHORT type, ULONG size, SHORT xHot = 0, SHORT yHot = 0);
// A bitmap array of the given single images (each a complete file image), with
// display sizes; the bits offsets are moved to count from the array's start.
Bytes bitmapArray(const std::vector<Bytes>& elements, USHORT cxDisplay = 640, USHORT cyDisplay = 480);

struct Resource {
  USHORT type;
  USHORT id;
  Bytes data;
};

// A 16-bit program file ("MZ" stub, "NE" header) with one segment of code and
// the resources as the last segments.
Bytes neProgram(const std::vector<Resource>& resources, bool withStub = true);
// A 32-bit program file ("MZ" stub, "LX" header) whose resources lie in one
// object of 4 KB pages; zeroPageAt >= 0 makes that page of the object a
// zero-filled page (its bytes are not stored in the file).
Bytes lxProgram(const std::vector<Resource>& resources, int zeroPageAt = -1);

// Little-endian writers at an offset of a byte vector (grown as needed).
void put16(Bytes& b, std::size_t at, std::uint32_t v);
void put32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint32_t get32(const Bytes& b, std::size_t at);

}  // namespace gfxtest
