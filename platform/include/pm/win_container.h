// The container control of the window-system stand-in (class WC_CONTAINER).
//
// Records are allocated by the control (CM_ALLOCRECORD) from the shared
// arena: a 56-byte RECORDCORE header followed by the caller's extra bytes.
// The header's text pointers are 32-bit slots, so the texts they point to
// must lie in the arena too (usually in the record's own extra bytes).
// Details-view columns (FIELDINFO) are blocks of the control with native
// pointers; a column shows the value of a field of the record at
// FIELDINFO.offStruct (CFA_STRING: a 32-bit text pointer slot there).
//
// What a record shows is read when it is inserted and again when the owner
// says it changed (CM_INVALIDATERECORD), as a real display would be redrawn.
// Every record passed in a message is checked against the records of the
// container; an unknown one makes the message fail instead of being read.
//
// Headless layout. The work area is the window below the title
// (CNR_TITLE_HEIGHT) and, in the details view, the column headings
// (CNR_TITLE_HEIGHT), less the scroll bars (CNR_SCROLLBAR_SIZE) when the
// records overflow it. The icon view shows each record at its ptlIcon
// (workspace coordinates, origin bottom left of the first viewport): the icon
// with its text below. A record inserted at (0, 0) with CCS_AUTOPOSITION, and
// every record on CM_ARRANGE, is placed on a grid in rows from the top left;
// a cell is as wide as the widest record and as high as an icon with one line
// of text, CNR_ICON_SPACING apart. The name, text, tree and details views
// stand one record per line of CNR_LINE_HEIGHT pixels from the top (the tree
// view shows the children of expanded records, indented; the others the
// records at the top only). Texts are CNR_CHAR_WIDTH pixels a character.
// Whatever no record covers is white space.
//
// The details view shows the columns side by side, each as wide as its
// FIELDINFO.cxWidth or, when that is 0, as its widest text with a character's
// room either side. With CNRINFO.pFieldInfoLast naming a column and
// xVertSplitbar 0 or more, a split bar CNR_SPLITBAR_WIDTH wide stands at
// xVertSplitbar pixels from the work area's left: the columns up to
// pFieldInfoLast lie left of it, the others right. Each pane keeps its own
// horizontal position. The control's one horizontal scroll bar scrolls the
// right pane (the left one too when there is no split bar); the left pane
// scrolls through CM_HORZSCROLLSPLITWINDOW.
//
// Scrolling: vertically in every view, horizontally in the icon and details
// views, when the records reach beyond the work area. The scroll bars are
// parts of the control's own window (right and bottom edges): a click on an
// arrow scrolls a line, on the shaft a page; a drag of the thumb scrolls to
// where it is let go (WM_VSCROLL / WM_HSCROLL with SB_SLIDERTRACK on the way
// and SB_SLIDERPOSITION at the end, sent to the control itself, positions in
// pixels), and a wheel notch is a line (SB_LINEUP / SB_LINEDOWN). CM_SCROLLWINDOW scrolls by
// pixels; keys move the cursored record and scroll it into view. Every
// scroll sends CN_SCROLL.
#pragma once

#include <cstdint>

#include "pm/layout.h"
#include "pm/memory.h"
#include "pm/win.h"

inline constexpr PCSZ WC_CONTAINER = "CONTAINER";

inline constexpr LONG CNR_LINE_HEIGHT = 16;
inline constexpr LONG CNR_TITLE_HEIGHT = 20;
inline constexpr LONG CNR_SCROLLBAR_SIZE = 16;
inline constexpr LONG CNR_ICON_SPACING = 8;
inline constexpr LONG CNR_CHAR_WIDTH = 8;
inline constexpr LONG CNR_SPLITBAR_WIDTH = 4;

// ---------------------------------------------------------------------------
// Styles (low half of the window style).
inline constexpr ULONG CCS_EXTENDSEL = 0x0001;
inline constexpr ULONG CCS_MULTIPLESEL = 0x0002;
inline constexpr ULONG CCS_SINGLESEL = 0x0004;  // also when none of the three is given
inline constexpr ULONG CCS_AUTOPOSITION = 0x0008;
inline constexpr ULONG CCS_VERIFYPOINTERS = 0x0010;  // records are always checked
inline constexpr ULONG CCS_READONLY = 0x0020;
inline constexpr ULONG CCS_MINIRECORDCORE = 0x0040;
inline constexpr ULONG CCS_MINIICONS = 0x0800;
inline constexpr ULONG CCS_NOCONTROLPTR = 0x1000;

// View flags and window attributes (CNRINFO.flWindowAttr).
inline constexpr ULONG CV_TEXT = 0x00000001;
inline constexpr ULONG CV_NAME = 0x00000002;
inline constexpr ULONG CV_ICON = 0x00000004;
inline constexpr ULONG CV_DETAIL = 0x00000008;
inline constexpr ULONG CV_FLOW = 0x00000010;
inline constexpr ULONG CV_MINI = 0x00000020;
inline constexpr ULONG CV_TREE = 0x00000040;
inline constexpr ULONG CV_VIEWMASK = CV_TEXT | CV_NAME | CV_ICON | CV_DETAIL | CV_TREE;
inline constexpr ULONG CA_CONTAINERTITLE = 0x00000200;
inline constexpr ULONG CA_TITLESEPARATOR = 0x00000400;
inline constexpr ULONG CA_TITLEREADONLY = 0x00000800;
inline constexpr ULONG CA_TITLERIGHT = 0x00001000;
inline constexpr ULONG CA_TITLECENTER = 0x00002000;
inline constexpr ULONG CA_TITLELEFT = 0x00004000;
inline constexpr ULONG CA_DETAILSVIEWTITLES = 0x00008000;
inline constexpr ULONG CA_ORDEREDTARGETEMPH = 0x00010000;
inline constexpr ULONG CA_MIXEDTARGETEMPH = 0x00020000;
inline constexpr ULONG CA_DRAWICON = 0x00040000;
inline constexpr ULONG CA_DRAWBITMAP = 0x00080000;
inline constexpr ULONG CA_TREELINE = 0x00100000;
inline constexpr ULONG CA_OWNERDRAW = 0x00200000;
inline constexpr ULONG CA_OWNERPAINTBACKGROUND = 0x00400000;  // WM_PAINT sends CM_PAINTBACKGROUND to the control

// Record attributes and emphasis (RECORDCORE.flRecordAttr).
inline constexpr ULONG CRA_SELECTED = 0x00000001;
inline constexpr ULONG CRA_TARGET = 0x00000002;
inline constexpr ULONG CRA_CURSORED = 0x00000004;
inline constexpr ULONG CRA_INUSE = 0x00000008;
inline constexpr ULONG CRA_FILTERED = 0x00000010;
inline constexpr ULONG CRA_DROPONABLE = 0x00000020;
inline constexpr ULONG CRA_RECORDREADONLY = 0x00000040;
inline constexpr ULONG CRA_EXPANDED = 0x00000080;
inline constexpr ULONG CRA_COLLAPSED = 0x00000100;
inline constexpr ULONG CRA_SOURCE = 0x00000200;
inline constexpr ULONG CRA_EMPHASISMASK = CRA_SELECTED | CRA_TARGET | CRA_CURSORED | CRA_INUSE | CRA_SOURCE;

// Record header: 56 bytes with 32-bit pointer slots.
struct __attribute__((packed)) RECORDCORE {
  ULONG cb;                               // 0  size of the header (56)
  ULONG flRecordAttr;                     // 4  CRA_*
  POINTL ptlIcon;                         // 8  icon-view position
  pm::Ptr32<RECORDCORE> preccNextRecord;  // 16 next record of one allocation
  pm::Ptr32<char> pszIcon;                // 20 icon-view text
  HPOINTER hptrIcon;                      // 24
  HPOINTER hptrMiniIcon;                  // 28
  HBITMAP hbmBitmap;                      // 32 shown instead of the icon with CA_DRAWBITMAP
  HBITMAP hbmMiniBitmap;                  // 36
  pm::Ptr32<void> pTreeItemDesc;          // 40
  pm::Ptr32<char> pszText;                // 44 text-view text
  pm::Ptr32<char> pszName;                // 48 name-view text
  pm::Ptr32<char> pszTree;                // 52 tree-view text
};
ZT_LAYOUT(RECORDCORE, 56);
ZT_OFFSET(RECORDCORE, pszText, 44);
using PRECORDCORE = RECORDCORE*;

// Special record values of order and query parameters.
inline PRECORDCORE const CMA_FIRST_RECORD = reinterpret_cast<PRECORDCORE>(std::uintptr_t{0x10});
inline PRECORDCORE const CMA_END_RECORD = reinterpret_cast<PRECORDCORE>(std::uintptr_t{0x40});

// CM_QUERYRECORD / CM_QUERYDETAILFIELDINFO commands, and CM_REMOVE* / CM_SETCNRINFO flags.
inline constexpr USHORT CMA_FIRST = 0x0010;
inline constexpr USHORT CMA_LAST = 0x0020;
inline constexpr USHORT CMA_END = 0x0040;
inline constexpr USHORT CMA_PREV = 0x0080;
inline constexpr USHORT CMA_NEXT = 0x0100;
inline constexpr USHORT CMA_FIRSTCHILD = 0x0200;
inline constexpr USHORT CMA_LASTCHILD = 0x0400;
inline constexpr USHORT CMA_PARENT = 0x0800;
inline constexpr USHORT CMA_ITEMORDER = 0x0001;
inline constexpr USHORT CMA_ZORDER = 0x0002;
inline constexpr USHORT CMA_TOP = 0x0001;
inline constexpr USHORT CMA_BOTTOM = 0x0002;
inline constexpr USHORT CMA_FREE = 0x0001;
inline constexpr USHORT CMA_INVALIDATE = 0x0002;
inline constexpr USHORT CMA_ERASE = 0x0010;
inline constexpr USHORT CMA_REPOSITION = 0x0020;
inline constexpr USHORT CMA_TEXTCHANGED = 0x0040;
inline constexpr USHORT CMA_NOREPOSITION = 0x0080;

inline constexpr ULONG CMA_PSORTRECORD = 0x0001;
inline constexpr ULONG CMA_PFIELDINFOLAST = 0x0002;
inline constexpr ULONG CMA_PFIELDINFOOBJECT = 0x0004;
inline constexpr ULONG CMA_CNRTITLE = 0x0008;
inline constexpr ULONG CMA_FLWINDOWATTR = 0x0010;
inline constexpr ULONG CMA_PTLORIGIN = 0x0020;
inline constexpr ULONG CMA_DELTA = 0x0040;
inline constexpr ULONG CMA_SLBITMAPORICON = 0x0080;
inline constexpr ULONG CMA_SLTREEBITMAPORICON = 0x0100;
inline constexpr ULONG CMA_TREEBITMAP = 0x0200;
inline constexpr ULONG CMA_TREEICON = 0x0400;
inline constexpr ULONG CMA_LINESPACING = 0x0800;
inline constexpr ULONG CMA_CXTREEINDENT = 0x1000;
inline constexpr ULONG CMA_CXTREELINE = 0x2000;
inline constexpr ULONG CMA_XVERTSPLITBAR = 0x4000;

// Custom sort: < 0, 0, > 0 as for qsort.
using PFNCNRSORT = SHORT (*)(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);

struct FIELDINFO;
using PFIELDINFO = FIELDINFO*;

struct CNRINFO {
  ULONG cb;
  PFNCNRSORT pSortRecord;     // inserted records take their place by it
  PFIELDINFO pFieldInfoLast;  // the last column left of the split bar
  PFIELDINFO pFieldInfoObject;
  PCSZ pszCnrTitle;  // copied by CM_SETCNRINFO; a query gives the control's copy
  ULONG flWindowAttr;
  POINTL ptlOrigin;  // workspace point at the work area's bottom left (the scroll position)
  ULONG cDelta;
  ULONG cRecords;  // records in the container (all levels)
  SHORT slBitmapOrIconX, slBitmapOrIconY;
  SHORT slTreeBitmapOrIconX, slTreeBitmapOrIconY;
  HBITMAP hbmExpanded;
  HBITMAP hbmCollapsed;
  HPOINTER hptrExpanded;
  HPOINTER hptrCollapsed;
  LONG cyLineSpacing;
  LONG cxTreeIndent;
  LONG cxTreeLine;
  ULONG cFields;       // details-view columns
  LONG xVertSplitbar;  // split bar position, -1 when none
};
using PCNRINFO = CNRINFO*;

struct RECORDINSERT {
  ULONG cb;
  PRECORDCORE pRecordOrder;   // CMA_FIRST_RECORD, CMA_END_RECORD, or the record to insert after
  PRECORDCORE pRecordParent;  // 0: at the top; else as children of that record
  ULONG fInvalidateRecord;
  ULONG zOrder;          // CMA_TOP / CMA_BOTTOM
  ULONG cRecordsInsert;  // records of the chain (preccNextRecord) to insert
};
using PRECORDINSERT = RECORDINSERT*;

// Column data kinds and layout (FIELDINFO.flData, and flTitle for the heading).
inline constexpr ULONG CFA_LEFT = 0x00000001;
inline constexpr ULONG CFA_RIGHT = 0x00000002;
inline constexpr ULONG CFA_CENTER = 0x00000004;
inline constexpr ULONG CFA_TOP = 0x00000008;
inline constexpr ULONG CFA_VCENTER = 0x00000010;
inline constexpr ULONG CFA_BOTTOM = 0x00000020;
inline constexpr ULONG CFA_INVISIBLE = 0x00000040;
inline constexpr ULONG CFA_BITMAPORICON = 0x00000100;   // data: a handle; title: pTitleData is a handle
inline constexpr ULONG CFA_SEPARATOR = 0x00000200;      // vertical separator right of the column
inline constexpr ULONG CFA_HORZSEPARATOR = 0x00000400;  // heading separated from the data
inline constexpr ULONG CFA_STRING = 0x00000800;         // data: a 32-bit text pointer slot
inline constexpr ULONG CFA_OWNER = 0x00001000;
inline constexpr ULONG CFA_DATE = 0x00002000;  // data: CDATE
inline constexpr ULONG CFA_TIME = 0x00004000;  // data: CTIME
inline constexpr ULONG CFA_FIREADONLY = 0x00008000;
inline constexpr ULONG CFA_FITITLEREADONLY = 0x00010000;
inline constexpr ULONG CFA_ULONG = 0x00020000;  // data: a ULONG
inline constexpr ULONG CFA_DATAKINDMASK = CFA_BITMAPORICON | CFA_STRING | CFA_DATE | CFA_TIME | CFA_ULONG;

struct __attribute__((packed)) CDATE {
  UCHAR day;
  UCHAR month;
  USHORT year;
};
struct __attribute__((packed)) CTIME {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR ucReserved;
};

struct FIELDINFO {
  ULONG cb;
  ULONG flData;
  ULONG flTitle;
  PVOID pTitleData;  // the heading text (or a handle with CFA_BITMAPORICON in flTitle)
  ULONG offStruct;   // offset of the field in the record, from the record's start
  PVOID pUserData;
  PFIELDINFO pNextFieldInfo;  // next column of one allocation
  ULONG cxWidth;              // 0: as wide as the data
};

struct FIELDINFOINSERT {
  ULONG cb;
  PFIELDINFO pFieldInfoOrder;  // CMA_FIRST / CMA_END (cast), or the column to insert after
  ULONG fInvalidateFieldInfo;
  ULONG cFieldInfoInsert;
};
using PFIELDINFOINSERT = FIELDINFOINSERT*;
inline PFIELDINFO const CMA_FIRST_FIELD = reinterpret_cast<PFIELDINFO>(std::uintptr_t{0x10});
inline PFIELDINFO const CMA_END_FIELD = reinterpret_cast<PFIELDINFO>(std::uintptr_t{0x40});

struct SEARCHSTRING {
  ULONG cb;
  PCSZ pszSearch;
  ULONG fsPrefix;  // TRUE: the text begins with pszSearch; FALSE: equals it
  ULONG fsCaseSensitive;
  ULONG usView;  // CV_*: which text is searched (details: the first string column)
};
using PSEARCHSTRING = SEARCHSTRING*;

struct QUERYRECORDRECT {
  ULONG cb;
  PRECORDCORE pRecord;
  ULONG fRightSplitWindow;
  ULONG fsExtent;  // icon view: CMA_ICON, CMA_TEXT or both; other views: the whole line
};
inline constexpr ULONG CMA_ICON = 0x0001;
inline constexpr ULONG CMA_TEXT = 0x0002;
inline constexpr ULONG CMA_TREEICONEXTENT = 0x0004;

struct QUERYRECFROMRECT {
  ULONG cb;
  RECTL rect;
  ULONG fsSearch;  // CMA_PARTIAL / CMA_COMPLETE
};
inline constexpr ULONG CMA_PARTIAL = 0x0001;
inline constexpr ULONG CMA_COMPLETE = 0x0002;

// Direct editing.
struct CNREDITDATA {
  ULONG cb;
  HWND hwndCnr;
  PRECORDCORE pRecord;
  PFIELDINFO pFieldInfo;
  char* pszText;  // the new text (CN_REALLOCPSZ, CN_ENDEDIT)
  ULONG cbText;   // its length with the zero
  ULONG id;       // CID_* of the part edited
};
inline constexpr ULONG CID_CNRTITLEWND = 0x7FF0;
inline constexpr ULONG CID_LEFTDVWND = 0x7FF1;

// CM_SCROLLWINDOW directions and NOTIFYSCROLL.fScroll.
inline constexpr USHORT CMA_VERTICAL = 0x0001;
inline constexpr USHORT CMA_HORIZONTAL = 0x0002;
inline constexpr USHORT CMA_LEFT = 0x0004;  // CM_HORZSCROLLSPLITWINDOW: the pane left of the split bar
inline constexpr USHORT CMA_RIGHT = 0x0008;
// CM_QUERYVIEWPORTRECT: the work area in window or workspace coordinates.
inline constexpr USHORT CMA_WINDOW = 0x0001;
inline constexpr USHORT CMA_WORKSPACE = 0x0002;

struct NOTIFYSCROLL {
  HWND hwndCnr;
  LONG lScrollInc;  // pixels: positive scrolls down or right
  ULONG fScroll;    // CMA_VERTICAL or CMA_HORIZONTAL
};

struct OWNERBACKGROUND {
  HWND hwnd;
  HPS hps;
  RECTL rclBackground;
  LONG idWindow;
};

// ---------------------------------------------------------------------------
// Messages (0x0430-0x047F, clear of the core's gesture messages 0x0411-0x0428).
inline constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0430;  // mp1 = count -> first PFIELDINFO (chained), 0 for 0
inline constexpr ULONG CM_ALLOCRECORD = 0x0431;  // mp1 = extra bytes, mp2 = count -> first record (chained), 0 for 0
inline constexpr ULONG CM_ARRANGE = 0x0432;      // icon view positions on the grid, from the top left
inline constexpr ULONG CM_ERASERECORD = 0x0433;
inline constexpr ULONG CM_FILTER = 0x0434;
inline constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0435;    // mp1 = PFIELDINFO array, mp2 = count
inline constexpr ULONG CM_FREERECORD = 0x0436;             // mp1 = PRECORDCORE array, mp2 = count (not inserted ones)
inline constexpr ULONG CM_HORZSCROLLSPLITWINDOW = 0x0437;  // mp1 = CMA_LEFT/CMA_RIGHT, mp2 = pixels (LONG)
inline constexpr ULONG CM_INSERTDETAILFIELDINFO =
    0x0438;  // mp1 = first PFIELDINFO, mp2 = PFIELDINFOINSERT -> columns, 0 on error
inline constexpr ULONG CM_INSERTRECORD = 0x0439;  // mp1 = first record, mp2 = PRECORDINSERT -> records, 0 on error
inline constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x043A;
inline constexpr ULONG CM_INVALIDATERECORD = 0x043B;      // mp1 = array (0: all), mp2 = MPFROM2SHORT(count, CMA_*)
inline constexpr ULONG CM_PAINTBACKGROUND = 0x043C;       // mp1 = OWNERBACKGROUND*; -> TRUE when painted
inline constexpr ULONG CM_QUERYCNRINFO = 0x043D;          // mp1 = PCNRINFO, mp2 = cb -> bytes copied
inline constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x043E;  // mp1 = column, mp2 = CMA_FIRST/LAST/NEXT/PREV
inline constexpr ULONG CM_QUERYDRAGIMAGE = 0x043F;
inline constexpr ULONG CM_QUERYRECORD = 0x0440;          // mp1 = record, mp2 = MPFROM2SHORT(CMA_*, CMA_ITEMORDER)
inline constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0441;  // mp1 = record after which (CMA_FIRST_RECORD), mp2 = CRA_*
inline constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0442;  // mp1 = record after which, mp2 = QUERYRECFROMRECT*
inline constexpr ULONG CM_QUERYRECORDRECT = 0x0443;      // mp1 = RECTL* (window coordinates), mp2 = QUERYRECORDRECT*
inline constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0444;  // mp1 = RECTL*, mp2 = MPFROM2SHORT(CMA_WINDOW/CMA_WORKSPACE, 0)
inline constexpr ULONG CM_REMOVEDETAILFIELDINFO =
    0x0445;  // mp1 = array, mp2 = MPFROM2SHORT(count (0: all), CMA_FREE|CMA_INVALIDATE)
inline constexpr ULONG CM_REMOVERECORD =
    0x0446;  // mp1 = array, mp2 = MPFROM2SHORT(count (0: all), CMA_FREE|CMA_INVALIDATE) -> records left, -1 on error
inline constexpr ULONG CM_SCROLLWINDOW = 0x0447;  // mp1 = CMA_VERTICAL/CMA_HORIZONTAL, mp2 = pixels (LONG)
inline constexpr ULONG CM_SEARCHSTRING = 0x0448;  // mp1 = PSEARCHSTRING, mp2 = record after which (CMA_FIRST_RECORD)
inline constexpr ULONG CM_SETCNRINFO = 0x0449;    // mp1 = PCNRINFO, mp2 = CMA_* fields
inline constexpr ULONG CM_SETRECORDEMPHASIS = 0x044A;  // mp1 = record, mp2 = MPFROM2SHORT(fOn, CRA_*)
inline constexpr ULONG CM_SORTRECORD = 0x044B;         // mp1 = PFNCNRSORT, mp2 = storage
inline constexpr ULONG CM_OPENEDIT = 0x044C;           // mp1 = CNREDITDATA*
inline constexpr ULONG CM_CLOSEEDIT = 0x044D;
inline constexpr ULONG CM_COLLAPSETREE = 0x044E;  // mp1 = record
inline constexpr ULONG CM_EXPANDTREE = 0x044F;    // mp1 = record
// The messages below are numbered for completeness; the stand-in answers
// them with 0 (as is CM_FILTER and CM_QUERYDRAGIMAGE).
inline constexpr ULONG CM_QUERYRECORDINFO = 0x0450;
inline constexpr ULONG CM_INSERTRECORDARRAY = 0x0451;
inline constexpr ULONG CM_MOVETREE = 0x0452;
inline constexpr ULONG CM_SETTEXTVISIBILITY = 0x0453;
inline constexpr ULONG CM_SETGRIDINFO = 0x0454;
inline constexpr ULONG CM_QUERYGRIDINFO = 0x0455;
inline constexpr ULONG CM_SNAPTOGRID = 0x0456;

// ---------------------------------------------------------------------------
// Notifications (WM_CONTROL codes).
inline constexpr USHORT CN_DRAGAFTER = 101;
inline constexpr USHORT CN_DRAGLEAVE = 102;  // mp2 = CNRDRAGINFO*
inline constexpr USHORT CN_DRAGOVER = 103;   // mp2 = CNRDRAGINFO*; the answer goes back to the drag
inline constexpr USHORT CN_DROP = 104;       // mp2 = CNRDRAGINFO*
inline constexpr USHORT CN_DROPHELP = 105;   // mp2 = CNRDRAGINFO*
inline constexpr USHORT CN_ENTER = 106;      // mp2 = NOTIFYRECORDENTER*
inline constexpr USHORT CN_INITDRAG = 107;   // mp2 = CNRDRAGINIT*
inline constexpr USHORT CN_EMPHASIS = 108;   // mp2 = NOTIFYRECORDEMPHASIS*
inline constexpr USHORT CN_KILLFOCUS = 109;
inline constexpr USHORT CN_SETFOCUS = 110;
inline constexpr USHORT CN_CONTEXTMENU = 111;   // mp2 = the record under the pointer, 0 for white space
inline constexpr USHORT CN_HELP = 112;          // mp2 = the cursored record or 0
inline constexpr USHORT CN_BEGINEDIT = 113;     // mp2 = CNREDITDATA*
inline constexpr USHORT CN_ENDEDIT = 114;       // mp2 = CNREDITDATA*
inline constexpr USHORT CN_REALLOCPSZ = 115;    // mp2 = CNREDITDATA*; -> TRUE: store the new text
inline constexpr USHORT CN_COLLAPSETREE = 116;  // mp2 = the record
inline constexpr USHORT CN_EXPANDTREE = 117;    // mp2 = the record
inline constexpr USHORT CN_SCROLL = 118;        // mp2 = NOTIFYSCROLL*
inline constexpr USHORT CN_QUERYDELTA = 119;

struct NOTIFYRECORDENTER {
  HWND hwndCnr;
  ULONG fKey;           // TRUE: Enter, FALSE: a double click
  PRECORDCORE pRecord;  // 0 for white space
};
struct NOTIFYRECORDEMPHASIS {
  HWND hwndCnr;
  PRECORDCORE pRecord;
  ULONG fEmphasisMask;  // the CRA_* bits that changed
};
struct CNRDRAGINIT {
  HWND hwndCnr;
  PRECORDCORE pRecord;  // the record under the pointer, 0 for white space
  LONG x;               // pointer position (window coordinates)
  LONG y;
  LONG cx;  // offset of the pointer from the record's origin
  LONG cy;
};
struct DRAGINFO;
struct CNRDRAGINFO {
  DRAGINFO* pDragInfo;
  PRECORDCORE pRecord;  // the record under the pointer, 0 for white space
};

namespace pm::win::container {

// Fault injection: after `skip` more successful calls, the next `count`
// CM_INSERTRECORD (or container creations) fail. (0, 0) switches it off.
// Record allocation fails through pm::failAllocations.
void failInsertions(std::uint32_t skip, std::uint32_t count);
void failCreations(std::uint32_t skip, std::uint32_t count);

}  // namespace pm::win::container
