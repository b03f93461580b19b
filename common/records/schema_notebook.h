// Field descriptions of the Notebook Designer's own records and its record
// schema (Page, Step, ObjHead, Process, Browser, Notebook, in that order).
//
// The structs themselves belong to the designer; they check themselves
// against these descriptions with ZT_CHECK_RECORD, e.g.
//   ZT_CHECK_RECORD(Notebook, ZT_FIELDS_NOTEBOOK, 518);
#pragma once

#include <cstddef>
#include <vector>

#include "records/records.h"
#include "records/schema.h"

// Two X-macro lists give the byte layout of the Notebook and Page records, and the definitions
// below turn each list into a descriptor that also carries the record type and total size. One
// array then puts these two in sequence with four other descriptors. An entry reads kind, field,
// byte offset, width; the width is given for STRING fields and is 0 for the other kinds. Because a
// struct is checked against the same list that builds its descriptor, a field change has to be
// made in the struct, the list and the total together.
#define ZT_FIELDS_NOTEBOOK(X, a)             \
  ZT_FIELDS_PREFIX(X, a)                     \
  X(a, STRING, szVersion, 22, 4)             \
  X(a, STRING, szFrameWindowTitle, 26, 256)  \
  X(a, SHORT, nBackPage, 282, 0)             \
  X(a, SHORT, nMajorTab, 284, 0)             \
  X(a, SHORT, nVisible, 286, 0)              \
  X(a, SHORT, nGroup, 288, 0)                \
  X(a, SHORT, nDisabled, 290, 0)             \
  X(a, SHORT, nTabStop, 292, 0)              \
  X(a, SHORT, nTabType, 294, 0)              \
  X(a, SHORT, nBindStyle, 296, 0)            \
  X(a, SHORT, nTabJustification, 298, 0)     \
  X(a, SHORT, nStatusJustification, 300, 0)  \
  X(a, SHORT, nPageCount, 302, 0)            \
  X(a, LIST, lPagesList, 304, 0)             \
  X(a, SHORT, nSize, 312, 0)                 \
  X(a, SHORT, nX, 314, 0)                    \
  X(a, SHORT, nY, 316, 0)                    \
  X(a, SHORT, nWidth, 318, 0)                \
  X(a, SHORT, nHeight, 320, 0)               \
  X(a, STRING, szFontName, 322, 64)          \
  X(a, LONG, fFontStyle, 386, 0)             \
  X(a, LONG, lNoteBookOutLineColor, 390, 0)  \
  X(a, LONG, lNoteBookWinBackColor, 394, 0)  \
  X(a, LONG, lSelectionCursorColor, 398, 0)  \
  X(a, LONG, lStatusLineTextColor, 402, 0)   \
  X(a, LONG, lMajorTabBackColor, 406, 0)     \
  X(a, LONG, lMajorTabTextColor, 410, 0)     \
  X(a, LONG, lMinorTabBackColor, 414, 0)     \
  X(a, LONG, lMinorTabTextColor, 418, 0)     \
  X(a, LONG, lNoteBookPageBackColor, 422, 0) \
  X(a, SHORT, nReserved1, 426, 0)            \
  X(a, SHORT, nReserved2, 428, 0)            \
  X(a, LONG, lReserved1, 430, 0)             \
  X(a, LONG, lReserved2, 434, 0)             \
  X(a, STRING, szReserved, 438, 64)          \
  X(a, LIST, lReservedList, 502, 0)          \
  X(a, LIST, lMessageList, 510, 0)

// Fields follow each other without padding, so an offset is the previous offset plus that field's
// width: SHORT takes 2 bytes, LONG 4 and LIST 8. For example, szQualifiedPnlName starts at 36, and
// 36 + 256 = 292 is where szPnlName begins; the last list at 820 ends the record at 828. Widening
// or inserting a field means renumbering everything behind it.
#define ZT_FIELDS_PAGE(X, a)                    \
  ZT_FIELDS_PREFIX(X, a)                        \
  X(a, STRING, szVersion, 22, 4)                \
  X(a, LIST, lPnlObjectList, 26, 0)             \
  X(a, SHORT, nTabClassification, 34, 0)        \
  X(a, STRING, szQualifiedPnlName, 36, 256)     \
  X(a, STRING, szPnlName, 292, 64)              \
  X(a, SHORT, nTabTextType, 356, 0)             \
  X(a, STRING, szTabTextOrBitmapName, 358, 256) \
  X(a, SHORT, nHasStatusText, 614, 0)           \
  X(a, STRING, szStatusLineText, 616, 128)      \
  X(a, SHORT, nReserved1, 744, 0)               \
  X(a, SHORT, nReserved2, 746, 0)               \
  X(a, LONG, lReserved1, 748, 0)                \
  X(a, LONG, lReserved2, 752, 0)                \
  X(a, STRING, szReserved, 756, 64)             \
  X(a, LIST, lReservedList, 820, 0)

namespace ztrec {

// The size has to match the end of the field list: lMessageList at 510 plus 8 bytes makes 518.
// Sequence does not matter among these definitions, since the array below sets it by pointer:
// kNotebookDesc is defined first but listed last.
ZT_DEFINE_RECORD_DESC(kNotebookDesc, Notebook, ZT_TYPE_NOTEBOOK, 518, ZT_FIELDS_NOTEBOOK)
ZT_DEFINE_RECORD_DESC(kPageDesc, Page, ZT_TYPE_PAGE, 828, ZT_FIELDS_PAGE)

// The records of the Notebook Designer's schema, in resource order.
inline constexpr const RecordDesc* kNotebookSchema[] = {&kPageDesc,    &kStepDesc,    &kObjHeadDesc,
                                                        &kProcessDesc, &kBrowserDesc, &kNotebookDesc};

// The Notebook Designer's record-schema resource (its RCDATA 1).
std::vector<std::byte> notebookSchemaBlob();

}  // namespace ztrec
