// The close prompt: asks whether to save, discard or keep editing an object
// (dialog 100), or confirms a change of its linkage (dialog 150).
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/win.h"

#pragma pack(push, 1)
typedef struct _CloseBlock {
  HWND hwndObject;     // window whose title ends the question
  ULONG flClose;       // CLOSE_* flags
  char szTitle[256];   // text behind "Closing " in the dialog title
  USHORT fCustomText;  // 1 = show szCustomText instead of the composed question
  char szCustomText[256];
  USHORT fNoSave;    // 1 = "~Save" / "~Continue" disabled
  USHORT fNoSaveAs;  // 1 = "Save ~as..." disabled
  USHORT usReserved;
  HWND hwndHelp;      // help instance of the dialog (made and destroyed by the function)
  ULONG ulHelpPanel;  // 4000 for dialog 150, 5000 for dialog 100
  char szHelpLibrary[20];
} CloseBlock;
#pragma pack(pop)
ZT_OFFSET(CloseBlock, fCustomText, 264);
ZT_OFFSET(CloseBlock, fNoSave, 522);
ZT_OFFSET(CloseBlock, hwndHelp, 528);
ZT_LAYOUT(CloseBlock, 556);
typedef CloseBlock* PCLOSEBLOCK;

#define CLOSE_SAVE_QUESTION   0x1
#define CLOSE_TO_INTERNAL     0x10
#define CLOSE_TO_EXTERNAL     0x100
#define CLOSE_DATA_CHANGED    0x1000
#define CLOSE_LINKAGE_CHANGED 0x10000
#define CLOSE_NAMED           0x100000
#define CLOSE_UNTITLED        0x1000000

// Answers.
#define CLOSE_ANSWER_SAVE        101
#define CLOSE_ANSWER_SAVEAS      102
#define CLOSE_ANSWER_DISCARD     103
#define CLOSE_ANSWER_CANCEL      104
#define CLOSE_ANSWER_INTERNALIZE 106
#define CLOSE_ANSWER_EXTERNALIZE 107

#define DLG_CLOSE         100
#define DLG_CLOSE_LINKAGE 150
#define IDB_CLOSE_SAVE    101
#define IDB_CLOSE_SAVEAS  102
#define IDB_CLOSE_DISCARD 103
#define IDB_CLOSE_CANCEL  104
#define IDB_CLOSE_HELP    105
#define IDI_CLOSE_ICON    106
#define IDT_CLOSE_TEXT    107

#define HLP_CLOSE_TABLE            1004
#define HLP_CLOSE_LINKAGE_TABLE    1005
#define HLP_CLOSE_SUBTABLE         5001
#define HLP_CLOSE_LINKAGE_SUBTABLE 4001
#define HLP_CLOSE_PANEL            5000
#define HLP_CLOSE_LINKAGE_PANEL    4000

#define IDS_CLOSE_CLOSING          87
#define IDS_CLOSE_CHANGED          89
#define IDS_CLOSE_LINKAGE          90
#define IDS_CLOSE_SELECT           91
#define IDS_CLOSE_INTERNALIZE      92
#define IDS_CLOSE_SAVE_EXTERNALIZE 93
#define IDS_CLOSE_EXTERNALIZE      94

// -> the answer (16-bit).
ZTEXPORT USHORT ztCommonCloseFunction(HWND hwndOwner, PCLOSEBLOCK pBlock);
