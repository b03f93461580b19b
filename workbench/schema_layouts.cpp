#include "schema_layouts.h"

namespace wb {
namespace {

// Gives every byte no field covers (or that two fields claim) a byte field
// of its own, so that a record's every byte has a name in the text. The
// fields come in ascending offsets.
void coverEveryByte(RecordLayout& layout) {
  std::vector<FieldLayout> covered;
  unsigned next = 0;
  auto gap = [&](unsigned from, unsigned to) {
    if (to > from)
      covered.push_back({"@" + std::to_string(from), ztrec::FieldKind::BYTES, static_cast<USHORT>(from),
                         static_cast<USHORT>(to - from)});
  };
  for (FieldLayout& f : layout.fields) {
    if (f.offset < next) continue;  // overlapping: the earlier field keeps the bytes
    gap(next, f.offset);
    next = f.offset + f.size;
    covered.push_back(std::move(f));
  }
  gap(next, layout.size);
  layout.fields = std::move(covered);
}

}  // namespace

Layouts::Layouts() {
  for (const ztrec::RecordDesc* d : ztrec::kSharedRecords) add(ztrec::schemaStructOf(*d));
}

void Layouts::add(RecordLayout layout) {
  coverEveryByte(layout);
  const USHORT type = layout.type;
  byType_.insert_or_assign(type, std::move(layout));
}

bool Layouts::addSchema(std::span<const std::byte> blob, std::string* reason) {
  auto parsed = ztrec::parseSchemaBlob(blob, reason);
  if (!parsed) return false;
  for (ztrec::SchemaStruct& s : *parsed) add(std::move(s));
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
