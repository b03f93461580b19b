// The object-designer stand-in: one designer window for the object classes
// the system does not design itself (process, menu, data object, user code).
//
// A designer module (ZTOBJ, ZTUDC) publishes invokeDesigner as its entry 1.
// The window edits the object's description, one text and, for a data
// object, its structures and members. The text is kept as TextPiece records
// in ObjHead.lReservedList (the record type names the module's text kind:
// UdcText for user code, ObjText otherwise); a data object's structures are
// DobStructure records in ObjHead.lChildList, each holding its DobMember
// records in lMemberList. Every other record of the file is kept as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pm/base.h"
#include "records/records.h"
#include "records/schema.h"

struct GenTreeNode;

#define ZT_TYPE_UDCTEXT      50
#define ZT_TYPE_OBJTEXT      51
#define ZT_TYPE_DOBSTRUCTURE 52
#define ZT_TYPE_DOBMEMBER    53

// DobMember.lDataType values (the member picker's type filters).
#define DOB_MEMBER_TEXT    44
#define DOB_MEMBER_NUMERIC 62

#define ZT_FIELDS_TEXTPIECE(X, a) \
  ZT_FIELDS_PREFIX(X, a)          \
  X(a, STRING, szText, 22, 490)

#define ZT_FIELDS_DOBSTRUCTURE(X, a)  \
  ZT_FIELDS_PREFIX(X, a)              \
  X(a, STRING, szName, 22, 64)        \
  X(a, STRING, szDescription, 86, 64) \
  X(a, LIST, lMemberList, 150, 0)

#define ZT_FIELDS_DOBMEMBER(X, a) \
  ZT_FIELDS_PREFIX(X, a)          \
  X(a, STRING, szName, 22, 64)    \
  X(a, LONG, lDataType, 86, 0)    \
  X(a, SHORT, nLength, 90, 0)

#pragma pack(push, 1)
typedef struct _TextPiece {
  ZT_FIELDS_TEXTPIECE(ZT_DECLARE_MEMBER, _)
} TextPiece;
typedef struct _DobStructure {
  ZT_FIELDS_DOBSTRUCTURE(ZT_DECLARE_MEMBER, _)
} DobStructure;
typedef struct _DobMember {
  ZT_FIELDS_DOBMEMBER(ZT_DECLARE_MEMBER, _)
} DobMember;
#pragma pack(pop)

ZT_CHECK_RECORD(TextPiece, ZT_FIELDS_TEXTPIECE, 512);
ZT_CHECK_RECORD(DobStructure, ZT_FIELDS_DOBSTRUCTURE, 158);
ZT_CHECK_RECORD(DobMember, ZT_FIELDS_DOBMEMBER, 92);

namespace objdsn {

ZT_DEFINE_RECORD_DESC(kUdcTextDesc, UdcText, ZT_TYPE_UDCTEXT, 512, ZT_FIELDS_TEXTPIECE)
ZT_DEFINE_RECORD_DESC(kObjTextDesc, ObjText, ZT_TYPE_OBJTEXT, 512, ZT_FIELDS_TEXTPIECE)
ZT_DEFINE_RECORD_DESC(kDobStructureDesc, DobStructure, ZT_TYPE_DOBSTRUCTURE, 158, ZT_FIELDS_DOBSTRUCTURE)
ZT_DEFINE_RECORD_DESC(kDobMemberDesc, DobMember, ZT_TYPE_DOBMEMBER, 92, ZT_FIELDS_DOBMEMBER)

inline constexpr USHORT kTextList = offsetof(ObjHead, lReservedList);

struct Member {
  std::string name;
  bool numeric = false;
  bool operator==(const Member&) const = default;
};

struct Structure {
  std::string name;
  std::vector<Member> members;
  bool operator==(const Structure&) const = default;
};

// The text held by the pieces of type textType in the header's text list.
std::string readText(const ObjHead& head, USHORT textType);
// Replaces the text list by pieces of type textType holding text.
bool writeText(ObjHead& head, USHORT textType, std::string_view text);

// A data object's structures with their members, in file order.
std::vector<Structure> readStructures(const ObjHead& head);
// Replaces the DobStructure records of lChildList; other records stay.
bool writeStructures(ObjHead& head, const std::vector<Structure>& structures);
// The structures of a data object file; nothing when it cannot be read.
__attribute__((visibility("default"))) std::optional<std::vector<Structure>> readDataObject(
    const std::string& objectFile);

// An object file opened through the record store, closed when it goes out
// of scope.
class OpenObject {
 public:
  OpenObject(const std::string& path, ULONG mode);
  ~OpenObject() { close(); }
  OpenObject(const OpenObject&) = delete;
  OpenObject& operator=(const OpenObject&) = delete;
  ULONG handle() const { return handle_; }
  // Commits and closes; false when that failed.
  bool close();

 private:
  ULONG handle_;
};

// Entry 4 of the designer modules: the objects use no other objects, so the
// node only gets the header fields of its file. 0 = done, 1 = unreadable.
SHORT buildChildTree(GenTreeNode* pNode, LONG fRecurse);

// What a designer module tells the window about itself.
struct ModuleKind {
  const char* moduleName;  // the module to hold while the window runs
  USHORT textType;         // the record type of its text pieces
};

// Entry 1: copies the 291-byte launch block, starts the designer window on
// a thread that holds a load of the module, and returns at once.
void invokeDesigner(const void* pLaunchBlock, const ModuleKind& kind);

// The module's compiled resources (the window's dialog, menu and strings)
// with its record schema as RCDATA 1.
std::vector<std::byte> moduleResources(std::span<const std::byte> schema);

}  // namespace objdsn
