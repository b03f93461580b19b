// Record layouts as the text format needs them: every record type with its
// name, size and every field by name, kind, offset and size. They come from
// the record schema resource of a class's designer module (RCDATA 1) and
// from the descriptions of the records every object file shares.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pm/base.h"
#include "records/schema.h"

namespace wb {

enum class FieldType { Link, List, Char, Short, Long, String, Bytes };

struct FieldLayout {
  std::string name;
  FieldType type = FieldType::Bytes;
  USHORT offset = 0;
  USHORT size = 0;
};

struct RecordLayout {
  std::string name;
  USHORT type = 0;
  USHORT size = 0;
  std::vector<FieldLayout> fields;  // ascending offsets, covering every byte
};

class Layouts {
 public:
  // The four records every object file shares.
  Layouts();

  // Adds (or replaces) the structures of a schema resource. False with a
  // reason for a malformed resource.
  bool addSchema(std::span<const std::byte> blob, std::string* reason);

  const RecordLayout* byType(USHORT type) const;
  const RecordLayout* byName(const std::string& name) const;
  // Every layout, by record type.
  const std::map<USHORT, RecordLayout>& all() const { return byType_; }
  // The schema resources added so far, as the record store takes them.
  const std::vector<std::vector<std::byte>>& schemas() const { return schemas_; }

 private:
  void add(RecordLayout layout);

  std::map<USHORT, RecordLayout> byType_;
  std::vector<std::vector<std::byte>> schemas_;
};

// A layout from a record description.
RecordLayout layoutOf(const ztrec::RecordDesc& desc);

}  // namespace wb
