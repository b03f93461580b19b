// The bitmap picker and the icon and pointer picker, each a modal dialog or a
// notebook page, and their extraction dialogs, which pull the images out of a
// program or library file and save one of them as an image file.
//
// The caller's blocks are naturally aligned and padded to the size of the
// pages' private copies, so that copying a page's state into a caller's block
// never runs past it. The pointer slots are 32-bit arena references; the
// previous procedures of the subclassed entry fields live in the dialogs'
// private state, and their slots in the blocks hold 0.
#pragma once

#include <cstddef>

#include "pm/base.h"
#include "pm/memory.h"
#include "pm/module_images.h"
#include "pm/win.h"

// One row of a system image table (RCDATA 4 and 5): 62 bytes.
#pragma pack(push, 1)
typedef struct _SystemImageEntry {
  char szName[60];
  USHORT usId;
} SystemImageEntry;
#pragma pack(pop)
static_assert(sizeof(SystemImageEntry) == 62);
typedef SystemImageEntry* PSYSTEMIMAGEENTRY;

typedef struct _BitmapPickerBlock {
  HWND hwndHelp;                             // work: the picker's help instance, 0 = none
  HWND hwndOwner;                            // in: owner of the dialog and the message boxes
  ULONG fAllowExtract;                       // in: 0 hides "E~xtract..."
  ULONG ulMode;                              // in: PICKER_MODE_DIALOG, else a notebook page
  ULONG fNoSystem;                           // in: 1 = no system bitmaps
  HWND hwndNotebook;                         // in (page): the notebook that takes the page
  char szStatusText[64];                     // in (page): status-line text
  ULONG ulPageId;                            // out (page): the page id
  HWND hwndPage;                             // out (page): the page window
  USHORT usResult;                           // out: 1 = accepted, 0 = cancelled
  BYTE bFromFile;                            // out: 1 = a file or nothing, 0 = a system bitmap
  BYTE bKind;                                // out: PICKER_KIND_*
  ULONG fFreeBrowse;                         // in: the file picker's free-browse flag
  char szDirectory[256];                     // in/out: directory of the file, ending in a backslash
  char szFileName[256];                      // in/out: the file name as typed or chosen
  HBITMAP hbmImage;                          // out: bitmap of the selection
  char szSystemName[60];                     // in/out: name of the system bitmap
  USHORT usSystemId;                         // in/out: id of the system bitmap, 0 = none
  char szDefaultFile[256];                   // in: what "~Default" restores
  USHORT usDefaultSystemId;                  // in: the system bitmap "~Default" restores
  char szHelpLibrary[20];                    // work: help library name
  pm::Ptr32<SystemImageEntry> pSystemTable;  // work: the system bitmap table
  pm::Ptr32<IMAGEBLOCK> pExtracted;          // work (extraction): the extracted image blocks
  HBITMAP hbmPlaceholder;                    // work: shown when nothing is selected
  USHORT cSystem;                            // work: rows of pSystemTable
  USHORT usReserved1;
  ULONG pfnFileEntryProc;    // work: 0 (the procedure is kept privately)
  ULONG pfnModuleEntryProc;  // work: 0 (the procedure is kept privately)
  HMODULE hmod;              // work: ZTCOMMON
  HWND hwndContainer;        // work (extraction): the container of the images
  ULONG cExtracted;          // work (extraction): image blocks kept
  BYTE abReserved[8];
} BitmapPickerBlock;
static_assert(sizeof(BitmapPickerBlock) == 1004);
static_assert(offsetof(BitmapPickerBlock, szStatusText) == 24);
static_assert(offsetof(BitmapPickerBlock, ulPageId) == 88);
static_assert(offsetof(BitmapPickerBlock, usResult) == 96);
static_assert(offsetof(BitmapPickerBlock, fFreeBrowse) == 100);
static_assert(offsetof(BitmapPickerBlock, szDirectory) == 104);
static_assert(offsetof(BitmapPickerBlock, szFileName) == 360);
static_assert(offsetof(BitmapPickerBlock, hbmImage) == 616);
static_assert(offsetof(BitmapPickerBlock, szSystemName) == 620);
static_assert(offsetof(BitmapPickerBlock, usSystemId) == 680);
static_assert(offsetof(BitmapPickerBlock, szDefaultFile) == 682);
static_assert(offsetof(BitmapPickerBlock, usDefaultSystemId) == 938);
static_assert(offsetof(BitmapPickerBlock, szHelpLibrary) == 940);
static_assert(offsetof(BitmapPickerBlock, pSystemTable) == 960);
static_assert(offsetof(BitmapPickerBlock, cSystem) == 972);
static_assert(offsetof(BitmapPickerBlock, pfnFileEntryProc) == 976);
static_assert(offsetof(BitmapPickerBlock, hmod) == 984);
static_assert(offsetof(BitmapPickerBlock, cExtracted) == 992);
typedef BitmapPickerBlock* PBITMAPPICKERBLOCK;

typedef struct _IconPickerBlock {
  HWND hwndHelp;          // work: help instance
  HWND hwndOwner;         // in: owner of the dialog and the message boxes
  ULONG fIcon;            // in: 1 = icons, else pointers
  ULONG fAllowExtract;    // in: 0 hides "E~xtract..."
  ULONG ulMode;           // in: PICKER_MODE_DIALOG, else a notebook page
  ULONG fNoSystem;        // in: 1 = no system pointers
  HWND hwndNotebook;      // in (page)
  char szStatusText[64];  // in (page): status-line text
  ULONG ulPageId;         // out (page)
  HWND hwndPage;          // out (page)
  USHORT usDialogResult;  // out: 1 after OK, 0 after every other ending
  USHORT usResult;        // out: 1 = accepted, 0 = cancelled
  BYTE bFromFile;         // out: 1 = a file or nothing, 0 = a system pointer
  BYTE bKind;             // out: PICKER_KIND_*
  USHORT usReserved1;
  ULONG fFreeBrowse;                         // in: the file picker's free-browse flag
  char szDirectory[256];                     // in/out
  char szFileName[256];                      // in/out
  HPOINTER hptrImage;                        // out: icon or pointer of the selection
  char szSystemName[60];                     // in/out
  USHORT usSystemId;                         // in/out
  char szDefaultFile[256];                   // in
  USHORT usDefaultSystemId;                  // in
  char szHelpLibrary[20];                    // work
  pm::Ptr32<SystemImageEntry> pSystemTable;  // work
  HPOINTER hptrPlaceholder;                  // work
  USHORT cSystem;                            // work
  USHORT usReserved2;
  HMODULE hmod;                      // work
  HWND hwndContainer;                // work (extraction)
  ULONG pfnFileEntryProc;            // work: 0 (the procedure is kept privately)
  ULONG pfnModuleEntryProc;          // work: 0 (the procedure is kept privately)
  pm::Ptr32<IMAGEBLOCK> pExtracted;  // work (extraction)
  ULONG cExtracted;                  // work (extraction)
  BYTE abReserved[4];
} IconPickerBlock;
static_assert(sizeof(IconPickerBlock) == 1008);
static_assert(offsetof(IconPickerBlock, szStatusText) == 28);
static_assert(offsetof(IconPickerBlock, ulPageId) == 92);
static_assert(offsetof(IconPickerBlock, usDialogResult) == 100);
static_assert(offsetof(IconPickerBlock, usResult) == 102);
static_assert(offsetof(IconPickerBlock, fFreeBrowse) == 108);
static_assert(offsetof(IconPickerBlock, szDirectory) == 112);
static_assert(offsetof(IconPickerBlock, szFileName) == 368);
static_assert(offsetof(IconPickerBlock, hptrImage) == 624);
static_assert(offsetof(IconPickerBlock, szSystemName) == 628);
static_assert(offsetof(IconPickerBlock, usSystemId) == 688);
static_assert(offsetof(IconPickerBlock, szDefaultFile) == 690);
static_assert(offsetof(IconPickerBlock, usDefaultSystemId) == 946);
static_assert(offsetof(IconPickerBlock, szHelpLibrary) == 948);
static_assert(offsetof(IconPickerBlock, pSystemTable) == 968);
static_assert(offsetof(IconPickerBlock, cSystem) == 976);
static_assert(offsetof(IconPickerBlock, hmod) == 980);
static_assert(offsetof(IconPickerBlock, pfnFileEntryProc) == 988);
static_assert(offsetof(IconPickerBlock, pExtracted) == 996);
static_assert(offsetof(IconPickerBlock, cExtracted) == 1000);
typedef IconPickerBlock* PICONPICKERBLOCK;

#define PICKER_MODE_DIALOG 1

// bKind.
#define PICKER_KIND_SYSTEM 0
#define PICKER_KIND_FILE   1
#define PICKER_KIND_NONE   2

// Messages.
#define UM_PAGE_REFRESH 4399
#define UM_ICON_SETFILE 4412  // mp1 = a file-name text
#define UM_PAGE_QUERY   8397  // mp1 = the caller's block
#define IDM_ENTERFILE   8404
#define IDM_ENTERMODULE 8405

// Resources: the system image tables, the placeholders.
#define RC_SYSTEM_BITMAPS  4
#define RC_SYSTEM_POINTERS 5
#define IDB_PLACEHOLDER    15
#define IDP_PLACEHOLDER    3

// The bitmap picker: dialog 250 (modal), 300 (page).
#define DLG_BITMAP_PICKER 250
#define DLG_BITMAP_PAGE   300
#define IDG_BMP_CURRENT   251
#define IDI_BMP_PREVIEW   252
#define IDT_BMP_NAME      253
#define IDE_BMP_NAME      254
#define IDB_BMP_FIND      255
#define IDB_BMP_CREATE    257
#define IDB_BMP_EDIT      258
#define IDB_BMP_EXTRACT   259
#define IDB_BMP_HELP      260
#define IDC_BMP_SYSTEM    261
#define IDT_BMP_SYSTEM    262
#define IDB_BMP_CANCEL    263
#define IDB_BMP_RESET     301
#define IDB_BMP_DEFAULT   302

// The bitmap extraction: dialog 200.
#define DLG_BITMAP_EXTRACT 200
#define IDC_BMX_IMAGES     201
#define IDB_BMX_HELP       202
#define IDB_BMX_FIND       204
#define IDT_BMX_MODULE     205
#define IDE_BMX_MODULE     206

// The icon and pointer picker: dialog 600 (modal), 700 (page).
#define DLG_ICON_PICKER 600
#define DLG_ICON_PAGE   700
#define IDG_ICO_CURRENT 601
#define IDI_ICO_PREVIEW 602
#define IDT_ICO_NAME    603
#define IDE_ICO_NAME    604
#define IDB_ICO_FIND    605
#define IDB_ICO_CREATE  607
#define IDB_ICO_EDIT    608
#define IDB_ICO_CANCEL  610
#define IDB_ICO_HELP    611
#define IDB_ICO_EXTRACT 612
#define IDT_ICO_SYSTEM  614
#define IDC_ICO_SYSTEM  615
#define IDB_ICO_RESET   701
#define IDB_ICO_DEFAULT 702

// The icon and pointer extraction: dialog 800.
#define DLG_ICON_EXTRACT 800
#define IDC_ICX_IMAGES   801
#define IDB_ICX_HELP     803
#define IDB_ICX_FIND     805
#define IDT_ICX_MODULE   806
#define IDE_ICX_MODULE   807

// Strings.
#define IDS_FILTER_BMP        10
#define IDS_FILTER_ICO        11
#define IDS_FILTER_PTR        12
#define IDS_TYPES_MODULES     13
#define IDS_NO_ICONS          20
#define IDS_NO_POINTERS       21
#define IDS_NO_BITMAPS        22
#define IDS_FIND_ICON         30
#define IDS_FIND_POINTER      31
#define IDS_FIND_BITMAP       32
#define IDS_FIND_MODULE       33
#define IDS_ICON_TITLE        40
#define IDS_POINTER_TITLE     41
#define IDS_ICON_GROUP        42
#define IDS_POINTER_GROUP     43
#define IDS_ICON_SYSTEM       44
#define IDS_POINTER_SYSTEM    45
#define IDS_TAB_ICON          50
#define IDS_TAB_POINTER       51
#define IDS_TAB_BITMAP        52
#define IDS_MESSAGE_TITLE     60
#define IDS_SAVE_OPEN_FAILED  61
#define IDS_ERROR_TITLE       62
#define IDS_ICONEDIT_FAILED   63
#define IDS_SAVE_WRITE_FAILED 64
#define IDS_ICON_EXTRACT      70
#define IDS_POINTER_EXTRACT   71
#define IDS_FIELD_FONT        72
#define IDS_ENTER_FILENAME    95

// Help tables, sub-tables and panels.
#define HLP_ICON_TABLE    1001
#define HLP_POINTER_TABLE 1002
#define HLP_BITMAP_TABLE  1003
#define HLP_BMP_SUBTABLE  13000
#define HLP_BMX_SUBTABLE  13100
#define HLP_ICO_SUBTABLE  12000
#define HLP_ICX_SUBTABLE  12100
#define HLP_PTR_SUBTABLE  12200
#define HLP_PTX_SUBTABLE  12300
#define HLP_BMP_PANEL     3001
#define HLP_BMX_PANEL     3100
#define HLP_BMX_CONTAINER 3110
#define HLP_ICO_PANEL     2001
#define HLP_ICX_PANEL     2100
#define HLP_ICX_CONTAINER 2110
#define HLP_PTR_PANEL     2200
#define HLP_PTX_PANEL     2300
#define HLP_PTX_CONTAINER 2310

ZTEXPORT LONG ztGetBitmapFunc(PBITMAPPICKERBLOCK pBlock);
ZTEXPORT MRESULT ztGetInfoFromBitmapPage(HWND hwndPage, PBITMAPPICKERBLOCK pBlock);
ZTEXPORT MRESULT ztfnLookBitmapWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT LONG ztExtractBitmapFunc(PBITMAPPICKERBLOCK pBlock);
ZTEXPORT MRESULT ztfnExtractBitmapWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT MRESULT ManBmpEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT MRESULT BmpEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

ZTEXPORT LONG ztGetIconFunc(PICONPICKERBLOCK pBlock);
ZTEXPORT MRESULT ztGetInfoFromIconPage(HWND hwndPage, PICONPICKERBLOCK pBlock);
ZTEXPORT MRESULT ztfnLookIconWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT LONG ztExtractIconFunc(PICONPICKERBLOCK pBlock);
ZTEXPORT MRESULT ztfnExtractIconWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT MRESULT ManIcoEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT MRESULT IcoEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
