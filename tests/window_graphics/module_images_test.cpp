// Image resources read out of module files: 16-bit and 32-bit program files
// made here, the project's own modules, damaged files and a corruption loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "gfx_harness.h"
#include "testsupport/image_builder.h"
#include "pm/resource_codec.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/module_images.h"
#include "pm/modules.h"
#include "pm/resources.h"

namespace {

using namespace gfxtest;
using pm::modimg::ReadResult;

// Checks how pm::modimg reads bitmaps, icons and pointers from program bytes, from a registered
// module and from a file named by a platform path. Most tests build a 16-bit or 32-bit program
// around sampleResources, read it by resource type and compare the ids and bytes that come back.
// Others patch header fields, edit at random or make allocations fail. For RT_POINTER the last
// argument of the readers chooses between icons (1) and pointers (0). The file tests rely on drive
// letters that the fixture maps and unmaps.
std::vector<Resource> sampleResources() {
  BitmapShape big;
  big.cx = 128, big.cy = 64, big.bitCount = 8, big.fill = 0;  // bits span whole 4 KB pages
  Bytes damaged = colorIcon(BFT_COLORPOINTER, 8);
  // 30 bytes hold the 14-byte file header and only 16 bytes of the info header, so this resource
  // can't be parsed as an image.
  damaged.resize(30);
  // The big bitmap comes first, so that its zero bits fill object page 1.
  return {
      {RT_BITMAP, 12, bitmapFile(big)},
      {RT_BITMAP, 10, bitmapFile({})},
      {RT_POINTER, 20, colorIcon(BFT_COLORICON, 32)},
      {RT_POINTER, 21, monoIcon(BFT_POINTER, 32)},
      {RT_POINTER, 22, damaged},
      {RT_BITMAP, 11, bitmapArray({bitmapFile({}), bitmapFile(big)})},
      {RT_RCDATA, 30, Bytes(100, std::byte{7})},
  };
}

// Keeps the reader's order, so that one comparison checks number, order and identity of the
// images.
std::vector<ULONG> ids(const ReadResult& r) {
  std::vector<ULONG> out;
  for (const auto& i : r.images) out.push_back(i.id);
  return out;
}

// Each extracted image is the resource's bytes, unchanged.
void expectSameBytes(const ReadResult& r, const std::vector<Resource>& resources) {
  for (const auto& img : r.images)
    for (const auto& res : resources) {
      // The id alone is enough because no two sample resources share one, whatever their type. An
      // image with an unknown id would be passed over, which is why callers compare ids() first.
      if (res.id == img.id) {
        EXPECT_EQ(img.data, res.data) << "resource " << res.id;
      }
    }
}

TEST(ModuleImages, ProgramFilesOfBothFormatsGiveTheirImagesByKind) {
  const auto resources = sampleResources();
  struct Format {
    const char* name;
    Bytes file;
  };
  const Format formats[] = {{"16-bit", neProgram(resources)},
                            {"16-bit without stub", neProgram(resources, false)},
                            {"32-bit", lxProgram(resources)},
                            {"32-bit with a zero-filled page", lxProgram(resources, 1)}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    auto bitmaps = pm::modimg::readProgramImage(f.file, RT_BITMAP, 1);
    ASSERT_EQ(bitmaps.rc, NO_ERROR) << bitmaps.error;
    // The ids are deliberately not in ascending order, so a reader that sorted them would fail
    // here.
    EXPECT_EQ(ids(bitmaps), (std::vector<ULONG>{12, 10, 11})) << "in the order of the resource table";
    expectSameBytes(bitmaps, resources);

    auto icons = pm::modimg::readProgramImage(f.file, RT_POINTER, 1);
    // Resources 20 and 21 are both stored as RT_POINTER. The type inside the image bytes, not the
    // resource type, decides that 20 is an icon and 21 a pointer.
    EXPECT_EQ(ids(icons), (std::vector<ULONG>{20}));
    // One unreadable image is counted and left out, and the others are still delivered.
    EXPECT_EQ(icons.skipped, 1u) << "the damaged pointer";
    auto pointers = pm::modimg::readProgramImage(f.file, RT_POINTER, 0);
    EXPECT_EQ(ids(pointers), (std::vector<ULONG>{21}));
    expectSameBytes(pointers, resources);
  }
  EXPECT_EQ(pm::modimg::readProgramImage(neProgram(resources), RT_MENU, 1).rc, ERROR_INVALID_PARAMETER);
}

// Damaged program files: each is refused with a reason, never read outside.
TEST(ModuleImages, DamagedProgramFilesAreRefused) {
  const auto resources = sampleResources();
  const Bytes ne = neProgram(resources);
  const Bytes lx = lxProgram(resources);
  // Where the new header starts in the built files. The 32-bit value at 0x3C of the stub holds
  // this offset, which one case below overwrites.
  const std::size_t neAt = 0x40, lxAt = 0x80;
  // Takes the file by value, so each case damages its own copy. The last argument chooses a 32-bit
  // or a 16-bit write to fit the field.
  auto patched = [](Bytes b, std::size_t at, std::uint32_t v, bool wide) {
    wide ? put32(b, at, v) : put16(b, at, v);
    return b;
  };
  // The table offsets in a 32-bit header count from that header, not from the start of the file,
  // hence the added lxAt.
  const std::size_t lxRes = lxAt + get32(lx, lxAt + 0x50);
  const std::size_t lxPages = lxAt + get32(lx, lxAt + 0x48);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // The stub of 0x30 bytes ends before the offset at 0x3C. In a 16-bit file each resource is a
  // segment of its own, so 200 resources can't fit the few segments there are. In a 32-bit file a
  // resource entry has its object number at 8 and its offset in that object at 10, and a page
  // entry has its flags at 6.
  const Case cases[] = {
      {"not a program", Bytes(64, std::byte{'P'}), "not a program file"},
      {"stub only", Bytes(ne.begin(), ne.begin() + 0x30), "stub is cut short"},
      {"new header beyond the end", patched(ne, 0x3C, 0x7FFFFFF0, true), "outside the file"},
      {"16-bit: more resources than segments", patched(ne, neAt + 0x34, 200, false), "more resources than segments"},
      {"16-bit: resource table beyond", patched(ne, neAt + 0x24, 0xFFF0, false), "resource table lies outside"},
      {"16-bit: a segment beyond the end", patched(ne, neAt + 0x40 + 8 * 1, 0xFFFF, false), "lies outside the file"},
      {"16-bit: alignment shift 40", patched(ne, neAt + 0x32, 40, false), "bad alignment shift"},
      {"32-bit: header cut", Bytes(lx.begin(), lx.begin() + lxAt + 0x40), "header is cut short"},
      {"32-bit: big-endian", patched(lx, lxAt + 2, 0x0101, false), "big-endian"},
      {"32-bit: page size 0", patched(lx, lxAt + 0x28, 0, true), "bad page size"},
      {"32-bit: resource in object 5", patched(lx, lxRes + 8, 5, false), "names object 5"},
      {"32-bit: resource beyond its object", patched(lx, lxRes + 10, 0x00FFFFFF, true), "outside its object"},
      {"32-bit: compressed page", patched(lx, lxPages + 6, 5, false), "compressed page"},
      {"32-bit: page beyond the file", patched(lx, lxPages, 0x0FFFFFFF, true), "page outside the file"},
      {"32-bit: page table beyond", patched(lx, lxAt + 0x14, 0x10000000, true), "page table lies outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = pm::modimg::readProgramImage(c.file, RT_BITMAP, 1);
    EXPECT_EQ(r.rc, ERROR_BAD_EXE_FORMAT);
    // All the cases share one return code, so only the text shows that the intended check refused
    // the file.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    // Damage to the program's structure yields no images at all, unlike a single damaged image,
    // which is merely skipped.
    EXPECT_TRUE(r.images.empty());
  }
}

// Resource entries may all name the same bytes: what is read is bounded as a
// whole, so a small file cannot make the reader copy gigabytes.
TEST(ModuleImages, ResourcesSharingBytesAreBoundedAsAWhole) {
  std::vector<Resource> many{{RT_BITMAP, 1, Bytes(0x10000, std::byte{1})}};
  // With the first, this makes 1100 resources. At 64 KB each they come to 68.75 MB, while 1024 of
  // them would only just reach the limit of 64 MB.
  for (USHORT id = 2; id <= 1100; ++id) many.push_back({RT_BITMAP, id, Bytes(1, std::byte{1})});
  Bytes ne = neProgram(many);
  // The segment table follows the 0x40-byte header, which itself starts at 0x40. Its entries are 8
  // bytes long, and the resources begin at entry 1, so the loop starts at entry 2.
  const std::size_t segtab = 0x40 + 0x40;
  for (std::size_t i = 2; i <= many.size(); ++i) {  // every resource segment names the first one's 64 KB
    put16(ne, segtab + 8 * i,
          std::to_integer<unsigned>(ne[segtab + 8]) | std::to_integer<unsigned>(ne[segtab + 9]) << 8);
    // The length field has 16 bits, and a length of 0 means 64 KB.
    put16(ne, segtab + 8 * i + 2, 0);
  }
  auto r = pm::modimg::readProgramImage(ne, RT_BITMAP, 1);
  EXPECT_EQ(r.rc, ERROR_BAD_EXE_FORMAT);
  EXPECT_NE(r.error.find("add up to more than 64 MB"), std::string::npos) << r.error;
}

TEST(ModuleImages, CorruptionLoop) {
  const auto resources = sampleResources();
  const std::vector<Bytes> seeds = {neProgram(resources), lxProgram(resources, 1)};
  std::mt19937 rng(99);
  for (const auto& seed : seeds) {
    for (int round = 0; round < 2000; ++round) {
      Bytes b = seed;
      const int edits = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < edits; ++e) {
        // Mostly the headers and tables, where a wrong number does the most harm.
        const std::size_t span = (rng() % 4 == 0) ? b.size() : std::min<std::size_t>(b.size(), 0x200);
        // One edit in four may fall anywhere in the file, the others within its first 512 bytes.
        const std::size_t at = rng() % span;
        switch (rng() % 3) {
          case 0:
            b[at] = std::byte(rng() & 0xFF);
            break;
          case 1:
            put32(b, at, static_cast<std::uint32_t>(rng()));
            break;
          default:
            // Never leaves the file empty, as the next edit takes a remainder by its size.
            b.resize(std::max<std::size_t>(at, 1));
            break;
        }
      }
      auto copy = std::make_unique<std::byte[]>(b.size());
      std::copy(b.begin(), b.end(), copy.get());
      for (ULONG type : {RT_BITMAP, RT_POINTER}) {
        // Alternate rounds ask for pointers and for icons, so both choices meet damaged input.
        auto r = pm::modimg::readProgramImage(std::span<const std::byte>(copy.get(), b.size()), type, round % 2);
        // Error text and return code must agree: a failure always has a reason, a success never
        // does.
        EXPECT_EQ(r.rc == NO_ERROR, r.error.empty());
        for (const auto& img : r.images) EXPECT_TRUE(pm::img::parseImage(img.data).ok()) << "only valid images";
      }
    }
  }
}

TEST(ModuleImages, TheProjectsModulesGiveTheirImagesThroughTheRegistry) {
  windowSystem();
  namespace codec = pm::res::codec;
  std::vector<codec::BlobEntry> e;
  e.push_back({RT_POINTER, 1, monoIcon(BFT_POINTER, 16)});
  e.push_back({RT_POINTER, 2, colorIcon(BFT_COLORICON, 16)});
  e.push_back({RT_BITMAP, 5, bitmapFile({})});
  e.push_back({RT_ICON, 3, monoIcon(BFT_ICON, 16)});
  HMODULE hmod = pm::modules::registerModule("ZTIMGMOD", {}, codec::buildBlob(std::move(e)));
  ASSERT_NE(hmod, 0u);
  // Asking for RT_POINTER also finds image 3, which is stored as RT_ICON.
  EXPECT_EQ(ids(pm::modimg::readLoadedModule(hmod, RT_POINTER, 1)), (std::vector<ULONG>{2, 3}))
      << "icons stored as pointers and as icons";
  EXPECT_EQ(ids(pm::modimg::readLoadedModule(hmod, RT_POINTER, 0)), (std::vector<ULONG>{1}));
  EXPECT_EQ(ids(pm::modimg::readLoadedModule(hmod, RT_BITMAP, 1)), (std::vector<ULONG>{5}));
  EXPECT_EQ(pm::modimg::readLoadedModule(4711, RT_BITMAP, 1).rc, ERROR_INVALID_HANDLE);
  DosFreeModule(hmod);
}

// Gives each test a temporary directory reachable as drive T:, so that files can be read by
// platform path.
class ModuleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("wingfx-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(pm::dos::mapDrive('T', dir_), NO_ERROR);
  }
  void TearDown() override {
    pm::dos::unmapDrive('T');
    // Drive M: is mapped by a test, not by SetUp. Unmapping it here also covers a test that stops
    // early on a failed assertion.
    pm::dos::unmapDrive('M');
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const Bytes& b) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a reader opens it.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::filesystem::path dir_;
};

TEST_F(ModuleFileTest, FilesAreFoundByPlatformPathAndRecognisedByTheirBytes) {
  const auto resources = sampleResources();
  write("APP.EXE", lxProgram(resources));
  write("OLD.DLL", neProgram(resources));
  // Just the four bytes that open an ELF library, enough to be recognised as one but not to be
  // loaded.
  write("libFAKE.so", Bytes{std::byte{0x7F}, std::byte{'E'}, std::byte{'L'}, std::byte{'F'}});
  write("NOTES.TXT", Bytes(10, std::byte{'x'}));

  // Written as APP.EXE and asked for in lower case: the path lookup ignores case.
  EXPECT_EQ(ids(pm::modimg::readModuleFile("T:\\app.exe", RT_BITMAP, 1)), (std::vector<ULONG>{12, 10, 11}));
  EXPECT_EQ(ids(pm::modimg::readModuleFile("T:\\OLD.DLL", RT_POINTER, 0)), (std::vector<ULONG>{21}));
  EXPECT_EQ(pm::modimg::readModuleFile("T:\\MISSING.DLL", RT_BITMAP, 1).rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(pm::modimg::readModuleFile("T:\\NOTES.TXT", RT_BITMAP, 1).rc, ERROR_BAD_EXE_FORMAT);
  auto fake = pm::modimg::readModuleFile("T:\\libFAKE.so", RT_BITMAP, 1);
  EXPECT_EQ(fake.rc, ERROR_BAD_EXE_FORMAT) << "a library outside the module directory is not loaded";

  // A library of the module directory is read through the registry (the
  // platform library itself carries no images).
  windowSystem();
  ASSERT_EQ(pm::dos::mapDrive('M', pm::modules::moduleDirectory()), NO_ERROR);
  auto platform = pm::modimg::readModuleFile("M:\\libpmplatform.so", RT_BITMAP, 1);
  // Success with an empty list tells a module without images from one that could not be read.
  EXPECT_EQ(platform.rc, NO_ERROR) << platform.error;
  EXPECT_TRUE(platform.images.empty());
  // Named as the platform names a library, it is the same file.
  EXPECT_EQ(pm::modimg::readModuleFile("M:\\PMPLATFORM.DLL", RT_BITMAP, 1).rc, NO_ERROR);
  // The code differs from the ERROR_FILE_NOT_FOUND of MISSING.DLL: the name does lead to
  // libFAKE.so, which is then refused.
  EXPECT_EQ(pm::modimg::readModuleFile("T:\\FAKE.DLL", RT_BITMAP, 1).rc, ERROR_BAD_EXE_FORMAT)
      << "libFAKE.so beside it is no module of the module directory";
}

TEST(ModuleImages, ImageBlocksAreSharedMemoryAndReleasedOnFailure) {
  const auto resources = sampleResources();
  auto r = pm::modimg::readProgramImage(neProgram(resources), RT_BITMAP, 1);
  ASSERT_EQ(r.images.size(), 3u);
  // Taken after the images are read, so that later differences come from the image blocks alone.
  const auto before = pm::arenaStats().liveBlocks;
  IMAGEBLOCK* blocks = nullptr;
  ULONG count = 0;
  ASSERT_EQ(pm::modimg::allocateImageBlocks(r.images, &blocks, &count), NO_ERROR);
  ASSERT_EQ(count, 3u);
  EXPECT_TRUE(pm::inArena(blocks));
  for (ULONG i = 0; i < count; ++i) {
    EXPECT_TRUE(pm::inArena(blocks[i].pData));
    ASSERT_EQ(blocks[i].cbData, r.images[i].data.size());
    EXPECT_EQ(std::memcmp(blocks[i].pData, r.images[i].data.data(), blocks[i].cbData), 0);
  }
  // One block for the array and one for the data of each of the three images.
  EXPECT_EQ(pm::arenaStats().liveBlocks, before + 4);
  pm::modimg::freeImageBlocks(blocks, count);
  EXPECT_EQ(pm::arenaStats().liveBlocks, before);

  // Of the four allocations, the first, the second and the last fail in turn. The last is the
  // hardest case, as three blocks already exist and must be released.
  for (std::uint32_t skip : {0u, 1u, 3u}) {
    pm::failAllocations(skip, 1);
    EXPECT_EQ(pm::modimg::allocateImageBlocks(r.images, &blocks, &count), ERROR_NOT_ENOUGH_MEMORY);
    // Ends the forced failure at once, so that it can't reach allocations made later.
    pm::failAllocations(0, 0);
    // Both outputs still held the values of the successful call above in the first round, so this
    // shows that a failure clears them.
    EXPECT_EQ(blocks, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(pm::arenaStats().liveBlocks, before) << "nothing is left after a failure at " << skip;
  }
  // No images is a success without an array, so a caller must be ready for a null pointer.
  EXPECT_EQ(pm::modimg::allocateImageBlocks({}, &blocks, &count), NO_ERROR);
  EXPECT_EQ(blocks, nullptr);
}

}  // namespace
