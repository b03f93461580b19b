// Direct manipulation (drag and drop) of the window-system stand-in.
//
// A drag starts when the source's owner answers a drag gesture (WM_BEGINDRAG,
// or a control's CN_INITDRAG / VN_INITDRAG) with DrgDrag. DrgDrag is modal:
// headless, the path the pointer takes is scripted by the user driver
// (pm/driver_container.h) and played inside DrgDrag: DM_DRAGOVER to each
// window passed over, DM_DRAGLEAVE when it is left, DM_DROPHELP for F1, and
// DM_DROP to the last window when its last DM_DRAGOVER answer allowed the
// drop. DrgDrag returns the window dropped on, or 0.
//
// Drag information blocks live in a table of the stand-in, so a block that
// was freed (or never allocated) is refused by every call instead of read.
#pragma once

#include <cstdint>

#include "pm/win.h"

using HSTR = ULONG;

// The drag gesture, WM_BEGINDRAG (button 2 pressed and moved over a window,
// or the drag key), is a core message (pm/win.h): mp1 = MPFROM2SHORT(x, y) in
// window coordinates, mp2 = TRUE from the keyboard. WM_ENDDRAG is the end of
// the gesture (not sent by the stand-in).

// Messages to the windows under the pointer: mp1 = PDRAGINFO, mp2 =
// MPFROM2SHORT(x, y) of the pointer in desktop coordinates (DM_DRAGOVER).
// These numbers are the ones generated code decodes. The stand-in sends
// DM_DRAGOVERNOTIFY, DM_DROPHELP, DM_DRAGLEAVE, DM_DRAGOVER and DM_DROP; the
// rendering conversation (DM_RENDER ...) is declared for programs only.
inline constexpr ULONG DM_DISCARDOBJECT = 799;
inline constexpr ULONG DM_PRINTOBJECT = 800;
inline constexpr ULONG DM_DRAGOVERNOTIFY = 801;  // to the source after each DM_DRAGOVER: mp2 = the answer
inline constexpr ULONG DM_RENDERFILE = 802;
inline constexpr ULONG DM_FILERENDERED = 803;
inline constexpr ULONG DM_DRAGERROR = 804;
inline constexpr ULONG DM_EMPHASIZETARGET = 805;
inline constexpr ULONG DM_DRAGFILECOMPLETE = 806;
inline constexpr ULONG DM_RENDERPREPARE = 807;
inline constexpr ULONG DM_RENDERCOMPLETE = 808;
inline constexpr ULONG DM_RENDER = 809;
inline constexpr ULONG DM_ENDCONVERSATION = 811;
inline constexpr ULONG DM_DROPHELP = 812;   // F1 over the window: the drag ends without a drop
inline constexpr ULONG DM_DRAGLEAVE = 813;  // the pointer left the window (or the drag was cancelled over it)
inline constexpr ULONG DM_DRAGOVER = 814;   // -> MRFROM2SHORT(DOR_*, DO_* operation)
inline constexpr ULONG DM_DROP = 815;       // the items were dropped on the window

// DM_DRAGOVER answers (low word) ...
inline constexpr USHORT DOR_NODROP = 0;     // not here (the pointer may move on)
inline constexpr USHORT DOR_DROP = 1;       // the drop is allowed
inline constexpr USHORT DOR_NODROPOP = 2;   // not with this operation
inline constexpr USHORT DOR_NEVERDROP = 3;  // never on this window
// ... and operations (high word of the answer, DRAGINFO.usOperation).
inline constexpr USHORT DO_DEFAULT = 0xBFFE;
inline constexpr USHORT DO_UNKNOWN = 0xBFFF;
inline constexpr USHORT DO_COPY = 0x0040;
inline constexpr USHORT DO_MOVE = 0x0020;
inline constexpr USHORT DO_LINK = 0x0080;
inline constexpr USHORT DO_CREATE = 0x0100;
// Operations an item supports (DRAGITEM.fsSupportedOps).
inline constexpr USHORT DO_COPYABLE = 0x0001;
inline constexpr USHORT DO_MOVEABLE = 0x0002;
inline constexpr USHORT DO_LINKABLE = 0x0004;
// DRAGITEM.fsControl.
inline constexpr USHORT DC_OPEN = 0x0001;
inline constexpr USHORT DC_REF = 0x0002;
inline constexpr USHORT DC_GROUP = 0x0004;
inline constexpr USHORT DC_CONTAINER = 0x0008;
inline constexpr USHORT DC_PREPARE = 0x0010;
inline constexpr USHORT DC_REMOVEABLEMEDIA = 0x0020;

struct DRAGITEM {
  HWND hwndItem;   // the window that renders the item (usually the source)
  ULONG ulItemID;  // the source's own id of the item
  HSTR hstrType;   // types, separated by ","; the first is the true type
  HSTR hstrRMF;    // rendering mechanisms and formats: "<DRM_X,DRF_Y>,(DRM_A,DRM_B)x(DRF_C)"
  HSTR hstrContainerName;
  HSTR hstrSourceName;
  HSTR hstrTargetName;
  SHORT cxOffset;
  SHORT cyOffset;
  USHORT fsControl;
  USHORT fsSupportedOps;
};
using PDRAGITEM = DRAGITEM*;

// The block DrgAllocDraginfo returns: the header, then cditem DRAGITEMs.
struct DRAGINFO {
  ULONG cbDraginfo;
  USHORT cbDragitem;
  USHORT usOperation;  // DO_DEFAULT unless the driver's drag names another
  HWND hwndSource;
  SHORT xDrop;  // last pointer position (desktop coordinates)
  SHORT yDrop;
  USHORT cditem;
  USHORT usReserved;
};
using PDRAGINFO = DRAGINFO*;

inline constexpr ULONG DRG_ICON = 0x0001;
inline constexpr ULONG DRG_BITMAP = 0x0002;
inline constexpr ULONG DRG_POLYGON = 0x0004;
inline constexpr ULONG DRG_STRETCH = 0x0008;
inline constexpr ULONG DRG_TRANSPARENT = 0x0010;
inline constexpr ULONG DRG_CLOSED = 0x0020;

struct DRAGIMAGE {
  USHORT cb;
  USHORT cptl;
  LHANDLE hImage;  // a pointer (DRG_ICON) or a bitmap (DRG_BITMAP)
  LONG cxStretch;
  LONG cyStretch;
  ULONG fl;
  SHORT cxOffset;
  SHORT cyOffset;
};
using PDRAGIMAGE = DRAGIMAGE*;

// Drag information blocks. -> 0 for a count of 0.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);    // FALSE for a block that is not (or no longer) allocated
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);  // a target's right to read the block
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i);  // 0 outside the items
BOOL DrgSetDragitem(PDRAGINFO pdinfo, const DRAGITEM* pditem, ULONG cbBuffer, ULONG iItem);
BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, DRAGITEM* pditem, ULONG iItem);
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo);

// String handles: texts kept by the stand-in until deleted.
HSTR DrgAddStrHandle(PCSZ psz);  // 0 for a null text
BOOL DrgDeleteStrHandle(HSTR hstr);
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);  // -> characters copied
ULONG DrgQueryStrNameLen(HSTR hstr);

// Type and rendering checks of an item. Types and rendering names compare
// exactly; a null mechanism or format matches any.
BOOL DrgVerifyType(const DRAGITEM* pditem, PCSZ pszType);
BOOL DrgVerifyTrueType(const DRAGITEM* pditem, PCSZ pszType);
BOOL DrgVerifyRMF(const DRAGITEM* pditem, PCSZ pszMech, PCSZ pszFmt);
BOOL DrgVerifyNativeRMF(const DRAGITEM* pditem, PCSZ pszRMF);  // the first pair of the item's RMF

// The modal drag. vkTerminate (VK_BUTTON2 ...) and the images are recorded
// for the driver. -> the window the items were dropped on, 0 when none.
HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, PDRAGIMAGE pdimg, ULONG cdimg, LONG vkTerminate, PVOID pRsvd);

namespace pm::win::drag {

// Fault injection: the next `count` calls of DrgAccessDraginfo fail.
void failAccess(std::uint32_t count);
// Blocks and string handles still allocated (leak checks in tests).
std::size_t liveDraginfos();
std::size_t liveStrHandles();

}  // namespace pm::win::drag
