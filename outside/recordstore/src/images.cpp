// Link blocks, list heads and the images records are stored as.
#include <algorithm>
#include <cstring>

#include "store_parts.h"

namespace dblstore {

namespace {

constexpr ULONG kLinkMagic = 0x4C42445A;       // "ZDBL"
constexpr USHORT kTypeOffset = DBL_LINK_SIZE;  // nType follows the link block

// Different multipliers keep file and row from being interchangeable. File 1, row 1 gives
// 0x4C42445A ^ 0x9E3779B1 ^ 0x85EBCA77 = 0x579EF79C.
ULONG linkCheck(ULONG file, ULONG row) { return kLinkMagic ^ (file * 0x9E3779B1u) ^ (row * 0x85EBCA77u); }

}  // namespace

// The type is put together bytewise, so neither alignment nor host byte order matters: bytes 34 12
// give 0x1234.
USHORT typeOfImage(const void* image) {
  unsigned char b[2];
  std::memcpy(b, static_cast<const unsigned char*>(image) + kTypeOffset, 2);
  return static_cast<USHORT>(b[0] | (b[1] << 8));
}

// The row must be nonzero and fit a ULONG, or readLink cannot give it back.
void writeLink(void* image, ULONG file, std::int64_t row) {
  const ULONG words[4] = {kLinkMagic, file, static_cast<ULONG>(row), linkCheck(file, static_cast<ULONG>(row))};
  std::memcpy(image, words, sizeof words);
}

bool readLink(const void* image, ULONG& file, std::int64_t& row) {
  ULONG words[4];
  std::memcpy(words, image, sizeof words);
  // Zero file or row means no link, so a blanked block is refused. The outputs stay untouched on
  // failure.
  if (words[0] != kLinkMagic || words[1] == 0 || words[2] == 0 || words[3] != linkCheck(words[1], words[2]))
    return false;
  file = words[1];
  row = words[2];
  return true;
}

// Links and list heads are blanked so that two copies of a record differ only in their own data.
std::vector<std::byte> normalized(std::span<const std::byte> image, const ztrec::SchemaStruct& layout) {
  std::vector<std::byte> out(image.begin(), image.end());
  std::fill_n(out.begin(), std::min<size_t>(DBL_LINK_SIZE, out.size()), std::byte{0});
  for (USHORT off : layout.listOffsets)
    if (off + DBL_LISTHEAD_SIZE <= out.size()) std::fill_n(out.begin() + off, DBL_LISTHEAD_SIZE, std::byte{0});
  return out;
}

std::span<const std::byte> bytesOf(const void* p, size_t n) { return {static_cast<const std::byte*>(p), n}; }

// The binary search relies on ascending offsets.
bool hasList(const ztrec::SchemaStruct& layout, USHORT offset) {
  return std::binary_search(layout.listOffsets.begin(), layout.listOffsets.end(), offset);
}

// Low byte first: offset 0x0123 becomes 23 01. No lists give an empty blob.
std::vector<std::byte> encodeLists(const std::vector<USHORT>& offsets) {
  std::vector<std::byte> out;
  for (USHORT o : offsets) {
    out.push_back(static_cast<std::byte>(o & 0xFF));
    out.push_back(static_cast<std::byte>(o >> 8));
  }
  return out;
}

// An empty blob is valid and means no lists; nullopt means a damaged one.
std::optional<std::vector<USHORT>> decodeLists(std::span<const std::byte> blob, USHORT size) {
  if (blob.size() % 2 != 0) return std::nullopt;
  std::vector<USHORT> out;
  for (size_t i = 0; i < blob.size(); i += 2)
    out.push_back(
        static_cast<USHORT>(std::to_integer<unsigned>(blob[i]) | (std::to_integer<unsigned>(blob[i + 1]) << 8)));
  // The heads as they were stored: in the order and places a resource allows.
  if (!ztrec::listHeadsFit(out, size)) return std::nullopt;
  return out;
}

// Names are left out, so a renamed record type still matches.
bool sameLayout(const ztrec::SchemaStruct& a, const ztrec::SchemaStruct& b) {
  return a.size == b.size && a.listOffsets == b.listOffsets;
}

// Fields have no column in dbl_struct, so they are dropped to match what a file gives back.
ztrec::SchemaStruct storedForm(ztrec::SchemaStruct s) {
  s.fields = {};
  return s;
}

// The layouts every object file knows from its creation.
const Schema& builtinSchema() {
  // judgeTables demands each of these layouts in every file, so changing a shared record's size or
  // list offsets makes existing files fail as DBL_ERR_NOT_DBL.
  static const Schema schema = [] {
    Schema s;
    for (const ztrec::RecordDesc* d : ztrec::kSharedRecords) s.emplace(d->type, storedForm(ztrec::schemaStructOf(*d)));
    return s;
  }();
  return schema;
}

}  // namespace dblstore
