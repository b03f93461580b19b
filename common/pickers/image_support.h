// Pieces the image pickers and the extraction dialogs share: the system image
// tables, qualified names, the file picker requests, the icon editor and the
// extracted image blocks.
#pragma once

#include <optional>
#include <string>

#include "pickers/imagepicker.h"
#include "pm/base.h"
#include "pm/win.h"

namespace ztpick {

// Reads the system image table RCDATA idTable of hmod into an arena block of
// rows. 0 = done (*ppRows, *pcRows set); -1 = no table or no memory.
LONG loadSystemTable(HMODULE hmod, ULONG idTable, SystemImageEntry** ppRows, USHORT* pcRows);

// The full path of a name as ztsQualifyFile finds it.
std::optional<std::string> qualified(const std::string& name);
// The directory part of a full path, up to and with its last backslash.
std::string directoryOf(const std::string& path);

// A file picker request (Open or Save as) answered with the chosen file's
// directory and name; nothing when the person cancelled.
struct PickedFile {
  std::string directory;  // ends in a backslash
  std::string name;
  std::string path() const { return directory + name; }
};
struct PickRequest {
  HWND hwndOwner = NULLHANDLE;
  HMODULE hmod = NULLHANDLE;
  ULONG idTitle = 0;
  ULONG idFilter = 0;  // a filter string ("*.BMP"), or 0
  ULONG idTypes = 0;   // a type list string ("*.DLL;*.EXE;"), or 0
  std::string initialPath;
  BYTE bMode = 0;  // PICKER_MODE_OPEN / PICKER_MODE_SAVEAS
  ULONG fFreeBrowse = 0;
};
std::optional<PickedFile> pickFile(const PickRequest& request);

// Starts the icon editor (the DLL information's program, else
// "ICONEDIT.EXE") with the file as its argument, or with none when
// pszFile is null; a failure is shown by the start service.
void startIconEditor(HWND hwndOwner, HMODULE hmod, const char* pszFile);

// Releases the extracted image blocks from index first on; the array itself
// too when first is 0.
void releaseImageBlocks(IMAGEBLOCK* pBlocks, ULONG cBlocks, ULONG first = 0);

// Writes an image block to a new or replaced file. 0 = written; else the
// failing call's error, with *pfOpened telling whether the target could be
// opened. A failed write leaves no partial file: a file it would replace
// keeps its bytes, a new one is removed again.
APIRET writeImageFile(const std::string& path, const IMAGEBLOCK& block, bool* pfOpened);

}  // namespace ztpick
