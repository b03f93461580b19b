// Field descriptions of the Container Designer's own records and its
// record schema (the eleven records of a container object file).
//
// The structs themselves belong to the designer; they check themselves
// against these descriptions with ZT_CHECK_RECORD, e.g.
//   ZT_CHECK_RECORD(Container, ZT_FIELDS_CONTAINER, 1492);
#pragma once

#include <cstddef>
#include <vector>

#include "records/records.h"
#include "records/schema.h"

// Prefix of the designer records: common prefix, szVersion, nRecSize.
#define ZT_FIELDS_DESIGNER_PREFIX(X, a) \
  ZT_FIELDS_PREFIX(X, a)                \
  X(a, STRING, szVersion, 22, 4)        \
  X(a, SHORT, nRecSize, 26, 0)

// The reserved block closing most designer records (156 bytes from `base`).
#define ZT_FIELDS_RESERVED_BLOCK(X, a, base)  \
  X(a, SHORT, nReserved1, (base), 0)          \
  X(a, SHORT, nReserved2, (base) + 2, 0)      \
  X(a, LONG, lReserved1, (base) + 4, 0)       \
  X(a, LONG, lReserved2, (base) + 8, 0)       \
  X(a, STRING, szReserved1, (base) + 12, 64)  \
  X(a, STRING, szReserved2, (base) + 76, 64)  \
  X(a, LIST, lReservedList1, (base) + 140, 0) \
  X(a, LIST, lReservedList2, (base) + 148, 0)

// Each entry's offset must equal the previous offset plus the previous size, so widening or
// inserting a field means renumbering every later entry, the base of the reserved block and the
// record size. The five view switches show the pattern: a SHORT at 600 is followed by its list at
// 602, and the next pair starts at 610. The tail works out as 1080 + 256 = 1336 for the block and
// 1336 + 156 = 1492 for the record.
#define ZT_FIELDS_CONTAINER(X, a)                 \
  ZT_FIELDS_DESIGNER_PREFIX(X, a)                 \
  X(a, STRING, szFrameWindowTitle, 28, 256)       \
  X(a, LIST, lPreLogicList, 284, 0)               \
  X(a, LIST, lPostLogicList, 292, 0)              \
  X(a, SHORT, nContStyles_Selection, 300, 0)      \
  X(a, SHORT, nContStyles_AutoPos, 302, 0)        \
  X(a, SHORT, nContStyles_ReadOnly, 304, 0)       \
  X(a, SHORT, nContStyles_VerPtrs, 306, 0)        \
  X(a, SHORT, nContStyles_MiniRecords, 308, 0)    \
  X(a, SHORT, nBaseStyles_Visible, 310, 0)        \
  X(a, SHORT, nBaseStyles_Disabled, 312, 0)       \
  X(a, SHORT, nBaseStyles_Group, 314, 0)          \
  X(a, SHORT, nBaseStyles_TabStop, 316, 0)        \
  X(a, SHORT, nContVertSpacing, 318, 0)           \
  X(a, SHORT, nBackground, 320, 0)                \
  X(a, SHORT, nRedValue, 322, 0)                  \
  X(a, SHORT, nGreenValue, 324, 0)                \
  X(a, SHORT, nBlueValue, 326, 0)                 \
  X(a, STRING, szBckGrndImage, 328, 256)          \
  X(a, SHORT, nSupportItemDrag, 584, 0)           \
  X(a, SHORT, nSupportItemDrop, 586, 0)           \
  X(a, LIST, lDropList, 588, 0)                   \
  X(a, LONG, lCurrentView, 596, 0)                \
  X(a, SHORT, nIconView, 600, 0)                  \
  X(a, LIST, lIconViewList, 602, 0)               \
  X(a, SHORT, nNameView, 610, 0)                  \
  X(a, LIST, lNameViewList, 612, 0)               \
  X(a, SHORT, nTextView, 620, 0)                  \
  X(a, LIST, lTextViewList, 622, 0)               \
  X(a, SHORT, nTreeView, 630, 0)                  \
  X(a, LIST, lTreeViewList, 632, 0)               \
  X(a, SHORT, nDetailView, 640, 0)                \
  X(a, LIST, lDetailViewList, 642, 0)             \
  X(a, SHORT, nHasContTitle, 650, 0)              \
  X(a, STRING, szContTitle, 652, 128)             \
  X(a, SHORT, nTitleReadOnly, 780, 0)             \
  X(a, SHORT, nTitleSeparator, 782, 0)            \
  X(a, SHORT, nTitleJustification, 784, 0)        \
  X(a, LIST, lMenuObj, 786, 0)                    \
  X(a, SHORT, fHelp, 794, 0)                      \
  X(a, STRING, szHelpFileName, 796, 256)          \
  X(a, SHORT, nContainerItemCount, 1052, 0)       \
  X(a, LIST, lContainerItemList, 1054, 0)         \
  X(a, SHORT, nDeltaValue, 1062, 0)               \
  X(a, LONG, lInitialCount, 1064, 0)              \
  X(a, SHORT, nSwapCount, 1068, 0)                \
  X(a, SHORT, nPopulateInSeparateThread, 1070, 0) \
  X(a, LIST, lMessageList, 1072, 0)               \
  X(a, STRING, szDefaultIconName, 1080, 256)      \
  ZT_FIELDS_RESERVED_BLOCK(X, a, 1336)

// fFontStyle is a LONG although its prefix matches SHORT flags elsewhere; it fills 98 to 101,
// which is why the next field starts at 102. The column list is described only as a list head at
// 110: the schema carries no element type for it. The reserved block begins right behind that
// head, at 110 + 8 = 118, and ends the record at 274.
#define ZT_FIELDS_VIEWINFO(X, a)              \
  ZT_FIELDS_DESIGNER_PREFIX(X, a)             \
  X(a, SHORT, nBitMapOrIcon, 28, 0)           \
  X(a, SHORT, nDisplayFormat, 30, 0)          \
  X(a, SHORT, nDisplaySize, 32, 0)            \
  X(a, STRING, szFontName, 34, 64)            \
  X(a, LONG, fFontStyle, 98, 0)               \
  X(a, SHORT, nDetailSplitBar, 102, 0)        \
  X(a, SHORT, nDetailSplitBarColumn, 104, 0)  \
  X(a, SHORT, nDetailDisplayHeadings, 106, 0) \
  X(a, SHORT, nDetailViewColumnCount, 108, 0) \
  X(a, LIST, lDetailViewColumnList, 110, 0)   \
  ZT_FIELDS_RESERVED_BLOCK(X, a, 118)

// The four heads from lMessageList to lDragList lie back to back at 1278, 1286, 1294 and 1302,
// which listHeadsFit allows because each begins exactly where the last one ends. The LIST kind is
// what puts an offset into listOffsets; described as a STRING of width 8, a head would keep the
// layout intact but no longer be known as a list. The record ends at 1568 + 156 = 1724.
#define ZT_FIELDS_CONTAINERITEM(X, a)     \
  ZT_FIELDS_DESIGNER_PREFIX(X, a)         \
  X(a, SHORT, nClassCode, 28, 0)          \
  X(a, STRING, szClassName, 30, 64)       \
  X(a, SHORT, nItemNumber, 94, 0)         \
  X(a, LIST, lOpnActObj, 96, 0)           \
  X(a, SHORT, nDOBSource, 104, 0)         \
  X(a, LIST, lDatSrcObj, 106, 0)          \
  X(a, LIST, lCnrChildList, 114, 0)       \
  X(a, STRING, szLabel, 122, 256)         \
  X(a, STRING, szText, 378, 128)          \
  X(a, STRING, szName, 506, 128)          \
  X(a, STRING, szIcon, 634, 128)          \
  X(a, SHORT, nHasBitmap, 762, 0)         \
  X(a, STRING, szBitmapName, 764, 256)    \
  X(a, SHORT, nHasIcon, 1020, 0)          \
  X(a, STRING, szIconName, 1022, 256)     \
  X(a, LIST, lMessageList, 1278, 0)       \
  X(a, LIST, lMenuObj, 1286, 0)           \
  X(a, LIST, lDropList, 1294, 0)          \
  X(a, LIST, lDragList, 1302, 0)          \
  X(a, SHORT, fHelp, 1310, 0)             \
  X(a, STRING, szHelpFileName, 1312, 256) \
  ZT_FIELDS_RESERVED_BLOCK(X, a, 1568)

// This record closes with its own 20-byte tail, lists first and numbers last, in place of the
// shared reserved block. The single byte of cValidateType at 692 and the 50-byte mask at 693 push
// the list heads to the odd offsets 743 and 751. A struct for it therefore has to be byte-packed:
// alignment padding would move these fields and fail ZT_CHECK_RECORD. The end is 759 + 2 + 2 =
// 763.
#define ZT_FIELDS_DETAILCOLUMN(X, a)              \
  ZT_FIELDS_DESIGNER_PREFIX(X, a)                 \
  X(a, SHORT, nInvisible, 28, 0)                  \
  X(a, SHORT, nVerticalSeparator, 30, 0)          \
  X(a, SHORT, nHorizontalSeparator, 32, 0)        \
  X(a, SHORT, nHeadingVerticalAlignment, 34, 0)   \
  X(a, SHORT, nHeadingHorizontalAlignment, 36, 0) \
  X(a, SHORT, nHeadingType, 38, 0)                \
  X(a, SHORT, nSpecialColumnFlag, 40, 0)          \
  X(a, STRING, szHeadingData, 42, 256)            \
  X(a, SHORT, nHeadingReadOnly, 298, 0)           \
  X(a, SHORT, nDataType, 300, 0)                  \
  X(a, SHORT, nDataVerticalAlignment, 302, 0)     \
  X(a, SHORT, nDataHorizontalAlignment, 304, 0)   \
  X(a, SHORT, nDataReadOnly, 306, 0)              \
  X(a, STRING, szDOBFileName, 308, 256)           \
  X(a, STRING, szDOBStructureName, 564, 64)       \
  X(a, STRING, szDOBMemberName, 628, 64)          \
  X(a, CHAR, cValidateType, 692, 0)               \
  X(a, STRING, szUserDefinedEditMask, 693, 50)    \
  X(a, LIST, lReservedList1, 743, 0)              \
  X(a, LIST, lReservedList2, 751, 0)              \
  X(a, SHORT, nReserved1, 759, 0)                 \
  X(a, SHORT, nReserved2, 761, 0)

// With base 44 the block's own lists fall at 184 and 192, so the list offsets are 28, 36, 184 and
// 192. The last head ends at 200, exactly the record size, which still counts as inside the
// record.
#define ZT_FIELDS_DRAGDROPINFO(X, a) \
  ZT_FIELDS_DESIGNER_PREFIX(X, a)    \
  X(a, LIST, lTypeList, 28, 0)       \
  X(a, LIST, lRmfList, 36, 0)        \
  ZT_FIELDS_RESERVED_BLOCK(X, a, 44)

// The 100-byte string ends at 128 and the flag at 130, which is the base of the block. In the
// resource szType has count 100 and unit 1, so a reader computes its size as 100 * 1.
#define ZT_FIELDS_TYPEDATA(X, a)  \
  ZT_FIELDS_DESIGNER_PREFIX(X, a) \
  X(a, STRING, szType, 28, 100)   \
  X(a, SHORT, fUserDef, 128, 0)   \
  ZT_FIELDS_RESERVED_BLOCK(X, a, 130)

// Four SHORTs from 228 take 8 bytes and put lActionObj at 236. The block's lists land at 244 + 140
// = 384 and 244 + 148 = 392, and the record ends at 400.
#define ZT_FIELDS_RMFDATA(X, a)       \
  ZT_FIELDS_DESIGNER_PREFIX(X, a)     \
  X(a, STRING, szFormat, 28, 100)     \
  X(a, STRING, szMechanism, 128, 100) \
  X(a, SHORT, nOperLink, 228, 0)      \
  X(a, SHORT, nOperMove, 230, 0)      \
  X(a, SHORT, nOperCopy, 232, 0)      \
  X(a, SHORT, nOperUnknown, 234, 0)   \
  X(a, LIST, lActionObj, 236, 0)      \
  ZT_FIELDS_RESERVED_BLOCK(X, a, 244)

namespace ztrec {

// Each line pairs a field table with a type number and a size typed by hand; the contiguity check
// fails the build when that size differs from the sum of the fields. Defining a description does
// not publish it: a record reaches the resource only through kContainerSchema below. Type numbers
// there must stay distinct, since parseSchemaBlob refuses a resource that gives one twice.
ZT_DEFINE_RECORD_DESC(kContainerDesc, Container, ZT_TYPE_CONTAINER, 1492, ZT_FIELDS_CONTAINER)
ZT_DEFINE_RECORD_DESC(kViewInfoDesc, ViewInfo, ZT_TYPE_VIEWINFO, 274, ZT_FIELDS_VIEWINFO)
ZT_DEFINE_RECORD_DESC(kContainerItemDesc, ContainerItem, ZT_TYPE_CONTAINERITEM, 1724, ZT_FIELDS_CONTAINERITEM)
ZT_DEFINE_RECORD_DESC(kDetailColumnDesc, DetailColumn, ZT_TYPE_DETAILCOLUMN, 763, ZT_FIELDS_DETAILCOLUMN)
ZT_DEFINE_RECORD_DESC(kDragDropInfoDesc, DragDropInfo, ZT_TYPE_DRAGDROPINFO, 200, ZT_FIELDS_DRAGDROPINFO)
ZT_DEFINE_RECORD_DESC(kRMFDataDesc, RMFData, ZT_TYPE_RMFDATA, 400, ZT_FIELDS_RMFDATA)
ZT_DEFINE_RECORD_DESC(kTypeDataDesc, TypeData, ZT_TYPE_TYPEDATA, 286, ZT_FIELDS_TYPEDATA)

// The records of the Container Designer's schema, in resource order.
inline constexpr const RecordDesc* kContainerSchema[] = {
    &kObjHeadDesc,       &kStepDesc,         &kProcessDesc,      &kBrowserDesc, &kContainerDesc, &kViewInfoDesc,
    &kContainerItemDesc, &kDetailColumnDesc, &kDragDropInfoDesc, &kRMFDataDesc, &kTypeDataDesc};

// The Container Designer's record-schema resource (its RCDATA 1).
std::vector<std::byte> containerSchemaBlob();

}  // namespace ztrec
