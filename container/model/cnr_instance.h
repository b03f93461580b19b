// The Container Designer's instance block (one per designer thread) and the
// drag/drop information block, with the persistence sequences over them.
#pragma once

#include "container/model/cnr_messages.h"
#include "container/model/cnr_model.h"
#include "messages/browser.h"
#include "pages/profile.h"
#include "pickers/components.h"
#include "zts.h"
#include "ztsn.h"

// ---------------------------------------------------------------------------
// Drag and drop information.

// Operation flags of a rendering pair.
#define CNR_OPER_COPY    0x0001
#define CNR_OPER_MOVE    0x0010
#define CNR_OPER_LINK    0x0100
#define CNR_OPER_UNKNOWN 0x1000

#define CNR_FLAVOUR_C   0
#define CNR_FLAVOUR_CPP 1

typedef struct _CNRDROPTYPE {
  CHAR szName[200];
  LONG fUserDef;
} CNRDROPTYPE, *PCNRDROPTYPE;

typedef struct _CNRDROPPAIR {
  CHAR szMechanism[200];
  CHAR szFormat[200];
  CHAR szActionName[256];
  CHAR szActionPath[256];
  CHAR cLinkage;
  ULONG flOperations;
} CNRDROPPAIR, *PCNRDROPPAIR;

// The part of the block the rendering pair dialog works on.
typedef struct _CNRRENDERDLG {
  HWND hwndNotebook;
  HWND ahwndPage[3];
  HWND hwndHelp;
  CHAR szMechanismLabel[30];
  CHAR szFormatLabel[30];
  CHAR szFormat[200];
  CHAR szMechanism[200];
  ULONG flOperations;
  BYTE abActionLink[1024];  // the action link block of the link page
} CNRRENDERDLG;

typedef struct _CNRDROPINFO {
  DragDropInfo ddi;  // the record read from or written to the file
  CHAR szTypeHeader[100];
  CHAR szRenderHeader[200];
  CHAR aszColumnTitle[7][12];
  HWND hwndTypeCnr;
  HWND hwndRenderCnr;
  PVOID pCurrentType;
  PVOID pCurrentPair;
  HMODULE hmod;
  HAB hab;
  HWND hwndWorkbench;
  ULONG fDrag;
  CHAR szHelpLibrary[20];
  HWND hwndHelp;
  ULONG ulHelpPanel;
  CNRRENDERDLG render;
  PZTSSYSINFO pSysInfo;
  PZTSDLLINFO pDllInfo;
  PCNRDROPTYPE pTypes;  // DosAllocMem block, cTypes entries, true type first
  ULONG cTypes;
  PCNRDROPPAIR pPairs;  // DosAllocMem block, cPairs entries, native pair first
  ULONG cPairs;
  ULONG fIncomplete;  // a pair's action could not be read: the stored list is kept
  ULONG fChanged;
} CNRDROPINFO, *PCNRDROPINFO;

extern "C" {

// 0 C flavour, 1 C++ flavour (the target-kind query gives 2).
LONG CnrDropFlavour(void);
// Operation flags from and to an RMFData's four fields; 0 counts as Unknown.
ULONG CnrOperationsOf(const RMFData* pRmf);
void CnrSetOperations(RMFData* pRmf, ULONG flOperations);
// Builds the in-memory lists of the block from its DragDropInfo (read from
// the file, or zeroed when there is none). The old lists are freed first.
void CnrBuildDropLists(PCNRDROPINFO pBlock, HMODULE hmod);
// Appends a DragDropInfo with its TypeData, RMFData and action links to the
// list at ulOffset of pOwner. FALSE when the record store failed.
BOOL CnrWriteDropInfo(PVOID pOwner, ULONG ulOffset, PCNRDROPINFO pBlock);
// Deletes the temporary files of the internal actions of the lists.
void CnrDeleteDropTempFiles(PCNRDROPINFO pBlock);
// Frees both lists.
void CnrFreeDropLists(PCNRDROPINFO pBlock);

}  // extern "C"

// ---------------------------------------------------------------------------
// The instance block.

#define CNR_PAGE_SLOTS      20
#define CNR_SLOT_STYLES     0
#define CNR_SLOT_VIEWS      1
#define CNR_SLOT_ICON       2
#define CNR_SLOT_NAME       3
#define CNR_SLOT_TEXT       4
#define CNR_SLOT_DETAILS    5
#define CNR_SLOT_TITLE      6
#define CNR_SLOT_BACKGROUND 7
#define CNR_SLOT_MENU       8
#define CNR_SLOT_DROPINFO   9
#define CNR_SLOT_OBJECTS    10
#define CNR_SLOT_GENERAL    11
#define CNR_SLOT_MESSAGES   12
#define CNR_SLOT_DATA       13
#define CNR_SLOT_TREE       14

// A view page's state: the working, default and snapshot ViewInfo.
typedef struct _CNRVIEWSTATE {
  ViewInfo work;
  ViewInfo def;
  ViewInfo snap;
} CNRVIEWSTATE;

typedef struct _CNRINSTANCE {
  CHAR szHelpLibrary[20];
  HAB hab;
  HMODULE hmod;
  HWND hwndWorkbench;
  HWND hwndHelp;
  HWND hwndExample;
  HWND hwndDesigner;
  HPOINTER hptrArrow;
  HPOINTER hptrWait;
  DesignerLaunch launch;
  PZTSSYSINFO pSysInfo;
  PZTSDLLINFO pDllInfo;
  HWND hwndNotebook;
  ULONG fStandAlone;
  ULONG ulOpenMode;
  ULONG fUntitled;
  ULONG fLinkageChanged;
  ULONG fModified;
  CHAR cLinkage;
  CHAR cSavedLinkage;
  CHAR szWorkFile[256];
  CHAR szExternalFile[256];
  ATOM atomCompletion;
  DBLHANDLE hdblWork;
  ObjHead head;
  Container cnrDefault;
  Container cnr;
  Container cnrSnapshot;
  BrowserBlock msgPage;
  ULONG fMessagePage;  // a message page was inserted
  HWND ahwndPage[CNR_PAGE_SLOTS];
  ULONG aulPageId[CNR_PAGE_SLOTS];
  ULONG ulProfilePageId;
  HWND hwndProfilePage;
  ProfileBlock profile;
  BYTE abObjectsState[64];  // the Objects page's state
  CNRVIEWSTATE iconView;
  CNRVIEWSTATE nameView;
  CNRVIEWSTATE textView;
  CNRVIEWSTATE detailsView;
  CNRVIEWSTATE treeView;
  LONG alColorSample[4];
  ComponentsBlock menuPage;
  ComponentsBlock dataPage;
  CNRDROPINFO drop;
  BYTE abItemDialogState[64];  // the item dialog's state
  // Changes the pages recorded since the last load, new or save.
  ULONG fRecorded;
  ULONG fMenuUnread;  // the stored menu link could not be read: kept unless its page changed
  ULONG fDataUnread;  // the same for the data-object link
} CNRINSTANCE, *PCNRINSTANCE;

extern "C" {

// Header and default container of a fresh designer.
void CnrInitDefaults(PCNRINSTANCE p);
// The work file name ("CNR"). FALSE when none could be made.
BOOL CnrMakeWorkFileName(PCNRINSTANCE p);
// Creates a new object in the work file. FALSE on a record-store failure.
BOOL CnrCreateObject(PCNRINSTANCE p);
// Loads the launch block's file. FALSE when it could not be copied or read or
// holds no Container; the designer then holds a new untitled object.
BOOL CnrLoadAtStart(PCNRINSTANCE p);
// Replaces the object by a picked or given external file (pszFile null: the
// file picker). FALSE when nothing was opened (cancelled or unreadable).
BOOL CnrOpenObject(PCNRINSTANCE p, PCSZ pszFile);
// New: a fresh untitled object (the prompt is the caller's).
BOOL CnrNewObject(PCNRINSTANCE p);
// Save (an untitled object is saved as). TRUE only when every step worked.
BOOL CnrSaveObject(PCNRINSTANCE p);
// Save as (pszFile null: the file picker).
BOOL CnrSaveObjectAs(PCNRINSTANCE p, PCSZ pszFile);
// Recomputes the modified flag: differences from the snapshots and changes
// any page recorded since the last load, new or save.
BOOL CnrTestModified(PCNRINSTANCE p);
// The modified test of the pages that edit the container buffer.
void CnrContainerEdited(PCNRINSTANCE p);
// Takes the snapshots and forgets recorded changes.
void CnrTakeSnapshot(PCNRINSTANCE p);
// Closes and deletes the work file and the temporary files of the links.
void CnrReleaseFiles(PCNRINSTANCE p);

}  // extern "C"
