// The designer modules' resources: the window's compiled resources plus the
// module's own record schema as RCDATA 1.
#include "objdesigner.h"
#include "pm/resource_codec.h"
#include "pm/resources.h"

// Made by the resource compiler from resources/objdesigner.rc.
std::span<const std::byte> objectDesignerResources();

std::vector<std::byte> objdsn::moduleResources(std::span<const std::byte> schema) {
  namespace codec = pm::res::codec;
  std::vector<codec::BlobEntry> entries;
  if (auto directory = codec::readDirectory(objectDesignerResources()))
    for (const auto& e : *directory)
      entries.push_back({e.type, e.id, std::vector<std::byte>(e.bytes.begin(), e.bytes.end())});
  entries.push_back({RT_RCDATA, 1, std::vector<std::byte>(schema.begin(), schema.end())});
  return codec::buildBlob(std::move(entries));
}
