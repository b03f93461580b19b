// Generation launch and user-code refresh.
//
// ztGenerateApplication asks how to generate (dialogs 1000 and 1450, run by
// GENMSGMsgProc), refreshes the user code recorded by the previous
// generation when asked (ztRefreshUDCComponents) and starts the generator
// program PMGENDY.EXE with the command line built by ztBuildGeneratorCommand.
#pragma once

#include "pm/base.h"
#include "pages/shared_ids.h"
#include "zt_generated.h"
#include "pm/layout.h"

#pragma pack(push, 1)
// The block both generation dialogs receive at WM_INITDLG.
typedef struct _GenerateDialogBlock {
  char szHelpLibrary[20];    // help library of component "CMN", filled by the dialog
  ULONG hwndHelp;            // the dialog's help instance, 0 when none
  char szObjectFile[260];    // full path of the object file
  char szPreviousKbSet[30];  // dialog 1450: set used by the previous generation
  char szCurrentKbSet[30];   // dialog 1450: current set
} GenerateDialogBlock;
#pragma pack(pop)
ZT_LAYOUT(GenerateDialogBlock, 344);
ZT_OFFSET(GenerateDialogBlock, hwndHelp, 20);
ZT_OFFSET(GenerateDialogBlock, szObjectFile, 24);
ZT_OFFSET(GenerateDialogBlock, szPreviousKbSet, 284);
ZT_OFFSET(GenerateDialogBlock, szCurrentKbSet, 314);
using PGENERATEDIALOGBLOCK = GenerateDialogBlock*;

// Dialogs and their controls.
#define DLG_GENERATE             1000
#define IDT_GENERATE_TEXT        1001
#define IDT_GENERATE_REGEN_TEXT  1002
#define IDT_GENERATE_GEN_TEXT    1003
#define IDB_GENERATE_REGENERATE  1004
#define IDB_GENERATE_GENERATE    1005
#define IDB_GENERATE_HELP        1006
#define IDB_GENERATE_CANCEL      1007
#define IDI_GENERATE_ICON        1008
#define IDC_GENERATE_REFRESH     1009
#define DLG_GENERATE_KB          1450
#define IDM_GENERATE_KB_TEXT     1452
#define IDB_GENERATE_KB_GENERATE 1453
#define IDB_GENERATE_KB_CANCEL   1454
#define IDB_GENERATE_KB_HELP     1455

// Help of the generation dialogs.
#define HLP_GENERATE_TABLE 1006
#define HLP_GENERATE_PANEL 6000

// Dialog results.
#define GENRESULT_CANCEL             0
#define GENRESULT_GENERATE           10
#define GENRESULT_REGENERATE         11
#define GENRESULT_GENERATE_REFRESH   12
#define GENRESULT_REGENERATE_REFRESH 13

// Strings of ZTCOMMON.
#define IDS_SPAWN_FAILED          102
#define IDS_GENERATOR_NOT_STARTED 103
#define IDS_KB_CHANGED            170
#define IDS_EVENT_REGEN_TEXT      240
#define IDS_EVENT_GEN_TEXT        241
#define IDS_REFRESH_FAILED        242

// Results of ztRefreshUDCComponents.
#define REFRESH_DONE           0
#define REFRESH_NO_MODULE_FILE (-1)
#define REFRESH_NO_SIZE        (-2)
#define REFRESH_READ_FAILED    (-3)
#define REFRESH_BLOCKS_FAILED  (-4)  // blocks that cannot be stored back; the others were
#define REFRESH_NO_STORE_ENTRY (-5)

// Results of ztGenerateApplication.
#define GENERATE_STARTED   0
#define GENERATE_CANCELLED 1
#define GENERATE_FAILED    (-1)

// Sizes the generation works with.
#define GEN_COMMAND_SIZE 600      // the generator's command line buffer
#define UDC_NAME_MAX     255      // an object name in a marker line
#define UDC_LINE_MAX     1048576  // characters of a generated source line the refresh reads
#define UDC_REPORT_SIZE  4096     // the text naming the blocks a refresh could not store

// The entry of the user-code designer that stores a block back.
#define UDC_ORD_STORE_CODE 5
typedef LONG (*PFN_ZTUDCSTORECODE)(PCSZ pszCode, PCSZ pszObjectFile);

ZTEXPORT LONG ztGenerateApplication(HWND hwndOwner, PCSZ pszObjectFile, PCSZ pszExtension, PVOID pSysInfo);
ZTEXPORT MRESULT GENMSGMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT LONG ztRefreshUDCComponents(PCSZ pszObjectFile);
// The refresh, with one line per block that could not be stored back
// ("<source>, line <n>, <object>: <reason>") in pszReport (cbReport bytes,
// cut to fit). The result is ztRefreshUDCComponents's.
ZTEXPORT LONG ztRefreshUDCComponentsEx(PCSZ pszObjectFile, PSZ pszReport, ULONG cbReport);
// The returned text is the caller's; release it with free().
ZTEXPORT PSZ ztRemoveKNBIndents(PCSZ pszText, LONG lColumn);

// The generator's command line into pszOut (cbOut bytes):
//   ["/R "] "/E " "/W <owner> " ["/O<folder> "] <knowledgebase> " " <object> " "
// 0 = built; -1 = it does not fit (pszOut then holds an empty text).
ZTEXPORT LONG ztBuildGeneratorCommand(PSZ pszOut, ULONG cbOut, BOOL fRegenerate, HWND hwndOwner, PCSZ pszObjectFile,
                                      PCSZ pszKnowledgeBase);
