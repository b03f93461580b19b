// Writes, closes, reopens and reads back a container-sized object through the
// record store, and the same bytes as one flat file (fwrite/fread, fsync);
// prints both times and their ratio.
//
//   recordstore_bench [folder] [items]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "dbl.h"
#include "records/records.h"
#include "records/schema_container.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr USHORT kChildList = offsetof(ObjHead, lChildList);
constexpr USHORT kItemList = ztrec::offsetOf(ztrec::kContainerDesc, "lContainerItemList");
constexpr USHORT kOpenAction = ztrec::offsetOf(ztrec::kContainerItemDesc, "lOpnActObj");
constexpr USHORT kProcessSteps = offsetof(Process, lChildList);

std::vector<std::byte> record(USHORT type, USHORT size, int id) {
  std::vector<std::byte> r(size, std::byte{0});
  r[16] = static_cast<std::byte>(type);
  std::memcpy(r.data() + 18, &id, sizeof id);
  for (size_t i = 28; i < size; i += 97) r[i] = static_cast<std::byte>('a' + id % 26);
  return r;
}

std::string platformPath(const fs::path& host) {
  std::string s = host.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return "C:" + s;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double gWriteSeconds = 0;

bool storeRoundTrip(const std::string& path, int items, size_t& bytesRead) {
  const auto writeStart = Clock::now();
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_CREATE, 0);
  const auto schema = ztrec::containerSchemaBlob();
  if (!h || dblAttachSchemaData(schema.data(), schema.size(), h) != 0) return false;
  auto head = record(ZT_TYPE_OBJHEAD, 634, 1);
  auto container = record(ZT_TYPE_CONTAINER, 1492, 2);
  if (!dblWriteHeader(h, head.data(), 634) || !dblAppendRecord(head.data(), kChildList, container.data(), 1492))
    return false;
  for (int i = 0; i < items; ++i) {
    auto item = record(ZT_TYPE_CONTAINERITEM, 1724, i);
    auto process = record(ZT_TYPE_PROCESS, 685, i);
    auto step = record(ZT_TYPE_STEP, 669, i);
    if (!dblAppendRecord(container.data(), kItemList, item.data(), 1724) ||
        !dblAppendRecord(item.data(), kOpenAction, process.data(), 685) ||
        !dblAppendRecord(process.data(), kProcessSteps, step.data(), 669))
      return false;
  }
  if (!dblClose(h)) return false;
  gWriteSeconds = seconds(writeStart);

  h = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
  if (!h || dblReadHeader(head.data(), 634, h) != 634) return false;
  bytesRead = 634;
  if (!dblNext(container.data(), 1492, dblFirst(head.data(), kChildList))) return false;
  bytesRead += 1492;
  std::vector<std::byte> item(1724), process(685), step(669);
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
  ok = ok && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return false;

  f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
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
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const int items = argc > 2 ? std::stoi(argv[2]) : 10000;
  const fs::path storeFile = folder / "bench.cnr", flatFile = folder / "bench.flat";
  fs::remove(storeFile);
  fs::remove(flatFile);

  size_t storeBytes = 0, flatBytes = 0;
  auto start = Clock::now();
  if (!storeRoundTrip(platformPath(storeFile), items, storeBytes)) {
    std::cerr << "record store round trip failed (store error " << dblLastError() << ")\n";
    return 1;
  }
  const double storeTime = seconds(start);
  start = Clock::now();
  if (!flatRoundTrip(flatFile, items, flatBytes)) {
    std::cerr << "flat file round trip failed\n";
    return 1;
  }
  const double flatTime = seconds(start);

  std::printf("container object: %d items, %zu record bytes\n", items, storeBytes);
  std::printf("record store: %.3f s (write and close %.3f s, reopen and read %.3f s; file %ju bytes)\n", storeTime,
              gWriteSeconds, storeTime - gWriteSeconds, static_cast<std::uintmax_t>(fs::file_size(storeFile)));
  std::printf("flat file:    %.3f s (file %ju bytes)\n", flatTime, static_cast<std::uintmax_t>(fs::file_size(flatFile)));
  std::printf("ratio store/flat: %.1f\n", flatTime > 0 ? storeTime / flatTime : 0.0);
  fs::remove(storeFile);
  fs::remove(flatFile);
  return storeBytes == flatBytes ? 0 : 1;
}
