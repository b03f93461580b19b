// The designer's own records: text pieces and a data object's structures.
#include <cstring>
#include <memory>

#include "dbl.h"
#include "objdesigner.h"
#include "tree/node_header.h"
#include "tree/zttree.h"
#include "zts.h"

namespace {

// Translates between the record lists of an object file and the plain strings and vectors that the
// designer window edits. One list walker serves the readers and also the removal of old
// structures. A list is addressed by its owning record and the offset of the list field in it, so
// members hang on their structure record just as structures hang on the object header. The callers
// keep the file open while the lists are used.
constexpr USHORT kStructureList = offsetof(ObjHead, lChildList);
constexpr USHORT kMemberList = offsetof(DobStructure, lMemberList);
// One character less than the field holds, which leaves 489 for text and one for the terminator.
constexpr std::size_t kPieceChars = sizeof(TextPiece::szText) - 1;

// Room for any record a list may hold beside the designer's own.
struct AnyRecord {
  DBLLINK lLink;
  SHORT nType;
  std::byte abRest[8192];
};

// Every element of type `type` of a list, as a T (its buffer names the
// stored record); elements of other types are skipped.
template <typename T, typename Visit>
void forEach(const void* owner, USHORT list, SHORT type, Visit visit) {
  static_assert(sizeof(T) <= sizeof(AnyRecord));
  // Each walk has its own buffer, so the member walk nested in readStructures does not overwrite
  // the structure being visited. It is larger than the designer's records because a list may hold
  // foreign ones.
  auto buffer = std::make_unique<AnyRecord>();
  DBLCURSOR cursor = dblFirst(owner, list);
  while (cursor && (cursor = dblNext(buffer.get(), sizeof *buffer, cursor)) != 0) {
    // The type is checked before the bytes are taken as a T, since a record of another type may
    // have a different layout.
    if (buffer->nType != type) continue;
    T record;
    std::memcpy(&record, buffer.get(), sizeof record);
    visit(record);
  }
}

}  // namespace

// A handle of 0 means that the file did not open. Nothing is thrown for it, so users test handle()
// first.
objdsn::OpenObject::OpenObject(const std::string& path, ULONG mode) : handle_(dblOpen(path.c_str(), mode, 0)) {}

// Can be called again: with no handle left it does nothing and returns true, which lets the
// destructor follow an explicit close. The handle is cleared even after a failure, so there is no
// second attempt.
bool objdsn::OpenObject::close() {
  bool closed = !handle_ || dblClose(handle_) != 0;
  handle_ = 0;
  return closed;
}

// The recursion argument is unused because there are no children to follow. A null node and any
// exception also count as unreadable.
SHORT objdsn::buildChildTree(GenTreeNode* pNode, LONG) try {
  if (!pNode) return 1;
  OpenObject file(pNode->szPath, DBL_MODE_READONLY);
  ObjHead head{};
  if (!file.handle() || !dblReadHeader(&head, sizeof head, file.handle())) return 1;
  CopyHeaderIntoNode(pNode, head);
  return 0;
} catch (...) {
  return 1;
}

std::string objdsn::readText(const ObjHead& head, USHORT textType) {
  std::string text;
  forEach<TextPiece>(&head, kTextList, static_cast<SHORT>(textType),
                     [&](const TextPiece& piece) { text.append(ztFieldText(piece.szText)); });
  return text;
}

// Cuts the text into pieces of at most 489 characters: 1000 characters become pieces of 489, 489
// and 22 with ids 1, 2 and 3. Empty text leaves an empty list, which readText returns as an empty
// string.
bool objdsn::writeText(ObjHead& head, USHORT textType, std::string_view text) {
  if (!dblClearList(&head, kTextList)) return false;
  // The pieces are numbered in their order, from 1.
  LONG id = 1;
  while (!text.empty()) {
    TextPiece piece{};
    piece.nType = static_cast<SHORT>(textType);
    piece.lRecID = id++;
    std::size_t n = text.size() < kPieceChars ? text.size() : kPieceChars;
    ztSetField(piece.szText, text.substr(0, n));
    if (!dblAppendRecord(&head, kTextList, &piece, sizeof piece)) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::vector<objdsn::Structure> objdsn::readStructures(const ObjHead& head) {
  std::vector<Structure> structures;
  forEach<DobStructure>(&head, kStructureList, ZT_TYPE_DOBSTRUCTURE, [&](const DobStructure& record) {
    Structure structure{std::string(ztFieldText(record.szName)), {}};
    forEach<DobMember>(&record, kMemberList, ZT_TYPE_DOBMEMBER, [&](const DobMember& member) {
      // The value 62 makes a member numeric; any other data type is read as text.
      structure.members.push_back({std::string(ztFieldText(member.szName)), member.lDataType == DOB_MEMBER_NUMERIC});
    });
    structures.push_back(std::move(structure));
  });
  return structures;
}

bool objdsn::writeStructures(ObjHead& head, const std::vector<Structure>& structures) {
  bool deleted = true;
  forEach<DobStructure>(&head, kStructureList, ZT_TYPE_DOBSTRUCTURE,
                        [&](DobStructure& old) { deleted = dblDeleteRecord(&old) != 0 && deleted; });
  if (!deleted) return false;
  for (const Structure& structure : structures) {
    DobStructure record{};
    record.nType = ZT_TYPE_DOBSTRUCTURE;
    record.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(record.szName, std::string_view(structure.name));
    // The structure is appended before its members, because the same record then serves as the
    // owner of their list.
    if (!dblAppendRecord(&head, kStructureList, &record, sizeof record)) return false;
    for (const Member& member : structure.members) {
      DobMember m{};
      m.nType = ZT_TYPE_DOBMEMBER;
      m.lRecID = static_cast<LONG>(ztsNewRecordId());
      ztSetField(m.szName, std::string_view(member.name));
      m.lDataType = member.numeric ? DOB_MEMBER_NUMERIC : DOB_MEMBER_TEXT;
      if (!dblAppendRecord(&record, kMemberList, &m, sizeof m)) return false;
    }
  }
  return true;
}

// An empty vector means a readable file without structures, unlike the missing value for an
// unreadable one. The result holds its own strings, so it stays valid after the file is closed on
// return.
std::optional<std::vector<objdsn::Structure>> objdsn::readDataObject(const std::string& objectFile) {
  OpenObject file(objectFile, DBL_MODE_READONLY);
  if (!file.handle()) return std::nullopt;
  ObjHead head{};
  if (!dblReadHeader(&head, sizeof head, file.handle())) return std::nullopt;
  return readStructures(head);
}
