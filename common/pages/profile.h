// The object profile: description, version, author, creation and
// modification time of an object, as the first page of a designer's notebook
// (dialog 950) or as a modal dialog (dialog 900).
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/win.h"

#pragma pack(push, 1)
typedef struct _ProfileBlock {
  HWND hwndHelp;           // out: help instance of the profile window, 0 = none
  ULONG ulHelpPanel;       // out: 7000 (dialog) or 7100 (page)
  char szHelpLibrary[20];  // out: help library name
  HWND hwndOwner;          // owner of the dialog
  ULONG ulMode;            // PROFILE_MODE_DIALOG, any other value = notebook page
  char szObjectFile[256];  // the file whose time stamp is the modification time
  char szTitle[400];       // dialog title (dialog mode)
  HWND hwndNotebook;       // page mode: the designer notebook
  char szStatusText[64];   // page mode: status-line text
  char szTabText[64];      // page mode: tab text
  ULONG ulPageId;          // out: page id
  HWND hwndPage;           // out: page window
  USHORT usResult;         // dialog mode: 1 after OK, 0 after Cancel
  char szDescription[64];
  char szAuthor[64];
  char szUserVersionID[64];
  char szCreationTime[64];
  char szModificationTime[64];
  USHORT usReserved;
  ULONG fChanged;  // 1 after the user typed in description, author or version
} ProfileBlock;
#pragma pack(pop)
ZT_OFFSET(ProfileBlock, hwndOwner, 28);
ZT_OFFSET(ProfileBlock, szObjectFile, 36);
ZT_OFFSET(ProfileBlock, hwndNotebook, 692);
ZT_OFFSET(ProfileBlock, ulPageId, 824);
ZT_OFFSET(ProfileBlock, usResult, 832);
ZT_OFFSET(ProfileBlock, szDescription, 834);
ZT_OFFSET(ProfileBlock, fChanged, 1156);
ZT_LAYOUT(ProfileBlock, 1160);
typedef ProfileBlock* PPROFILEBLOCK;

#define PROFILE_MODE_DIALOG 1

#define DLG_PROFILE             900
#define DLG_PROFILE_PAGE        950
#define IDB_PROFILE_OK          1
#define IDE_PROFILE_VERSION     902
#define IDE_PROFILE_DESCRIPTION 905
#define IDE_PROFILE_AUTHOR      907
#define IDE_PROFILE_CREATED     909
#define IDE_PROFILE_MODIFIED    912
#define IDB_PROFILE_RESET       915
#define IDB_PROFILE_DEFAULT     916
#define IDB_PROFILE_HELP        917
#define IDB_PROFILE_CANCEL      918

#define HLP_PROFILE_DIALOG_TABLE    1007
#define HLP_PROFILE_PAGE_TABLE      1008
#define HLP_PROFILE_DIALOG_SUBTABLE 7001
#define HLP_PROFILE_PAGE_SUBTABLE   7101
#define HLP_PROFILE_DIALOG          7000
#define HLP_PROFILE_PAGE            7100

#define PROFILE_PAGE_STYLE 321

#define UM_PAGE_REFRESH          4399
#define UM_PAGE_QUERY            8397
#define UM_PROFILE_SETCREATED    8399
#define UM_PROFILE_SETMODIFIED   8400
#define UM_PROFILE_GETCREATED    8401
#define UM_PROFILE_GETMODIFIED   8402
#define UM_PROFILE_CLEARMODIFIED 8403

// Time texts: the 24 characters of the asctime layout, local time, no newline.
#define PROFILE_TIME_TEXT 25

ZTEXPORT LONG ztGetProfileFunc(PPROFILEBLOCK pBlock);
ZTEXPORT MRESULT ztfnProfileWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The current time less 40 seconds into pszBuffer (at least 25 bytes).
ZTEXPORT void ztSetObjHeadCreateTime(PSZ pszBuffer);
// The last-write time of the file into pszBuffer (at least 25 bytes).
// 0 = done; -1 = the file cannot be opened (pszBuffer is left unchanged).
ZTEXPORT LONG ztSetObjHeadModTime(PSZ pszBuffer, PCSZ pszFileName);
