// The value set control (class WC_VALUESET): a grid of items that show a
// text, an icon, a bitmap, an RGB colour or a colour index; a person picks
// one. Rows and columns count from 1; an item is addressed by
// MPFROM2SHORT(row, column).
//
// The grid comes from the creation data (VSCDATA). A value set of a dialog
// template, which has no creation data, reads it from its text "<rows>x<columns>"
// (e.g. "9x2"); without either it has one row and one column. Creation data
// with no rows or no columns makes the creation fail.
//
// Headless layout: the window is divided into equal cells, row 1 at the top.
//
// Also here: the colour presentation parameters by index that the core's
// list leaves out.
#pragma once

#include <cstdint>

#include "pm/win.h"

inline constexpr PCSZ WC_VALUESET = "VALUESET";

// Colour presentation parameters by index (the RGB ones are in pm/win.h).
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;

// Styles: the kind every item starts as, and borders.
inline constexpr ULONG VS_BITMAP = 0x0001;
inline constexpr ULONG VS_ICON = 0x0002;
inline constexpr ULONG VS_TEXT = 0x0004;
inline constexpr ULONG VS_RGB = 0x0008;
inline constexpr ULONG VS_COLORINDEX = 0x0010;
inline constexpr ULONG VS_BORDER = 0x0020;
inline constexpr ULONG VS_ITEMBORDER = 0x0040;
inline constexpr ULONG VS_SCALEBITMAPS = 0x0080;
inline constexpr ULONG VS_RIGHTTOLEFT = 0x0100;
inline constexpr ULONG VS_OWNERDRAW = 0x0200;

// Item attributes (one kind bit at a time, plus the others).
inline constexpr USHORT VIA_BITMAP = 0x0001;
inline constexpr USHORT VIA_ICON = 0x0002;
inline constexpr USHORT VIA_TEXT = 0x0004;
inline constexpr USHORT VIA_RGB = 0x0008;
inline constexpr USHORT VIA_COLORINDEX = 0x0010;
inline constexpr USHORT VIA_KINDMASK = 0x001F;
inline constexpr USHORT VIA_OWNERDRAW = 0x0020;
inline constexpr USHORT VIA_DISABLED = 0x0040;
inline constexpr USHORT VIA_DRAGGABLE = 0x0080;
inline constexpr USHORT VIA_DROPONABLE = 0x0100;

struct VSCDATA {
  ULONG cbSize;  // 8
  USHORT usRowCount;
  USHORT usColumnCount;
};

struct VSTEXT {
  PSZ pszItemText;
  ULONG ulBufLen;
};

// Messages. The four the class library sends keep their numbers.
inline constexpr ULONG VM_QUERYSELECTEDITEM = 888;  // -> MRFROM2SHORT(row, column), 0 when none
inline constexpr ULONG VM_SELECTITEM = 889;         // mp1 = item -> TRUE; VN_SELECT follows
inline constexpr ULONG VM_SETITEM = 890;            // mp1 = item, mp2 = handle, colour, index or text -> TRUE
inline constexpr ULONG VM_SETITEMATTR = 891;        // mp1 = item, mp2 = MPFROM2SHORT(VIA_*, fOn) -> TRUE
inline constexpr ULONG VM_QUERYITEM = 0x0480;       // mp1 = item, mp2 = VSTEXT* for text -> value, or text length
inline constexpr ULONG VM_QUERYITEMATTR = 0x0481;   // mp1 = item -> VIA_*
inline constexpr ULONG VM_QUERYMETRICS = 0x0482;    // mp1 = VMA_* -> MRFROM2SHORT(cx, cy) (VMA_GRID: rows, columns)
inline constexpr ULONG VM_SETMETRICS = 0x0483;      // mp1 = VMA_*, mp2 = MPFROM2SHORT(cx, cy)

inline constexpr USHORT VMA_ITEMSIZE = 1;
inline constexpr USHORT VMA_ITEMSPACING = 2;
inline constexpr USHORT VMA_GRID = 3;

// Notifications.
inline constexpr USHORT VN_SELECT = 120;     // mp2 = MPFROM2SHORT(row, column)
inline constexpr USHORT VN_ENTER = 121;      // mp2 = MPFROM2SHORT(row, column)
inline constexpr USHORT VN_DRAGLEAVE = 122;  // mp2 = VSDRAGINFO*
inline constexpr USHORT VN_DRAGOVER = 123;   // mp2 = VSDRAGINFO*; the answer goes back to the drag
inline constexpr USHORT VN_DROP = 124;       // mp2 = VSDRAGINFO*
inline constexpr USHORT VN_DROPHELP = 125;   // mp2 = VSDRAGINFO*
inline constexpr USHORT VN_INITDRAG = 126;   // mp2 = VSDRAGINIT*
inline constexpr USHORT VN_SETFOCUS = 127;
inline constexpr USHORT VN_KILLFOCUS = 128;
inline constexpr USHORT VN_HELP = 129;

struct VSDRAGINIT {
  HWND hwnd;
  LONG x;  // pointer position (window coordinates)
  LONG y;
  LONG cx;  // offset from the item's origin
  LONG cy;
  USHORT usRow;
  USHORT usColumn;
};
struct DRAGINFO;
struct VSDRAGINFO {
  DRAGINFO* pDragInfo;
  USHORT usRow;
  USHORT usColumn;
};

namespace pm::win::valueset {

// Fault injection: after `skip` more VM_SETITEM messages that succeed, the
// next `count` are refused (FALSE). (0, 0) switches it off.
void failSetItems(std::uint32_t skip, std::uint32_t count);

}  // namespace pm::win::valueset
