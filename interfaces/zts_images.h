// ZTSUPORT service that reads image resources out of a module file: the
// bitmaps, icons or pointers a program or library carries, each handed out
// as a complete image file image (what a bitmap, icon or pointer file holds).
#pragma once

#include "pm/base.h"
#include "pm/module_images.h"   // IMAGEBLOCK

extern "C" {

// Reads every resource of ulType out of the module file pszModuleFile (a
// platform path): RT_BITMAP (variant 1) gives the bitmaps and bitmap arrays,
// RT_POINTER gives with variant 1 the icons, with variant 0 the pointers.
// Files understood: the system's own libraries and the platform's 16-bit and
// 32-bit program files; a damaged file is refused as a whole.
// On success (0) *ppBlocks is an array of *pcBlocks {data, size} pairs in
// resource order; each data block and the array come from DosAllocMem and
// the caller releases each with DosFreeMem. No image of the kind: 0 with
// *ppBlocks null and *pcBlocks 0. Otherwise the platform error (the outputs
// are null and 0): ERROR_INVALID_PARAMETER, ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ERROR_NOT_ENOUGH_MEMORY.
APIRET ztsReadModuleImages(PCSZ pszModuleFile, ULONG ulType, ULONG ulVariant, IMAGEBLOCK** ppBlocks,
                           ULONG* pcBlocks);

}  // extern "C"
