// libFuzzer target: arbitrary bytes as a record-schema resource.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "dbl.h"
#include "records/schema.h"

// The parser gets the bytes alone first, then the same bytes go through the store into a file.
// Both results are dropped: refusing the input is fine, and only a crash counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  (void)ztrec::parseSchemaBlob(bytes);
  static const std::string path =
      "C:" + (std::filesystem::temp_directory_path() / ("dblschema-" + std::to_string(::getpid()) + ".dbl")).string();
  if (DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_CREATE, 0)) {
    (void)dblAttachSchemaData(data, size, h);
    dblClose(h);
  }
  return 0;
}
