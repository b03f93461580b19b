// The Notebook Designer's state and the sequences that create, load, open
// and save a notebook object. The state is kept at module level: one
// notebook designer runs in a process at a time.
#pragma once

#include "dbl.h"
#include "notebook/model/nbk_model.h"
#include "messages/browser.h"
#include "pages/profile.h"
#include "pickers/components.h"
#include "zts.h"

// Private messages of the designer window and its pages.
#define UM_DESIGNER_LOAD  4397
#define UM_DESIGNER_SHOW  4398
#define UM_NBK_CLOSE      7896
#define UM_MSGPAGE_APPEND 8407
#define UM_NBK_REFRESH    12398
#define UM_NBK_STOREPAGES 12412
#define UM_NBK_STORETITLE 12415
#define UM_NBK_CLOSEPAGES 12416

// The designer pages in the order of the close-pages broadcast.
#define NBK_PAGE_STYLES   0
#define NBK_PAGE_TABS     1
#define NBK_PAGE_PAGES    2
#define NBK_PAGE_FONTS    3
#define NBK_PAGE_COLORS   4
#define NBK_PAGE_GENERAL  5
#define NBK_PAGE_MESSAGES 6
#define NBK_PAGE_DATA     7
#define NBK_PAGE_COUNT    8

typedef struct _NBKSTATE {
  ObjHead head;          // the header in memory
  Notebook nbk;          // the notebook record in memory
  Notebook nbkSnapshot;  // taken after every load, new and save
  ObjHead headSnapshot;
  DBLHANDLE hdbl;  // the open work file
  CHAR szWorkFile[260];
  CHAR szExternalFile[260];  // empty for an internal or untitled object
  CHAR cLinkage;             // 'E' or 'I'
  ULONG fUntitled;
  ULONG fModified;
  ULONG fLinkageChanged;
  ULONG fStandAlone;
  NBKDATALINK data;      // the data-object link of the data page
  CHAR szDataTemp[260];  // the temporary file this designer made for an internal data object
  HMODULE hmod;
  HAB hab;
  HWND hwndDlg;
  HWND hwndNotebook;
  HWND hwndWorkbench;
  HWND hwndHelp;
  PZTSDLLINFO pDllInfo;
  PZTSSYSINFO pSysInfo;
  ProfileBlock profile;      // the profile page's block
  ULONG fMessagesChanged;    // the message page's change flag
  PBROWSERBLOCK pBrowser;    // the message page's block (shared arena), or 0
  Notebook* pBrowserRecord;  // the copy of the notebook buffer the message page works on
  PCOMPONENTSBLOCK pData;    // the data page's block (shared arena), or 0
  HWND ahwndPages[NBK_PAGE_COUNT];
  ULONG ulProfilePageId;
  ULONG ulPagesPageId;
} NBKSTATE;

extern NBKSTATE nbkState;

extern "C" {

// Sets the defaults and takes both snapshots.
void NbkReset();
void NbkTakeSnapshots();
// 1 when the notebook buffer differs from its snapshot.
BOOL NbkBufferChanged();
// Folds the profile and message pages' change flags into the modified flag.
void NbkFoldPageFlags();

// Makes the work file name once (extension from string 2).
void NbkMakeWorkFileName();
// A new object in a new work file.
void NbkCreateNew();
// The object of pszFile (linkage cLinkage) into the work file.
void NbkLoadObject(PCSZ pszFile, CHAR cLinkage);
// The menu's Open after New: pszFile becomes the external file.
void NbkOpenObject(PCSZ pszFile);
// Save; fForceExternal as after Save as. An untitled object is not saved:
// FALSE is returned and the caller runs Save as.
BOOL NbkSave(BOOL fForceExternal);
// Save as under pszFile.
void NbkSaveAs(PCSZ pszFile);
// Closes and deletes the work file.
void NbkDiscardWorkFile();
// Deletes the internal data object's temporary file once nothing names it
// (fAlways: the designer ends, or New and Open replace the object).
void NbkReleaseDataTemp(BOOL fAlways);

// Sends a message to a designer page, when the page exists.
MRESULT NbkSendPage(ULONG ulPage, ULONG msg, MPARAM mp1, MPARAM mp2);
// The message and data pages refresh from the designer state (4399).
void NbkRefreshSharedPages();
// The profile page's fields from the header, and its refresh.
void NbkProfileFromHeader();

}  // extern "C"
