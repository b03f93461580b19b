// The platform's image files: bitmaps (both header versions), bitmap arrays
// ("BA"), and icon and pointer files, monochrome and colour.
//
// parseImage reads such a file image from memory and checks every size and
// offset against the data first, so a damaged or hostile file yields a clear
// error text and never a read outside the data. Offsets inside an image
// (bits, next array element) count from the start of the data, as in a file.
//
// Layout of a file (all numbers little-endian, byte-packed):
//   file header   u16 type, u32 cbSize, i16 xHotspot, i16 yHotspot, u32 offBits
//   info header   version 1: u32 cbFix = 12, u16 cx, u16 cy, u16 planes, u16 bitCount
//                 version 2: u32 cbFix (16..64), u32 cx, u32 cy, u16 planes,
//                            u16 bitCount, then optional u32 ulCompression,
//                            cbImage, cxResolution, cyResolution, cclrUsed ...
//   colour table  version 1: 3 bytes an entry; version 2: 4 bytes an entry
// A bitmap array is a chain of 14-byte array headers (u16 "BA", u32 cbSize,
// u32 offNext (0 = last), u16 cxDisplay, u16 cyDisplay), each followed by
// the file header of one image. A colour icon or pointer ("CI", "CP") holds
// two file headers one behind the other: the AND/XOR mask (1 bit, twice the
// height) and the colour bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pm/base.h"
#include "pm/layout.h"

// File types: the two characters at the start of a file header.
inline constexpr USHORT BFT_BMAP = 'B' | ('M' << 8);
inline constexpr USHORT BFT_BITMAPARRAY = 'B' | ('A' << 8);
inline constexpr USHORT BFT_ICON = 'I' | ('C' << 8);
inline constexpr USHORT BFT_POINTER = 'P' | ('T' << 8);
inline constexpr USHORT BFT_COLORICON = 'C' | ('I' << 8);
inline constexpr USHORT BFT_COLORPOINTER = 'C' | ('P' << 8);

#pragma pack(push, 1)
struct RGB {
  BYTE bBlue;
  BYTE bGreen;
  BYTE bRed;
};
struct RGB2 {
  BYTE bBlue;
  BYTE bGreen;
  BYTE bRed;
  BYTE fcOptions;
};
struct BITMAPINFOHEADER {
  ULONG cbFix;
  USHORT cx;
  USHORT cy;
  USHORT cPlanes;
  USHORT cBitCount;
};
struct BITMAPINFOHEADER2 {
  ULONG cbFix;
  ULONG cx;
  ULONG cy;
  USHORT cPlanes;
  USHORT cBitCount;
  ULONG ulCompression;
  ULONG cbImage;
  ULONG cxResolution;
  ULONG cyResolution;
  ULONG cclrUsed;
  ULONG cclrImportant;
  USHORT usUnits;
  USHORT usReserved;
  USHORT usRecording;
  USHORT usRendering;
  ULONG cSize1;
  ULONG cSize2;
  ULONG ulColorEncoding;
  ULONG ulIdentifier;
};
struct BITMAPINFO2 {
  ULONG cbFix;
  ULONG cx;
  ULONG cy;
  USHORT cPlanes;
  USHORT cBitCount;
  ULONG ulCompression;
  ULONG cbImage;
  ULONG cxResolution;
  ULONG cyResolution;
  ULONG cclrUsed;
  ULONG cclrImportant;
  USHORT usUnits;
  USHORT usReserved;
  USHORT usRecording;
  USHORT usRendering;
  ULONG cSize1;
  ULONG cSize2;
  ULONG ulColorEncoding;
  ULONG ulIdentifier;
  RGB2 argbColor[1];
};
struct BITMAPFILEHEADER {
  USHORT usType;
  ULONG cbSize;
  SHORT xHotspot;
  SHORT yHotspot;
  ULONG offBits;
  BITMAPINFOHEADER bmp;
};
struct BITMAPFILEHEADER2 {
  USHORT usType;
  ULONG cbSize;
  SHORT xHotspot;
  SHORT yHotspot;
  ULONG offBits;
  BITMAPINFOHEADER2 bmp2;
};
struct BITMAPARRAYFILEHEADER2 {
  USHORT usType;
  ULONG cbSize;
  ULONG offNext;
  USHORT cxDisplay;
  USHORT cyDisplay;
  BITMAPFILEHEADER2 bfh2;
};
#pragma pack(pop)
ZT_LAYOUT(RGB, 3);
ZT_LAYOUT(RGB2, 4);
ZT_LAYOUT(BITMAPINFOHEADER, 12);
ZT_LAYOUT(BITMAPINFOHEADER2, 64);
ZT_LAYOUT(BITMAPINFO2, 68);
ZT_LAYOUT(BITMAPFILEHEADER, 26);
ZT_LAYOUT(BITMAPFILEHEADER2, 78);
ZT_OFFSET(BITMAPARRAYFILEHEADER2, bfh2, 14);

// Compression values of a version 2 header (the stand-in keeps compressed
// bits as they are; their size is cbImage).
inline constexpr ULONG BCA_UNCOMP = 0;

namespace pm::img {

inline constexpr std::size_t kFileHeaderSize = 14;   // up to the info header
inline constexpr std::size_t kArrayHeaderSize = 14;  // in front of each array element's file header
inline constexpr ULONG kMaxDimension = 0x8000;       // larger widths or heights are refused
inline constexpr std::size_t kMaxArrayElements = 256;

// One bitmap file header with its info header, colour table and bits.
struct Bitmap {
  USHORT type = 0;  // BFT_* of its file header
  SHORT xHotspot = 0;
  SHORT yHotspot = 0;
  bool version2 = false;  // BITMAPINFOHEADER2 rather than BITMAPINFOHEADER
  ULONG cbFix = 0;
  ULONG cx = 0;
  ULONG cy = 0;
  USHORT bitCount = 0;
  ULONG compression = 0;
  std::size_t headerOffset = 0;       // of its file header in the data
  std::span<const std::byte> colors;  // the colour table as stored
  ULONG colorCount = 0;
  std::span<const std::byte> bits;
};

enum class Kind { Bitmap, Icon, Pointer };

// One image: a bitmap, or an icon or pointer (mask and, in colour, the colour bitmap).
struct Image {
  Kind kind = Kind::Bitmap;
  bool color = false;    // a colour icon or pointer
  USHORT cxDisplay = 0;  // the array header's display size, 0 outside an array
  USHORT cyDisplay = 0;
  std::vector<Bitmap> parts;  // bitmap: 1; icon/pointer: the mask, then the colour bitmap
  ULONG width() const;        // of what is shown (an icon's mask holds two planes)
  ULONG height() const;
};

struct ImageFile {
  bool array = false;         // the data starts with a bitmap array header
  std::vector<Image> images;  // one outside an array
};

struct ParseResult {
  std::optional<ImageFile> file;
  std::string error;  // why the data is no valid image (empty when it is)
  bool ok() const { return file.has_value(); }
};

ParseResult parseImage(std::span<const std::byte> data);

// The kind an image file's first image is of, if it parses.
std::optional<Kind> imageKind(std::span<const std::byte> data);

// Bytes of the bits of a cx by cy bitmap with bitCount bits a pixel: rows
// padded to 32 bits. 0 when it would not fit 32 bits.
std::uint64_t bitsSize(ULONG cx, ULONG cy, USHORT bitCount);

}  // namespace pm::img
