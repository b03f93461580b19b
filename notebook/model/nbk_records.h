// Records of a notebook object file: the Notebook (the only element of
// ObjHead.lChildList) and its Page records (Notebook.lPagesList, tab order).
// Byte-packed and little-endian; link blocks and list heads belong to the
// record store.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "records/records.h"
#include "records/schema_notebook.h"

#pragma pack(push, 1)

// Colour fields holding this value use the system default of their attribute.
#define NBK_COLOR_DEFAULT 1000

// Notebook.lReservedList holds the data-object link (one Process).
typedef struct _Notebook {
  ZT_FIELDS_NOTEBOOK(ZT_DECLARE_MEMBER, _)
} Notebook;

// Page.nReserved1: its low byte is the linkage of the page's panel, 'E' or 'I'.
typedef struct _Page {
  ZT_FIELDS_PAGE(ZT_DECLARE_MEMBER, _)
} Page;

#pragma pack(pop)

// The editable block of a page runs from nTabClassification through nReserved1.
#define NBK_PAGE_EDIT_OFFSET 34
#define NBK_PAGE_EDIT_SIZE   712

// The structs are declared from the record descriptions from which the schema
// resource is generated, so structs and schema cannot drift; this checks each
// field's place and size once more.
ZT_CHECK_RECORD(Notebook, ZT_FIELDS_NOTEBOOK, 518);
ZT_CHECK_RECORD(Page, ZT_FIELDS_PAGE, 828);

// Byte-exact layouts as tabled for the file: a mismatch fails the build.
ZT_LAYOUT(Notebook, 518);
ZT_OFFSET(Notebook, lLink, 0);
ZT_OFFSET(Notebook, nType, 16);
ZT_OFFSET(Notebook, lRecID, 18);
ZT_OFFSET(Notebook, szVersion, 22);
ZT_OFFSET(Notebook, szFrameWindowTitle, 26);
ZT_OFFSET(Notebook, nBackPage, 282);
ZT_OFFSET(Notebook, nMajorTab, 284);
ZT_OFFSET(Notebook, nVisible, 286);
ZT_OFFSET(Notebook, nGroup, 288);
ZT_OFFSET(Notebook, nDisabled, 290);
ZT_OFFSET(Notebook, nTabStop, 292);
ZT_OFFSET(Notebook, nTabType, 294);
ZT_OFFSET(Notebook, nBindStyle, 296);
ZT_OFFSET(Notebook, nTabJustification, 298);
ZT_OFFSET(Notebook, nStatusJustification, 300);
ZT_OFFSET(Notebook, nPageCount, 302);
ZT_OFFSET(Notebook, lPagesList, 304);
ZT_OFFSET(Notebook, nSize, 312);
ZT_OFFSET(Notebook, nX, 314);
ZT_OFFSET(Notebook, nY, 316);
ZT_OFFSET(Notebook, nWidth, 318);
ZT_OFFSET(Notebook, nHeight, 320);
ZT_OFFSET(Notebook, szFontName, 322);
ZT_OFFSET(Notebook, fFontStyle, 386);
ZT_OFFSET(Notebook, lNoteBookOutLineColor, 390);
ZT_OFFSET(Notebook, lNoteBookWinBackColor, 394);
ZT_OFFSET(Notebook, lSelectionCursorColor, 398);
ZT_OFFSET(Notebook, lStatusLineTextColor, 402);
ZT_OFFSET(Notebook, lMajorTabBackColor, 406);
ZT_OFFSET(Notebook, lMajorTabTextColor, 410);
ZT_OFFSET(Notebook, lMinorTabBackColor, 414);
ZT_OFFSET(Notebook, lMinorTabTextColor, 418);
ZT_OFFSET(Notebook, lNoteBookPageBackColor, 422);
ZT_OFFSET(Notebook, nReserved1, 426);
ZT_OFFSET(Notebook, nReserved2, 428);
ZT_OFFSET(Notebook, lReserved1, 430);
ZT_OFFSET(Notebook, lReserved2, 434);
ZT_OFFSET(Notebook, szReserved, 438);
ZT_OFFSET(Notebook, lReservedList, 502);
ZT_OFFSET(Notebook, lMessageList, 510);

ZT_LAYOUT(Page, 828);
ZT_OFFSET(Page, lLink, 0);
ZT_OFFSET(Page, nType, 16);
ZT_OFFSET(Page, lRecID, 18);
ZT_OFFSET(Page, szVersion, 22);
ZT_OFFSET(Page, lPnlObjectList, 26);
ZT_OFFSET(Page, nTabClassification, 34);
ZT_OFFSET(Page, szQualifiedPnlName, 36);
ZT_OFFSET(Page, szPnlName, 292);
ZT_OFFSET(Page, nTabTextType, 356);
ZT_OFFSET(Page, szTabTextOrBitmapName, 358);
ZT_OFFSET(Page, nHasStatusText, 614);
ZT_OFFSET(Page, szStatusLineText, 616);
ZT_OFFSET(Page, nReserved1, 744);
ZT_OFFSET(Page, nReserved2, 746);
ZT_OFFSET(Page, lReserved1, 748);
ZT_OFFSET(Page, lReserved2, 752);
ZT_OFFSET(Page, szReserved, 756);
ZT_OFFSET(Page, lReservedList, 820);

static_assert(NBK_PAGE_EDIT_OFFSET + NBK_PAGE_EDIT_SIZE == offsetof(Page, nReserved2));

// The pages page keeps the editable block at offset 80 of its container
// record; these are the places it relies on.
#define NBK_PAGE_NODE_BLOCK 80
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, szQualifiedPnlName) - NBK_PAGE_EDIT_OFFSET == 82);
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, szPnlName) - NBK_PAGE_EDIT_OFFSET == 338);
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, nHasStatusText) - NBK_PAGE_EDIT_OFFSET == 660);
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, nReserved1) - NBK_PAGE_EDIT_OFFSET == 790);
