// ztRefreshUDCComponents over a generated tree of about 100 MB of source in
// 100 files with 10,000 user-code blocks (100 user-code objects, each met
// 100 times), against a plain scan: read every file once and find the
// markers. Prints both times and their ratio, and what the stores into the
// user-code objects cost alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generate/ztgenerate.h"
#include "pm/dos.h"
#include "support/workbench_fixture.h"
#include "udc.h"
#include "zts.h"

namespace {

constexpr int kFiles = 100;
constexpr int kBlocksPerFile = 100;
constexpr int kObjects = 100;
constexpr std::size_t kFileBytes = 1'050'000;

const char* const kIni = R"(
[Workbench]
Drive=W
TempDrive=T
ObjectPath=W:\OBJ

[Class User Code]
Module=ZTUDC
Extension=UDC
Directories=W:\OBJ
)";

struct Tree {
  std::unique_ptr<zttest::TestWorkbench> workbench;
  std::vector<std::filesystem::path> files;
  std::uint64_t bytes = 0;
};

std::string objectName(int i) { return "U" + std::to_string(i) + ".UDC"; }

// One generated source: filler code with blocks spread evenly through it.
std::string generatedSource(int file) {
  const std::string filler = "    x = compute(x, y) + table[i] * 3; // generated line of ordinary code\r\n";
  std::string text;
  text.reserve(kFileBytes + 4096);
  std::size_t perGap = kFileBytes / kBlocksPerFile;
  for (int b = 0; b < kBlocksPerFile; ++b) {
    std::size_t until = text.size() + perGap;
    while (text.size() < until) text += filler;
    std::string name = objectName((file * kBlocksPerFile + b) % kObjects);
    text += "    //$$UDC:" + name + ": BEGIN $$\r\n";
    text += "    user_code_line_one(" + std::to_string(b) + ");\r\n      nested_line();\r\n";
    text += "    //$$UDC:" + name + ": END $$\r\n";
  }
  return text;
}

Tree& tree() {
  static Tree t = [] {
    Tree made;
    pm::dos::resetDrives();
    made.workbench = std::make_unique<zttest::TestWorkbench>(kIni);
    std::filesystem::create_directories(made.workbench->folder() / "OBJ");
    std::filesystem::create_directories(made.workbench->folder() / "SRC");
    for (int i = 0; i < kObjects; ++i)
      ztUdcCreateObject(("W:\\OBJ\\" + objectName(i)).c_str(), "", "old");
    std::string list;
    for (int f = 0; f < kFiles; ++f) {
      std::string name = "G" + std::to_string(f) + ".CPP";
      auto path = made.workbench->folder() / "SRC" / name;
      std::string text = generatedSource(f);
      std::ofstream(path, std::ios::binary) << text;
      made.files.push_back(path);
      made.bytes += text.size();
      list += name + "\r\n";
    }
    std::ofstream(made.workbench->folder() / "SRC" / "APP.MOD", std::ios::binary) << list;
    DosSetDefaultDisk('W' - 'A' + 1);
    DosSetCurrentDir("\\SRC");
    return made;
  }();
  return t;
}

double refreshSeconds = 0;
double scanSeconds = 0;
double storeSeconds = 0;
double lookupSeconds = 0;

void BM_Refresh(benchmark::State& state) {
  Tree& t = tree();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    LONG rc = ztRefreshUDCComponents("W:\\SRC\\APP.TST");
    refreshSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != REFRESH_DONE) state.SkipWithError("refresh failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

void BM_PlainScan(benchmark::State& state) {
  Tree& t = tree();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::uint64_t markers = 0;
    for (const auto& path : t.files) {
      std::FILE* f = std::fopen(path.c_str(), "rb");
      std::string text;
      std::size_t n;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) text.append(buffer.data(), n);
      std::fclose(f);
      for (std::size_t at = text.find("//$$UDC:"); at != std::string::npos; at = text.find("//$$UDC:", at + 8))
        ++markers;
    }
    scanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(markers);
    if (markers != 2u * kFiles * kBlocksPerFile) state.SkipWithError("markers miscounted");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}

// The refresh with every user-code object out of reach: the scan and the
// object lookups without a single store.
void BM_RefreshWithoutStores(benchmark::State& state) {
  Tree& t = tree();
  auto objects = t.workbench->folder() / "OBJ";
  auto away = t.workbench->folder() / "AWAY";
  std::filesystem::rename(objects, away);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    ztRefreshUDCComponents("W:\\SRC\\APP.TST");
    lookupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::filesystem::rename(away, objects);
}

// What the user-code designer's store costs alone: one store per block.
void BM_StoresOnly(benchmark::State& state) {
  tree();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < kFiles * kBlocksPerFile; ++b)
      ztUdcStoreCode("user_code_line_one(0);\n  nested_line();", ("W:\\OBJ\\" + objectName(b % kObjects)).c_str());
    storeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

BENCHMARK(BM_Refresh)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshWithoutStores)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoresOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (refreshSeconds > 0 && scanSeconds > 0)
    std::printf("%.1f MB, %d blocks: refresh %.3f s, plain scan %.3f s, ratio %.1f\n",
                static_cast<double>(tree().bytes) / 1e6, kFiles * kBlocksPerFile, refreshSeconds, scanSeconds,
                refreshSeconds / scanSeconds);
  if (lookupSeconds > 0)
    std::printf("without stores (scan and object lookups only): %.3f s, ratio %.1f\n", lookupSeconds,
                lookupSeconds / scanSeconds);
  if (storeSeconds > 0)
    std::printf("of which the %d stores into the user-code objects alone take %.3f s\n", kFiles * kBlocksPerFile,
                storeSeconds);
  return 0;
}
