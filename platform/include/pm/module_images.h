// Image resources read out of module files: the bitmaps, icons or pointers
// that a program or library file carries, as complete image file images
// (what pm/images.h reads). The workbench's extraction service builds on it.
//
// Files understood:
//   - the project's own libraries (a host library file of the module
//     directory, "lib<NAME>.so", also when named "NAME.DLL" in its folder),
//     read through the module registry; no other library is ever loaded;
//   - program files of the platform: the 16-bit format ("NE" header) and the
//     32-bit format ("LX" header), with or without the "MZ" stub in front.
// Every table, count, offset and size in a program file is checked against
// the file before it is used: a damaged or hostile file gives an error text,
// never a read outside the file.
//
// Kinds: RT_BITMAP gives every bitmap resource (a bitmap file image or a
// bitmap array); RT_POINTER gives, with variant 1, the icons (images of type
// "IC"/"CI", and the stand-in's RT_ICON resources) and with any other variant
// the pointers ("PT"/"CP"). Resources whose bytes are no valid image of the
// kind asked for are skipped (and counted). The images come in resource order
// (type, then id).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pm/base.h"

// One extracted image as the extraction service hands it out: a block from
// DosAllocMem and its size. Arrays of them come from DosAllocMem too.
struct IMAGEBLOCK {
  PVOID pData;
  ULONG cbData;
};

namespace pm::modimg {

inline constexpr std::uint64_t kMaxModuleFileSize = 64ull << 20;  // larger files are refused
inline constexpr std::uint32_t kMaxResourceSize = 16u << 20;
inline constexpr std::uint64_t kMaxTotalImageBytes = 64ull << 20;  // of all resources of the kind read

struct ModuleImage {
  ULONG type = 0;  // the resource type it was stored under
  ULONG id = 0;
  std::vector<std::byte> data;
};

struct ReadResult {
  APIRET rc = 0;      // NO_ERROR, or why the file could not be read
  std::string error;  // the reason in words when rc != 0
  std::vector<ModuleImage> images;
  std::size_t skipped = 0;  // resources of the type that held no valid image of the kind
};

// A module file by its platform path. rc: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND,
// ERROR_BAD_EXE_FORMAT (not a file of a known format, or a damaged one),
// ERROR_INVALID_PARAMETER (a type other than RT_BITMAP and RT_POINTER).
ReadResult readModuleFile(std::string_view platformPath, ULONG type, ULONG variant);
// A module already loaded (handle from DosLoadModule or registerModule).
ReadResult readLoadedModule(HMODULE hmod, ULONG type, ULONG variant);
// The bytes of a platform program file ("MZ", "NE" or "LX").
ReadResult readProgramImage(std::span<const std::byte> file, ULONG type, ULONG variant);

// Copies the images into DosAllocMem blocks and an IMAGEBLOCK array (also
// DosAllocMem'd); *ppBlocks is null and *pcBlocks 0 when there are none.
// On an allocation failure everything allocated is released again and
// ERROR_NOT_ENOUGH_MEMORY returned.
APIRET allocateImageBlocks(const std::vector<ModuleImage>& images, IMAGEBLOCK** ppBlocks, ULONG* pcBlocks);
// Releases what allocateImageBlocks made (each block, then the array).
void freeImageBlocks(IMAGEBLOCK* pBlocks, ULONG cBlocks);

}  // namespace pm::modimg
