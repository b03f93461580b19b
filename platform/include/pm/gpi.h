// Graphics of the window-system stand-in: presentation spaces, colour
// tables, the few drawing calls the system makes, bitmaps and pointers made
// from images.
//
// Nothing is drawn. A presentation space belongs to a window and keeps its
// colour mode, current colour and position; every drawing call is recorded in
// the window's draw log (pm::gpi::drawLog), which is what tests look at.
// Bitmaps live in the window system's bitmap table (pm/win_images.h): each
// keeps its size, bit count and the image bytes it came from.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pm/images.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "pm/win_images.h"

// Sent to a client when its background is to be erased; a client answering
// TRUE has the system erase it.
inline constexpr ULONG WM_ERASEBACKGROUND = 0x004F;

// Colour indexes (CLR_*) are the controls' (pm/win_controls.h).

// GpiCreateLogColorTable: options and formats. LCOLF_RGB switches the space
// to RGB mode: colours are then 0xRRGGBB values (red bits 16-23).
inline constexpr ULONG LCOL_RESET = 0x0001;
inline constexpr ULONG LCOL_PURECOLOR = 0x0004;
inline constexpr LONG LCOLF_DEFAULT = 0;
inline constexpr LONG LCOLF_INDRGB = 1;
inline constexpr LONG LCOLF_CONSECRGB = 2;
inline constexpr LONG LCOLF_RGB = 3;

// GpiBox.
inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// WinDrawBitmap.
inline constexpr ULONG DBM_NORMAL = 0x0000;
inline constexpr ULONG DBM_INVERT = 0x0001;
inline constexpr ULONG DBM_HALFTONE = 0x0002;
inline constexpr ULONG DBM_STRETCH = 0x0004;  // pptlDst is a RECTL to fill
inline constexpr ULONG DBM_IMAGEATTRS = 0x0008;

// GpiCreateBitmap: initialise the bits from pbInitData.
inline constexpr ULONG CBM_INIT = 0x0004;

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;

inline constexpr ERRORID PMERR_INV_HPS = 0x1020;
inline constexpr ERRORID PMERR_INV_HBITMAP = 0x1021;
inline constexpr ERRORID PMERR_INV_BITMAP_DATA = 0x1022;  // an image that does not parse
inline constexpr ERRORID PMERR_INV_COLOR_DATA = 0x1023;

// Presentation spaces. hwnd HWND_DESKTOP gives the desktop's space.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);  // not for a space from DrgGetPS
// A space for drawing target emphasis during a drag (it draws into the
// window's log like any other); released with DrgReleasePS only.
HPS DrgGetPS(HWND hwnd);
BOOL DrgReleasePS(HPS hps);
// hps 0: the system gives a space; prclPaint (may be null) gets the area to
// paint (the whole window: nothing keeps invalid regions).
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* prclPaint);
BOOL WinEndPaint(HPS hps);

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount, const LONG* alTable);
// LCOLF_RGB in RGB mode, LCOLF_DEFAULT in index mode, -1 for a bad space.
LONG GpiQueryColorMode(HPS hps);
BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);  // -1 for a bad space
BOOL GpiMove(HPS hps, const POINTL* pptl);
// A box from the current position to the corner pptl. -> GPI_OK / GPI_ERROR.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound);
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
// pptlDst: a POINTL, or with DBM_STRETCH the RECTL to fill.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const void* pptlDst, LONG clrFore, LONG clrBack,
                   ULONG fl);

// Bitmaps. GpiCreateBitmap: a bitmap of the header's size and bit count, its
// bits copied from pbInitData with CBM_INIT. GpiLoadBitmap: BITMAP resource
// idBitmap of hmod (a bitmap file image, or the first bitmap of an array),
// stretched to lWidth x lHeight when they are not 0. Both fail (0) for data
// that does not parse, with PMERR_INV_BITMAP_DATA. pbInitData must hold the
// whole bits (pm::img::bitsSize of the header, or cbImage when compressed):
// check an image from outside with pm::img::parseImage before handing its
// header and bits over.
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmpNew, ULONG flOptions, const BYTE* pbInitData,
                        const BITMAPINFO2* pbmiInfoTable);
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Fills the header (cbFix bytes of it, at most 64; cbFix must be 12 or 16..64).
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, BITMAPINFOHEADER2* pbmpData);
BOOL GpiQueryBitmapParameters(HBITMAP hbm, BITMAPINFOHEADER* pbmpData);

// A pointer (or icon, fPointer FALSE) made from a bitmap: the bitmap stays the
// caller's. 0 for a handle that is no bitmap.
HPOINTER WinCreatePointer(HWND hwndDesktop, HBITMAP hbmPointer, BOOL fPointer, LONG xHotspot, LONG yHotspot);

namespace pm::gpi {

enum class DrawOp { FillRect, Box, Bitmap };

struct DrawRecord {
  DrawOp op;
  RECTL rect;             // FillRect: the rectangle; Box: current position to corner; Bitmap: the target
  LONG color;             // FillRect: the colour given; Box: the space's colour
  bool rgb;               // the space was in RGB mode
  LONG control = 0;       // Box: DRO_*
  HBITMAP hbm = 0;        // Bitmap
  ULONG flags = 0;        // Bitmap: DBM_*
  bool painting = false;  // drawn between WinBeginPaint and WinEndPaint
};

// What was drawn into the window's spaces, in order, since the last clear.
std::vector<DrawRecord> drawLog(HWND hwnd);
void clearDrawLog(HWND hwnd);
std::size_t livePresentationSpaces();
// The window a space draws into, 0 when hps is no space.
HWND windowOf(HPS hps);

// Sends WM_PAINT to the window, as the system does when it must be painted
// (a test's way to make a window paint).
void paint(HWND hwnd);

// A bitmap from a bitmap image in memory (a bitmap file image, or the first
// bitmap of an array); error gets the reason when it is 0.
HBITMAP createBitmapFromImage(std::span<const std::byte> image, std::string* error = nullptr);
// A pointer or icon from an icon or pointer image in memory (a file image or
// an array, whose first image counts); 0, with the reason, for an image that
// does not parse or holds a bitmap.
HPOINTER createPointerFromImage(std::span<const std::byte> image, bool icon, std::string* error = nullptr);

// The same from an image file named by its platform path (at most
// kMaxImageFileSize bytes): the workbench's image-file loaders build on these.
inline constexpr std::size_t kMaxImageFileSize = 16u << 20;
HBITMAP loadBitmapFile(std::string_view platformPath, std::string* error = nullptr);
HPOINTER loadPointerFile(std::string_view platformPath, bool icon, std::string* error = nullptr);

}  // namespace pm::gpi
