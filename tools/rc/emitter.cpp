// The blob writer and the C++ source writer.
#include "emitter.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

namespace zt::rc {

namespace codec = pm::res::codec;

Result writeBlob(CompiledResources& compiled, Result result) {
  std::vector<codec::BlobEntry> entries;
  std::uint64_t total = codec::kHeaderSize;
  for (auto& [key, c] : compiled) {
    total += codec::kDirEntrySize + c.entry.bytes.size() + 3;
    entries.push_back(std::move(c.entry));
  }
  if (total > 0xFFFFFFF0ull) {
    result.error = "the resources are larger than 4 GB";
    return result;
  }
  result.blob = codec::buildBlob(std::move(entries));
  return result;
}

std::string generateSource(std::span<const std::byte> blob, std::string_view origin, std::string_view functionName) {
  std::ostringstream out;
  out << "// Compiled resources of " << origin << ", written by the resource compiler.\n"
      << "// Do not edit: change the script and build again.\n"
      << "#include <cstddef>\n#include <span>\n\n#include \"pm/modules.h\"\n\nnamespace {\n\n"
      << "alignas(8) const unsigned char kResourceBlob[] = {";
  for (std::size_t i = 0; i < blob.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    char buf[8];
    std::snprintf(buf, sizeof buf, " 0x%02x,", static_cast<unsigned>(blob[i]));
    out << buf;
  }
  if (blob.empty()) out << "0";  // an array may not be empty; the size below stays 0
  out << "\n};\n\n";
  out << "}  // namespace\n\n";
  const std::string size = blob.empty() ? "0" : "sizeof kResourceBlob";
  if (functionName.empty()) {
    out << "extern \"C\" __attribute__((visibility(\"default\"))) const ::pm::modules::ResourceData*\n"
        << "ztModuleResourceData_v1() {\n"
        << "  static const ::pm::modules::ResourceData data{::pm::modules::kAbiVersion, kResourceBlob, " << size
        << "};\n  return &data;\n}\n";
  } else {
    out << "std::span<const std::byte> " << functionName << "() {\n"
        << "  return {reinterpret_cast<const std::byte*>(kResourceBlob), " << size << "};\n}\n";
  }
  return out.str();
}

}  // namespace zt::rc
