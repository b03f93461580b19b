// libFuzzer target: arbitrary bytes as an object file. Checking, opening and
// reading must never crash, and reading must never change the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbl.h"
#include "records/records.h"

namespace {

// Reads through a plain stream rather than the store, so the comparison sees the bytes on disk; a
// file that cannot be opened gives an empty vector.
std::vector<char> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// No schema tells which lists a record has, so the same offsets are tried on each one, whatever
// its type. Records met at depth 8 are read but not entered, which bounds the recursion even if
// damaged links lead in a circle.
void walk(const void* record, int depth) {
  static const USHORT offsets[] = {26,  28,  36,  96,  100, 106, 110, 132, 140,
                                   148, 156, 184, 577, 585, 593, 626, 661, 677};
  std::vector<std::byte> buffer(4096);
  for (USHORT off : offsets) {
    if (DBLLIST l = dblGetList(record, off)) dblFreeList(l);
    for (DBLCURSOR c = dblFirst(record, off); c != 0;) {
      c = dblNext(buffer.data(), static_cast<ULONG>(buffer.size()), c);
      if (c != 0 && depth < 8) {
        std::vector<std::byte> child(buffer);
        walk(child.data(), depth + 1);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The process id keeps fuzzers that run side by side off each other's file.
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("dblfuzz-" + std::to_string(::getpid()) + ".dbl");
  {
    // The inner block closes the stream, so the bytes are flushed before anything reads the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::vector<char> before = readAll(file);
  const std::string path = "C:" + file.string();
  (void)dblCheckFile(path.c_str());
  for (ULONG mode : {DBL_MODE_READONLY, DBL_MODE_EXISTING}) {
    if (DBLHANDLE h = dblOpen(path.c_str(), mode, 0)) {
      ObjHead head;
      if (dblReadHeader(&head, sizeof head, h) == sizeof head) walk(&head, 0);
      dblClose(h);
    }
  }
  if (readAll(file) != before) std::abort();  // reading changed the file
  return 0;
}
