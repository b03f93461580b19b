// The file and directory selectors and the small file dialogs: the file
// selector page and dialog (550/500), the directory selector (400) and
// finder (350), the get-file page and dialog (1401/1400), the output file
// dialog (1500) and the get-directory dialog (1550).
//
// Every block is owned by its caller and naturally aligned; its pointer
// slots are 32-bit arena references. A text a selector hands back
// (pszSelected, pszDirs) is a DosAllocMem block that replaces, and releases,
// the caller's previous one; the unnamed word in front of it is zeroed
// whenever the text is released.
#pragma once

#include <cstddef>

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "zts.h"

typedef struct _FileSelectorBlock {
  HWND hwndHelp;                              // in: the caller's help instance
  ULONG ulHelpPanel;                          // in: panel for WM_HELP and Help
  char szTitle[100];                          // in: window title
  char szReserved[100];                       // not shown
  char szPageText[18];                        // in: text of static 511 (page)
  char szTypes[100];                          // in: "*.EXT;" specifications, the first preselected
  char szFindTitle[102];                      // in: title of the file picker of Find
  LONG fShowFind;                             // in: 0 hides Find
  USHORT usSource;                            // in: SELECTOR_SOURCE_*
  USHORT usTypeFilter;                        // in (source 0): the type-flag test
  LONG fOrdered;                              // in: 1 = insertion order with the move buttons, 0 = sorted
  HMODULE hmod;                               // work: ZTCOMMON
  ULONG ulPageId;                             // out (page)
  HWND hwndPage;                              // out (page)
  USHORT usResult;                            // out (dialog): 1 OK, 0 Cancel
  ULONG ulSelectedReserved;                   // 0 whenever pszSelected is released
  alignas(4) pm::Ptr32<char> pszSelected;     // in/out: "file;file;" or null
  alignas(4) pm::Ptr32<ZtsDllInfo> pDllInfo;  // work: DLL information copy
  ULONG ulMode;                               // work: SELECTOR_MODE_*
  LONG fNoInitialFill;                        // in: 1 = only the chosen list at start
} FileSelectorBlock;
ZT_OFFSET(FileSelectorBlock, szPageText, 208);
ZT_OFFSET(FileSelectorBlock, fShowFind, 428);
ZT_OFFSET(FileSelectorBlock, usTypeFilter, 434);
ZT_OFFSET(FileSelectorBlock, hmod, 440);
ZT_OFFSET(FileSelectorBlock, usResult, 452);
ZT_OFFSET(FileSelectorBlock, ulSelectedReserved, 456);
ZT_OFFSET(FileSelectorBlock, pszSelected, 460);
ZT_OFFSET(FileSelectorBlock, fNoInitialFill, 472);
ZT_LAYOUT(FileSelectorBlock, 476);
typedef FileSelectorBlock* PFILESELECTORBLOCK;

typedef struct _DirSelectorBlock {
  HWND hwndHelp;                       // in: the caller's help instance
  ULONG ulHelpPanel;                   // in: help panel
  char szTitle[100];                   // in: window title
  char szListLabel[120];               // in: text of static 411
  HMODULE hmod;                        // work: ZTCOMMON
  ULONG ulDirsReserved;                // 0 whenever pszDirs is released
  alignas(4) pm::Ptr32<char> pszDirs;  // in/out: "dir;dir;" or null
  USHORT usResult;                     // out: 1 OK, 0 Cancel
} DirSelectorBlock;
ZT_OFFSET(DirSelectorBlock, hmod, 228);
ZT_OFFSET(DirSelectorBlock, pszDirs, 236);
ZT_OFFSET(DirSelectorBlock, usResult, 240);
ZT_LAYOUT(DirSelectorBlock, 244);
typedef DirSelectorBlock* PDIRSELECTORBLOCK;

typedef struct _DirFinderBlock {
  HWND hwndHelp;          // in: the caller's help instance
  ULONG ulHelpPanel;      // in: help panel
  char szTitle[120];      // in: window title
  HMODULE hmod;           // work
  char szDirectory[256];  // in: shown at start; out: the chosen directory
  USHORT usResult;        // out: 1 OK, 0 Cancel
} DirFinderBlock;
ZT_OFFSET(DirFinderBlock, szDirectory, 132);
ZT_OFFSET(DirFinderBlock, usResult, 388);
ZT_LAYOUT(DirFinderBlock, 392);
typedef DirFinderBlock* PDIRFINDERBLOCK;

typedef struct _GetFileBlock {
  HWND hwndHelp;                              // in: the caller's help instance
  ULONG ulHelpPanel;                          // in: help panel
  char szTitle[100];                          // in: window title
  char szPageText[18];                        // in: text of static 1411 (page)
  char szFindTitle[100];                      // in: title of the file picker of Find
  char szTypes[102];                          // in: "*.EXT;" specifications, the first preselected
  LONG fShowFind;                             // in: 0 hides Find
  USHORT usSource;                            // in: 0 = the type table; other = no kinds and no files
  LONG fNoInitialFill;                        // in: 1 = only the chosen file at start
  HMODULE hmod;                               // work
  ULONG ulPageId;                             // out (page)
  HWND hwndPage;                              // out (page)
  USHORT usResult;                            // out (dialog): 1 OK, 0 Cancel
  char szFileName[260];                       // in/out: the chosen file (full path)
  alignas(4) pm::Ptr32<ZtsDllInfo> pDllInfo;  // work: DLL information copy
  ULONG ulMode;                               // work: SELECTOR_MODE_*
} GetFileBlock;
ZT_OFFSET(GetFileBlock, szTypes, 226);
ZT_OFFSET(GetFileBlock, usSource, 332);
ZT_OFFSET(GetFileBlock, fNoInitialFill, 336);
ZT_OFFSET(GetFileBlock, usResult, 352);
ZT_OFFSET(GetFileBlock, szFileName, 354);
ZT_OFFSET(GetFileBlock, pDllInfo, 616);
ZT_LAYOUT(GetFileBlock, 624);
typedef GetFileBlock* PGETFILEBLOCK;

typedef struct _OutputFileBlock {
  char szFileName[260];     // out: the full path accepted
  char szDefaultName[260];  // in: the name taken when the field is left empty
  char szDefaultDir[260];   // in: directory (ending in "\") put before a bare name
  HMODULE hmod;             // work
  HWND hwndHelp;            // work: the dialog's help instance
  char szHelpLibrary[20];   // work
} OutputFileBlock;
ZT_OFFSET(OutputFileBlock, hmod, 780);
ZT_LAYOUT(OutputFileBlock, 808);
typedef OutputFileBlock* POUTPUTFILEBLOCK;

typedef struct _GetDirBlock {
  char szDirectory[260];   // out: the accepted directory, ending in "\"
  HMODULE hmod;            // work
  HWND hwndHelp;           // work
  char szHelpLibrary[20];  // work
} GetDirBlock;
ZT_LAYOUT(GetDirBlock, 288);
typedef GetDirBlock* PGETDIRBLOCK;

#define SELECTOR_MODE_PAGE         0
#define SELECTOR_MODE_DIALOG       1
#define SELECTOR_SOURCE_TYPES      0  // the class table, with the type-flag test
#define SELECTOR_SOURCE_EXTENSIONS 1  // the extension table of the DLL information
#define SELECTOR_SOURCE_SELECTABLE 2  // the class table, classes offered by the selectors

// File selector: dialog 500, page 550.
#define DLG_FILESELECTOR      500
#define DLG_FILESELECTOR_PAGE 550
#define IDT_FSEL_CLICKED      502
#define IDL_FSEL_AVAILABLE    503
#define IDB_FSEL_ADD          504
#define IDB_FSEL_REMOVE       505
#define IDB_FSEL_FIND         506
#define IDL_FSEL_CHOSEN       507
#define IDB_FSEL_RESET        508
#define IDB_FSEL_DEFAULT      509
#define IDB_FSEL_HELP         510
#define IDT_FSEL_PAGE_TEXT    511
#define IDL_FSEL_MIRROR       512
#define IDT_FSEL_KINDS        513
#define IDL_FSEL_KINDS        514
#define IDB_FSEL_CANCEL       515
#define IDT_FSEL_SELECTED     516
#define IDT_FSEL_AVAILABLE    517
#define IDB_FSEL_UP           518
#define IDB_FSEL_DOWN         519
#define IDB_FSEL_SELECT_ALL   520
#define IDB_FSEL_DESELECT_ALL 521

// Directory selector: dialog 400.
#define DLG_DIRSELECTOR    400
#define IDT_DSEL_DRIVE     401
#define IDL_DSEL_DRIVES    402
#define IDL_DSEL_DIRS      403
#define IDB_DSEL_ADD       404
#define IDB_DSEL_REMOVE    405
#define IDL_DSEL_CHOSEN    406
#define IDB_DSEL_HELP      407
#define IDL_DSEL_SCRATCH   408
#define IDT_DSEL_DIRECTORY 409
#define IDT_DSEL_CURRENT   410
#define IDT_DSEL_LABEL     411
#define IDB_DSEL_RESET     412
#define IDB_DSEL_UP        413
#define IDB_DSEL_DOWN      414
#define IDB_DSEL_CANCEL    415

// Directory finder: dialog 350.
#define DLG_DIRFINDER      350
#define IDT_DFND_DIRECTORY 351
#define IDT_DFND_CURRENT   352
#define IDT_DFND_DRIVE     353
#define IDL_DFND_DRIVES    354
#define IDL_DFND_DIRS      355
#define IDL_DFND_SCRATCH   356
#define IDB_DFND_HELP      357
#define IDB_DFND_RESET     358
#define IDB_DFND_CANCEL    359

// Get-file: dialog 1400, page 1401.
#define DLG_GETFILE        1400
#define DLG_GETFILE_PAGE   1401
#define IDT_GETF_KINDS     1402
#define IDL_GETF_KINDS     1403
#define IDT_GETF_AVAILABLE 1404
#define IDT_GETF_SELECTED  1405
#define IDL_GETF_AVAILABLE 1406
#define IDB_GETF_FIND      1407
#define IDB_GETF_RESET     1408
#define IDB_GETF_DEFAULT   1409
#define IDB_GETF_HELP      1410
#define IDT_GETF_PAGE_TEXT 1411
#define IDE_GETF_HIDDEN    1412
#define IDB_GETF_CANCEL    1413
#define IDT_GETF_CHOSEN    1414

// Output file: dialog 1500.
#define DLG_OUTPUTFILE     1500
#define IDT_OUTF_LABEL     1501
#define IDE_OUTF_NAME      1502
#define IDE_OUTF_DIRECTORY 1503
#define IDB_OUTF_OK        1504
#define IDB_OUTF_CANCEL    1505
#define IDB_OUTF_HELP      1506
#define HLP_OUTF_TABLE     12100
#define HLP_OUTF_SUBTABLE  12110
#define HLP_OUTF_DIALOG    12101
#define HLP_OUTF_NAME      12102
#define HLP_OUTF_OK        12103
#define HLP_OUTF_CANCEL    12104

// Get directory: dialog 1550.
#define DLG_GETDIR         1550
#define IDT_GETD_LABEL     1551
#define IDE_GETD_DIRECTORY 1552
#define IDB_GETD_OK        1553
#define IDB_GETD_CANCEL    1554
#define IDB_GETD_HELP      1555
#define HLP_GETD_TABLE     12000
#define HLP_GETD_SUBTABLE  12010
#define HLP_GETD_DIALOG    12001
#define HLP_GETD_DIRECTORY 12002
#define HLP_GETD_OK        12003
#define HLP_GETD_CANCEL    12004

// Messages.
#define UM_PAGE_REFRESH 4399
#define UM_PAGE_QUERY   8397
#define UM_PAGE_REFILL  8398

// Strings of ZTCOMMON.
#define IDS_ALL_FILES          85   // "*.*"
#define IDS_DIR_FONT           86   // "8.Courier"
#define IDS_NO_MEMORY          101  // "Unable to allocate memory"
#define IDS_INVALID_PATH       175  // "Invalid path."
#define IDS_INVALID_FILE_NAME  176  // "Invalid file name."
#define IDS_GETDIR_HELP_TITLE  177  // "Get Directory Help"
#define IDS_OUTFILE_HELP_TITLE 178  // "Get File Name Help"

ZTEXPORT MRESULT ztfnGenFileSelectorWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT ULONG ztLoadGenFileSelectorPage(PFILESELECTORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                         USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText);
ZTEXPORT LONG ztLoadGenFileSelectorDlg(PFILESELECTORBLOCK pBlock, HWND hwndOwner);

ZTEXPORT LONG ztLoadGenDirSelectorDlg(PDIRSELECTORBLOCK pBlock, HWND hwndOwner);
ZTEXPORT MRESULT ztfnGenDirSelectorWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT LONG ztLoadGenDirFindDlg(PDIRFINDERBLOCK pBlock, HWND hwndOwner);
ZTEXPORT MRESULT ztfnGenDirFindWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

ZTEXPORT ULONG ztLoadGenGetFilePage(PGETFILEBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                    USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText);
ZTEXPORT LONG ztLoadGenGetFileDlg(PGETFILEBLOCK pBlock, HWND hwndOwner);
ZTEXPORT MRESULT ztfnGenGetFileWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

ZTEXPORT MRESULT ztOutPutFileMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT ULONG ztLoadOutputFileDlg(POUTPUTFILEBLOCK pBlock, HWND hwndOwner);
ZTEXPORT MRESULT ztGetDirectoryMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT ULONG ztLoadGetDirDlg(PGETDIRBLOCK pBlock, HWND hwndOwner);
