// The product information dialog (1050): the edition's product line with the
// component's name, the version of the caller's program file and its icon.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/win.h"

#pragma pack(push, 1)
typedef struct _AboutBlock {
  HMODULE hmodCaller;     // the caller's module: its icon and the file whose version is shown
  char szComponent[150];  // e.g. "Container Designer"
  USHORT usIconId;        // pointer resource in hmodCaller, 0 = no icon
} AboutBlock;
#pragma pack(pop)
ZT_LAYOUT(AboutBlock, 156);
typedef AboutBlock* PABOUTBLOCK;

#define DLG_ABOUT         1050
#define IDB_ABOUT_OK      1
#define IDT_ABOUT_MARK    1051
#define IDT_ABOUT_PRODUCT 1052
#define IDT_ABOUT_VERSION 1053
#define IDI_ABOUT_ICON    1060

#define IDS_ABOUT_VERSION    73
#define IDS_ABOUT_DYL        150
#define IDS_ABOUT_DYL_MARK   151
#define IDS_ABOUT_COBOL      154
#define IDS_ABOUT_COBOL_MARK 155
#define IDS_ABOUT_LUM        157
#define IDS_ABOUT_LUM_MARK   158
#define IDS_ABOUT_MODYL      160
#define IDS_ABOUT_MODYL_MARK 161
#define IDS_ABOUT_CPP        235
#define IDS_ABOUT_CPP_MARK   236

ZTEXPORT ULONG ztInvokeAboutBox(HWND hwndOwner, PABOUTBLOCK pBlock);
ZTEXPORT MRESULT ztAboutMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
