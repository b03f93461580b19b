// The message browser: the messages (or events) of the object being designed,
// each with the object that handles it and whether the generated code asks
// first, stored as Browser records in a list of one of the designer's
// records. Dialog 1100 (InvokeBrowser) or notebook page 1150.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "pm/win_container.h"

#pragma pack(push, 1)
// Filled by the caller (zero-filled first).
typedef struct _BrowserBlock {
  pm::Ptr32<BYTE> pRecord;  // the record whose list holds the Browser records (in the shared arena)
  USHORT usListOffset;      // offset of that list in the record
  USHORT usFirstBase;       // first list: strings usFirstBase + 1 ...; string usFirstBase is the title
  USHORT usFirstCount;
  USHORT usSecondBase;     // second list: strings usSecondBase ...
  USHORT usSecondCount;    // 0 = none
  USHORT usFirstDescBase;  // description of the first list's n-th entry: string usFirstDescBase + n
  USHORT usSecondDescBase;
  USHORT usReserved;
  HWND hwndNotebook;    // owner: the designer notebook (page) or the owner window (dialog)
  HWND hwndWorkbench;   // workbench main window
  HMODULE hmodStrings;  // module of the names and descriptions
  HMODULE hmodPage;     // ZTCOMMON
  ULONG fModal;         // 1 = run by InvokeBrowser
  ULONG fChanged;       // set to 1 on every change when fReportChanges is 1
  ULONG fReportChanges;
} BrowserBlock;

// One row of the browser's container: the record header, the column texts'
// pointer slots, then the row's own storage.
typedef struct _MessageRow {
  RECORDCORE core;
  pm::Ptr32<char> pszName;    // column 1
  pm::Ptr32<char> pszAction;  // column 2
  pm::Ptr32<char> pszQuery;   // column 3
  char szName[64];            // message name
  char szAction[256];         // action text shown, empty = no action
  char szTarget[256];         // link target path
  char szDescription[64];     // link description
  char szQuery[4];            // "YES", "NO" or empty
  USHORT usDescId;            // description string, 0 for a user message
  char cLinkage;              // 'E' or 'I'
  USHORT fUser;               // 1 = a user message
} MessageRow;
#pragma pack(pop)
ZT_OFFSET(BrowserBlock, usListOffset, 4);
ZT_OFFSET(BrowserBlock, hwndNotebook, 20);
ZT_OFFSET(BrowserBlock, hmodPage, 32);
ZT_OFFSET(BrowserBlock, fReportChanges, 44);
ZT_LAYOUT(BrowserBlock, 48);
typedef BrowserBlock* PBROWSERBLOCK;
typedef MessageRow* PMESSAGEROW;

// Dialogs, controls and the context menu.
#define DLG_BROWSER              1100
#define DLG_BROWSER_PAGE         1150
#define IDT_BROWSER_DESC_TITLE   1101
#define IDM_BROWSER_DESCRIPTION  1102
#define IDT_BROWSER_LIST_TITLE   1103
#define IDC_BROWSER_MESSAGES     1104
#define IDB_BROWSER_OK           1
#define IDB_BROWSER_CANCEL       1106
#define IDB_BROWSER_RESET        1107
#define IDB_BROWSER_HELP         1108
#define IDMENU_BROWSER           1115
#define IDM_BROWSER_ADD          1116
#define IDM_BROWSER_UPDATE       1117
#define IDM_BROWSER_REMOVE       1118
#define IDM_BROWSER_ADD_USER     1119
#define IDM_BROWSER_REMOVE_USER  1120
#define IDM_BROWSER_QUERY        1121
#define IDM_BROWSER_SORT         1122
#define IDM_BROWSER_SORT_ACTION  1123
#define IDM_BROWSER_SORT_MESSAGE 1124
#define IDM_BROWSER_HELP         1125

#define BROWSER_SORT_ACTION     0
#define BROWSER_SORT_MESSAGE    1
#define BROWSER_SPLITBAR        200
#define BROWSER_DESCRIPTION_MAX 2048

// Help.
#define HLP_BROWSER_TABLE 9000
#define HLP_BROWSER_PAGE  9001
#define HLP_BROWSER_LIST  9011
#define HLP_BROWSER_MENU  9024
#define HLP_BROWSER_LINK  10000

// Messages.
#define UM_PAGE_REFRESH   4399
#define UM_MSGPAGE_APPEND 8407
#define UM_BROWSER_RESORT 8408

// Strings of ZTCOMMON.
#define IDS_BROWSER_DUP_MESSAGE   105
#define IDS_BROWSER_DUP_EVENT     106
#define IDS_BROWSER_FONT          108
#define IDS_BROWSER_MESSAGE_LABEL 111
#define IDS_BROWSER_EVENT_LABEL   112
#define IDS_BROWSER_MESSAGE_TITLE 113
#define IDS_BROWSER_EVENT_TITLE   114
#define IDS_BROWSER_MESSAGE_GROUP 115
#define IDS_BROWSER_EVENT_GROUP   116
#define IDS_BROWSER_PROCESS_EXT   117
#define IDS_BROWSER_MESSAGE_DESC  193
#define IDS_BROWSER_EVENT_DESC    194
#define IDS_BROWSER_MESSAGES      195
#define IDS_BROWSER_EVENTS        196
#define IDS_BROWSER_MESSAGE_COL   197
#define IDS_BROWSER_EVENT_COL     198

// The sort type's place: "PROFILE.INI" beside the running program.
#define BROWSER_PROFILE_FILE "PROFILE.INI"
#define BROWSER_PROFILE_APP  "ZTCommon"
#define BROWSER_PROFILE_KEY  "MessageBrowserSortType"

ZTEXPORT ULONG InvokeBrowser(PBROWSERBLOCK pBlock);
ZTEXPORT MRESULT BrowserMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
