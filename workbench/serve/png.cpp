/*
 * Turns the first image of an image file into a PNG data URL. The parsed planes are checked
 * against the image size, then their bottom-up rows are copied into a top-down RGBA buffer, which
 * is wrapped in PNG chunks and written as base64. Nothing is compressed, so the PNG takes a little
 * over four bytes per pixel. Input that is unusable or too large gives no result instead of a
 * partial picture.
 */
#include "serve/png.h"

#include <array>

#include "pm/images.h"

namespace wb::serve {
namespace {

constexpr std::uint32_t kMaxPixels = 512 * 512;  // larger images are not shown

// Starts at an offset so that chunk() can checksum the tail of its output without copying it. The
// table is built once, on the first call.
std::uint32_t crc32(const std::string& data, std::size_t from) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i)
    c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void big32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  big32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the checksum covers type and data but not the
  // length.
  const std::size_t from = out.size();
  out += type;
  out += data;
  big32(out, crc32(out, from));
}

// A zlib stream of stored blocks.
std::string zlibStored(const std::string& raw) {
  std::string out = "\x78\x01";
  // The two running sums of Adler-32: a single byte 5 gives a = 6 and b = 6, so the trailer is 00
  // 06 00 06.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t at = 0;
  // Runs at least once, so empty input still gets its final block. A block length has 16 bits:
  // 70000 bytes become blocks of 65535 and 4465.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n >= raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    // The length is repeated with its bits inverted, as the format demands: 5 is written as 05 00
    // FA FF.
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  big32(out, (b << 16) | a);
  return out;
}

// Missing bytes of the last group count as zero and show as '=': "M" alone becomes "TQ==".
std::string base64(const std::string& data) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= static_cast<unsigned char>(data[i + 2]);
    out += kChars[(v >> 18) & 63];
    out += kChars[(v >> 12) & 63];
    out += i + 1 < data.size() ? kChars[(v >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kChars[v & 63] : '=';
  }
  return out;
}

// One pixel of a bitmap's bits (rows bottom first, padded to 32 bits) as RGB.
struct Pixels {
  // Only a reference, so the parsed file must outlive this view.
  const pm::img::Bitmap& bm;
  // Rounds each row up to whole 32-bit words: 10 pixels of 24 bits need 30 bytes and take 32.
  std::size_t stride() const { return ((bm.cx * bm.bitCount + 31) / 32) * 4; }
  // Must hold before index() or rgb() is called, as neither checks the bounds of the bits. The
  // caller passes the rows it will read, twice the height for a mask.
  bool fits(ULONG rows) const {
    return bm.compression == 0 && stride() * rows <= bm.bits.size() &&
           (bm.bitCount == 1 || bm.bitCount == 4 || bm.bitCount == 8 || bm.bitCount == 24);
  }
  unsigned index(ULONG x, ULONG row) const {
    const auto* line = reinterpret_cast<const unsigned char*>(bm.bits.data()) + row * stride();
    switch (bm.bitCount) {
      case 1:
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
        return (line[x / 8] >> (7 - x % 8)) & 1;
      case 4:
        return (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      default:
        return line[x];
    }
  }
  std::array<std::uint8_t, 3> rgb(ULONG x, ULONG row) const {
    if (bm.bitCount == 24) {
      const auto* p = reinterpret_cast<const unsigned char*>(bm.bits.data()) + row * stride() + x * 3;
      // Colours are stored blue, green, red, here and in the colour table.
      return {p[2], p[1], p[0]};
    }
    const unsigned i = index(x, row);
    const std::size_t entry = bm.version2 ? 4 : 3;
    // An index beyond the table gives black: with 48 bytes of 3-byte entries, 15 is the last one
    // found.
    if ((i + 1) * entry > bm.colors.size()) return {0, 0, 0};
    const auto* c = reinterpret_cast<const unsigned char*>(bm.colors.data()) + i * entry;
    return {c[2], c[1], c[0]};
  }
};

}  // namespace

// The buffer must hold width * height * 4 bytes, top row first; this is not checked here.
std::string encodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  big32(header, width);
  big32(header, height);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  chunk(png, "IHDR", header);
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row starts with its filter type; 0 leaves the bytes as they are.
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4, width * 4);
  }
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", "");
  return png;
}

std::optional<std::string> imageDataUrl(std::span<const std::byte> imageFile) {
  const auto parsed = pm::img::parseImage(imageFile);
  if (!parsed.ok() || parsed.file->images.empty()) return std::nullopt;
  const auto& image = parsed.file->images.front();
  if (image.parts.empty()) return std::nullopt;
  const std::uint32_t cx = image.width();
  const std::uint32_t cy = image.height();
  // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  if (cx == 0 || cy == 0 || static_cast<std::uint64_t>(cx) * cy > kMaxPixels) return std::nullopt;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(cx) * cy * 4);
  auto put = [&](ULONG x, ULONG rowFromBottom, std::array<std::uint8_t, 3> c, std::uint8_t alpha) {
    // Flips the rows: with a height of 16, row 0 from the bottom lands in row 15.
    const std::size_t at = (static_cast<std::size_t>(cy - 1 - rowFromBottom) * cx + x) * 4;
    rgba[at] = c[0];
    rgba[at + 1] = c[1];
    rgba[at + 2] = c[2];
    rgba[at + 3] = alpha;
  };
  if (image.kind == pm::img::Kind::Bitmap) {
    const Pixels bits{image.parts[0]};
    if (bits.bm.cx < cx || bits.bm.cy < cy || !bits.fits(cy)) return std::nullopt;
    for (ULONG row = 0; row < cy; ++row)
      for (ULONG x = 0; x < cx; ++x) put(x, row, bits.rgb(x, row), 255);
  } else {
    // The mask: the AND plane in the first rows, the XOR plane above it.
    const Pixels mask{image.parts[0]};
    if (mask.bm.bitCount != 1 || mask.bm.cx < cx || mask.bm.cy < 2 * cy || !mask.fits(2 * cy)) return std::nullopt;
    const Pixels* colour = nullptr;
    std::optional<Pixels> colourBits;
    if (image.color && image.parts.size() > 1) {
      colourBits.emplace(Pixels{image.parts[1]});
      if (colourBits->bm.cx < cx || colourBits->bm.cy < cy || !colourBits->fits(cy)) return std::nullopt;
      colour = &*colourBits;
    }
    for (ULONG row = 0; row < cy; ++row)
      for (ULONG x = 0; x < cx; ++x) {
        // AND 1 keeps the screen, plain or inverted by XOR 1; AND 0 paints the pixel, from the
        // colour part if there is one, otherwise white for XOR 1 and black for XOR 0.
        const bool andBit = mask.index(x, row) != 0;
        const bool xorBit = mask.index(x, row + cy) != 0;
        if (andBit && !xorBit) {
          put(x, row, {0, 0, 0}, 0);  // the screen shows through
        } else if (andBit) {
          put(x, row, {0, 0, 0}, 255);  // inverted screen: drawn dark
        } else if (colour) {
          put(x, row, colour->rgb(x, row), 255);
        } else {
          put(x, row, xorBit ? std::array<std::uint8_t, 3>{255, 255, 255} : std::array<std::uint8_t, 3>{0, 0, 0}, 255);
        }
      }
  }
  return "data:image/png;base64," + base64(encodePng(cx, cy, rgba));
}

}  // namespace wb::serve
