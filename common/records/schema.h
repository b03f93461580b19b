// Record descriptions and the record-schema resource built from them.
//
// The resource (RCDATA 1 of a designer library) is a sequence of descriptors,
// each seven little-endian 16-bit words followed by a zero-terminated name,
// ended by the word 0xFFFF. A structure header (kind 2, b = nType, type 25,
// unit = record size) is followed by its fields from the highest offset down
// to lLink at offset 0, which carries kind 0.
//
// A reader gets every structure with every field: name, kind, offset and
// size. Fields of a kind the records do not use (arrays of numbers, other
// type words) are read as plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pm/base.h"
#include "records/records.h"

namespace ztrec {

enum class FieldKind : std::uint8_t { LINK, LIST, CHAR, SHORT, LONG, STRING, BYTES };

struct FieldDesc {
  const char* name;
  FieldKind kind;
  USHORT offset;
  USHORT width;  // strings and bytes only
};

struct RecordDesc {
  const char* name;
  USHORT type;
  USHORT size;
  std::span<const FieldDesc> fields;  // in ascending offset order
};

// Descriptor words of the resource.
inline constexpr USHORT kKindStruct = 2;
inline constexpr USHORT kKindField = 1;
inline constexpr USHORT kKindLastField = 0;
inline constexpr USHORT kFieldB = 7;
inline constexpr USHORT kTypeChar = 1;
inline constexpr USHORT kTypeShort = 5;
inline constexpr USHORT kTypeLong = 6;
inline constexpr USHORT kTypeString = 9;
inline constexpr USHORT kTypeList = 14;
inline constexpr USHORT kTypeStruct = 25;
inline constexpr USHORT kSchemaEnd = 0xFFFF;
inline constexpr size_t kDescriptorBytes = 14;

constexpr USHORT fieldSize(FieldKind kind, USHORT width) {
  switch (kind) {
    case FieldKind::LINK:
      return 16;
    case FieldKind::LIST:
      return 8;
    case FieldKind::CHAR:
      return 1;
    case FieldKind::SHORT:
      return 2;
    case FieldKind::LONG:
      return 4;
    case FieldKind::STRING:
    case FieldKind::BYTES:
      return width;
  }
  return 0;
}

// The prefix every record begins with: its link block, nType and lRecID.
inline constexpr USHORT kCommonPrefixSize =
    fieldSize(FieldKind::LINK, 0) + fieldSize(FieldKind::SHORT, 0) + fieldSize(FieldKind::LONG, 0);
static_assert(kCommonPrefixSize == 22);

// Offset of a named field, or 0xFFFF when the description has none.
constexpr USHORT offsetOf(const RecordDesc& rec, std::string_view name) {
  for (const FieldDesc& f : rec.fields)
    if (std::string_view(f.name) == name) return f.offset;
  return 0xFFFF;
}

// True when the fields start with the link block, follow each other without
// gap or overlap and end exactly at the record size.
constexpr bool isContiguous(const RecordDesc& rec) {
  if (rec.fields.empty() || rec.fields[0].kind != FieldKind::LINK || rec.fields[0].offset != 0) return false;
  unsigned next = 0;
  for (const FieldDesc& f : rec.fields) {
    if (f.offset != next) return false;
    unsigned size = fieldSize(f.kind, f.width);
    if (size == 0) return false;
    next += size;
  }
  return next == rec.size;
}

#define ZT_DESC_ENTRY(a, KIND, name, off, width) ::ztrec::FieldDesc{#name, ::ztrec::FieldKind::KIND, off, width},

// ZT_DEFINE_RECORD_DESC(var, Name, type, size, FIELDS): a constexpr field table
// and record description built from the record's X-macro, checked for gaps.
#define ZT_DEFINE_RECORD_DESC(var, Name, type, size, FIELDS)                                                     \
  inline constexpr ::ztrec::FieldDesc var##Fields[] = {FIELDS(ZT_DESC_ENTRY, _)};                                \
  inline constexpr ::ztrec::RecordDesc var{#Name, type, size, std::span<const ::ztrec::FieldDesc>(var##Fields)}; \
  static_assert(::ztrec::isContiguous(var), #Name " description has a gap, an overlap or a wrong size");

ZT_DEFINE_RECORD_DESC(kObjHeadDesc, ObjHead, ZT_TYPE_OBJHEAD, 634, ZT_FIELDS_OBJHEAD)
ZT_DEFINE_RECORD_DESC(kStepDesc, Step, ZT_TYPE_STEP, 669, ZT_FIELDS_STEP)
ZT_DEFINE_RECORD_DESC(kProcessDesc, Process, ZT_TYPE_PROCESS, 685, ZT_FIELDS_PROCESS)
ZT_DEFINE_RECORD_DESC(kBrowserDesc, Browser, ZT_TYPE_BROWSER, 192, ZT_FIELDS_BROWSER)

// The records every object file knows from its creation.
inline constexpr const RecordDesc* kSharedRecords[] = {&kObjHeadDesc, &kStepDesc, &kProcessDesc, &kBrowserDesc};

// The resource bytes for the given records, in the given order.
std::vector<std::byte> buildSchemaBlob(std::span<const RecordDesc* const> records);

// One field of a structure as the resource describes it.
struct SchemaField {
  std::string name;
  FieldKind kind = FieldKind::BYTES;
  USHORT offset = 0;
  USHORT size = 0;  // bytes the field takes
  bool operator==(const SchemaField&) const = default;
};

// What a reader of the resource learns about one structure. An object file
// keeps only the type, name, size and list heads of the structures it
// knows; the fields come with the resource or the description.
struct SchemaStruct {
  USHORT type = 0;
  USHORT size = 0;
  std::string name;
  std::vector<SchemaField> fields;  // ascending offsets, in the resource's order where two share one
  std::vector<USHORT> listOffsets;  // list heads (count 2), ascending
  bool operator==(const SchemaStruct&) const = default;
};

// True when list heads at these ascending offsets lie behind the link block,
// inside a record of `size` bytes and apart from each other.
bool listHeadsFit(std::span<const USHORT> offsets, USHORT size);

// Reads a resource: every structure with its size, fields and list heads.
// Stops at the 0xFFFF end. Returns nothing (and a reason) for a malformed resource:
// truncated, a field outside its record, no link block at offset 0, list
// heads overlapping, a type given twice.
std::optional<std::vector<SchemaStruct>> parseSchemaBlob(std::span<const std::byte> bytes,
                                                         std::string* reason = nullptr);

// The structure a description describes, as a reader of its resource sees it.
SchemaStruct schemaStructOf(const RecordDesc& rec);

}  // namespace ztrec
