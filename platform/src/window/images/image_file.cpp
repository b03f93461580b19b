// Reader of the platform's image files. Every field is read through a
// bounds-checked cursor; nothing is trusted before it is checked against the
// size of the data.
#include <array>
#include <cstring>
#include <string>

#include "pm/images.h"
#include "window/images/byte_reader.h"

namespace pm::img {

namespace {

using Bytes = ByteReader;

std::string typeText(USHORT type) {
  std::string s;
  for (char c : {static_cast<char>(type & 0xFF), static_cast<char>(type >> 8)})
    s += (c >= 0x20 && c < 0x7F) ? std::string(1, c) : "\\x" + std::to_string(static_cast<unsigned char>(c));
  return "\"" + s + "\"";
}

bool isElementType(USHORT t) {
  return t == BFT_BMAP || t == BFT_ICON || t == BFT_POINTER || t == BFT_COLORICON || t == BFT_COLORPOINTER;
}

bool validBitCount(USHORT n) { return n == 1 || n == 4 || n == 8 || n == 16 || n == 24 || n == 32; }

struct Failure {
  std::string text;
};

// Reads the file header at `at`: its info header and colour table, and the
// bits at offBits. Returns the bitmap and the offset behind its colour table.
std::optional<Bitmap> readBitmap(const Bytes& d, std::uint64_t at, std::uint64_t& end, std::string& error) {
  auto where = [&](const std::string& what) { error = what + " (file header at offset " + std::to_string(at) + ")"; };
  const auto type = d.u16(at);
  const auto offBits = d.u32(at + 10);
  const auto cbFix = d.u32(at + kFileHeaderSize);
  // Once the u32 at offset 10 has been read, the hotspot fields before it are known to be present
  // too, so they are dereferenced below without a test of their own.
  if (!type || !offBits || !cbFix) {
    where("the data ends inside a bitmap file header");
    return std::nullopt;
  }
  Bitmap bm;
  bm.type = *type;
  bm.headerOffset = static_cast<std::size_t>(at);
  bm.xHotspot = static_cast<SHORT>(*d.u16(at + 6));
  bm.yHotspot = static_cast<SHORT>(*d.u16(at + 8));
  if (!isElementType(bm.type)) {
    where("unknown image type " + typeText(bm.type));
    return std::nullopt;
  }
  const std::uint64_t info = at + kFileHeaderSize;
  bm.cbFix = *cbFix;
  // The size picks the header version. The old header has 16-bit dimensions and 3-byte colours;
  // the newer one may stop early, but must reach 16 bytes so that the fields up to the bit count
  // exist.
  if (bm.cbFix == sizeof(BITMAPINFOHEADER)) {
    bm.version2 = false;
  } else if (bm.cbFix >= 16 && bm.cbFix <= sizeof(BITMAPINFOHEADER2)) {
    bm.version2 = true;
  } else {
    where("bad info header size " + std::to_string(bm.cbFix));
    return std::nullopt;
  }
  // The unguarded dereferences below depend on this check, so it has to stay ahead of them.
  if (!d.has(info, bm.cbFix)) {
    where("the data ends inside the info header");
    return std::nullopt;
  }
  USHORT planes = 0;
  ULONG colorsUsed = 0;
  ULONG cbImage = 0;
  if (bm.version2) {
    bm.cx = *d.u32(info + 4);
    bm.cy = *d.u32(info + 8);
    planes = *d.u16(info + 12);
    bm.bitCount = *d.u16(info + 14);
    // A later field is read when cbFix reaches its end: with cbFix 20 compression is read, while
    // cbImage (bytes 20 to 23) and colorsUsed (bytes 32 to 35) stay 0.
    if (bm.cbFix >= 20) bm.compression = *d.u32(info + 16);
    if (bm.cbFix >= 24) cbImage = *d.u32(info + 20);
    if (bm.cbFix >= 36) colorsUsed = *d.u32(info + 32);
  } else {
    bm.cx = *d.u16(info + 4);
    bm.cy = *d.u16(info + 6);
    planes = *d.u16(info + 8);
    bm.bitCount = *d.u16(info + 10);
  }
  if (bm.cx == 0 || bm.cy == 0 || bm.cx > kMaxDimension || bm.cy > kMaxDimension) {
    where("bad bitmap size " + std::to_string(bm.cx) + " x " + std::to_string(bm.cy));
    return std::nullopt;
  }
  if (planes != 1) {
    where("bad plane count " + std::to_string(planes));
    return std::nullopt;
  }
  if (!validBitCount(bm.bitCount)) {
    where("bad bit count " + std::to_string(bm.bitCount));
    return std::nullopt;
  }
  if (bm.bitCount <= 8) {
    // A count of 0 stands for the full table: at 8 bits, colorsUsed 0 gives 256 entries and
    // colorsUsed 16 gives 16. Depths above 8 skip this block, so their colorsUsed is ignored.
    const ULONG full = 1u << bm.bitCount;
    if (colorsUsed > full) {
      where("colour count " + std::to_string(colorsUsed) + " above " + std::to_string(full));
      return std::nullopt;
    }
    bm.colorCount = colorsUsed ? colorsUsed : full;
  }
  const std::uint64_t entry = bm.version2 ? sizeof(RGB2) : sizeof(RGB);
  const std::uint64_t table = info + bm.cbFix;
  if (!d.has(table, entry * bm.colorCount)) {
    where("the data ends inside the colour table");
    return std::nullopt;
  }
  bm.colors = d.span(table, entry * bm.colorCount);
  // The end of the colour table, not of the bits, which offBits may place elsewhere. readImage
  // looks here for the second header of a colour icon or pointer.
  end = table + entry * bm.colorCount;

  std::uint64_t size = 0;
  if (bm.compression == BCA_UNCOMP) {
    // The header's cbImage is not consulted for uncompressed bits. Width, height and depth are
    // nonzero by now, so a 0 from bitsSize means that the size does not fit in 32 bits.
    size = bitsSize(bm.cx, bm.cy, bm.bitCount);
    if (size == 0) {
      where("the bits of a " + std::to_string(bm.cx) + " x " + std::to_string(bm.cy) + " bitmap are too large");
      return std::nullopt;
    }
  } else {
    if (cbImage == 0) {
      where("compressed bits without their size");
      return std::nullopt;
    }
    size = cbImage;
  }
  // offBits counts from the start of the data, not from this file header, so at is not added even
  // for later array elements.
  if (!d.has(*offBits, size)) {
    where("the bits (" + std::to_string(size) + " bytes at offset " + std::to_string(*offBits) +
          ") lie outside the data");
    return std::nullopt;
  }
  bm.bits = d.span(*offBits, size);
  return bm;
}

// One image (a bitmap, or an icon or pointer with its parts) at `at`.
std::optional<Image> readImage(const Bytes& d, std::uint64_t at, std::string& error) {
  std::uint64_t end = 0;
  auto first = readBitmap(d, at, end, error);
  if (!first) return std::nullopt;
  Image img;
  switch (first->type) {
    case BFT_BMAP:
      img.kind = Kind::Bitmap;
      break;
    case BFT_ICON:
    case BFT_COLORICON:
      img.kind = Kind::Icon;
      break;
    default:
      img.kind = Kind::Pointer;
      break;
  }
  img.color = first->type == BFT_COLORICON || first->type == BFT_COLORPOINTER;
  if (img.kind != Kind::Bitmap) {
    // The mask bitmap stacks two masks of the image's height, so 32 x 64 describes a 32 x 32 icon.
    // Image::height halves it, which needs an even number.
    if (first->bitCount != 1 || first->cy % 2 != 0) {
      error = "an icon or pointer mask must be 1 bit deep and of even height (file header at offset " +
              std::to_string(at) + ")";
      return std::nullopt;
    }
  }
  const USHORT type = first->type;
  img.parts.push_back(*first);
  if (img.color) {
    std::uint64_t end2 = 0;
    // The colour bitmap has a complete file header of its own, directly behind the mask's colour
    // table. For a mask at 0 with a full table and a 12-byte info header that is kFileHeaderSize +
    // 12 + 2 * 3. The mask stays first in parts and the colours last, an order that width and
    // height rely on.
    auto colour = readBitmap(d, end, end2, error);
    if (!colour) return std::nullopt;
    if (colour->type != type) {
      error = "the colour bitmap of a colour icon or pointer has type " + typeText(colour->type);
      return std::nullopt;
    }
    img.parts.push_back(*colour);
  }
  return img;
}

}  // namespace

std::uint64_t bitsSize(ULONG cx, ULONG cy, USHORT bitCount) {
  // Rows are padded to 4 bytes: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes, and 10 such
  // rows take 80. The 64-bit total lets a size above 32 bits be noticed and reported as 0 instead
  // of wrapping.
  const std::uint64_t row = (std::uint64_t(cx) * bitCount + 31) / 32 * 4;
  const std::uint64_t total = row * cy;
  return total > 0xFFFFFFFFull ? 0 : total;
}

ULONG Image::width() const { return parts.empty() ? 0 : parts.back().cx; }

ULONG Image::height() const {
  if (parts.empty()) return 0;
  if (kind == Kind::Bitmap) return parts.front().cy;
  return color ? parts.back().cy : parts.front().cy / 2;
}

// result.file is set just at the two successful exits, so a fault in a late array element discards
// the images read before it, and result.error tells why.
ParseResult parseImage(std::span<const std::byte> data) {
  Bytes d(data);
  ParseResult result;
  const auto type = d.u16(0);
  if (!type) {
    result.error = "the data is too short for an image file";
    return result;
  }
  ImageFile file;
  if (*type != BFT_BITMAPARRAY) {
    auto img = readImage(d, 0, result.error);
    if (!img) return result;
    file.images.push_back(std::move(*img));
    result.file = std::move(file);
    return result;
  }
  file.array = true;
  std::uint64_t at = 0;
  for (;;) {
    const auto elementType = d.u16(at);
    const auto offNext = d.u32(at + 6);
    const auto cxDisplay = d.u16(at + 10);
    const auto cyDisplay = d.u16(at + 12);
    if (!elementType || !offNext || !cxDisplay || !cyDisplay) {
      result.error = "the data ends inside a bitmap array header at offset " + std::to_string(at);
      return result;
    }
    if (*elementType != BFT_BITMAPARRAY) {
      result.error = "bitmap array element at offset " + std::to_string(at) + " has type " + typeText(*elementType);
      return result;
    }
    auto img = readImage(d, at + kArrayHeaderSize, result.error);
    if (!img) return result;
    img->cxDisplay = *cxDisplay;
    img->cyDisplay = *cyDisplay;
    file.images.push_back(std::move(*img));
    if (*offNext == 0) break;
    // Each element lies behind the one before: no loops, and the chain ends.
    if (*offNext <= at || !d.has(*offNext, kArrayHeaderSize)) {
      result.error = "bad offset " + std::to_string(*offNext) + " of the next bitmap array element at offset " +
                     std::to_string(at);
      return result;
    }
    // Tested when a further element is announced, so a chain of exactly kMaxArrayElements still
    // passes.
    if (file.images.size() >= kMaxArrayElements) {
      result.error = "more than " + std::to_string(kMaxArrayElements) + " elements in a bitmap array";
      return result;
    }
    at = *offNext;
  }
  result.file = std::move(file);
  return result;
}

// Parses the whole data rather than the type field alone, so damaged data has no kind. In an array
// the first image decides.
std::optional<Kind> imageKind(std::span<const std::byte> data) {
  auto r = parseImage(data);
  if (!r.ok() || r.file->images.empty()) return std::nullopt;
  return r.file->images.front().kind;
}

}  // namespace pm::img
