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

// The byte-exact layouts tabled for the file are checked, as an independent
// second source, by tests/recordstore/designer_layouts_test.cpp.
static_assert(NBK_PAGE_EDIT_OFFSET + NBK_PAGE_EDIT_SIZE == offsetof(Page, nReserved2));

// The pages page keeps the editable block at offset 80 of its container
// record; these are the places it relies on.
#define NBK_PAGE_NODE_BLOCK 80
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, szQualifiedPnlName) - NBK_PAGE_EDIT_OFFSET == 82);
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, szPnlName) - NBK_PAGE_EDIT_OFFSET == 338);
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, nHasStatusText) - NBK_PAGE_EDIT_OFFSET == 660);
static_assert(NBK_PAGE_NODE_BLOCK + offsetof(Page, nReserved1) - NBK_PAGE_EDIT_OFFSET == 790);
