// The components page: the object another object refers to (a container
// item's popup menu, a notebook's data object), chosen by name, found with
// the file picker or made with its designer. Dialog 1600 (modal) or page 1650.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "zts.h"
#include "ztsn.h"

#pragma pack(push, 1)
typedef struct _ComponentsBlock {
  HWND hwndHelp;                      // in: the caller's help instance
  ULONG ulHelpPanel;                  // in: help panel
  char szTitle[100];                  // in: window title (dialog)
  char szGroupText[100];              // in: text of group box 1604
  char szNameLabel[100];              // in: text of 1601
  char szDescLabel[100];              // in: text of 1602
  char szPageText[20];                // in: text of 1608 (page)
  char szFindTitle[164];              // in: title of the file picker
  char szFilter[8];                   // in: "*.MNU": ".MNU" the default extension, "MNU" the type's
  ULONG flHide;                       // in: COMPONENTS_HIDE_*
  HAB hab;                            // in
  HWND hwndWorkbench;                 // in: workbench main window
  HMODULE hmod;                       // work: ZTCOMMON
  HWND hwndNotebook;                  // in: the caller's notebook (page)
  pm::Ptr32<ZtsSystemInfo> pSysInfo;  // in: the caller's copy of the system information
  DesignerLaunch launch;              // work: filled for Create and Edit
  ULONG ulMode;                       // work: COMPONENTS_MODE_DIALOG or COMPONENTS_MODE_PAGE
  ULONG ulPageId;                     // out (page)
  HWND hwndPage;                      // out (page)
  char szName[256];                   // in/out: file name of an external object, or the internal name
  char szPath[256];                   // in/out: object file, temporary file (internal) or empty
  char szDescription[64];             // out
  USHORT usLinkage;                   // in/out: 'E' (69) or 'I' (73)
  USHORT usChanged;                   // out: 1 when the change mark is set
} ComponentsBlock;
#pragma pack(pop)
ZT_OFFSET(ComponentsBlock, szFilter, 592);
ZT_OFFSET(ComponentsBlock, flHide, 600);
ZT_OFFSET(ComponentsBlock, pSysInfo, 620);
ZT_OFFSET(ComponentsBlock, launch, 624);
ZT_OFFSET(ComponentsBlock, ulMode, 915);
ZT_OFFSET(ComponentsBlock, szName, 927);
ZT_OFFSET(ComponentsBlock, usLinkage, 1503);
ZT_LAYOUT(ComponentsBlock, 1507);
typedef ComponentsBlock* PCOMPONENTSBLOCK;

#define COMPONENTS_MODE_PAGE   0
#define COMPONENTS_MODE_DIALOG 1
#define COMPONENTS_HIDE_CREATE 0x0001
#define COMPONENTS_HIDE_EDIT   0x0010
#define COMPONENTS_HIDE_FIND   0x0100

// Dialogs and controls.
#define DLG_COMPONENTS           1600
#define DLG_COMPONENTS_PAGE      1650
#define IDT_COMP_NAME_LABEL      1601
#define IDT_COMP_DESC_LABEL      1602
#define IDT_COMP_DESCRIPTION     1603
#define IDG_COMP_GROUP           1604
#define IDE_COMP_NAME            1605
#define IDT_COMP_PAGE_TEXT       1608
#define IDB_COMP_RESET           1609
#define IDB_COMP_DEFAULT         1610
#define IDB_COMP_HELP            1611
#define IDB_COMP_CREATE          1612
#define IDB_COMP_EDIT            1613
#define IDB_COMP_FIND            1614
#define IDE_COMP_REFERENCE       1615  // hidden: linkage letter, "#", path
#define IDE_COMP_CHANGED         1616  // hidden: "T" changed, "F" not
#define IDB_COMP_OK              1617
#define IDB_COMP_CANCEL          1618
#define COMPONENTS_NAME_MAX      255
#define COMPONENTS_REFERENCE_MAX 266

// Messages.
#define UM_PAGE_REFRESH      4399
#define UM_PAGE_QUERY        8397
#define UM_COMPONENT_SAVED   4409
#define UM_COMPONENT_REFOCUS 4414  // the page to itself: the focus back to the name

// Strings of ZTCOMMON.
#define IDS_COMP_INTERNAL   190  // "Internal (%s)"
#define IDS_COMP_OPEN_ERROR 191  // "Error dblOpen"
#define IDS_COMP_NOT_FOUND  192  // "File %s was not found.  Cannot edit."
#define IDS_COMP_BAD_NAME   230  // "Invalid file name specified."

ZTEXPORT ULONG ztLoadGenGetObjPage(PCOMPONENTSBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                   USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText);
ZTEXPORT MRESULT ztfnComponentsWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT ULONG ztLoadGenGetObjDlg(PCOMPONENTSBLOCK pBlock, HWND hwndOwner);
