#include "schema_layouts.h"

#include <algorithm>

namespace wb {
namespace {

USHORT wordAt(std::span<const std::byte> bytes, size_t at) {
  return static_cast<USHORT>(std::to_integer<unsigned>(bytes[at]) | (std::to_integer<unsigned>(bytes[at + 1]) << 8));
}

FieldType typeOfDescriptor(USHORT type, USHORT count) {
  switch (type) {
    case ztrec::kTypeList: return count == 4 ? FieldType::Link : FieldType::List;
    case ztrec::kTypeChar: return count == 0 ? FieldType::Char : FieldType::Bytes;
    case ztrec::kTypeShort: return count == 0 ? FieldType::Short : FieldType::Bytes;
    case ztrec::kTypeLong: return count == 0 ? FieldType::Long : FieldType::Bytes;
    case ztrec::kTypeString: return FieldType::String;
    default: return FieldType::Bytes;
  }
}

FieldType typeOfKind(ztrec::FieldKind kind) {
  switch (kind) {
    case ztrec::FieldKind::LINK: return FieldType::Link;
    case ztrec::FieldKind::LIST: return FieldType::List;
    case ztrec::FieldKind::CHAR: return FieldType::Char;
    case ztrec::FieldKind::SHORT: return FieldType::Short;
    case ztrec::FieldKind::LONG: return FieldType::Long;
    case ztrec::FieldKind::STRING: return FieldType::String;
    case ztrec::FieldKind::BYTES: return FieldType::Bytes;
  }
  return FieldType::Bytes;
}

// Sorts the fields and fills every byte no field covers (or that two fields
// claim) with a byte field of its own, so that a record's every byte has a
// name in the text.
void coverEveryByte(RecordLayout& layout) {
  std::sort(layout.fields.begin(), layout.fields.end(),
            [](const FieldLayout& a, const FieldLayout& b) { return a.offset < b.offset; });
  std::vector<FieldLayout> covered;
  unsigned next = 0;
  auto gap = [&](unsigned from, unsigned to) {
    if (to > from)
      covered.push_back({"@" + std::to_string(from), FieldType::Bytes, static_cast<USHORT>(from),
                         static_cast<USHORT>(to - from)});
  };
  for (const FieldLayout& f : layout.fields) {
    if (f.offset < next) continue;  // overlapping: the earlier field keeps the bytes
    gap(next, f.offset);
    covered.push_back(f);
    next = f.offset + f.size;
  }
  gap(next, layout.size);
  layout.fields = std::move(covered);
}

}  // namespace

RecordLayout layoutOf(const ztrec::RecordDesc& desc) {
  RecordLayout layout{desc.name, desc.type, desc.size, {}};
  for (const ztrec::FieldDesc& f : desc.fields)
    layout.fields.push_back({f.name, typeOfKind(f.kind), f.offset, ztrec::fieldSize(f.kind, f.width)});
  coverEveryByte(layout);
  return layout;
}

Layouts::Layouts() {
  for (const ztrec::RecordDesc* d : {&ztrec::kObjHeadDesc, &ztrec::kStepDesc, &ztrec::kProcessDesc,
                                     &ztrec::kBrowserDesc})
    add(layoutOf(*d));
}

void Layouts::add(RecordLayout layout) {
  const USHORT type = layout.type;
  byType_.insert_or_assign(type, std::move(layout));
}

bool Layouts::addSchema(std::span<const std::byte> blob, std::string* reason) {
  // The shared reader checks the resource; the fields are read here.
  if (!ztrec::parseSchemaBlob(blob, reason)) return false;
  std::vector<RecordLayout> found;
  size_t pos = 0;
  while (pos + 2 <= blob.size() && wordAt(blob, pos) != ztrec::kSchemaEnd) {
    USHORT w[7];
    for (size_t i = 0; i < 7; ++i) w[i] = wordAt(blob, pos + 2 * i);
    std::string name;
    size_t p = pos + ztrec::kDescriptorBytes;
    while (std::to_integer<char>(blob[p]) != '\0') name.push_back(std::to_integer<char>(blob[p++]));
    pos = p + 1;
    if (w[0] == ztrec::kKindStruct) {
      found.push_back({name, w[1], w[5], {}});
      continue;
    }
    const USHORT type = w[3], count = w[4], unit = w[5], offset = w[6];
    const USHORT size = static_cast<USHORT>(count ? count * unit : unit);
    found.back().fields.push_back({name, typeOfDescriptor(type, count), offset, size});
  }
  for (RecordLayout& layout : found) {
    coverEveryByte(layout);
    add(std::move(layout));
  }
  schemas_.emplace_back(blob.begin(), blob.end());
  return true;
}

const RecordLayout* Layouts::byType(USHORT type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : &it->second;
}

const RecordLayout* Layouts::byName(const std::string& name) const {
  for (const auto& [type, layout] : byType_)
    if (layout.name == name) return &layout;
  return nullptr;
}

}  // namespace wb
