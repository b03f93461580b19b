// ztRefreshUDCComponents over a generated tree of about 100 MB of source in
// 100 files with 10,000 user-code blocks (100 user-code objects, each met
// 100 times), every block holding the code its object holds already (the
// refresh before a generation in which the user changed nothing), against
// the floor: read and scan the same bytes with the text reader's contract
// (CR LF folded, every marker found) and read each distinct object's code
// once.
//
//   refresh_bench [--quick] [--rounds N] FOLDER
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/compare.h"
#include "generate/ztgenerate.h"
#include "pm/dos.h"
#include "testsupport/workbench_fixture.h"
#include "udc.h"
#include "zts.h"

namespace {

namespace fs = std::filesystem;

struct Size {
  int files;
  int blocksPerFile;
  int objects;
  std::size_t fileBytes;
};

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

std::string objectName(int i) { return "U" + std::to_string(i) + ".UDC"; }
std::string codeOf(int block) { return "user_code_line_one(" + std::to_string(block % 7) + ");\n  nested_line();"; }

// One generated source: filler code with blocks spread evenly through it.
std::string generatedSource(const Size& size, int file) {
  const std::string filler = "    x = compute(x, y) + table[i] * 3; // generated line of ordinary code\r\n";
  std::string text;
  text.reserve(size.fileBytes + 4096);
  const std::size_t perGap = size.fileBytes / static_cast<std::size_t>(size.blocksPerFile);
  for (int b = 0; b < size.blocksPerFile; ++b) {
    const std::size_t until = text.size() + perGap;
    while (text.size() < until) text += filler;
    const int object = (file * size.blocksPerFile + b) % size.objects;
    const std::string name = objectName(object);
    text += "    //$$UDC:" + name + ": BEGIN $$\r\n";
    text += "    user_code_line_one(" + std::to_string(object % 7) + ");\r\n      nested_line();\r\n";
    text += "    //$$UDC:" + name + ": END $$\r\n";
  }
  return text;
}

// The baseline's reading: the file whole in 64 KB reads, CR LF folded in
// place run by run, every marker counted.
bool scanFile(const fs::path& path, std::vector<char>& buffer, std::uint64_t& markers) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t size = 0;
  for (;;) {
    if (buffer.size() < size + (1 << 16)) buffer.resize(size + (1 << 16));
    const ssize_t n = ::read(fd, buffer.data() + size, 1 << 16);
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  char* const text = buffer.data();
  std::size_t out = 0;
  for (std::size_t at = 0; at < size;) {
    const auto* cr = static_cast<const char*>(std::memchr(text + at, '\r', size - at));
    const std::size_t run = (cr ? static_cast<std::size_t>(cr - text) : size) - at;
    std::memmove(text + out, text + at, run);
    out += run;
    at += run;
    if (cr) {
      if (at + 1 >= size || text[at + 1] != '\n') text[out++] = '\r';
      ++at;
    }
  }
  static constexpr char kMarker[] = "//$$UDC:";
  for (const char* p = text; (p = static_cast<const char*>(::memmem(p, text + out - p, kMarker, 8))) != nullptr; p += 8)
    ++markers;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const zbench::Options options = zbench::parseOptions(argc, argv);
  const Size size = options.quick ? Size{4, 10, 5, 20'000} : Size{100, 100, 100, 1'050'000};
  ::setenv("TMPDIR", options.folder.c_str(), 1);
  pm::dos::resetDrives();
  zttest::TestWorkbench workbench(kIni);
  if (workbench.openResult() != 0) {
    std::fprintf(stderr, "refresh: the workbench cannot be opened\n");
    return 1;
  }
  fs::create_directories(workbench.folder() / "OBJ");
  fs::create_directories(workbench.folder() / "SRC");
  for (int i = 0; i < size.objects; ++i)
    if (ztUdcCreateObject(("W:\\OBJ\\" + objectName(i)).c_str(), "", "old") != 0) return 1;
  std::vector<fs::path> files;
  std::uint64_t bytes = 0;
  std::string list;
  for (int f = 0; f < size.files; ++f) {
    const std::string name = "G" + std::to_string(f) + ".CPP";
    const fs::path path = workbench.folder() / "SRC" / name;
    const std::string text = generatedSource(size, f);
    std::ofstream(path, std::ios::binary) << text;
    files.push_back(path);
    bytes += text.size();
    list += name + "\r\n";
  }
  std::ofstream(workbench.folder() / "SRC" / "APP.MOD", std::ios::binary) << list;
  DosSetDefaultDisk('W' - 'A' + 1);
  DosSetCurrentDir("\\SRC");
  // The first refresh (in a process of its own, like every measured one)
  // stores the blocks' code; every measured one finds it there, some time
  // after the files were written.
  if (zbench::inChild([] { return ztRefreshUDCComponents("W:\\SRC\\APP.TST") == REFRESH_DONE ? 0.0 : -1.0; }) < 0)
    return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::printf("refresh: %.1f MB in %d files, %d blocks over %d user-code objects, in %s\n",
              static_cast<double>(bytes) / 1e6, size.files, size.files * size.blocksPerFile, size.objects,
              workbench.folder().c_str());

  auto refresh = [] {
    return zbench::timed([] { return ztRefreshUDCComponents("W:\\SRC\\APP.TST") == REFRESH_DONE; });
  };
  auto floor = [&] {
    return zbench::timed([&] {
      std::uint64_t markers = 0;
      std::vector<char> buffer;
      for (const auto& path : files)
        if (!scanFile(path, buffer, markers)) return false;
      for (int i = 0; i < size.objects; ++i)
        if (ztUdcQueryCode(("W:\\OBJ\\" + objectName(i)).c_str(), nullptr, 0) < 0) return false;
      return markers == 2u * static_cast<std::uint64_t>(size.files * size.blocksPerFile);
    });
  };
  if (!zbench::compare("refresh", options.rounds, refresh, floor)) return 1;
  // Nothing was lost on the way: every object holds its blocks' code.
  for (int i = 0; i < size.objects; ++i)
    if (udc::readCode("W:\\OBJ\\" + objectName(i)) != codeOf(i)) {
      std::fprintf(stderr, "refresh: %s does not hold its code\n", objectName(i).c_str());
      return 1;
    }
  return 0;
}
