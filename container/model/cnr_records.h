// Records of a container object file.
//
// A container object file holds an ObjHead whose lChildList carries exactly
// one Container. Under it lie the views (ViewInfo, the details view owning its
// DetailColumn list), the items (ContainerItem), the container's drop
// information (DragDropInfo with TypeData and RMFData) and the object links
// (a Process carrying one Step). All records are byte-packed and little-endian;
// link blocks and list heads belong to the record store.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "records/records.h"
#include "records/schema_container.h"

#pragma pack(push, 1)

// Values of Container.lCurrentView (the container control's view flags).
#define CNR_VIEW_TEXT    1
#define CNR_VIEW_NAME    2
#define CNR_VIEW_ICON    4
#define CNR_VIEW_DETAIL  8
#define CNR_VIEW_TREE    64

// Values of ContainerItem.nClassCode.
#define CNR_CLASS_NONE      0
#define CNR_CLASS_PROGRAM   1
#define CNR_CLASS_CONTAINER 3
#define CNR_CLASS_OBJECT    4

// Values of ContainerItem.nDOBSource.
#define CNR_DOB_NONE      0
#define CNR_DOB_DATAFILE  1
#define CNR_DOB_OBJECT    2

// Container.lReservedList1 holds the object link to the container's data object.
typedef struct _Container {
  ZT_FIELDS_CONTAINER(ZT_DECLARE_MEMBER, _)
} Container;

typedef struct _ViewInfo {
  ZT_FIELDS_VIEWINFO(ZT_DECLARE_MEMBER, _)
} ViewInfo;

typedef struct _DetailColumn {
  ZT_FIELDS_DETAILCOLUMN(ZT_DECLARE_MEMBER, _)
} DetailColumn;

typedef struct _ContainerItem {
  ZT_FIELDS_CONTAINERITEM(ZT_DECLARE_MEMBER, _)
} ContainerItem;

typedef struct _DragDropInfo {
  ZT_FIELDS_DRAGDROPINFO(ZT_DECLARE_MEMBER, _)
} DragDropInfo;

typedef struct _TypeData {
  ZT_FIELDS_TYPEDATA(ZT_DECLARE_MEMBER, _)
} TypeData;

typedef struct _RMFData {
  ZT_FIELDS_RMFDATA(ZT_DECLARE_MEMBER, _)
} RMFData;

#pragma pack(pop)

// The structs are declared from the record descriptions from which the schema
// resource is generated, so structs and schema cannot drift; this checks each
// field's place and size once more.
ZT_CHECK_RECORD(Container, ZT_FIELDS_CONTAINER, 1492);
ZT_CHECK_RECORD(ViewInfo, ZT_FIELDS_VIEWINFO, 274);
ZT_CHECK_RECORD(DetailColumn, ZT_FIELDS_DETAILCOLUMN, 763);
ZT_CHECK_RECORD(ContainerItem, ZT_FIELDS_CONTAINERITEM, 1724);
ZT_CHECK_RECORD(DragDropInfo, ZT_FIELDS_DRAGDROPINFO, 200);
ZT_CHECK_RECORD(TypeData, ZT_FIELDS_TYPEDATA, 286);
ZT_CHECK_RECORD(RMFData, ZT_FIELDS_RMFDATA, 400);

// Byte-exact layouts as tabled for the file: a mismatch fails the build.
ZT_LAYOUT(Container, 1492);
ZT_OFFSET(Container, lLink, 0);
ZT_OFFSET(Container, nType, 16);
ZT_OFFSET(Container, lRecID, 18);
ZT_OFFSET(Container, szVersion, 22);
ZT_OFFSET(Container, nRecSize, 26);
ZT_OFFSET(Container, szFrameWindowTitle, 28);
ZT_OFFSET(Container, lPreLogicList, 284);
ZT_OFFSET(Container, lPostLogicList, 292);
ZT_OFFSET(Container, nContStyles_Selection, 300);
ZT_OFFSET(Container, nContStyles_AutoPos, 302);
ZT_OFFSET(Container, nContStyles_ReadOnly, 304);
ZT_OFFSET(Container, nContStyles_VerPtrs, 306);
ZT_OFFSET(Container, nContStyles_MiniRecords, 308);
ZT_OFFSET(Container, nBaseStyles_Visible, 310);
ZT_OFFSET(Container, nBaseStyles_Disabled, 312);
ZT_OFFSET(Container, nBaseStyles_Group, 314);
ZT_OFFSET(Container, nBaseStyles_TabStop, 316);
ZT_OFFSET(Container, nContVertSpacing, 318);
ZT_OFFSET(Container, nBackground, 320);
ZT_OFFSET(Container, nRedValue, 322);
ZT_OFFSET(Container, nGreenValue, 324);
ZT_OFFSET(Container, nBlueValue, 326);
ZT_OFFSET(Container, szBckGrndImage, 328);
ZT_OFFSET(Container, nSupportItemDrag, 584);
ZT_OFFSET(Container, nSupportItemDrop, 586);
ZT_OFFSET(Container, lDropList, 588);
ZT_OFFSET(Container, lCurrentView, 596);
ZT_OFFSET(Container, nIconView, 600);
ZT_OFFSET(Container, lIconViewList, 602);
ZT_OFFSET(Container, nNameView, 610);
ZT_OFFSET(Container, lNameViewList, 612);
ZT_OFFSET(Container, nTextView, 620);
ZT_OFFSET(Container, lTextViewList, 622);
ZT_OFFSET(Container, nTreeView, 630);
ZT_OFFSET(Container, lTreeViewList, 632);
ZT_OFFSET(Container, nDetailView, 640);
ZT_OFFSET(Container, lDetailViewList, 642);
ZT_OFFSET(Container, nHasContTitle, 650);
ZT_OFFSET(Container, szContTitle, 652);
ZT_OFFSET(Container, nTitleReadOnly, 780);
ZT_OFFSET(Container, nTitleSeparator, 782);
ZT_OFFSET(Container, nTitleJustification, 784);
ZT_OFFSET(Container, lMenuObj, 786);
ZT_OFFSET(Container, fHelp, 794);
ZT_OFFSET(Container, szHelpFileName, 796);
ZT_OFFSET(Container, nContainerItemCount, 1052);
ZT_OFFSET(Container, lContainerItemList, 1054);
ZT_OFFSET(Container, nDeltaValue, 1062);
ZT_OFFSET(Container, lInitialCount, 1064);
ZT_OFFSET(Container, nSwapCount, 1068);
ZT_OFFSET(Container, nPopulateInSeparateThread, 1070);
ZT_OFFSET(Container, lMessageList, 1072);
ZT_OFFSET(Container, szDefaultIconName, 1080);
ZT_OFFSET(Container, nReserved1, 1336);
ZT_OFFSET(Container, nReserved2, 1338);
ZT_OFFSET(Container, lReserved1, 1340);
ZT_OFFSET(Container, lReserved2, 1344);
ZT_OFFSET(Container, szReserved1, 1348);
ZT_OFFSET(Container, szReserved2, 1412);
ZT_OFFSET(Container, lReservedList1, 1476);
ZT_OFFSET(Container, lReservedList2, 1484);

ZT_LAYOUT(ViewInfo, 274);
ZT_OFFSET(ViewInfo, lLink, 0);
ZT_OFFSET(ViewInfo, nType, 16);
ZT_OFFSET(ViewInfo, lRecID, 18);
ZT_OFFSET(ViewInfo, szVersion, 22);
ZT_OFFSET(ViewInfo, nRecSize, 26);
ZT_OFFSET(ViewInfo, nBitMapOrIcon, 28);
ZT_OFFSET(ViewInfo, nDisplayFormat, 30);
ZT_OFFSET(ViewInfo, nDisplaySize, 32);
ZT_OFFSET(ViewInfo, szFontName, 34);
ZT_OFFSET(ViewInfo, fFontStyle, 98);
ZT_OFFSET(ViewInfo, nDetailSplitBar, 102);
ZT_OFFSET(ViewInfo, nDetailSplitBarColumn, 104);
ZT_OFFSET(ViewInfo, nDetailDisplayHeadings, 106);
ZT_OFFSET(ViewInfo, nDetailViewColumnCount, 108);
ZT_OFFSET(ViewInfo, lDetailViewColumnList, 110);
ZT_OFFSET(ViewInfo, nReserved1, 118);
ZT_OFFSET(ViewInfo, nReserved2, 120);
ZT_OFFSET(ViewInfo, lReserved1, 122);
ZT_OFFSET(ViewInfo, lReserved2, 126);
ZT_OFFSET(ViewInfo, szReserved1, 130);
ZT_OFFSET(ViewInfo, szReserved2, 194);
ZT_OFFSET(ViewInfo, lReservedList1, 258);
ZT_OFFSET(ViewInfo, lReservedList2, 266);

ZT_LAYOUT(DetailColumn, 763);
ZT_OFFSET(DetailColumn, lLink, 0);
ZT_OFFSET(DetailColumn, nType, 16);
ZT_OFFSET(DetailColumn, lRecID, 18);
ZT_OFFSET(DetailColumn, szVersion, 22);
ZT_OFFSET(DetailColumn, nRecSize, 26);
ZT_OFFSET(DetailColumn, nInvisible, 28);
ZT_OFFSET(DetailColumn, nVerticalSeparator, 30);
ZT_OFFSET(DetailColumn, nHorizontalSeparator, 32);
ZT_OFFSET(DetailColumn, nHeadingVerticalAlignment, 34);
ZT_OFFSET(DetailColumn, nHeadingHorizontalAlignment, 36);
ZT_OFFSET(DetailColumn, nHeadingType, 38);
ZT_OFFSET(DetailColumn, nSpecialColumnFlag, 40);
ZT_OFFSET(DetailColumn, szHeadingData, 42);
ZT_OFFSET(DetailColumn, nHeadingReadOnly, 298);
ZT_OFFSET(DetailColumn, nDataType, 300);
ZT_OFFSET(DetailColumn, nDataVerticalAlignment, 302);
ZT_OFFSET(DetailColumn, nDataHorizontalAlignment, 304);
ZT_OFFSET(DetailColumn, nDataReadOnly, 306);
ZT_OFFSET(DetailColumn, szDOBFileName, 308);
ZT_OFFSET(DetailColumn, szDOBStructureName, 564);
ZT_OFFSET(DetailColumn, szDOBMemberName, 628);
ZT_OFFSET(DetailColumn, cValidateType, 692);
ZT_OFFSET(DetailColumn, szUserDefinedEditMask, 693);
ZT_OFFSET(DetailColumn, lReservedList1, 743);
ZT_OFFSET(DetailColumn, lReservedList2, 751);
ZT_OFFSET(DetailColumn, nReserved1, 759);
ZT_OFFSET(DetailColumn, nReserved2, 761);

ZT_LAYOUT(ContainerItem, 1724);
ZT_OFFSET(ContainerItem, lLink, 0);
ZT_OFFSET(ContainerItem, nType, 16);
ZT_OFFSET(ContainerItem, lRecID, 18);
ZT_OFFSET(ContainerItem, szVersion, 22);
ZT_OFFSET(ContainerItem, nRecSize, 26);
ZT_OFFSET(ContainerItem, nClassCode, 28);
ZT_OFFSET(ContainerItem, szClassName, 30);
ZT_OFFSET(ContainerItem, nItemNumber, 94);
ZT_OFFSET(ContainerItem, lOpnActObj, 96);
ZT_OFFSET(ContainerItem, nDOBSource, 104);
ZT_OFFSET(ContainerItem, lDatSrcObj, 106);
ZT_OFFSET(ContainerItem, lCnrChildList, 114);
ZT_OFFSET(ContainerItem, szLabel, 122);
ZT_OFFSET(ContainerItem, szText, 378);
ZT_OFFSET(ContainerItem, szName, 506);
ZT_OFFSET(ContainerItem, szIcon, 634);
ZT_OFFSET(ContainerItem, nHasBitmap, 762);
ZT_OFFSET(ContainerItem, szBitmapName, 764);
ZT_OFFSET(ContainerItem, nHasIcon, 1020);
ZT_OFFSET(ContainerItem, szIconName, 1022);
ZT_OFFSET(ContainerItem, lMessageList, 1278);
ZT_OFFSET(ContainerItem, lMenuObj, 1286);
ZT_OFFSET(ContainerItem, lDropList, 1294);
ZT_OFFSET(ContainerItem, lDragList, 1302);
ZT_OFFSET(ContainerItem, fHelp, 1310);
ZT_OFFSET(ContainerItem, szHelpFileName, 1312);
ZT_OFFSET(ContainerItem, nReserved1, 1568);
ZT_OFFSET(ContainerItem, nReserved2, 1570);
ZT_OFFSET(ContainerItem, lReserved1, 1572);
ZT_OFFSET(ContainerItem, lReserved2, 1576);
ZT_OFFSET(ContainerItem, szReserved1, 1580);
ZT_OFFSET(ContainerItem, szReserved2, 1644);
ZT_OFFSET(ContainerItem, lReservedList1, 1708);
ZT_OFFSET(ContainerItem, lReservedList2, 1716);

ZT_LAYOUT(DragDropInfo, 200);
ZT_OFFSET(DragDropInfo, lLink, 0);
ZT_OFFSET(DragDropInfo, nType, 16);
ZT_OFFSET(DragDropInfo, lRecID, 18);
ZT_OFFSET(DragDropInfo, szVersion, 22);
ZT_OFFSET(DragDropInfo, nRecSize, 26);
ZT_OFFSET(DragDropInfo, lTypeList, 28);
ZT_OFFSET(DragDropInfo, lRmfList, 36);
ZT_OFFSET(DragDropInfo, nReserved1, 44);
ZT_OFFSET(DragDropInfo, nReserved2, 46);
ZT_OFFSET(DragDropInfo, lReserved1, 48);
ZT_OFFSET(DragDropInfo, lReserved2, 52);
ZT_OFFSET(DragDropInfo, szReserved1, 56);
ZT_OFFSET(DragDropInfo, szReserved2, 120);
ZT_OFFSET(DragDropInfo, lReservedList1, 184);
ZT_OFFSET(DragDropInfo, lReservedList2, 192);

ZT_LAYOUT(TypeData, 286);
ZT_OFFSET(TypeData, lLink, 0);
ZT_OFFSET(TypeData, nType, 16);
ZT_OFFSET(TypeData, lRecID, 18);
ZT_OFFSET(TypeData, szVersion, 22);
ZT_OFFSET(TypeData, nRecSize, 26);
ZT_OFFSET(TypeData, szType, 28);
ZT_OFFSET(TypeData, fUserDef, 128);
ZT_OFFSET(TypeData, nReserved1, 130);
ZT_OFFSET(TypeData, nReserved2, 132);
ZT_OFFSET(TypeData, lReserved1, 134);
ZT_OFFSET(TypeData, lReserved2, 138);
ZT_OFFSET(TypeData, szReserved1, 142);
ZT_OFFSET(TypeData, szReserved2, 206);
ZT_OFFSET(TypeData, lReservedList1, 270);
ZT_OFFSET(TypeData, lReservedList2, 278);

ZT_LAYOUT(RMFData, 400);
ZT_OFFSET(RMFData, lLink, 0);
ZT_OFFSET(RMFData, nType, 16);
ZT_OFFSET(RMFData, lRecID, 18);
ZT_OFFSET(RMFData, szVersion, 22);
ZT_OFFSET(RMFData, nRecSize, 26);
ZT_OFFSET(RMFData, szFormat, 28);
ZT_OFFSET(RMFData, szMechanism, 128);
ZT_OFFSET(RMFData, nOperLink, 228);
ZT_OFFSET(RMFData, nOperMove, 230);
ZT_OFFSET(RMFData, nOperCopy, 232);
ZT_OFFSET(RMFData, nOperUnknown, 234);
ZT_OFFSET(RMFData, lActionObj, 236);
ZT_OFFSET(RMFData, nReserved1, 244);
ZT_OFFSET(RMFData, nReserved2, 246);
ZT_OFFSET(RMFData, lReserved1, 248);
ZT_OFFSET(RMFData, lReserved2, 252);
ZT_OFFSET(RMFData, szReserved1, 256);
ZT_OFFSET(RMFData, szReserved2, 320);
ZT_OFFSET(RMFData, lReservedList1, 384);
ZT_OFFSET(RMFData, lReservedList2, 392);

