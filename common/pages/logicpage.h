// The pre-logic, post-logic and generic editor page (dialog 450): user code
// typed into the page, or a user-code object file named in its entry field
// that can be created, edited with its designer, or found.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "pickers/imagepicker.h"

typedef struct _EditorBlock {
  ULONG aulReserved[2];              // not read
  char szLabel[100];                 // text above the code field (461)
  char szGroupText[100];             // text of the file group (452)
  char szNote[18];                   // text of 460
  char szFilter[6];                  // "*." and the class extension
  char szPickerTitle[100];           // title of the file picker
  HMODULE hmod;                      // ZTCOMMON
  ULONG ulPageId;                    // out: page id
  HWND hwndPage;                     // out: page window
  ULONG ulTextLength;                // length of the internal code
  alignas(4) pm::Ptr32<char> pText;  // the internal code (allocated by the page), or null
  char szFileName[256];              // external file: its file name
  char szDirectory[256];             // external file: its directory, ending in "\"
} EditorBlock;
ZT_OFFSET(EditorBlock, szLabel, 8);
ZT_OFFSET(EditorBlock, szFilter, 226);
ZT_OFFSET(EditorBlock, hmod, 332);
ZT_OFFSET(EditorBlock, ulTextLength, 344);
ZT_OFFSET(EditorBlock, pText, 348);
ZT_OFFSET(EditorBlock, szFileName, 352);
ZT_OFFSET(EditorBlock, szDirectory, 608);
ZT_LAYOUT(EditorBlock, 864);
typedef EditorBlock* PEDITORBLOCK;

#define DLG_LOGICPAGE     450
#define IDM_LOGIC_CODE    451
#define IDG_LOGIC_FILE    452
#define IDE_LOGIC_FILE    453
#define IDB_LOGIC_CREATE  454
#define IDB_LOGIC_EDIT    455
#define IDB_LOGIC_FIND    456
#define IDB_LOGIC_RESET   457
#define IDB_LOGIC_DEFAULT 458
#define IDB_LOGIC_HELP    459
#define IDT_LOGIC_NOTE    460
#define IDT_LOGIC_LABEL   461

// Strings of ZTCOMMON.
// The editor's start failure uses the box of the icon editor's: string 63
// under string 62 "Error".
#define IDS_LOGIC_ERROR_TITLE  IDS_ERROR_TITLE
#define IDS_LOGIC_START_FAILED IDS_ICONEDIT_FAILED
#define IDS_PRE_LABEL          77
#define IDS_PRE_GROUP          78
#define IDS_PRE_FILTER         79
#define IDS_PRE_PICKER_TITLE   80
#define IDS_POST_LABEL         81
#define IDS_POST_GROUP         82
#define IDS_POST_FILTER        83
#define IDS_POST_PICKER_TITLE  84

ZTEXPORT MRESULT ztfnGenericEditorWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT ULONG ztLoadGenericEditorPage(PEDITORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                       USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText);
ZTEXPORT ULONG ztLoadPreLogicPage(PEDITORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner, USHORT usStyle,
                                  USHORT usOrder, char* pszStatusText, char* pszTabText);
ZTEXPORT ULONG ztLoadPostLogicPage(PEDITORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner, USHORT usStyle,
                                   USHORT usOrder, char* pszStatusText, char* pszTabText);
