// Image files for the pickers and the animations: loading a bitmap, icon or
// pointer file by the name a person gave, pointers from extracted image
// blocks, and the state of the extraction dialogs.
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "pm/dos.h"
#include "pm/gpi.h"
#include "pm/images.h"
#include "pm/win.h"
#include "zts_images.h"

namespace {

std::optional<std::vector<std::byte>> readImageBytes(const char* pszPlatformPath) {
  auto host = pm::dos::hostPath(pszPlatformPath);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(*host, ec);
  // The limit is tested before the buffer is allocated, so an oversized file is refused without
  // reserving memory for it. A file of exactly kMaxImageFileSize bytes still passes.
  if (ec || size > pm::gpi::kMaxImageFileSize) return std::nullopt;
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  std::ifstream in(*host, std::ios::binary);
  // A short read, as when the file shrank after its size was taken, fails here, so the caller gets
  // all the bytes or none.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return bytes;
}

}  // namespace

ZTEXPORT LHANDLE ztsLoadImageFile(HAB, PCSZ pszName, ULONG ulKind) try {
  char szPath[CCHMAXPATH] = {};
  if (ztsQualifyFile(pszName, szPath, sizeof szPath) != 0) return 0;
  auto bytes = readImageBytes(szPath);
  if (!bytes) return 0;
  if (ulKind == ZTS_IMAGE_BITMAP) return pm::gpi::createBitmapFromImage(*bytes);
  if (ulKind != ZTS_IMAGE_POINTER) return 0;
  auto kind = pm::img::imageKind(*bytes);
  // A pointer request refuses plain bitmaps and data of no recognised kind. Of what remains,
  // Kind::Icon makes the last argument of createPointerFromImage true and other kinds make it
  // false.
  if (!kind || *kind == pm::img::Kind::Bitmap) return 0;
  return pm::gpi::createPointerFromImage(*bytes, *kind == pm::img::Kind::Icon);
} catch (...) {
  return 0;
}

ZTEXPORT HPOINTER ztsCreatePointerFromImage(const void* pData, ULONG cbData, LONG fIcon) try {
  // An empty block is refused before the span is built over the caller's memory.
  if (!pData || cbData == 0) return 0;
  return pm::gpi::createPointerFromImage(std::span(static_cast<const std::byte*>(pData), cbData), fIcon != 0);
} catch (...) {
  return 0;
}

ZTEXPORT void ztsSetDialogState(HWND hwndDlg, ULONG fImages) {
  WinEnableWindow(WinWindowFromID(hwndDlg, DID_OK), fImages ? TRUE : FALSE);
}
