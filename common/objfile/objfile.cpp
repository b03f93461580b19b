/*
 * Stores a tree of records as an object file and builds the same tree from such a file. Writing
 * attaches the schemas, stores the header, then appends list elements depth first, each to the
 * stored image of its owner. Reading collects the record layouts, walks the lists they name from
 * the header down, and compares the number of records reached with the store's own count. Both
 * walks keep their position on an explicit stack, and taking a tree apart also uses a loop, so
 * depth costs heap and not call stack. Failures come back as a false or empty result with an
 * optional reason.
 */
#include "objfile/objfile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "dbl.h"

namespace ztrec {
namespace {

using Layouts = std::map<USHORT, SchemaStruct>;

// Reads the store's last error at the moment of the call, so it has to run before a further store
// call, including the close in OpenFile's destructor. It returns false so that callers can return
// its result directly.
bool failWith(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text) + " (store error " + std::to_string(dblLastError()) + ")";
  return false;
}

bool damagedFile(std::string* reason, const std::string& text) {
  if (reason) *reason = "the file is damaged: " + text;
  return false;
}

// Closes a store handle when it goes out of scope.
class OpenFile {
 public:
  // The path is copied into a string because a string_view need not end in a zero. A handle of 0
  // means the open failed.
  OpenFile(std::string_view path, ULONG mode) : h_(dblOpen(std::string(path).c_str(), mode, 0)) {}
  ~OpenFile() {
    if (h_) dblClose(h_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  DBLHANDLE handle() const { return h_; }
  // Lets the writer see a failed close, which the destructor would drop. The handle is cleared
  // even on failure, so the destructor does not close it a second time.
  bool close() {
    const bool ok = dblClose(h_) != 0;
    h_ = 0;
    return ok;
  }

 private:
  DBLHANDLE h_;
};

// The shared records go in first and the blobs after them with insert_or_assign, so a blob
// replaces a shared layout of the same type, and a later blob an earlier one. A blob that cannot
// be parsed is skipped here; its types then show up as unknown while reading.
Layouts layoutsOf(std::span<const std::span<const std::byte>> schemas) {
  Layouts layouts;
  for (const RecordDesc* d : kSharedRecords) layouts.emplace(d->type, schemaStructOf(*d));
  for (auto blob : schemas)
    if (auto parsed = parseSchemaBlob(blob))
      for (auto& s : *parsed) layouts.insert_or_assign(s.type, s);
  return layouts;
}

// Clears what the store keeps inside an image: the 16 bytes of the link block and 8 bytes for each
// list head. A list at offset 24 has bytes 24 to 31 cleared. Without this, equal objects read from
// two files could differ in their bytes. A list head that would run past the image is left alone.
void zeroStoreBytes(std::vector<std::byte>& image, const Layouts& layouts, USHORT type) {
  std::fill_n(image.begin(), std::min<size_t>(16, image.size()), std::byte{0});
  auto it = layouts.find(type);
  if (it == layouts.end()) return;
  for (USHORT off : it->second.listOffsets)
    if (off + 8u <= image.size()) std::fill_n(image.begin() + off, 8, std::byte{0});
}

// One record on its way into the file: its image, which names the stored
// record once appended, and where the walk through its lists stands.
struct WriteFrame {
  std::vector<std::byte> image;
  // Points into the caller's tree, which must stay unchanged during the walk; the image above is
  // the frame's own copy.
  const RecordLists* lists = nullptr;
  RecordLists::const_iterator list;
  size_t element = 0;
};

// Appends every list of the stored header, depth first, with an explicit
// stack: a chain of any depth is written without deep recursion.
bool writeLists(std::vector<std::byte> header, const RecordLists& lists, std::string* reason) {
  std::vector<WriteFrame> stack;
  stack.push_back({std::move(header), &lists, lists.begin(), 0});
  while (!stack.empty()) {
    // This reference is good until the push_back below, which may move the stack's storage, so it
    // is fetched anew on each round.
    WriteFrame& top = stack.back();
    if (top.list == top.lists->end()) {
      stack.pop_back();
      continue;
    }
    if (top.element == top.list->second.size()) {
      ++top.list;
      top.element = 0;
      continue;
    }
    const USHORT offset = top.list->first;
    // The index moves on before the child is pushed, so the walk resumes at the next sibling. If
    // the header owns A and B, and A owns C, the append order is A, C, B.
    const ObjRecord& element = top.list->second[top.element++];
    // A copy, since the source tree is const while the appended image takes on the link that its
    // own children need as their owner.
    std::vector<std::byte> image = element.image;
    if (!dblAppendRecord(top.image.data(), offset, image.data(), static_cast<ULONG>(image.size())))
      return failWith(reason, "cannot append a record of type " + std::to_string(element.type()) + " at offset " +
                                  std::to_string(offset));
    stack.push_back({std::move(image), &element.lists, element.lists.begin(), 0});
  }
  return true;
}

using LinkBlock = std::array<std::byte, DBL_LINK_SIZE>;

// The image must hold at least DBL_LINK_SIZE bytes. The result serves as the identity of a record
// in the set of those already seen.
LinkBlock linkOf(const std::vector<std::byte>& image) {
  LinkBlock link{};
  std::copy_n(image.begin(), link.size(), link.begin());
  return link;
}

// The type lies low byte first at offset 16: the bytes 34 12 (hex) give 0x1234. The size is not
// checked, so the caller must pass at least 18 bytes.
USHORT typeOfImage(std::span<const std::byte> image) {
  return static_cast<USHORT>(std::to_integer<unsigned>(image[16]) | (std::to_integer<unsigned>(image[17]) << 8));
}

// One record being read: its image with the link block that names it in the
// store, the layout that tells its lists, and where the walk through them
// stands.
struct ReadFrame {
  ObjRecord record;
  const SchemaStruct* layout = nullptr;
  USHORT type = 0;
  USHORT ownerList = 0;  // the owner's list that the record belongs to
  size_t list = 0;       // index into layout->listOffsets
  DBLCURSOR cursor = 0;
  // Tells a list not yet started from one that has ended, as the cursor is 0 in both cases.
  bool begun = false;
};

// Reads the header and every list under it, depth first, with an explicit
// stack. Each record is read into one scratch buffer and kept at its size.
// `reached` gets the link block of every record met; a record met twice is
// a damaged file.
bool readRecords(std::vector<std::byte> header, const Layouts& layouts, ObjRecord& out, size_t& reached,
                 std::string* reason) {
  std::set<LinkBlock> seen;
  std::vector<std::byte> buffer(0x10000);
  std::vector<ReadFrame> stack;
  {
    ReadFrame root;
    // The header counts as a record reached, which the comparison with the store's record count
    // relies on. It also exposes a list that leads back to the header.
    seen.insert(linkOf(header));
    root.record.image = std::move(header);
    root.type = ZT_TYPE_OBJHEAD;
    auto it = layouts.find(ZT_TYPE_OBJHEAD);
    root.layout = it == layouts.end() ? nullptr : &it->second;
    stack.push_back(std::move(root));
  }
  while (!stack.empty()) {
    ReadFrame& top = stack.back();
    if (top.layout == nullptr || top.list == top.layout->listOffsets.size()) {
      ObjRecord done = std::move(top.record);
      // Done only when all lists of the record are read, because dblFirst finds them through the
      // link block and list heads in this image.
      zeroStoreBytes(done.image, layouts, top.type);
      // Saved first, because pop_back destroys the frame that top refers to.
      const USHORT offset = top.ownerList;
      stack.pop_back();
      if (stack.empty()) {
        out = std::move(done);
        break;
      }
      // After the pop the back of the stack is the owner, so a finished record joins its owner's
      // list in file order.
      stack.back().record.lists[offset].push_back(std::move(done));
      continue;
    }
    const USHORT offset = top.layout->listOffsets[top.list];
    if (!top.begun) {
      top.begun = true;
      top.cursor = dblFirst(top.record.image.data(), offset);
      // A cursor of 0 without an error is just an empty list; it falls through to the end-of-list
      // branch below.
      if (top.cursor == 0 && dblLastError() != DBL_OK) return failWith(reason, "cannot walk a list");
    }
    // The cursor stays in the frame while the lists of a child are walked, so the next sibling is
    // read from where this list stopped.
    if (top.cursor != 0) top.cursor = dblNext(buffer.data(), static_cast<ULONG>(buffer.size()), top.cursor);
    if (top.cursor == 0) {
      if (dblLastError() == DBL_ERR_NOT_DBL) return damagedFile(reason, "a list breaks off (store error 101)");
      if (dblLastError() != DBL_OK) return failWith(reason, "cannot read a list element");
      ++top.list;
      top.begun = false;
      continue;
    }
    // Earlier siblings are already complete and stored at this point, so the size is the number of
    // elements read so far. The element after number 100000 is refused.
    if (top.record.lists[offset].size() >= kMaxListRecords)
      return failWith(reason, "a list holds more than " + std::to_string(kMaxListRecords) + " records");
    const USHORT type = typeOfImage(buffer);
    auto layout = layouts.find(type);
    if (layout == layouts.end()) return failWith(reason, "a record of unknown type " + std::to_string(type));
    ReadFrame child;
    // The shared buffer is larger than the record and may hold bytes of earlier ones, so only the
    // size given by the layout is kept.
    child.record.image.assign(buffer.begin(), buffer.begin() + layout->second.size);
    // Besides finding shared records, this ends the walk when links form a circle, which would
    // otherwise go on without end.
    if (!seen.insert(linkOf(child.record.image)).second) return damagedFile(reason, "a record is reached twice");
    child.layout = &layout->second;
    child.type = type;
    child.ownerList = offset;
    stack.push_back(std::move(child));
  }
  reached = seen.size();
  return true;
}

}  // namespace

RecordLists& RecordLists::operator=(RecordLists&& other) noexcept {
  // The old content moves into a local whose destructor takes it apart with a loop. Left to the
  // map's own assignment, a deep chain would be destroyed by recursion.
  RecordLists old(std::move(static_cast<Base&>(*this)));
  Base::operator=(std::move(static_cast<Base&>(other)));
  return *this;
}

// Moves each record out to a flat work list and empties its lists before the record itself dies.
// The nested destructors therefore find nothing left to descend into, however long the chain is.
RecordLists::~RecordLists() {
  std::vector<ObjRecord> pending;
  auto takeElements = [&pending](Base& lists) {
    for (auto& [offset, elements] : lists)
      for (auto& element : elements) pending.push_back(std::move(element));
    lists.clear();
  };
  takeElements(*this);
  while (!pending.empty()) {
    ObjRecord record = std::move(pending.back());
    pending.pop_back();
    takeElements(record.lists);
  }
}

USHORT ObjRecord::type() const {
  // Too short to hold the type field at bytes 16 and 17; 0 stands for no type.
  if (image.size() < 18) return 0;
  return static_cast<USHORT>(std::to_integer<unsigned>(image[16]) | (std::to_integer<unsigned>(image[17]) << 8));
}

bool writeObjectFile(std::string_view platformPath, const ObjFile& object,
                     std::span<const std::span<const std::byte>> schemas, std::string* reason) {
  if (object.header.image.size() != sizeof(ObjHead)) return failWith(reason, "the header is not an ObjHead");
  OpenFile file(platformPath, DBL_MODE_CREATE);
  if (!file.handle()) return failWith(reason, "cannot create the file");
  for (auto blob : schemas)
    if (dblAttachSchemaData(blob.data(), blob.size(), file.handle()) != 0)
      return failWith(reason, "cannot attach a schema");
  // A working copy: the store gets a writable image, and writeLists then uses that same image as
  // the owner of the top-level lists.
  std::vector<std::byte> header = object.header.image;
  if (!dblWriteHeader(file.handle(), header.data(), static_cast<ULONG>(header.size())))
    return failWith(reason, "cannot write the header");
  if (!writeLists(std::move(header), object.header.lists, reason)) return false;
  // Closed by hand so that a failure at this last step is still reported to the caller.
  if (!file.close()) return failWith(reason, "cannot close the file");
  return true;
}

std::optional<ObjFile> readObjectFile(std::string_view platformPath,
                                      std::span<const std::span<const std::byte>> schemas, std::string* reason) {
  OpenFile file(platformPath, DBL_MODE_READONLY);
  if (!file.handle()) {
    failWith(reason, dblLastError() == DBL_ERR_NOT_DBL ? "not an object file" : "cannot open the file");
    return std::nullopt;
  }
  const Layouts layouts = layoutsOf(schemas);
  ObjFile object;
  std::vector<std::byte> header(sizeof(ObjHead));
  if (dblReadHeader(header.data(), static_cast<ULONG>(header.size()), file.handle()) == 0) {
    failWith(reason, "cannot read the header");
    return std::nullopt;
  }
  size_t reached = 0;
  if (!readRecords(std::move(header), layouts, object.header, reached, reason)) return std::nullopt;
  // Every record the file holds was reached from the header: a record lost
  // from its list is a damaged file, not a smaller object.
  ULONG stored = 0;
  if (!dblRecordCount(file.handle(), &stored)) {
    failWith(reason, "cannot count the records");
    return std::nullopt;
  }
  if (stored != reached) {
    damagedFile(reason, "it holds " + std::to_string(stored) + " records, " + std::to_string(reached) +
                            " of them reached from the header");
    return std::nullopt;
  }
  return object;
}

}  // namespace ztrec
