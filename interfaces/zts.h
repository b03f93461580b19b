// ZTSUPORT: the workbench's shared data, files, notebook pages and help.
//
// The workbench keeps two shared blocks: the system information block (whose
// first word leads to the class table) and the DLL information block
// (directories, edition, knowledgebases). Callers never touch the workbench's
// own blocks: ztsGetSystemInfo and ztsGetDllInfo hand out private copies, each
// one arena block (DosAllocMem) that the caller releases with DosFreeMem.
#pragma once

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"
#include "pm/win.h"

#pragma pack(push, 1)

// One row of the class table (812 bytes). A row with an empty class name ends
// the table.
struct ZtsClassEntry {
  char szClassName[64];      // 0   class name, e.g. "Container"
  char szDisplayName[89];    // 64  display name with mnemonic, e.g. "~Container"
  char szModuleName[30];     // 153 designer module, e.g. "ZTCNR"; empty = no designer
  char szExtension[5];       // 183 file extension, e.g. "CNR"
  pm::Ptr32<char> pDirList;  // 188 directories of the class, separated by ';'
  char szKnowledgeBase[46];  // 192 knowledgebase name
  BYTE fOpenAction;          // 238 1 = usable as an open action
  BYTE bReserved;            // 239
  LONG fFile;                // 240 1 = objects are files of their own
  LONG fSelectable;          // 244 1 = offered by the file selectors
  LONG fDataSource;          // 248 1 = usable as a data source
  LONG fListed;              // 252 1 = listed when no type filter applies
  LONG lInUse;               // 256 designer in use (kept by ztsMarkDesignerInUse)
  HMODULE hmod;              // 260 loaded designer module or 0
  char szDirList[512];       // 264 storage behind pDirList
  LONG fGetFile;             // 776 1 = offered by the get-file dialog's list of all kinds
  char abReserved[32];       // 780
};
ZT_LAYOUT(ZtsClassEntry, 812);
ZT_OFFSET(ZtsClassEntry, szDisplayName, 64);
ZT_OFFSET(ZtsClassEntry, szModuleName, 153);
ZT_OFFSET(ZtsClassEntry, szExtension, 183);
ZT_OFFSET(ZtsClassEntry, pDirList, 188);
ZT_OFFSET(ZtsClassEntry, szKnowledgeBase, 192);
ZT_OFFSET(ZtsClassEntry, fOpenAction, 238);
ZT_OFFSET(ZtsClassEntry, fFile, 240);
ZT_OFFSET(ZtsClassEntry, fDataSource, 248);
ZT_OFFSET(ZtsClassEntry, hmod, 260);
ZT_OFFSET(ZtsClassEntry, fGetFile, 776);

// The system information block. The class table follows it in the same
// arena block; pClassTable points there.
struct ZtsSystemInfo {
  pm::Ptr32<ZtsClassEntry> pClassTable;  // 0   class table, ended by an empty row
  LONG cClasses;                         // 4   rows before the ending row
  char szWorkbenchDir[260];              // 8   the workbench folder (platform path, ends in '\')
  char abReserved[56];                   // 268
};
ZT_LAYOUT(ZtsSystemInfo, 324);

// One row of the knowledgebase table (674 bytes).
struct ZtsKnowledgebase {
  char szSetName[20];      // 0   set name, e.g. "CPP"
  char szDisplayName[64];  // 20  display name, e.g. "C++"
  char szLanguage[30];     // 84  target language
  char szDirectory[260];   // 114 folder of the knowledgebase files
  char abReserved[300];    // 374
};
ZT_LAYOUT(ZtsKnowledgebase, 674);
ZT_OFFSET(ZtsKnowledgebase, szDisplayName, 20);

// The extension table: a count and two parallel arrays of text pointers.
struct ZtsExtensionTable {
  LONG cEntries;
  pm::Ptr32<pm::Ptr32<char>> ppszExtension;  // "BMP", "ICO" ...
  pm::Ptr32<pm::Ptr32<char>> ppszDirList;    // directories separated by ';'
};
ZT_LAYOUT(ZtsExtensionTable, 12);

// The DLL information block. Its tables follow it in the same arena block.
struct ZtsDllInfo {
  char szEditorPath[260];                  // 0    editor program
  pm::Ptr32<ZtsExtensionTable> pExtTable;  // 260  extension table
  char abReserved1[40];                    // 264
  LONG fClosePrompt;                       // 304  0 = do not prompt on close
  char szTempDir[260];                     // 308  temporary folder (ends in '\')
  char szWorkingDir[260];                  // 568  working directory (ends in '\')
  char szExcludedDir[252];                 // 828  a directory that is never listed
  char szIconEditorPath[260];              // 1080 icon editor program
  char szWorkbenchDir[260];                // 1340 the workbench folder (ends in '\')
  char szObjectPath[1024];                 // 1600 object search path, ';' separated
  char abReserved2[34];                    // 2624
  USHORT usEdition;                        // 2658 1 DYL/COBOL, 2 Lum, 4 MO:DYL, 5 C++, other DYL
  char szKbSet[12];                        // 2660 current knowledgebase set name
  pm::Ptr32<ZtsKnowledgebase> pKbTable;    // 2672 knowledgebase table
  LONG cKbRows;                            // 2676 its number of rows
  char abReserved3[60];                    // 2680
};
ZT_LAYOUT(ZtsDllInfo, 2740);
ZT_OFFSET(ZtsDllInfo, fClosePrompt, 304);
ZT_OFFSET(ZtsDllInfo, szWorkingDir, 568);
ZT_OFFSET(ZtsDllInfo, szIconEditorPath, 1080);
ZT_OFFSET(ZtsDllInfo, usEdition, 2658);
ZT_OFFSET(ZtsDllInfo, szKbSet, 2660);
ZT_OFFSET(ZtsDllInfo, pKbTable, 2672);

#pragma pack(pop)

using PZTSSYSINFO = ZtsSystemInfo*;
using PZTSDLLINFO = ZtsDllInfo*;

// Page order for ztsInsertPage.
inline constexpr USHORT ZTS_PAGE_LAST = 2;
inline constexpr USHORT ZTS_PAGE_FIRST = 4;

extern "C" {

// --- the workbench (stand-in only) ----------------------------------------
// Loads the workbench configuration "VORN.INI" of a workbench folder given as
// a host path, maps the drives it names and builds the shared blocks. A
// workbench open before is closed first.
// 0 = done; -1 = no readable VORN.INI; -2 = a line of it is malformed (the
// text of the first bad line is kept, see ztsLastConfigError).
LONG ztsOpenWorkbench(PCSZ hostFolder);
// Releases the shared blocks, unmaps the drives and removes the private
// temporary folder with whatever is left in it.
void ztsCloseWorkbench();
// The reason of the last failed ztsOpenWorkbench ("" when none).
PCSZ ztsLastConfigError();
// The workbench loads the designer module of every class when it opens and
// keeps it loaded until it closes; its handle is the class table entry's
// hmod in every copy of the system information block. This gives the handle
// of the class at index, loading the module now when it could not be loaded
// before: 0 = *phmod holds it (the workbench's, never to be freed by the
// caller); 1 = the class names no designer module; -1 = no such class or no
// open workbench; -2 = the module cannot be loaded.
LONG ztsQueryClassModule(LONG index, HMODULE* phmod);

// --- shared blocks ----------------------------------------------------------
// window: the workbench window, or 1. -1 = failure (no workbench open, no
// memory); 0 = *pp holds a private copy to release with DosFreeMem.
LONG ztsGetSystemInfo(HWND hwnd, PZTSSYSINFO* pp);
LONG ztsGetDllInfo(HWND hwnd, PZTSDLLINFO* pp);

// --- classes ----------------------------------------------------------------
// Index of the class row with that extension (case-insensitive; a leading
// "." or "*." is ignored), name, or display text (mnemonic '~' ignored);
// negative = none.
LONG ztsClassIndexByExtension(PCSZ pszExtension);
LONG ztsClassIndexByName(PCSZ pszClassName);
LONG ztsClassIndexByText(PCSZ pszText);
// Class name of the class with that extension into out (cb bytes); an empty
// text when none. 0 = found, -1 = none.
LONG ztsClassNameOfExtension(PCSZ pszExtension, PSZ pszOut, ULONG cb);
// Nonzero when the class has a designer module and no designer of the class
// is marked in use.
LONG ztsDesignerAvailable(LONG index, PZTSSYSINFO pSysInfo);
// Marks the class's designer in use (1) or free (0), in the workbench's
// table and in the given copy (when not null). 0 = done, -1 = bad index.
LONG ztsMarkDesignerInUse(LONG index, PZTSSYSINFO pSysInfo, LONG fInUse);

// --- knowledgebases ---------------------------------------------------------
// Row of the knowledgebase table whose set name is pszSet; negative = none.
LONG ztsKnowledgebaseIndex(PCSZ pszSet, PZTSDLLINFO pDllInfo);

// --- record ids, temporary files, names --------------------------------------
// A record id unique in this process and across runs (see ZTSUPORT's notes).
ULONG ztsNewRecordId();
// Creates a new empty file with a unique unpredictable name and the given
// extension (".CNR") in the workbench's private temporary folder and writes
// its platform path into pszOut (at least 260 bytes). 0 = done, -1 = failure
// (pszOut then holds an empty text).
LONG ztsMakeTempFileName(PSZ pszOut, PCSZ pszDotExtension, ULONG ulReserved, PZTSDLLINFO pDllInfo);
// The text after the last backslash (or ':') of pszPath.
void ztsFileNamePart(PSZ pszOut, PCSZ pszPath);
// Searches the current directory, then the object path. 0 = found (pszOut
// holds the full path); 2 = not found (pszOut empty); 3 = not found, but
// pszOut holds a usable full path in the current directory.
LONG ztsFindObjectFile(PCSZ pszName, PSZ pszOut, ULONG cb);
// Full path of an object file: a qualified name as it stands when it exists,
// else the directories of the class (by pszType, or by the name's extension
// when pszType is null), the working directory, the object path and the
// current directory. 0 = found; -1 = not found (pszOut empty).
LONG ztsFindTypedFile(PCSZ pszName, PCSZ pszType, PSZ pszOut, ULONG cb);

// --- notebook pages and image statics --------------------------------------------
// Inserts a page into the notebook hwndBook (style BKA_*, order 2 last or 4
// first), loads dialog idDlg of hmod as its window (parent and owner as
// given; the dialog receives pPageData at WM_INITDLG), sets the status and
// tab texts and stores the window in *phwndPage. -> page id, 0 = failure
// (no page is left behind). ztsInsertPageEx takes the same arguments.
ULONG ztsInsertPage(HWND hwndBook, HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                    PVOID pPageData, USHORT usStyle, USHORT usOrder, PCSZ pszStatusText, PCSZ pszTabText,
                    HWND* phwndPage);
ULONG ztsInsertPageEx(HWND hwndBook, HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                      PVOID pPageData, USHORT usStyle, USHORT usOrder, PCSZ pszStatusText, PCSZ pszTabText,
                      HWND* phwndPage);
// Lays out and repaints an image static after its icon or pointer was set.
void ztsRefreshImageStatic(HWND hwnd, ULONG idControl);

// --- help ---------------------------------------------------------------------
// Help library file name for a component code: "ZT" + code + ".HLP".
void ztsHelpLibraryName(PCSZ pszComponent, PSZ pszOut, ULONG cb);
// Tells the user of a help manager error (a message box).
void ztsHelpError(HAB hab, ULONG ulError);

// --- target --------------------------------------------------------------------
// *ps = the target kind of the workbench (2 = event-based C++ target).
LONG ztsQueryTargetKind(SHORT* ps);

// Services that a single caller needs (file qualification, image loading,
// program start ...) join this header with the code that calls them.

// --- designer frames --------------------------------------------------------------
// Tells the workbench which object type the designer frame hwndFrame edits
// (the type code, e.g. "NBK"). The workbench only records the pair; the
// last pair recorded is given back by ztsQueryFrameType (0 = one was).
LONG ztsAttachFrameToType(HWND hwndFrame, PCSZ pszType);
LONG ztsQueryFrameType(HWND* phwndFrame, PSZ pszType, ULONG cbType);

}  // extern "C"
