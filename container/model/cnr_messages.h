// Ids of the Container Designer: private messages, dialogs, controls, menu
// items, strings and help panels.
#pragma once

// Messages of the designer window and its pages.
#define UM_DESIGNER_LOAD     4397
#define UM_DESIGNER_SHOW     4398
#define UM_DROP_SHOWLISTS    4397  // the Drop Info page to itself
#define UM_PAGE_LOADRECORD   12397
#define UM_DROP_DELETETEMP   12401
#define UM_PAGE_STORERECORDS 12403
#define UM_PAGE_STOREFIELDS  12405
#define UM_PAGE_ENABLE       12412
#define UM_MINIRECORDS       12415
#define UM_PAGES_CLOSE       12425
#define CNR_BKN_PAGESELECTED 130

// Dialogs and controls.
#define CNR_DLG_DESIGNER   6000
#define CNR_ID_NOTEBOOK    6001
#define CNR_DLG_GENERAL    5550
#define CNR_ID_GEN_TEXT    5551
#define CNR_ID_GEN_TITLE   5552
#define CNR_ID_GEN_RESET   5553
#define CNR_ID_GEN_DEFAULT 5554
#define CNR_ID_GEN_HELP    5555
#define CNR_ID_GEN_LABEL   5556
#define CNR_DLG_EXAMPLE    5530
#define CNR_GEN_TITLE_MAX  255

// Menu 1.
#define CNR_MENU_DESIGNER    1
#define CNR_MID_CONTAINER    5000
#define CNR_MID_NEW          5001
#define CNR_MID_OPEN         5002
#define CNR_MID_SAVE         5003
#define CNR_MID_SAVEAS       5004
#define CNR_MID_LINKAGE      5050
#define CNR_MID_INTERNAL     5051
#define CNR_MID_EXTERNAL     5052
#define CNR_MID_HELP         5100
#define CNR_MID_HELPINDEX    5101
#define CNR_MID_GENERALHELP  5102
#define CNR_MID_USINGHELP    5103
#define CNR_MID_PRODUCTINFO  5104
#define CNR_MID_HELPINDEX2   5105
#define CNR_MID_EXAMPLE      5300
#define CNR_MID_SHOWEXAMPLE  5301
#define CNR_MID_CLOSEEXAMPLE 5302

// Strings of ZTCNR.
#define CNR_STR_FILTER          2  // "*.CNR"
#define CNR_STR_TITLE           3  // "Container Designer - (%s)"
#define CNR_STR_UNTITLED        4
#define CNR_STR_OBJECTS         5  // "Container Objects"
#define CNR_STR_INTERNALOBJ     9  // "Internal Object"
#define CNR_STR_ERROR_TITLE     10
#define CNR_STR_DESIGNER        11  // "Container Designer"
#define CNR_STR_NO_HELP         34
#define CNR_STR_COMMON_MODULE   47  // "ZTCOMMON"
#define CNR_STR_NO_BROWSER      48
#define CNR_STR_MENU_STATUS     50
#define CNR_STR_MENU_TAB        51
#define CNR_STR_MENU_TITLE      52
#define CNR_STR_MENU_GROUP      53
#define CNR_STR_MENU_NAME       54
#define CNR_STR_MENU_DESC       55
#define CNR_STR_MENU_FILTER     56
#define CNR_STR_CANNOT_READ     60  // "The file %s holds no container object that can be read."
#define CNR_STR_MESSAGES_TAB    86
#define CNR_STR_EVENTS_TAB      87
#define CNR_STR_MESSAGES_STATUS 88
#define CNR_STR_EVENTS_STATUS   89
#define CNR_STR_NO_CLASS        90
#define CNR_STR_DATA_STATUS     91
#define CNR_STR_DATA_TAB        92
#define CNR_STR_DATA_TITLE      93
#define CNR_STR_DATA_GROUP      94
#define CNR_STR_DATA_NAME       95
#define CNR_STR_DATA_DESC       96
#define CNR_STR_DATA_FILTER     97

// Message vocabulary of the message page.
#define CNR_MSG_BASE      150
#define CNR_MSG_COUNT     8
#define CNR_MSG_DESC_BASE 171
#define CNR_WM_BASE       251
#define CNR_WM_COUNT      105
#define CNR_WM_DESC_BASE  451
#define CNR_EVT_BASE      190
#define CNR_EVT_COUNT     26
#define CNR_EVT_DESC_BASE 221

// Help.
#define CNR_HLP_TABLE    1000
#define CNR_HLP_SUBTABLE 1010
#define CNR_HLP_DESIGNER 8000
#define CNR_HLP_PROFILE  8014
#define CNR_HLP_GENERAL  8049
#define CNR_HLP_DROPINFO 8055
#define CNR_HLP_MENU     9000
#define CNR_HLP_DATA     9050

// The product information dialog's icon.
#define CNR_PTR_DESIGNER 1

// Vocabulary resources (RCDATA of ZTCNR): C flavour, then C++ flavour.
#define CNR_RC_TYPES_C        20
#define CNR_RC_TYPES_CPP      21
#define CNR_RC_FORMATS_C      30
#define CNR_RC_FORMATS_CPP    31
#define CNR_RC_MECHANISMS_C   40
#define CNR_RC_MECHANISMS_CPP 41
