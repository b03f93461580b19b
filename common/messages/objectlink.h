// The object link dialog: choose the kind of an object, then create, edit or
// find the object linked (dialog 1250 modal, dialog 1200 as a notebook page),
// and the dialog that asks for the name of a user message (dialog 1300).
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/win.h"

#define LINK_KIND_MAX 40

#pragma pack(push, 1)
// One kind the caller offers.
typedef struct _LinkKind {
  char szText[64];     // display text
  char szFilters[60];  // patterns, each ended by ";" ("*.EXE;*.COM;")
  USHORT usKind;       // LINK_KIND_OBJECT or LINK_KIND_PLAINFILE
} LinkKind;

typedef struct _LinkBlock {
  HWND hwndWorkbench;      // workbench main window, handed to the designers
  HWND hwndNotify;         // page mode: told of UM_LINK_TYPE and UM_LINK_TARGET
  char szTitle[64];        // first part of the title
  char szSubtitle[64];     // second part of the title; text of 1201
  char szGroupText[32];    // text of group box 1206
  ULONG fHasLink;          // 1 = szPath names the current link
  ULONG fNoneAllowed;      // 1 = "None" leads the kind list and is a choice
  char szPath[256];        // in: the current link; out: the object chosen
  char szDescription[64];  // in/out: the link's description
  char cContainment;       // in/out: 'E' or 'I'
  char cReserved;
  USHORT usResult;     // out: LINK_RESULT_OK or LINK_RESULT_CANCEL
  HWND hwndHelp;       // help instance, 0 = none
  ULONG ulHelpPanel;   // panel shown on Help
  ULONG fModal;        // 1 = dialog 1250, 0 = page 1200
  ULONG ulKindSource;  // LINK_KINDS_*
  LinkKind aKinds[LINK_KIND_MAX];
  USHORT usKindCount;  // caller's kinds used (at most 40 are read)
  USHORT usReserved;
  HWND hwndNotebook;       // page mode: the notebook
  char szStatusText[100];  // page mode: status-line text
  char szTabText[64];      // page mode: tab text
  ULONG usPageStyle;       // page mode: page style (low 16 bits)
  ULONG usPageOrder;       // page mode: insertion order (low 16 bits)
  ULONG ulPageId;          // out: page id
  HWND hwndPage;           // out: page window
} LinkBlock;
#pragma pack(pop)
ZT_LAYOUT(LinkKind, 126);
ZT_OFFSET(LinkBlock, fHasLink, 168);
ZT_OFFSET(LinkBlock, szPath, 176);
ZT_OFFSET(LinkBlock, cContainment, 496);
ZT_OFFSET(LinkBlock, usResult, 498);
ZT_OFFSET(LinkBlock, ulKindSource, 512);
ZT_OFFSET(LinkBlock, aKinds, 516);
ZT_OFFSET(LinkBlock, usKindCount, 5556);
ZT_OFFSET(LinkBlock, hwndNotebook, 5560);
ZT_OFFSET(LinkBlock, usPageStyle, 5728);
ZT_OFFSET(LinkBlock, hwndPage, 5740);
ZT_LAYOUT(LinkBlock, 5744);
typedef LinkBlock* PLINKBLOCK;

// The block of dialog 1300 (private to its caller and the dialog).
typedef struct _AddMessageBlock {
  ULONG fModal;           // 0 = the caller runs as a page
  PSZ pszResult;          // out: the name (64 bytes)
  HWND hwndHelp;          // help instance, 0 = none
  PFNWP pfnOldEntryProc;  // out: previous procedure of entry field 1302
  HMODULE hmod;           // ZTCOMMON
  HAB hab;
} AddMessageBlock;
typedef AddMessageBlock* PADDMESSAGEBLOCK;

#define LINK_KINDS_OPENACTION 0
#define LINK_KINDS_DATASOURCE 1
#define LINK_KINDS_CALLER     2
#define LINK_KIND_OBJECT      1
#define LINK_KIND_PLAINFILE   2

#define LINK_RESULT_CANCEL 1217
#define LINK_RESULT_OK     1218

// Dialogs and controls.
#define DLG_LINK_PAGE        1200
#define DLG_LINK             1250
#define IDT_LINK_SUBTITLE    1201
#define IDE_LINK_DESCRIPTION 1202
#define IDT_LINK_NAME        1204
#define IDL_LINK_KINDS       1205
#define IDG_LINK_GROUP       1206
#define IDB_LINK_HELP        1207
#define IDB_LINK_CREATE      1208
#define IDB_LINK_EDIT        1209
#define IDB_LINK_FIND        1210
#define IDT_LINK_KIND        1211
#define IDB_LINK_RESET       1215
#define IDB_LINK_DEFAULT     1216
#define IDB_LINK_CANCEL      1217
#define IDB_LINK_OK          1218

#define DLG_ADDMESSAGE    1300
#define IDT_ADDMSG_LABEL  1301
#define IDE_ADDMSG_NAME   1302
#define IDT_ADDMSG_TEXT1  1303
#define IDT_ADDMSG_TEXT2  1304
#define IDT_ADDMSG_TEXT3  1305
#define IDT_ADDMSG_TEXT4  1306
#define IDB_ADDMSG_OK     1307
#define IDB_ADDMSG_CANCEL 1308
#define IDB_ADDMSG_HELP   1309
#define ADDMSG_NAME_MAX   32
#define HLP_ADDMESSAGE    11000

// Messages.
#define UM_LINK_TYPE   4410  // to hwndNotify: mp1 = the kind text, mp2 = the page
#define UM_LINK_TARGET 4411  // to hwndNotify: mp1 = the target text, mp2 = the page
#define UM_PAGE_QUERY  8397

// Strings of ZTCOMMON.
#define IDS_LINK_FILTER_PREFIX 107  // "*."
#define IDS_LINK_NONE          110  // "None"
#define IDS_LINK_INTERNAL      118  // "(Internal %s)"
#define IDS_ADDMSG_TITLE       200
#define IDS_ADDEVT_TITLE       201
#define IDS_ADDMSG_LABEL       205
#define IDS_ADDEVT_LABEL       206
#define IDS_ADDMSG_TEXT1       210
#define IDS_ADDEVT_TEXT1       211
#define IDS_ADDMSG_TEXT2       215
#define IDS_ADDEVT_TEXT2       216
#define IDS_ADDMSG_TEXT3       220
#define IDS_ADDEVT_TEXT3       221
#define IDS_ADDMSG_TEXT4       225
#define IDS_ADDEVT_TEXT4       226

ZTEXPORT LONG InvokeGenericObjectLinkDialog(HWND hwndOwner, PLINKBLOCK pBlock);
ZTEXPORT MRESULT GenericLinkMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT MRESULT AddNewMessageMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
