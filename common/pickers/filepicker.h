// The file picker: the one file dialog of the designers (dialog 1350).
//
// xvInvokePicker runs the dialog on a private working copy of the caller's
// request and result blocks and restores the process's current drive and
// directory when it ends.
#pragma once

#include "pm/base.h"
#include "pages/shared_ids.h"
#include "pm/layout.h"
#include "pm/win.h"
#include "zts.h"
#include "zts_pickers.h"  // UM_NEW_DIRECTORY

#pragma pack(push, 1)
// Caller to picker.
typedef struct _FilePickerRequest {
  HWND hwndOwner;           // owner of the dialog
  char szTitle[120];        // dialog title
  char szFilter[6];         // "*.BMP"; also receives the type chosen in the dialog
  char szInitialPath[256];  // optional initial file: drive, directory and name
  char szSearchDirs[258];   // optional environment directories, each followed by ";"
  LONG fObjectFiles;        // 1 = object files
  LONG alReserved[2];       // not read
  BYTE bMode;               // PICKER_MODE_*
  BYTE abReserved[3];       // not read
  LONG fFreeBrowse;         // 0 = start in environment mode, 1 = free mode
  PCSZ pszTypes;            // optional type list "*.DLL;*.EXE;" (every entry ends with ";")
} FilePickerRequest;
ZT_OFFSET(FilePickerRequest, szFilter, 124);
ZT_OFFSET(FilePickerRequest, szInitialPath, 130);
ZT_OFFSET(FilePickerRequest, szSearchDirs, 386);
ZT_OFFSET(FilePickerRequest, fObjectFiles, 644);
ZT_OFFSET(FilePickerRequest, bMode, 656);
ZT_OFFSET(FilePickerRequest, fFreeBrowse, 660);
ZT_OFFSET(FilePickerRequest, pszTypes, 664);

// Picker to caller.
typedef struct _FilePickerResult {
  USHORT usResult;        // 1 = a file was accepted, 0 = cancelled or quit
  char abReserved[10];    // returned as the caller passed them
  char szDirectory[256];  // upper case, ends in a backslash
  char szFileName[256];   // upper case, with extension
  char szFilter[8];       // the file filter in force at the accept
} FilePickerResult;
ZT_LAYOUT(FilePickerResult, 532);

#pragma pack(pop)

typedef FilePickerRequest* PFILEPICKERREQUEST;
typedef FilePickerResult* PFILEPICKERRESULT;

// Modes (bMode); any other value is a plain selection.
#define PICKER_MODE_OPEN   10
#define PICKER_MODE_SAVE   11
#define PICKER_MODE_SAVEAS 12

// Dialog 1350 and its controls.
#define DLG_FILEPICKER        1350
#define IDE_PICK_NAME         1351
#define IDL_PICK_FILES        1352
#define IDE_PICK_LOCATION     1353
#define IDL_PICK_DIRS         1354
#define IDC_PICK_DESCRIPTIONS 1355
#define IDB_PICK_HELP         1356
#define IDT_PICK_TYPE         1357
#define IDT_PICK_NAME         1358
#define IDT_PICK_LOCATION     1359
#define IDC_PICK_ENVIRONMENT  1364
#define IDT_PICK_DRIVE        1365
#define IDL_PICK_DRIVES       1366
#define IDL_PICK_SCRATCH      1367
#define IDT_PICK_FILES        1368
#define IDT_PICK_DIRS         1369
#define IDL_PICK_TYPES        1370
#define IDB_PICK_OK           1371
#define IDB_PICK_CANCEL       1372

// Messages.
#define UM_PICKER_TYPED     8406  // the picker to itself: Enter in the name field
#define UM_PICKER_FOCUSNAME 8410  // the picker to itself (posted): the name field takes the focus

// Help.
#define HLP_PICKER_TABLE    8000
#define HLP_PICKER_SUBTABLE 8100
#define HLP_PICKER_DIALOG   8001

// Strings of ZTCOMMON.
#define IDS_PICK_FONT        121
#define IDS_PICK_OPEN        122
#define IDS_PICK_SAVE        123
#define IDS_PICK_SAVEAS      124
#define IDS_PICK_OK          125
#define IDS_PICK_NO_SYSINFO  127
#define IDS_PICK_NO_DLLINFO  128
#define IDS_PICK_OVERWRITE   129
#define IDS_PICK_NO_DIR      130
#define IDS_PICK_NO_FILE     131
#define IDS_PICK_BAD_NAME    132
#define IDS_PICK_NO_DRIVE    133
#define IDS_PICK_NOT_DBL     137
#define IDS_PICK_HELP_TITLE  139
#define IDS_PICK_CONVERTED   140
#define IDS_PICK_NO_ACCESS   141
#define IDS_PICK_UNSUPPORTED 142
#define IDS_PICK_PERIOD      143
#define IDS_PICK_ENV_DYL     171
#define IDS_PICK_ENV_COBOL   172
#define IDS_PICK_ENV_LUM     173
#define IDS_PICK_ENV_MODYL   174
#define IDS_PICK_ENV_CPP     231
#define IDS_WB_TITLE_DYL     179
#define IDS_WB_TITLE_MODYL   180
#define IDS_WB_TITLE_COBOL   181
#define IDS_WB_TITLE_CPP     232

ZTEXPORT ULONG xvInvokePicker(PFILEPICKERREQUEST pRequest, PFILEPICKERRESULT pResult);
ZTEXPORT MRESULT FilePickerMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT MRESULT FilenameEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// -1 for an empty pszSpec, the directory search's error when nothing
// matches, else 0.
ZTEXPORT LONG xvFillFileListBox(HWND hwndDlg, char* pszSpec, USHORT idList, char* pszPattern);
