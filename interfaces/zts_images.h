// ZTSUPORT service that reads image resources out of a module file: the
// bitmaps, icons or pointers a program or library carries, each handed out
// as a complete image file image (what a bitmap, icon or pointer file holds).
#pragma once

#include "pm/base.h"
#include "pm/module_images.h"  // IMAGEBLOCK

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
APIRET ztsReadModuleImages(PCSZ pszModuleFile, ULONG ulType, ULONG ulVariant, IMAGEBLOCK** ppBlocks, ULONG* pcBlocks);

}  // extern "C"

// --- image files and the image dialogs -----------------------------------------
// Kinds of ztsLoadImageFile.
inline constexpr ULONG ZTS_IMAGE_BITMAP = 0;   // a bitmap or bitmap array file: an HBITMAP
inline constexpr ULONG ZTS_IMAGE_POINTER = 1;  // an icon or pointer file: an HPOINTER

extern "C" {

// The full platform path of a file named as a person typed or chose it: the
// name as it stands (against the current drive and directory) when that file
// exists, else the first of the directories of its extension (the class
// table's, then the extension table's) and the working directory that holds
// it. 0 = found (pszOut holds the path); -1 = not found, or the path does not
// fit cb bytes (pszOut holds an empty text).
LONG ztsQualifyFile(PCSZ pszName, PSZ pszOut, ULONG cb);

// Loads an image file named as ztsQualifyFile takes it (so a typed name, a
// found one and a stored one give the same picture). ulKind ZTS_IMAGE_BITMAP:
// a bitmap (the first one of an array); ZTS_IMAGE_POINTER: an icon or a
// pointer, as the file holds it. The handle is the caller's; 0 when the file
// is not found, cannot be read or holds no image of the kind.
LHANDLE ztsLoadImageFile(HAB hab, PCSZ pszName, ULONG ulKind);

// A private pointer (fIcon 1: an icon) from an icon or pointer file image in
// memory, such as an extracted image block; 0 for data that is no icon or
// pointer image. The caller destroys it with WinDestroyPointer.
HPOINTER ztsCreatePointerFromImage(const void* pData, ULONG cbData, LONG fIcon);

// The state of an extraction dialog after its list was filled: its save
// button ("Save ~as...", DID_OK) is enabled exactly when fImages is not 0.
void ztsSetDialogState(HWND hwndDlg, ULONG fImages);

}  // extern "C"
