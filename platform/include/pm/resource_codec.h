// The compiled resource blob: its layout, and the encoding of each resource
// kind. The resource compiler writes blobs with these functions and the
// module registry reads them back with the same ones, so both sides always
// agree. Header-only on purpose: the compiler is a host tool that does not
// link the platform library.
//
// Blob layout (all numbers little-endian):
//   0  "ZTRB"              magic
//   4  u16 version         kBlobVersion
//   6  u16 reserved        0
//   8  u32 count           number of resources
//  12  count x { u32 type, u32 id, u32 offset, u32 size }
//                          sorted by (type, id), no two alike; offset from
//                          the start of the blob, each payload 4-aligned
//
// Payloads:
//   RT_STRING       the text, then a zero byte (one resource per string id)
//   RT_DIALOG       item (the frame): str class, str text, u16 id,
//                   i16 x, y, cx, cy, strs styleNames, u32 styleBits,
//                   u16 n + n x (str name, str value), u16 n + n x item
//   RT_MENU         u16 n + n x (str text, u16 id, strs styles, strs attrs,
//                   u16 n + n x item)
//   RT_ACCELTABLE   u16 n + n x (str key, u16 command, strs flags)
//   RT_HELPTABLE    u16 n + n x (u16 windowId, u16 subtableId, u16 extHelpPanel)
//   RT_HELPSUBTABLE u16 n + n x (u16 controlId, u16 helpPanel)
//   anything else   the bytes as they stand (RCDATA, bitmaps, icons, pointers)
// where str is u16 length + bytes and strs is u16 n + n x str.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pm/resources.h"

namespace pm::res::codec {

inline constexpr char kBlobMagic[4] = {'Z', 'T', 'R', 'B'};
inline constexpr std::uint16_t kBlobVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kDirEntrySize = 16;
// Nested dialog items and submenus deeper than this are refused on reading.
inline constexpr int kMaxDepth = 32;

// ---- writing ----------------------------------------------------------------

class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(static_cast<std::byte>(v)); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void str(std::string_view s) {
    u16(static_cast<std::uint16_t>(s.size()));
    raw(s);
  }
  void strs(const std::vector<std::string>& list) {
    u16(static_cast<std::uint16_t>(list.size()));
    for (const auto& s : list) str(s);
  }
  void raw(std::string_view s) {
    for (char c : s) u8(static_cast<std::uint8_t>(c));
  }
  void raw(std::span<const std::byte> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::byte>(v >> (8 * i));
  }
  void align4() {
    while (bytes_.size() % 4) u8(0);
  }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::byte> take() { return std::move(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

// Texts, lists and numbers are limited to what a u16 can count; the compiler
// checks the limits before encoding (see fitsEncoding).
inline constexpr std::size_t kMaxText = 0xFFFF;

inline void writeItem(Writer& w, const DialogItem& item) {
  w.str(item.windowClass);
  w.str(item.text);
  w.u16(item.id);
  w.u16(static_cast<std::uint16_t>(item.x));
  w.u16(static_cast<std::uint16_t>(item.y));
  w.u16(static_cast<std::uint16_t>(item.cx));
  w.u16(static_cast<std::uint16_t>(item.cy));
  w.strs(item.styleNames);
  w.u32(item.styleBits);
  w.u16(static_cast<std::uint16_t>(item.presParams.size()));
  for (const auto& p : item.presParams) {
    w.str(p.name);
    w.str(p.value);
  }
  w.u16(static_cast<std::uint16_t>(item.children.size()));
  for (const auto& child : item.children) writeItem(w, child);
}

inline std::vector<std::byte> encodeDialog(const DialogTemplate& dlg) {
  Writer w;
  writeItem(w, dlg.frame);
  return w.take();
}

inline void writeMenuItems(Writer& w, const std::vector<MenuItem>& items) {
  w.u16(static_cast<std::uint16_t>(items.size()));
  for (const auto& item : items) {
    w.str(item.text);
    w.u16(item.id);
    w.strs(item.styleNames);
    w.strs(item.attrNames);
    writeMenuItems(w, item.submenu);
  }
}

inline std::vector<std::byte> encodeMenu(const MenuTemplate& menu) {
  Writer w;
  writeMenuItems(w, menu.items);
  return w.take();
}

inline std::vector<std::byte> encodeAccelTable(const std::vector<AccelEntry>& table) {
  Writer w;
  w.u16(static_cast<std::uint16_t>(table.size()));
  for (const auto& a : table) {
    w.str(a.key);
    w.u16(a.command);
    w.strs(a.flagNames);
  }
  return w.take();
}

inline std::vector<std::byte> encodeHelpTable(const std::vector<HelpTableEntry>& table) {
  Writer w;
  w.u16(static_cast<std::uint16_t>(table.size()));
  for (const auto& e : table) {
    w.u16(e.windowId);
    w.u16(e.subtableId);
    w.u16(e.extHelpPanel);
  }
  return w.take();
}

inline std::vector<std::byte> encodeHelpSubtable(const std::vector<HelpSubtableEntry>& table) {
  Writer w;
  w.u16(static_cast<std::uint16_t>(table.size()));
  for (const auto& e : table) {
    w.u16(e.controlId);
    w.u16(e.helpPanel);
  }
  return w.take();
}

inline std::vector<std::byte> encodeString(std::string_view text) {
  Writer w;
  w.raw(text);
  w.u8(0);
  return w.take();
}

struct BlobEntry {
  ULONG type = 0;
  ULONG id = 0;
  std::vector<std::byte> bytes;
};

// The blob of a set of resources; the caller makes sure no (type, id) repeats.
inline std::vector<std::byte> buildBlob(std::vector<BlobEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const BlobEntry& a, const BlobEntry& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
  Writer w;
  w.raw(std::string_view(kBlobMagic, 4));
  w.u16(kBlobVersion);
  w.u16(0);
  w.u32(static_cast<std::uint32_t>(entries.size()));
  const std::size_t dirAt = w.size();
  for (std::size_t i = 0; i < entries.size() * 4; ++i) w.u32(0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    w.align4();
    const std::size_t at = dirAt + i * kDirEntrySize;
    w.patch32(at, entries[i].type);
    w.patch32(at + 4, entries[i].id);
    w.patch32(at + 8, static_cast<std::uint32_t>(w.size()));
    w.patch32(at + 12, static_cast<std::uint32_t>(entries[i].bytes.size()));
    w.raw(entries[i].bytes);
  }
  return w.take();
}

// ---- reading ----------------------------------------------------------------

// Reads little-endian values; any read past the end clears ok() and yields 0.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  std::size_t pos() const { return pos_; }

  std::uint8_t u8() {
    if (!need(1)) return 0;
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }
  std::uint16_t u16() {
    const std::uint16_t lo = u8();
    const std::uint16_t hi = u8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    const std::uint32_t hi = u16();
    return lo | (hi << 16);
  }
  std::string str() {
    const std::size_t n = u16();
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  std::vector<std::string> strs() {
    std::vector<std::string> list;
    const std::size_t n = u16();
    for (std::size_t i = 0; i < n && ok_; ++i) list.push_back(str());
    return list;
  }

 private:
  bool need(std::size_t n) {
    if (!ok_ || bytes_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const std::byte> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

struct DirEntry {
  ULONG type = 0;
  ULONG id = 0;
  std::span<const std::byte> bytes;
};

// The directory of a blob; std::nullopt when the blob is not one of ours or
// is damaged (bad magic or version, payloads outside the blob, unsorted or
// repeated entries). An empty span is a valid blob with no resources.
inline std::optional<std::vector<DirEntry>> readDirectory(std::span<const std::byte> blob) {
  std::vector<DirEntry> dir;
  if (blob.empty()) return dir;
  if (blob.size() < kHeaderSize || std::memcmp(blob.data(), kBlobMagic, 4) != 0) return std::nullopt;
  Reader r(blob.subspan(4));
  if (r.u16() != kBlobVersion) return std::nullopt;
  r.u16();
  const std::uint64_t count = r.u32();
  if (count > (blob.size() - kHeaderSize) / kDirEntrySize) return std::nullopt;
  dir.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    DirEntry e;
    e.type = r.u32();
    e.id = r.u32();
    const std::uint64_t offset = r.u32();
    const std::uint64_t size = r.u32();
    if (offset > blob.size() || size > blob.size() - offset) return std::nullopt;
    if (!dir.empty()) {
      const auto& prev = dir.back();
      if (prev.type > e.type || (prev.type == e.type && prev.id >= e.id)) return std::nullopt;
    }
    e.bytes = blob.subspan(offset, size);
    dir.push_back(e);
  }
  return dir;
}

inline const DirEntry* findEntry(const std::vector<DirEntry>& dir, ULONG type, ULONG id) {
  auto it = std::lower_bound(dir.begin(), dir.end(), std::pair{type, id}, [](const DirEntry& e, const auto& key) {
    return e.type != key.first ? e.type < key.first : e.id < key.second;
  });
  if (it == dir.end() || it->type != type || it->id != id) return nullptr;
  return &*it;
}

inline bool readItem(Reader& r, DialogItem& item, int depth) {
  if (depth > kMaxDepth) return false;
  item.windowClass = r.str();
  item.text = r.str();
  item.id = r.u16();
  item.x = static_cast<SHORT>(r.u16());
  item.y = static_cast<SHORT>(r.u16());
  item.cx = static_cast<SHORT>(r.u16());
  item.cy = static_cast<SHORT>(r.u16());
  item.styleNames = r.strs();
  item.styleBits = r.u32();
  const std::size_t nPres = r.u16();
  for (std::size_t i = 0; i < nPres && r.ok(); ++i) {
    PresParam p;
    p.name = r.str();
    p.value = r.str();
    item.presParams.push_back(std::move(p));
  }
  const std::size_t nChildren = r.u16();
  for (std::size_t i = 0; i < nChildren && r.ok(); ++i) {
    DialogItem child;
    if (!readItem(r, child, depth + 1)) return false;
    item.children.push_back(std::move(child));
  }
  return r.ok();
}

inline std::optional<DialogTemplate> decodeDialog(std::span<const std::byte> bytes, USHORT id) {
  Reader r(bytes);
  DialogTemplate dlg;
  dlg.id = id;
  if (!readItem(r, dlg.frame, 0) || !r.atEnd()) return std::nullopt;
  return dlg;
}

inline bool readMenuItems(Reader& r, std::vector<MenuItem>& items, int depth) {
  if (depth > kMaxDepth) return false;
  const std::size_t n = r.u16();
  for (std::size_t i = 0; i < n && r.ok(); ++i) {
    MenuItem item;
    item.text = r.str();
    item.id = r.u16();
    item.styleNames = r.strs();
    item.attrNames = r.strs();
    if (!readMenuItems(r, item.submenu, depth + 1)) return false;
    items.push_back(std::move(item));
  }
  return r.ok();
}

inline std::optional<MenuTemplate> decodeMenu(std::span<const std::byte> bytes, USHORT id) {
  Reader r(bytes);
  MenuTemplate menu;
  menu.id = id;
  if (!readMenuItems(r, menu.items, 0) || !r.atEnd()) return std::nullopt;
  return menu;
}

inline std::optional<std::vector<AccelEntry>> decodeAccelTable(std::span<const std::byte> bytes) {
  Reader r(bytes);
  std::vector<AccelEntry> table;
  const std::size_t n = r.u16();
  for (std::size_t i = 0; i < n && r.ok(); ++i) {
    AccelEntry a;
    a.key = r.str();
    a.command = r.u16();
    a.flagNames = r.strs();
    table.push_back(std::move(a));
  }
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return table;
}

inline std::optional<std::vector<HelpTableEntry>> decodeHelpTable(std::span<const std::byte> bytes) {
  Reader r(bytes);
  std::vector<HelpTableEntry> table;
  const std::size_t n = r.u16();
  for (std::size_t i = 0; i < n && r.ok(); ++i) {
    HelpTableEntry e;
    e.windowId = r.u16();
    e.subtableId = r.u16();
    e.extHelpPanel = r.u16();
    table.push_back(e);
  }
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return table;
}

inline std::optional<std::vector<HelpSubtableEntry>> decodeHelpSubtable(std::span<const std::byte> bytes) {
  Reader r(bytes);
  std::vector<HelpSubtableEntry> table;
  const std::size_t n = r.u16();
  for (std::size_t i = 0; i < n && r.ok(); ++i) {
    HelpSubtableEntry e;
    e.controlId = r.u16();
    e.helpPanel = r.u16();
    table.push_back(e);
  }
  if (!r.ok() || !r.atEnd()) return std::nullopt;
  return table;
}

inline std::optional<std::string> decodeString(std::span<const std::byte> bytes) {
  if (bytes.empty() || bytes.back() != std::byte{0}) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  return std::string(text, ::strnlen(text, bytes.size()));
}

}  // namespace pm::res::codec
