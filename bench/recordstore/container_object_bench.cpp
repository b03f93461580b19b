// Writes, closes, reopens and reads back a container-sized object through the
// record store (10,000 items, each with an open action: about 30 MB of
// records), against the same bytes as one flat file written with fwrite,
// flushed with fsync and read back with fread.
//
//   recordstore_bench [--quick] [--rounds N] FOLDER
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/compare.h"
#include "dbl.h"
#include "records/records.h"
#include "records/schema_container.h"

namespace {

namespace fs = std::filesystem;

// Times one object tree written, closed, reopened and read back through the record store, and the
// same records put through a flat file. Both round trips make their records with record(), in the
// same sizes and order, and count the bytes they read. main gives each side to compare() as a
// closure, which runs it in child processes; counts set there do not reach the parent, so main
// runs each side once more itself. It returns 0 only when all runs succeed and the two counts
// agree.
constexpr USHORT kChildList = offsetof(ObjHead, lChildList);
// An append or a cursor is given one of these offsets to say which list field of the parent record
// is meant.
constexpr USHORT kItemList = ztrec::offsetOf(ztrec::kContainerDesc, "lContainerItemList");
constexpr USHORT kOpenAction = ztrec::offsetOf(ztrec::kContainerItemDesc, "lOpnActObj");
constexpr USHORT kProcessSteps = offsetof(Process, lChildList);

// Makes a zeroed record with the low byte of the type at 16, the id at 18 to 21 and a letter at
// every 97th byte from 28. The size must be at least 22 for the id to fit. Id 27 gives the letter
// 'b', and a size of 634 gives seven letters, the last at 610.
std::vector<std::byte> record(USHORT type, USHORT size, int id) {
  std::vector<std::byte> r(size, std::byte{0});
  r[16] = static_cast<std::byte>(type);
  std::memcpy(r.data() + 18, &id, sizeof id);
  for (size_t i = 28; i < size; i += 97) r[i] = static_cast<std::byte>('a' + id % 26);
  return r;
}

// Turns /tmp/bench.cnr into C:\tmp\bench.cnr, the form in which dblOpen gets its path.
std::string platformPath(const fs::path& host) {
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "C:" + s;
}

// The tree is head, container, then for each item a process and its step. One item adds 1724 + 685
// + 669 = 3078 bytes, so 100 items come to 309,926 with the head and container.
bool storeRoundTrip(const std::string& path, int items, size_t& bytesRead) {
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_CREATE, 0);
  const auto schema = ztrec::containerSchemaBlob();
  if (!h || dblAttachSchemaData(schema.data(), schema.size(), h) != 0) return false;
  auto head = record(ZT_TYPE_OBJHEAD, 634, 1);
  auto container = record(ZT_TYPE_CONTAINER, 1492, 2);
  // The order is from the top down: an append is given the parent's buffer, so the parent has to
  // be in the store first.
  if (!dblWriteHeader(h, head.data(), 634) || !dblAppendRecord(head.data(), kChildList, container.data(), 1492))
    return false;
  for (int i = 0; i < items; ++i) {
    auto item = record(ZT_TYPE_CONTAINERITEM, 1724, i);
    auto process = record(ZT_TYPE_PROCESS, 685, i);
    auto step = record(ZT_TYPE_STEP, 669, i);
    // Each append hangs its record from the one just before it, so the three cannot change places.
    if (!dblAppendRecord(container.data(), kItemList, item.data(), 1724) ||
        !dblAppendRecord(item.data(), kOpenAction, process.data(), 685) ||
        !dblAppendRecord(process.data(), kProcessSteps, step.data(), 669))
      return false;
  }
  if (!dblClose(h)) return false;

  h = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
  if (!h || dblReadHeader(head.data(), 634, h) != 634) return false;
  bytesRead = 634;
  if (!dblNext(container.data(), 1492, dblFirst(head.data(), kChildList))) return false;
  bytesRead += 1492;
  std::vector<std::byte> item(1724), process(685), step(669);
  // The cursor is replaced at each step and 0 ends the loop. A list that ends early is no failure
  // here; it shows as a smaller bytesRead, which main compares with the flat side.
  for (DBLCURSOR c = dblFirst(container.data(), kItemList); (c = dblNext(item.data(), 1724, c)) != 0;) {
    DBLCURSOR pc = dblFirst(item.data(), kOpenAction);
    if (!(pc = dblNext(process.data(), 685, pc))) return false;
    DBLCURSOR sc = dblFirst(process.data(), kProcessSteps);
    if (!dblNext(step.data(), 669, sc)) return false;
    dblNext(step.data(), 669, sc);  // the end, releasing the cursor
    dblNext(process.data(), 685, pc);
    bytesRead += 1724 + 685 + 669;
  }
  return dblClose(h) != 0;
}

bool flatRoundTrip(const fs::path& path, int items, size_t& bytesRead) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto put = [&](const std::vector<std::byte>& r) { return std::fwrite(r.data(), 1, r.size(), f) == r.size(); };
  bool ok = put(record(ZT_TYPE_OBJHEAD, 634, 1)) && put(record(ZT_TYPE_CONTAINER, 1492, 2));
  for (int i = 0; ok && i < items; ++i)
    ok = put(record(ZT_TYPE_CONTAINERITEM, 1724, i)) && put(record(ZT_TYPE_PROCESS, 685, i)) &&
         put(record(ZT_TYPE_STEP, 669, i));
  // fflush has to come first: fsync covers only what the kernel already holds, not bytes still in
  // the stdio buffer.
  ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  // fclose stands before ok so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return false;

  f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // 1724 is the largest record, so each read fits; the contents are overwritten and not compared.
  std::vector<std::byte> buffer(1724);
  auto get = [&](size_t n) { return std::fread(buffer.data(), 1, n, f) == n; };
  bytesRead = 0;
  ok = get(634) && get(1492);
  bytesRead += 634 + 1492;
  for (int i = 0; ok && i < items; ++i) {
    ok = get(1724) && get(685) && get(669);
    bytesRead += 1724 + 685 + 669;
  }
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const zbench::Options options = zbench::parseOptions(argc, argv);
  const int items = options.quick ? 100 : 10000;
  const fs::path storeFile = options.folder / "bench.cnr", flatFile = options.folder / "bench.flat";
  std::printf("store: %d container items in %s\n", items, options.folder.c_str());
  size_t storeBytes = 0, flatBytes = 0;
  auto storeSide = [&] {
    // Removed outside the timed part, so that each round creates its file anew and the deletion is
    // not counted.
    fs::remove(storeFile);
    return zbench::timed([&] { return storeRoundTrip(platformPath(storeFile), items, storeBytes); });
  };
  auto flatSide = [&] {
    fs::remove(flatFile);
    return zbench::timed([&] { return flatRoundTrip(flatFile, items, flatBytes); });
  };
  const bool ok = zbench::compare("store", options.rounds, storeSide, flatSide);
  // One more of each here, for the sizes.
  const bool sized = storeSide() >= 0 && flatSide() >= 0;
  // The sizes must be taken before the files are removed below.
  if (sized)
    std::printf("  %zu record bytes; store file %ju bytes, flat file %ju bytes\n", storeBytes,
                static_cast<std::uintmax_t>(fs::file_size(storeFile)),
                static_cast<std::uintmax_t>(fs::file_size(flatFile)));
  fs::remove(storeFile);
  fs::remove(flatFile);
  return ok && sized && storeBytes == flatBytes ? 0 : 1;
}
