// Reading a small object file's pages without SQLite (see snapshot.h).
//
// The file format is SQLite's (version 3): a 100-byte header on page 1, then
// b-tree pages. Table b-trees are keyed by row id; interior cells hold a left
// child and a key, leaf cells the payload. Index b-trees carry their keys as
// records in interior and leaf cells alike. A record is a header of serial
// types followed by the values.
#include "snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

namespace dblstore {
namespace {

// The byte ranges a SQLite reader locks (shared) while it reads.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;  // behind the pending and reserved bytes
constexpr off_t kSharedSize = 510;
constexpr int kMaxDepth = 20;

constexpr char kMagic[] = "SQLite format 3";

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);  // releases the locks taken through it
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Open-file-description locks: owned by this descriptor alone, so closing
// it never drops a lock that a SQLite connection of this process holds.
bool lockRange(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::uint32_t be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A varint at p (at most 9 bytes, never past end): its value and length, 0 when it runs past.
int readVarint(const unsigned char* p, const unsigned char* end, std::uint64_t& value) {
  value = 0;
  for (int i = 0; i < 9; ++i) {
    if (p + i >= end) return 0;
    if (i == 8) {
      value = (value << 8) | p[i];
      return 9;
    }
    value = (value << 7) | (p[i] & 0x7F);
    if ((p[i] & 0x80) == 0) return i + 1;
  }
  return 0;
}

struct Value {
  enum class Kind { Null, Integer, Real, Text, Blob } kind = Kind::Null;
  std::int64_t integer = 0;
  std::span<const std::byte> bytes;
  std::string text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

// The values of one record; false when it is not well formed.
bool decodeRecord(std::span<const std::byte> payload, std::vector<Value>& values) {
  values.clear();
  const auto* begin = reinterpret_cast<const unsigned char*>(payload.data());
  const auto* end = begin + payload.size();
  std::uint64_t headerSize = 0;
  int n = readVarint(begin, end, headerSize);
  if (n == 0 || headerSize < static_cast<std::uint64_t>(n) || headerSize > payload.size()) return false;
  const unsigned char* type = begin + n;
  const unsigned char* headerEnd = begin + headerSize;
  std::size_t body = headerSize;
  while (type < headerEnd) {
    std::uint64_t serial = 0;
    n = readVarint(type, headerEnd, serial);
    if (n == 0) return false;
    type += n;
    Value v;
    std::size_t width = 0;
    switch (serial) {
      case 0:
        break;
      case 1:
      case 2:
      case 3:
      case 4:
        width = serial;
        v.kind = Value::Kind::Integer;
        break;
      case 5:
        width = 6;
        v.kind = Value::Kind::Integer;
        break;
      case 6:
        width = 8;
        v.kind = Value::Kind::Integer;
        break;
      case 7:
        width = 8;
        v.kind = Value::Kind::Real;
        break;
      case 8:
      case 9:
        v.kind = Value::Kind::Integer;
        v.integer = serial == 9;
        break;
      case 10:
      case 11:
        return false;
      default:
        if (serial > payload.size() * 2 + 13) return false;
        width = static_cast<std::size_t>((serial - 12) / 2);
        v.kind = serial % 2 == 0 ? Value::Kind::Blob : Value::Kind::Text;
    }
    if (width > payload.size() - body) return false;
    const unsigned char* at = begin + body;
    if (v.kind == Value::Kind::Integer && width > 0) {
      std::uint64_t u = (at[0] & 0x80) ? ~std::uint64_t{0} : 0;  // sign-extended big-endian
      for (std::size_t i = 0; i < width; ++i) u = (u << 8) | at[i];
      v.integer = static_cast<std::int64_t>(u);
    } else if (v.kind == Value::Kind::Blob || v.kind == Value::Kind::Text) {
      v.bytes = payload.subspan(body, width);
    }
    body += width;
    values.push_back(v);
  }
  return body == payload.size();
}

// Reads `length` bytes at `offset` of the file into the same place of `into`.
bool readAt(int fd, std::byte* into, std::size_t offset, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, into + offset, length, static_cast<off_t>(offset));
    if (n <= 0) return false;
    offset += static_cast<std::size_t>(n);
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// The pages of the file and the b-tree walks over them. Every page may
// belong to one tree, once: a page met twice is a damaged file.
//
// A page is read when it is met, and only where it holds something: its
// header with the cell pointers, and its cell content area at the end (the
// pages of a small file are mostly empty). Nothing reads the bytes between.
// The read of a page's content area takes the next page's header with it:
// the store's tables lie one after the other in a small file.
class Pages {
 public:
  Pages(int fd, std::byte* file, std::uint32_t pageSize, std::uint32_t count, std::size_t headRead)
      : fd_(fd), file_(file), pageSize_(pageSize), count_(count), seen_(count + 1, false), headRead_(count + 2, 0) {
    headRead_[1] = headRead;
  }

  using RowFn = std::function<bool(std::int64_t rowid, std::span<const std::byte> payload)>;
  using KeyFn = std::function<bool(std::span<const std::byte> payload)>;

  // Every row of a table b-tree in row-id order.
  bool table(std::uint32_t root, const RowFn& onRow) { return walkTable(root, 0, Bound{}, Bound{}, onRow); }
  // Every key of an index b-tree in key order.
  bool index(std::uint32_t root, const KeyFn& onKey) { return walkIndex(root, 0, onKey); }

 private:
  int fd_;
  std::byte* file_;
  std::uint32_t pageSize_;
  std::uint32_t count_;
  std::vector<bool> seen_;
  std::vector<std::size_t> headRead_;  // bytes read from the start of each page

  struct Page {
    const unsigned char* base = nullptr;  // the page's first byte
    std::uint32_t header = 0;             // offset of the b-tree header
    unsigned char kind = 0;
    std::uint32_t cells = 0;
    std::uint32_t rightChild = 0;
    std::uint32_t pointers = 0;  // offset of the cell pointer array
    std::uint32_t content = 0;   // offset of the cell content area
  };

  bool open(std::uint32_t number, Page& page) {
    if (number < 1 || number > count_ || seen_[number]) return false;
    seen_[number] = true;
    const std::size_t start = std::size_t{number - 1} * pageSize_;
    page.base = reinterpret_cast<const unsigned char*>(file_) + start;
    page.header = number == 1 ? 100 : 0;
    // The header and, in one read with it, room for the first cell pointers.
    std::size_t read = headRead_[number];
    if (read < headSize() && !readAt(fd_, file_, start + read, headSize() - read)) return false;
    read = std::max(read, headSize());
    const unsigned char* h = page.base + page.header;
    page.kind = h[0];
    const bool interior = page.kind == 0x02 || page.kind == 0x05;
    if (!interior && page.kind != 0x0A && page.kind != 0x0D) return false;
    page.cells = be16(h + 3);
    page.pointers = page.header + (interior ? 12 : 8);
    page.rightChild = interior ? be32(h + 8) : 0;
    page.content = be16(h + 5) == 0 ? 65536 : be16(h + 5);
    const std::size_t pointersEnd = page.pointers + 2 * std::size_t{page.cells};
    if (pointersEnd > page.content || page.content > pageSize_) return false;
    if (pointersEnd > read && !readAt(fd_, file_, start + read, pointersEnd - read)) return false;
    read = std::max(read, pointersEnd);
    const std::size_t from = std::max<std::size_t>(read, page.content);
    const std::size_t ahead = number < count_ ? headSize() : 0;
    if (from < pageSize_ + ahead && !readAt(fd_, file_, start + from, pageSize_ + ahead - from)) return false;
    if (ahead) headRead_[number + 1] = std::max(headRead_[number + 1], ahead);
    return true;
  }

  std::size_t headSize() const { return std::min<std::size_t>(512, pageSize_); }

  // The start of cell i, checked to lie in the cell content area.
  bool cell(const Page& page, std::uint32_t i, const unsigned char*& at) {
    const std::uint32_t offset = be16(page.base + page.pointers + 2 * i);
    if (offset < page.content || offset >= pageSize_) return false;
    at = page.base + offset;
    return true;
  }

  const unsigned char* pageEnd(const Page& page) const { return page.base + pageSize_; }

  // The local payload of a cell whose payload is `size` bytes: the whole of
  // it, or nothing when it spills to overflow pages (not read here).
  bool payload(const Page& page, const unsigned char* at, std::uint64_t size, std::size_t maxLocal,
               std::span<const std::byte>& out) {
    if (size > maxLocal || at + size > pageEnd(page)) return false;
    out = {reinterpret_cast<const std::byte*>(at), static_cast<std::size_t>(size)};
    return true;
  }

  // A bound of a subtree's row ids; none at the edges of the tree.
  struct Bound {
    bool set = false;
    std::int64_t value = 0;
  };

  bool walkTable(std::uint32_t number, int depth, Bound above, Bound upTo, const RowFn& onRow) {
    Page page;
    if (depth > kMaxDepth || !open(number, page)) return false;
    auto inRange = [&](std::int64_t key) {
      return (!above.set || key > above.value) && (!upTo.set || key <= upTo.value);
    };
    Bound last = above;
    if (page.kind == 0x0D) {
      const std::size_t maxLocal = pageSize_ - 35;
      for (std::uint32_t i = 0; i < page.cells; ++i) {
        const unsigned char* at = nullptr;
        if (!cell(page, i, at)) return false;
        std::uint64_t size = 0, rowid = 0;
        int n = readVarint(at, pageEnd(page), size);
        if (n == 0) return false;
        at += n;
        n = readVarint(at, pageEnd(page), rowid);
        if (n == 0) return false;
        at += n;
        const auto key = static_cast<std::int64_t>(rowid);
        if (!inRange(key) || (last.set && key <= last.value)) return false;
        last = Bound{true, key};
        std::span<const std::byte> bytes;
        if (!payload(page, at, size, maxLocal, bytes) || !onRow(key, bytes)) return false;
      }
      return true;
    }
    if (page.kind != 0x05) return false;
    for (std::uint32_t i = 0; i < page.cells; ++i) {
      const unsigned char* at = nullptr;
      if (!cell(page, i, at) || at + 4 > pageEnd(page)) return false;
      const std::uint32_t child = be32(at);
      std::uint64_t rowid = 0;
      if (readVarint(at + 4, pageEnd(page), rowid) == 0) return false;
      const auto key = static_cast<std::int64_t>(rowid);
      if (!inRange(key) || (last.set && key <= last.value)) return false;
      if (!walkTable(child, depth + 1, last, Bound{true, key}, onRow)) return false;
      last = Bound{true, key};
    }
    return walkTable(page.rightChild, depth + 1, last, upTo, onRow);
  }

  bool walkIndex(std::uint32_t number, int depth, const KeyFn& onKey) {
    Page page;
    if (depth > kMaxDepth || !open(number, page)) return false;
    const std::size_t maxLocal = (pageSize_ - 12) * 64 / 255 - 23;
    const bool interior = page.kind == 0x02;
    if (!interior && page.kind != 0x0A) return false;
    for (std::uint32_t i = 0; i < page.cells; ++i) {
      const unsigned char* at = nullptr;
      if (!cell(page, i, at)) return false;
      if (interior) {
        if (at + 4 > pageEnd(page) || !walkIndex(be32(at), depth + 1, onKey)) return false;
        at += 4;
      }
      std::uint64_t size = 0;
      const int n = readVarint(at, pageEnd(page), size);
      if (n == 0) return false;
      std::span<const std::byte> bytes;
      if (!payload(page, at + n, size, maxLocal, bytes) || !onKey(bytes)) return false;
    }
    return !interior || walkIndex(page.rightChild, depth + 1, onKey);
  }
};

bool isInteger(const Value& v) { return v.kind == Value::Kind::Integer; }
bool isText(const Value& v) { return v.kind == Value::Kind::Text; }

using IndexKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

}  // namespace

std::unique_ptr<Snapshot> Snapshot::read(const std::filesystem::path& host,
                                         const std::function<bool(const pm::dos::FileStamp&)>& usable) {
  const std::string path = host.string();
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::uint64_t>(st.st_size) > kMaxFileSize)
    return nullptr;
  pm::dos::FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.mode = st.st_mode;
  if (!usable(stamp)) return nullptr;
  // The shared lock of a SQLite reader: while it is held no writer can take
  // the exclusive lock it needs to change the file's pages. (The lock is
  // held for one read only, so it needs no turn through the pending byte.)
  if (!lockRange(fd.get(), F_RDLCK, kSharedFirst, kSharedSize)) return nullptr;
  // A journal beside the file may be hot: rolling it back is SQLite's work.
  // (A write-ahead log counts only for a file whose header says so, and the
  // parse refuses those.)
  if (exists(path + "-journal")) return nullptr;
  auto snapshot = std::unique_ptr<Snapshot>(new Snapshot());
  snapshot->stamp_ = stamp;
  snapshot->size_ = static_cast<std::size_t>(st.st_size);
  // Room for the whole file; only what the pages hold is read into it.
  snapshot->bytes_ = std::make_unique_for_overwrite<std::byte[]>(snapshot->size_);
  if (!snapshot->parse(fd.get())) return nullptr;
  return snapshot;
}

bool Snapshot::parse(int fd) {
  constexpr std::size_t kHead = 512;  // the file header and page 1's b-tree header
  if (size_ < kHead || !readAt(fd, bytes_.get(), 0, kHead)) return false;
  const auto* h = reinterpret_cast<const unsigned char*>(bytes_.get());
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
  std::uint32_t pageSize = be16(h + 16);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return false;
  // Rollback-journal files without reserved bytes, UTF-8, a page count that
  // the header vouches for and the file matches.
  if (h[18] != 1 || h[19] != 1 || h[20] != 0 || h[21] != 64 || h[22] != 32 || h[23] != 32) return false;
  if (size_ % pageSize != 0) return false;
  const std::uint32_t count = be32(h + 28);
  if (count == 0 || be32(h + 92) != be32(h + 24) || std::uint64_t{count} * pageSize != size_) return false;
  const std::uint32_t schemaFormat = be32(h + 44);
  if (schemaFormat < 1 || schemaFormat > 4 || be32(h + 56) != 1) return false;

  Pages pages(fd, bytes_.get(), pageSize, count, kHead);
  std::vector<Value> v;
  v.reserve(8);
  // The tables that describe the file are walked here and decoded only when
  // their bytes are new (see describingTables); the key holds those bytes.
  auto keep = [&](std::vector<Described>& into) {
    return [&into, this](std::int64_t rowid, std::span<const std::byte> payload) {
      into.push_back({rowid, payload});
      key_.append(reinterpret_cast<const char*>(&rowid), sizeof rowid);
      const auto length = static_cast<std::uint32_t>(payload.size());
      key_.append(reinterpret_cast<const char*>(&length), sizeof length);
      key_.append(reinterpret_cast<const char*>(payload.data()), payload.size());
      return true;
    };
  };
  key_.reserve(4096);
  if (!pages.table(1, keep(master_))) return false;
  // The root pages of the five objects the store's files hold.
  static constexpr const char* kNames[] = {"dbl_meta", "sqlite_autoindex_dbl_meta_1", "dbl_struct", "dbl_record",
                                           "dbl_record_list"};
  std::uint32_t roots[5] = {};
  for (const Described& row : master_) {
    if (!decodeRecord(row.payload, v) || v.size() != 5 || !isText(v[1]) || !isInteger(v[3])) return false;
    const std::string_view name(reinterpret_cast<const char*>(v[1].bytes.data()), v[1].bytes.size());
    const auto known = std::find(std::begin(kNames), std::end(kNames), name);
    if (known == std::end(kNames)) return false;
    std::uint32_t& root = roots[known - std::begin(kNames)];
    if (root != 0 || v[3].integer < 1 || v[3].integer > count) return false;
    root = static_cast<std::uint32_t>(v[3].integer);
  }
  if (master_.size() != 5) return false;
  const auto [metaRoot, metaIndexRoot, structRoot, recordRoot, recordIndexRoot] = roots;
  auto keepKey = [&](std::vector<Described>& into) {
    auto row = keep(into);
    return [row](std::span<const std::byte> payload) { return row(0, payload); };
  };
  if (!pages.table(metaRoot, keep(meta_)) || !pages.index(metaIndexRoot, keepKey(metaIndex_)) ||
      !pages.table(structRoot, keep(structs_)))
    return false;

  bool ok = pages.table(recordRoot, [&](std::int64_t rowid, std::span<const std::byte> payload) {
    if (!decodeRecord(payload, v) || v.size() != 6 || v[0].kind != Value::Kind::Null || !isInteger(v[1]) ||
        !isInteger(v[2]) || !isInteger(v[3]) || !isInteger(v[4]) || v[5].kind != Value::Kind::Blob)
      return false;
    rows_.push_back({rowid, v[1].integer, v[2].integer, v[3].integer, v[4].integer, v[5].bytes});
    return true;
  });
  if (!ok) return false;
  // Row ids come in growing order: the table of ids is sorted as it is made.
  byId_.reserve(rows_.size());
  std::vector<IndexKey> recordIndex;
  recordIndex.reserve(rows_.size());
  ok = pages.index(recordIndexRoot, [&](std::span<const std::byte> payload) {
    if (!decodeRecord(payload, v) || v.size() != 4 || !isInteger(v[0]) || !isInteger(v[1]) || !isInteger(v[2]) ||
        !isInteger(v[3]))
      return false;
    recordIndex.emplace_back(v[0].integer, v[1].integer, v[2].integer, v[3].integer);
    return recordIndex.size() < 2 || recordIndex[recordIndex.size() - 2] < recordIndex.back();
  });
  if (!ok || recordIndex.size() != rows_.size()) return false;

  auto keyOf = [](const SnapshotRow& r) { return IndexKey{r.owner, r.list, r.pos, r.id}; };
  std::sort(rows_.begin(), rows_.end(),
            [&](const SnapshotRow& a, const SnapshotRow& b) { return keyOf(a) < keyOf(b); });
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (keyOf(rows_[i]) != recordIndex[i]) return false;
    byId_.emplace_back(rows_[i].id, static_cast<std::uint32_t>(i));
    const SnapshotRow& r = rows_[i];
    if (r.owner == 0 && r.list == 0 && (header_ == nullptr || r.id < header_->id)) header_ = &rows_[i];
  }
  std::sort(byId_.begin(), byId_.end());
  return true;
}

bool Snapshot::describingTables(StoredTables& tables) const {
  std::vector<Value> v;
  for (const Described& row : master_) {
    if (!decodeRecord(row.payload, v) || v.size() != 5 || !isText(v[0]) || !isText(v[1])) return false;
    if (v[4].kind != Value::Kind::Null && !isText(v[4])) return false;
    tables.objects.insert(v[0].text() + "|" + v[1].text() + "|" + (isText(v[4]) ? v[4].text() : std::string()));
  }
  // dbl_meta and its unique index on key.
  std::vector<std::pair<std::string, std::int64_t>> metaKeys;
  for (const Described& row : meta_) {
    if (!decodeRecord(row.payload, v) || v.size() != 2 || !isText(v[0]) || !isText(v[1])) return false;
    metaKeys.emplace_back(v[0].text(), row.rowid);
    if (v[0].text() == "format") {
      if (tables.format) return false;
      tables.format = v[1].text();
    }
  }
  std::vector<std::pair<std::string, std::int64_t>> metaIndex;
  for (const Described& row : metaIndex_) {
    if (!decodeRecord(row.payload, v) || v.size() != 2 || !isText(v[0]) || !isInteger(v[1])) return false;
    metaIndex.emplace_back(v[0].text(), v[1].integer);
    // Index keys in strictly growing order (the text compared bytewise, as UTF-8 is).
    if (metaIndex.size() >= 2 && !(metaIndex[metaIndex.size() - 2] < metaIndex.back())) return false;
  }
  std::sort(metaKeys.begin(), metaKeys.end());
  if (metaKeys != metaIndex) return false;
  for (const Described& row : structs_) {
    if (!decodeRecord(row.payload, v) || v.size() != 4 || v[0].kind != Value::Kind::Null || !isText(v[1]) ||
        !isInteger(v[2]) || v[3].kind != Value::Kind::Blob)
      return false;
    tables.structs.push_back({row.rowid, v[1].text(), v[2].integer, {v[3].bytes.begin(), v[3].bytes.end()}});
  }
  return true;
}

const SnapshotRow* Snapshot::row(std::int64_t id) const {
  auto it = std::lower_bound(byId_.begin(), byId_.end(), std::pair<std::int64_t, std::uint32_t>{id, 0});
  return it == byId_.end() || it->first != id ? nullptr : &rows_[it->second];
}

const SnapshotRow* Snapshot::header() const { return header_; }

std::span<const SnapshotRow> Snapshot::list(std::int64_t owner, std::int64_t list) const {
  auto first = std::lower_bound(rows_.begin(), rows_.end(), std::pair{owner, list}, [](const SnapshotRow& r, auto key) {
    return std::pair{r.owner, r.list} < key;
  });
  auto last = first;
  while (last != rows_.end() && last->owner == owner && last->list == list) ++last;
  return {first, last};
}

const SnapshotRow* Snapshot::after(std::int64_t owner, std::int64_t list, std::int64_t pos) const {
  const auto elements = this->list(owner, list);
  auto it = std::upper_bound(elements.begin(), elements.end(), pos,
                             [](std::int64_t p, const SnapshotRow& r) { return p < r.pos; });
  return it == elements.end() ? nullptr : &*it;
}

}  // namespace dblstore
