/*
 * Reads bitmaps and pointers out of module files through ztsReadModuleImages and checks both what
 * is handed out and what remains when the call fails. The fixture maps drive T: to a folder named
 * after the process and fills it with two modules of the same resources, a text file and a library
 * cut in half. Successful results go through takeImageTypes, which parses and frees them, so
 * comparing the arena's live blocks before and after shows whether a block was leaked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/image_builder.h"
#include "pm/dos.h"
#include "pm/images.h"
#include "pm/memory.h"
#include "pm/resources.h"
#include "zts_images.h"

namespace {

using namespace gfxtest;

class ReadModuleImages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ztsimg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(pm::dos::mapDrive('T', dir_), NO_ERROR);
    // Two resources of each kind: both bitmaps come back together, while of the pointers the
    // variant picks one, 1 giving the color icon (20) and 0 the BFT_POINTER one (21).
    const std::vector<Resource> resources = {
        {RT_BITMAP, 10, bitmapFile({})},
        {RT_POINTER, 20, colorIcon(BFT_COLORICON, 32)},
        {RT_BITMAP, 11, bitmapArray({bitmapFile({}), bitmapFile({})})},
        {RT_POINTER, 21, monoIcon(BFT_POINTER, 32)},
    };
    write("APP.EXE", lxProgram(resources));
    write("OLD.DLL", neProgram(resources));
    write("NOTES.TXT", Bytes(40, std::byte{'x'}));
    Bytes damaged = neProgram(resources);
    damaged.resize(damaged.size() / 2);  // resources run past the end
    write("CUT.DLL", damaged);
  }
  void TearDown() override {
    // The test that asks for a failing allocation never takes that back itself, and it may stop
    // early, so it is undone here before the next test runs.
    pm::failAllocations(0, 0);
    pm::dos::unmapDrive('T');
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& name, const Bytes& b) {
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // test opens it.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::filesystem::path dir_;
};

// What a caller gets back, checked and released the way the extraction dialogs release it.
std::vector<USHORT> takeImageTypes(IMAGEBLOCK* blocks, ULONG count) {
  std::vector<USHORT> types;
  for (ULONG i = 0; i < count; ++i) {
    auto image = pm::img::parseImage(
        std::span<const std::byte>(static_cast<const std::byte*>(blocks[i].pData), blocks[i].cbData));
    EXPECT_TRUE(image.ok());
    USHORT type = 0;
    // The type is the first two bytes of the image; they are copied out before the block is freed.
    std::memcpy(&type, blocks[i].pData, sizeof type);
    types.push_back(type);
    // Each image is an allocation of its own and goes before the array, which holds the only
    // pointers to them.
    EXPECT_EQ(DosFreeMem(blocks[i].pData), NO_ERROR);
  }
  if (blocks) {
    EXPECT_EQ(DosFreeMem(blocks), NO_ERROR);
  }
  return types;
}

TEST_F(ReadModuleImages, GivesEachImageOfTheKindAsASharedBlock) {
  // Taken after SetUp, so that only the calls under test count.
  const auto before = pm::arenaStats().liveBlocks;
  // The types are listed in the order expected back. One name is written in lower case although
  // the file is APP.EXE, so the lookup must ignore case.
  struct Case {
    const char* file;
    ULONG type;
    ULONG variant;
    std::vector<USHORT> types;
  } cases[] = {
      {"T:\\OLD.DLL", RT_BITMAP, 1, {BFT_BMAP, BFT_BITMAPARRAY}},
      {"T:\\app.exe", RT_BITMAP, 1, {BFT_BMAP, BFT_BITMAPARRAY}},
      {"T:\\APP.EXE", RT_POINTER, 1, {BFT_COLORICON}},
      {"T:\\OLD.DLL", RT_POINTER, 0, {BFT_POINTER}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    IMAGEBLOCK* blocks = nullptr;
    ULONG count = 99;
    ASSERT_EQ(ztsReadModuleImages(c.file, c.type, c.variant, &blocks, &count), NO_ERROR);
    ASSERT_EQ(count, c.types.size());
    EXPECT_EQ(takeImageTypes(blocks, count), c.types);
  }
  EXPECT_EQ(pm::arenaStats().liveBlocks, before) << "everything handed out was released";
}

TEST_F(ReadModuleImages, FailuresLeaveNothingBehind) {
  const auto before = pm::arenaStats().liveBlocks;
  struct Case {
    const char* file;
    ULONG type;
    APIRET rc;
  } cases[] = {
      {"T:\\MISSING.DLL", RT_BITMAP, ERROR_FILE_NOT_FOUND},
      {"T:\\NOTES.TXT", RT_BITMAP, ERROR_BAD_EXE_FORMAT},
      {"T:\\CUT.DLL", RT_BITMAP, ERROR_BAD_EXE_FORMAT},
      {"T:\\OLD.DLL", RT_STRING, ERROR_INVALID_PARAMETER},
      {"", RT_BITMAP, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A pointer that is not null and a count of 99 show that a failing call clears both; the
    // pointer is never followed.
    IMAGEBLOCK* blocks = reinterpret_cast<IMAGEBLOCK*>(this);
    ULONG count = 99;
    EXPECT_EQ(ztsReadModuleImages(c.file, c.type, 1, &blocks, &count), c.rc);
    EXPECT_EQ(blocks, nullptr);
    EXPECT_EQ(count, 0u);
  }
  IMAGEBLOCK* blocks = nullptr;
  ULONG count = 0;
  EXPECT_EQ(ztsReadModuleImages(nullptr, RT_BITMAP, 1, &blocks, &count), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ztsReadModuleImages("T:\\OLD.DLL", RT_BITMAP, 1, nullptr, &count), ERROR_INVALID_PARAMETER);

  pm::failAllocations(1, 1);  // the array is allocated, the second image's block is not
  EXPECT_EQ(ztsReadModuleImages("T:\\OLD.DLL", RT_BITMAP, 1, &blocks, &count), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(blocks, nullptr);
  // What had been allocated before the failure must be freed by the call itself, as the caller
  // gets no pointer to it.
  EXPECT_EQ(pm::arenaStats().liveBlocks, before);
}

TEST_F(ReadModuleImages, AFileWithoutImagesOfTheKindGivesNone) {
  // A sound module that merely lacks bitmaps is a success with count 0, unlike NOTES.TXT, which is
  // no module at all.
  write("TEXTS.DLL", neProgram({{RT_RCDATA, 1, Bytes(16, std::byte{1})}}));
  IMAGEBLOCK* blocks = reinterpret_cast<IMAGEBLOCK*>(this);
  ULONG count = 99;
  EXPECT_EQ(ztsReadModuleImages("T:\\TEXTS.DLL", RT_BITMAP, 1, &blocks, &count), NO_ERROR);
  EXPECT_EQ(blocks, nullptr);
  EXPECT_EQ(count, 0u);
}

}  // namespace
