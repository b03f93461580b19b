// A compact description of an object file, written through the record store
// and read back: for tests and for the host program's sample objects.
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

// One record with the lists it owns. Link block and list heads of `image`
// are the store's: they are zero in records read back and ignored on write.
struct ObjRecord {
  std::vector<std::byte> image;
  std::map<USHORT, std::vector<ObjRecord>> lists;  // list offset -> elements in order

  template <typename T>
  static ObjRecord of(const T& record, std::map<USHORT, std::vector<ObjRecord>> lists = {}) {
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
// each record type are lists; records of types they do not name are read
// without their lists.
std::optional<ObjFile> readObjectFile(std::string_view platformPath,
                                      std::span<const std::span<const std::byte>> schemas = {},
                                      std::string* reason = nullptr);

}  // namespace ztrec
