/*
 * Builds bitmap, icon and program files byte by byte in memory. Images are made in two steps:
 * writeHeader lays down headers and colour table with an empty bits offset, then appendBits fills
 * that offset in and adds the bits. bitmapArray joins finished images and shifts their offsets,
 * which count from the start of the whole file. neProgram and lxProgram lay out their tables
 * first, at sizes computed from the resources, and then append the contents while filling in the
 * table entries.
 */
#include "testsupport/image_builder.h"

#include <algorithm>

namespace gfxtest {

// Grows the vector only when needed and fills new bytes with zero, so fields can be written in any
// order.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = std::byte(v & 0xFF);
  b[at + 1] = std::byte((v >> 8) & 0xFF);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

std::uint32_t get32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  // Reads from the highest byte down; all four bytes must exist, because unlike the writers this
  // does not grow the vector.
  for (int i = 3; i >= 0; --i) v = v << 8 | std::to_integer<std::uint32_t>(b[at + i]);
  return v;
}

namespace {

// Writes one file header + info header + colour table at `at`; returns the
// offset behind the colour table. offBits is patched by the caller.
std::size_t writeHeader(Bytes& b, std::size_t at, const BitmapShape& s) {
  put16(b, at, s.type);
  // The size field covers both headers: 14 + 64 = 78 for the default version 2 shape, 14 + 12 = 26
  // for version 1.
  put32(b, at + 2, s.version2 ? 14 + s.cbFix : 26);
  put16(b, at + 6, static_cast<USHORT>(s.xHotspot));
  put16(b, at + 8, static_cast<USHORT>(s.yHotspot));
  put32(b, at + 10, 0);
  const std::size_t info = at + 14;
  std::size_t end = 0;
  // Up to 8 bits per pixel have a colour table, 16 entries for 4 bits; deeper images have none
  // unless colorsUsed asks for one.
  ULONG colors = s.bitCount <= 8 ? (1u << s.bitCount) : 0;
  if (s.version2) {
    put32(b, info, s.cbFix);
    put32(b, info + 4, s.cx);
    put32(b, info + 8, s.cy);
    put16(b, info + 12, 1);
    put16(b, info + 14, s.bitCount);
    if (b.size() < info + s.cbFix) b.resize(info + s.cbFix);
    // colorsUsed occupies bytes 32 to 35 of the info header, so a header shorter than 36 bytes has
    // no room for it.
    if (s.cbFix >= 36) {
      put32(b, info + 32, s.colorsUsed);
      if (s.colorsUsed) colors = s.colorsUsed;
    }
    // Version 2 colours take 4 bytes, version 1 colours 3. A 4-bit image at offset 0 thus ends its
    // table at 14 + 64 + 64 = 142, or at 14 + 12 + 48 = 74.
    end = info + s.cbFix + 4 * colors;
  } else {
    put32(b, info, 12);
    put16(b, info + 4, s.cx);
    put16(b, info + 6, s.cy);
    put16(b, info + 8, 1);
    put16(b, info + 10, s.bitCount);
    end = info + 12 + 3 * colors;
  }
  if (b.size() < end) b.resize(end);  // the colour table: all black
  return end;
}

// The bits go to the current end of the vector, so every header must be written before the first
// call.
void appendBits(Bytes& b, std::size_t header, const BitmapShape& s) {
  put32(b, header + 10, static_cast<std::uint32_t>(b.size()));
  const auto n = pm::img::bitsSize(s.cx, s.cy, s.bitCount);
  b.insert(b.end(), static_cast<std::size_t>(n), std::byte{s.fill});
}

}  // namespace

Bytes bitmapFile(const BitmapShape& shape) {
  Bytes b;
  writeHeader(b, 0, shape);
  appendBits(b, 0, shape);
  return b;
}

Bytes monoIcon(USHORT type, ULONG size, std::uint8_t fill) {
  BitmapShape s;
  s.type = type;
  s.cx = size;
  s.cy = 2 * size;
  s.bitCount = 1;
  s.fill = fill;
  return bitmapFile(s);
}

Bytes colorIcon(USHORT type, ULONG size, SHORT xHot, SHORT yHot) {
  BitmapShape mask;
  mask.type = type;
  mask.cx = size;
  mask.cy = 2 * size;
  mask.bitCount = 1;
  mask.xHotspot = xHot;
  mask.yHotspot = yHot;
  BitmapShape colour = mask;
  colour.cy = size;
  colour.bitCount = 4;
  colour.fill = 0x33;
  Bytes b;
  // Both headers come before both sets of bits. The mask's header and two colours take 14 + 64 + 8
  // = 86 bytes, so the colour header starts at 86.
  const std::size_t second = writeHeader(b, 0, mask);
  writeHeader(b, second, colour);
  appendBits(b, 0, mask);
  appendBits(b, second, colour);
  return b;
}

Bytes bitmapArray(const std::vector<Bytes>& elements, USHORT cxDisplay, USHORT cyDisplay) {
  Bytes b;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::size_t at = b.size();
    put16(b, at, BFT_BITMAPARRAY);
    put32(b, at + 2, 14);
    // A next offset of 0 marks the last element; it is replaced below once the start of the
    // following element is known.
    put32(b, at + 6, 0);
    put16(b, at + 10, cxDisplay);
    put16(b, at + 12, cyDisplay);
    const std::size_t base = at + 14;
    // Works on a copy, so the caller's images keep their own offsets.
    Bytes e = elements[i];
    // Every bits offset of the element (one or two file headers) moves by base.
    const USHORT type = static_cast<USHORT>(std::to_integer<unsigned>(e[0]) | std::to_integer<unsigned>(e[1]) << 8);
    put32(e, 10, get32(e, 10) + static_cast<std::uint32_t>(base));
    if (type == BFT_COLORICON || type == BFT_COLORPOINTER) {
      // The mask's info header size is read from the element: with 64 bytes the second file header
      // lies at 14 + 64 + 8 = 86. This relies on 4-byte colours, as colorIcon writes them.
      const std::size_t second = 14 + get32(e, 14) + 4 * 2;  // mask: 1 bit, two colours
      put32(e, second + 10, get32(e, second + 10) + static_cast<std::uint32_t>(base));
    }
    b.insert(b.end(), e.begin(), e.end());
    if (i + 1 < elements.size()) put32(b, at + 6, static_cast<std::uint32_t>(b.size()));
  }
  return b;
}

namespace {

// Replaces the whole vector, so it has to run before anything else is written.
void stub(Bytes& b, std::size_t newHeader) {
  b.assign(0x40, std::byte{0});
  b[0] = std::byte{'M'};
  b[1] = std::byte{'Z'};
  put32(b, 0x3C, static_cast<std::uint32_t>(newHeader));
}

}  // namespace

Bytes neProgram(const std::vector<Resource>& resources, bool withStub) {
  constexpr unsigned kShift = 4;
  // The segment and resource table offsets count from the NE header, which is why ne is added
  // whenever they are used to address the vector.
  const std::size_t ne = withStub ? 0x40 : 0;
  Bytes b;
  if (withStub) stub(b, ne);
  const std::size_t cseg = 1 + resources.size();
  const std::size_t segtab = 0x40;
  const std::size_t restab = segtab + 8 * cseg;
  b.resize(ne + restab + 4 * resources.size(), std::byte{0});
  b[ne] = std::byte{'N'};
  b[ne + 1] = std::byte{'E'};
  put16(b, ne + 0x1C, static_cast<std::uint32_t>(cseg));
  put16(b, ne + 0x22, segtab);
  put16(b, ne + 0x24, static_cast<std::uint32_t>(restab));
  put16(b, ne + 0x32, kShift);
  put16(b, ne + 0x34, static_cast<std::uint32_t>(resources.size()));
  auto segment = [&](std::size_t index, const Bytes& data) {
    // Segment positions are stored in units of 1 << 4 = 16 bytes, so each segment must start on
    // such a boundary: position 0x90 is stored as 9.
    b.resize((b.size() + 15) / 16 * 16, std::byte{0});
    const std::size_t at = b.size();
    b.insert(b.end(), data.begin(), data.end());
    const std::size_t e = ne + segtab + 8 * index;
    put16(b, e, static_cast<std::uint32_t>(at >> kShift));
    // The length field has 16 bits; exactly 65536 bytes are stored as 0, which the format reads as
    // 64 KB.
    put16(b, e + 2, static_cast<std::uint32_t>(data.size() & 0xFFFF));
  };
  segment(0, Bytes(32, std::byte{0x90}));  // a code segment
  for (std::size_t i = 0; i < resources.size(); ++i) {
    // Resource i belongs to segment 1 + i, because segment 0 is the code; the two tables must keep
    // the same order.
    put16(b, ne + restab + 4 * i, resources[i].type);
    put16(b, ne + restab + 4 * i + 2, resources[i].id);
    segment(1 + i, resources[i].data);
  }
  return b;
}

Bytes lxProgram(const std::vector<Resource>& resources, int zeroPageAt) {
  constexpr std::uint32_t kPage = 4096;
  const std::size_t lx = 0x80;
  Bytes b;
  stub(b, lx);
  // The object's contents: every resource one behind the other.
  Bytes object;
  std::vector<std::uint32_t> offsets;
  for (const auto& r : resources) {
    offsets.push_back(static_cast<std::uint32_t>(object.size()));
    object.insert(object.end(), r.data.begin(), r.data.end());
  }
  // Rounds up, so 5000 bytes need 2 pages; without any resources the object still has one.
  const std::uint32_t npages =
      std::max<std::uint32_t>(1, static_cast<std::uint32_t>((object.size() + kPage - 1) / kPage));
  const std::size_t objtab = 0xC4;
  const std::size_t pagetab = objtab + 24;
  const std::size_t restab = pagetab + 8 * npages;
  const std::size_t headerEnd = restab + 14 * resources.size();
  b.resize(lx + headerEnd, std::byte{0});
  b[lx] = std::byte{'L'};
  b[lx + 1] = std::byte{'X'};
  put32(b, lx + 0x14, npages);
  put32(b, lx + 0x28, kPage);
  // A page offset shift of 0 means that the page table holds plain byte offsets.
  put32(b, lx + 0x2C, 0);
  put32(b, lx + 0x40, objtab);
  put32(b, lx + 0x44, 1);
  put32(b, lx + 0x48, static_cast<std::uint32_t>(pagetab));
  put32(b, lx + 0x50, static_cast<std::uint32_t>(restab));
  put32(b, lx + 0x54, static_cast<std::uint32_t>(resources.size()));
  // Fixed before the pages are appended, because page offsets count from here; the vector is
  // padded to this position further down.
  const std::size_t dataPages = (b.size() + 15) / 16 * 16;
  put32(b, lx + 0x80, static_cast<std::uint32_t>(dataPages));
  // Object 1: the size, base, flags, first page 1 and page count.
  put32(b, lx + objtab, npages * kPage);
  put32(b, lx + objtab + 12, 1);
  put32(b, lx + objtab + 16, npages);
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const std::size_t e = lx + restab + 14 * i;
    put16(b, e, resources[i].type);
    put16(b, e + 2, resources[i].id);
    put32(b, e + 4, static_cast<std::uint32_t>(resources[i].data.size()));
    put16(b, e + 8, 1);
    // The offset counts within object 1, so a resource may cross a page boundary.
    put32(b, e + 10, offsets[i]);
  }
  b.resize(dataPages, std::byte{0});
  std::uint32_t stored = 0;
  for (std::uint32_t p = 0; p < npages; ++p) {
    const std::size_t e = lx + pagetab + 8 * p;
    const std::size_t from = std::size_t(p) * kPage;
    // The last page is stored short: of 5000 bytes, page 0 holds 4096 and page 1 holds 904.
    const std::size_t n = std::min<std::size_t>(kPage, object.size() > from ? object.size() - from : 0);
    if (static_cast<int>(p) == zeroPageAt) {
      // Nothing is appended and stored does not advance, so the next page's bytes follow directly
      // on those of the page before.
      put16(b, e + 6, 3);
      continue;
    }
    put32(b, e, stored);
    put16(b, e + 4, static_cast<std::uint32_t>(n));
    b.insert(b.end(), object.begin() + static_cast<std::ptrdiff_t>(from),
             object.begin() + static_cast<std::ptrdiff_t>(from + n));
    stored += static_cast<std::uint32_t>(n);
  }
  return b;
}

}  // namespace gfxtest
