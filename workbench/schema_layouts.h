// Record layouts as the text format needs them: every record type with its
// name, size and every byte named by a field. They are the structures of the
// record schema resource of a class's designer module (RCDATA 1) and of the
// records every object file shares, with a byte field of its own ("@22") for
// each run of bytes no field covers.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "pm/base.h"
#include "records/schema.h"

namespace wb {

using FieldLayout = ztrec::SchemaField;
// A structure whose fields cover every byte, in ascending offsets.
using RecordLayout = ztrec::SchemaStruct;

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

}  // namespace wb
