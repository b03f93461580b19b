/*
 * Stores a tree of records in an object file and reads it back through the dbl functions. Each
 * ObjRecord holds its raw bytes and, by offset within them, the lists it owns, whose elements are
 * records again; the header is the root. Writing attaches the schemas, then the header, then each
 * element before its own lists. Reading needs the layouts of the built-in types and the schemas to
 * know record sizes and list offsets. Failures come back as false or an empty optional, with the
 * text in reason if one was passed.
 */
#include "records/objfile.h"

#include <memory>

#include "dbl.h"

namespace ztrec {
namespace {

using Layouts = std::map<USHORT, SchemaStruct>;

// Always returns false, so callers can return its result directly. The error number is read before
// the caller's OpenFile closes its handle.
bool failWith(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text) + " (store error " + std::to_string(dblLastError()) + ")";
  return false;
}

// Closes a store handle when it goes out of scope.
class OpenFile {
 public:
  OpenFile(std::string_view path, ULONG mode) : h_(dblOpen(std::string(path).c_str(), mode, 0)) {}
  ~OpenFile() {
    if (h_) dblClose(h_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  DBLHANDLE handle() const { return h_; }
  // Lets the writer see a failed close, which the destructor ignores. The handle is cleared in
  // either case so that the destructor does not close it again.
  bool close() {
    const bool ok = dblClose(h_) != 0;
    h_ = 0;
    return ok;
  }

 private:
  DBLHANDLE h_;
};

Layouts layoutsOf(std::span<const std::span<const std::byte>> schemas) {
  Layouts layouts;
  for (const RecordDesc* d : {&kObjHeadDesc, &kStepDesc, &kProcessDesc, &kBrowserDesc})
    layouts.emplace(d->type, schemaStructOf(*d));
  // A schema replaces a built-in layout of the same type, and a later schema an earlier one. A
  // blob that does not parse is skipped.
  for (auto blob : schemas)
    if (auto parsed = parseSchemaBlob(blob))
      for (auto& s : *parsed) layouts.insert_or_assign(s.type, s);
  return layouts;
}

// Clears the first 16 bytes and 8 bytes at each list offset; the type in bytes 16 and 17 stays.
// Run it only after readLists, which passes these owner bytes to dblFirst.
void zeroStoreBytes(std::vector<std::byte>& image, const Layouts& layouts, USHORT type) {
  std::fill_n(image.begin(), std::min<size_t>(16, image.size()), std::byte{0});
  auto it = layouts.find(type);
  if (it == layouts.end()) return;
  for (USHORT off : it->second.listOffsets)
    if (off + 8u <= image.size()) std::fill_n(image.begin() + off, 8, std::byte{0});
}

bool writeLists(std::vector<std::byte>& owner, const std::map<USHORT, std::vector<ObjRecord>>& lists,
                std::string* reason) {
  for (const auto& [offset, elements] : lists) {
    for (const ObjRecord& element : elements) {
      // The store gets a writable copy, and the same buffer then serves as owner of the nested
      // lists, so the element must be appended first.
      std::vector<std::byte> image = element.image;
      if (!dblAppendRecord(owner.data(), offset, image.data(), static_cast<ULONG>(image.size())))
        return failWith(reason, "cannot append a record of type " + std::to_string(element.type()) + " at offset " +
                                    std::to_string(offset));
      if (!writeLists(image, element.lists, reason)) return false;
    }
  }
  return true;
}

bool readLists(std::vector<std::byte>& owner, USHORT ownerType, std::map<USHORT, std::vector<ObjRecord>>& lists,
               const Layouts& layouts, std::string* reason) {
  auto it = layouts.find(ownerType);
  if (it == layouts.end()) return true;
  std::vector<std::byte> buffer(0x10000);
  for (USHORT offset : it->second.listOffsets) {
    DBLCURSOR c = dblFirst(owner.data(), offset);
    // Zero stands for an empty list as well as for a failure; only dblLastError tells them apart.
    if (c == 0 && dblLastError() != DBL_OK) return failWith(reason, "cannot walk a list");
    while (c != 0) {
      c = dblNext(buffer.data(), static_cast<ULONG>(buffer.size()), c);
      if (c == 0) {
        if (dblLastError() != DBL_OK) return failWith(reason, "cannot read a list element");
        break;
      }
      ObjRecord element;
      // Low byte first: 2C 01 gives 0x012C, type 300. The type's layout then says how much of the
      // buffer belongs to this record.
      const USHORT type = static_cast<USHORT>(std::to_integer<unsigned>(buffer[16]) | (std::to_integer<unsigned>(buffer[17]) << 8));
      auto layout = layouts.find(type);
      if (layout == layouts.end()) return failWith(reason, "a record of unknown type " + std::to_string(type));
      std::vector<std::byte> image(buffer.begin(), buffer.begin() + layout->second.size);
      if (!readLists(image, type, element.lists, layouts, reason)) return false;
      zeroStoreBytes(image, layouts, type);
      element.image = std::move(image);
      lists[offset].push_back(std::move(element));
    }
  }
  return true;
}

}  // namespace

USHORT ObjRecord::type() const {
  // The type ends at byte 18; a shorter image counts as type 0.
  if (image.size() < 18) return 0;
  return static_cast<USHORT>(std::to_integer<unsigned>(image[16]) | (std::to_integer<unsigned>(image[17]) << 8));
}

bool writeObjectFile(std::string_view platformPath, const ObjFile& object,
                     std::span<const std::span<const std::byte>> schemas, std::string* reason) {
  // Checked before the open, so a wrong header creates no file.
  if (object.header.image.size() != sizeof(ObjHead)) return failWith(reason, "the header is not an ObjHead");
  OpenFile file(platformPath, DBL_MODE_CREATE);
  if (!file.handle()) return failWith(reason, "cannot create the file");
  for (auto blob : schemas)
    if (dblAttachSchemaData(blob.data(), blob.size(), file.handle()) != 0)
      return failWith(reason, "cannot attach a schema");
  std::vector<std::byte> header = object.header.image;
  if (!dblWriteHeader(file.handle(), header.data(), static_cast<ULONG>(header.size())))
    return failWith(reason, "cannot write the header");
  if (!writeLists(header, object.header.lists, reason)) return false;
  if (!file.close()) return failWith(reason, "cannot close the file");
  return true;
}

std::optional<ObjFile> readObjectFile(std::string_view platformPath,
                                      std::span<const std::span<const std::byte>> schemas, std::string* reason) {
  OpenFile file(platformPath, DBL_MODE_READONLY);
  if (!file.handle()) {
    failWith(reason, "cannot open the file");
    return std::nullopt;
  }
  const Layouts layouts = layoutsOf(schemas);
  ObjFile object;
  std::vector<std::byte> header(sizeof(ObjHead));
  if (dblReadHeader(header.data(), static_cast<ULONG>(header.size()), file.handle()) == 0) {
    failWith(reason, "cannot read the header");
    return std::nullopt;
  }
  // The lists are walked while the file is open and before the header's store bytes are cleared.
  if (!readLists(header, ZT_TYPE_OBJHEAD, object.header.lists, layouts, reason)) return std::nullopt;
  zeroStoreBytes(header, layouts, ZT_TYPE_OBJHEAD);
  object.header.image = std::move(header);
  return object;
}

}  // namespace ztrec
