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
#define CNR_VIEW_TEXT   1
#define CNR_VIEW_NAME   2
#define CNR_VIEW_ICON   4
#define CNR_VIEW_DETAIL 8
#define CNR_VIEW_TREE   64

// Values of ContainerItem.nClassCode.
#define CNR_CLASS_NONE      0
#define CNR_CLASS_PROGRAM   1
#define CNR_CLASS_CONTAINER 3
#define CNR_CLASS_OBJECT    4

// Values of ContainerItem.nDOBSource.
#define CNR_DOB_NONE     0
#define CNR_DOB_DATAFILE 1
#define CNR_DOB_OBJECT   2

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

// The byte-exact layouts tabled for the file are checked, as an independent
// second source, by tests/recordstore/designer_layouts_test.cpp.
