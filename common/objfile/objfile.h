// A compact description of an object file, written through the record store
// and read back. This is the one writer of whole object files: the host
// program's text import and the test fixtures build an ObjRecord tree and
// store it here.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pm/base.h"
#include "records/records.h"
#include "records/schema.h"

namespace ztrec {

struct ObjRecord;

// The lists a record owns: list offset -> elements in order. Destroying a
// chain of records each owned by the one before would recurse once per
// level; this map takes such a chain apart with a loop instead, so that a
// record tree of any depth can be held.
class RecordLists : public std::map<USHORT, std::vector<ObjRecord>> {
 public:
  using Base = std::map<USHORT, std::vector<ObjRecord>>;
  using Base::Base;
  RecordLists() = default;
  RecordLists(Base&& lists) noexcept : Base(std::move(lists)) {}  // NOLINT: converts like the map it is
  RecordLists(const Base& lists) : Base(lists) {}                 // NOLINT: likewise
  RecordLists(const RecordLists&) = default;
  RecordLists(RecordLists&&) noexcept = default;
  RecordLists& operator=(const RecordLists&) = default;
  RecordLists& operator=(RecordLists&&) noexcept;
  ~RecordLists();
};

// One record with the lists it owns. Link block and list heads of `image`
// are the store's: they are zero in records read back and ignored on write.
struct ObjRecord {
  std::vector<std::byte> image;
  RecordLists lists;  // list offset -> elements in order

  template <typename T>
  static ObjRecord of(const T& record, RecordLists lists = {}) {
    ObjRecord r;
    r.image.resize(sizeof(T));
    std::memcpy(r.image.data(), &record, sizeof(T));
    r.lists = std::move(lists);
    return r;
  }

  // The image as a record struct; the struct must have the image's size.
  template <typename T>
  std::optional<T> as() const {
    if (image.size() != sizeof(T)) return std::nullopt;
    T t;
    std::memcpy(&t, image.data(), sizeof(T));
    return t;
  }

  USHORT type() const;
  bool operator==(const ObjRecord&) const = default;
};

// The most records one list may hold, in a file read or a text imported:
// far beyond any real object (a container of ten thousand items is large).
inline constexpr std::size_t kMaxListRecords = 100000;

struct ObjFile {
  ObjRecord header;  // an ObjHead image with the lists under it

  bool operator==(const ObjFile&) const = default;
};

// Creates (or replaces) the object file and writes the description into it.
// The schema resources are attached first (the four common records are
// always known). Returns false with a reason on any failure.
bool writeObjectFile(std::string_view platformPath, const ObjFile& object,
                     std::span<const std::span<const std::byte>> schemas = {}, std::string* reason = nullptr);

// Reads an object file back (read only). The schemas tell which fields of
// each record type are lists; a record of a type they do not name is refused.
// Every record of the file must be reached from the header exactly once, and
// no list may hold more than kMaxListRecords records: a file where a record
// is lost, reached twice or out of order is damaged and is not read.
std::optional<ObjFile> readObjectFile(std::string_view platformPath,
                                      std::span<const std::span<const std::byte>> schemas = {},
                                      std::string* reason = nullptr);

}  // namespace ztrec
