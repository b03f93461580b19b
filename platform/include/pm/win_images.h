// Pointers, icons and bitmaps of the window-system stand-in as objects that
// can be looked at: nothing is drawn, but each handle knows where it came from
// and what its image is, so that tests can tell images apart.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "pm/win.h"

namespace pm::win {

enum class PointerKind { System, SystemCopy, Loaded, Created };

struct PointerInfo {
  PointerKind kind;
  LONG systemId;  // SPTR_* for System and SystemCopy, else 0
  HMODULE hmod;   // Loaded: the module and resource id
  ULONG resourceId;
  bool icon;                     // created or loaded from an icon image rather than a pointer image
  std::vector<std::byte> image;  // the image file bytes (empty for system pointers)
};

// A pointer from the bytes of an icon or pointer file image (an in-memory
// image service builds on this); 0 for an empty image.
HPOINTER createPointer(std::span<const std::byte> image, bool icon);
std::optional<PointerInfo> pointerInfo(HPOINTER hptr);

struct BitmapInfo {
  ULONG width = 0;
  ULONG height = 0;
  ULONG bitCount = 0;
  ULONG systemId = 0;           // SBMP_* id for WinGetSysBitmap's bitmaps, else 0
  std::vector<std::byte> bits;  // pixel data, or the image bytes it was made from
};

// The bitmap table shared with the graphics calls: create, look up, delete.
HBITMAP createBitmap(BitmapInfo info);
std::optional<BitmapInfo> bitmapInfo(HBITMAP hbm);
bool deleteBitmap(HBITMAP hbm);
std::size_t liveBitmaps();
// Pointers and icons made or copied (system pointers themselves are not counted).
std::size_t livePointers();

}  // namespace pm::win
