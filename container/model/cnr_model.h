// The container object model: defaults of new records, name helpers, the
// file layout reader and the object links of a container object file.
#pragma once

#include "container/model/cnr_records.h"
#include "dbl.h"
#include "tree/zttree.h"  // ztReadFirstElement, the links' shared helpers

#define CNR_STR_INTERNAL  40      // "Internal (%s)", the name of an internal object
#define CNR_NO_LINK_NAME  "None"  // an object name that means "no link"
#define CNR_CLASS_MENU    "MNU"
#define CNR_CLASS_DATAOBJ "DOB"
#define CNR_CLASS_PROCESS "PRC"

// Results of CnrReadObject.
#define CNR_READ_OK          0
#define CNR_READ_NOHEADER    1  // the header cannot be read
#define CNR_READ_NOCONTAINER 2  // the header holds no Container record

// A link as it is read back: the object's name (file name of an external
// object, "Internal (ext)" for an internal one), the path of its file (of
// the temporary copy for an internal object) and its linkage 'E' or 'I'.
typedef struct _CNRLINK {
  CHAR szName[256];
  CHAR szPath[256];
  CHAR szDescription[64];
  USHORT usLinkage;
} CNRLINK, *PCNRLINK;

// Results of CnrReadLink.
#define CNR_LINK_NONE 0  // the list is empty; the link block is unchanged
#define CNR_LINK_READ 1  // the block holds the link
// Negative: the link's internal object could not be carried into a file
// (the codes of ztMakeTmpFileForInternal); the block holds what could be read.

extern "C" {

// Record defaults.
void CnrDefaultContainer(Container* pCnr);
void CnrDefaultViewInfo(ViewInfo* pView);
void CnrDefaultDetailColumn(DetailColumn* pCol);
void CnrDefaultContainerItem(ContainerItem* pItem, SHORT nPosition);
void CnrDefaultDragDropInfo(DragDropInfo* pDdi);
void CnrDefaultTypeData(TypeData* pType);
void CnrDefaultRMFData(RMFData* pRmf);

// The extension of a path: the text behind the last "." of its file-name
// part, "" when that has none. Directories never count. This is the class
// code of an item's open action, data source and of a drop action.
void CnrExtensionOf(PCSZ pszPath, PSZ pszOut, ULONG cbOut);
// The class code a link in the list at ulOffset of pRecord (a Container,
// ContainerItem or RMFData) is written with: "MNU" for the popup menus,
// "DOB" for the container's data object, else the extension of the linked
// file name.
void CnrLinkClassCode(const void* pRecord, ULONG ulOffset, PCSZ pszFileName, PSZ pszOut, ULONG cbOut);
// The label of an external object: its file name cut at the last ".".
void CnrLabelOf(PCSZ pszFileName, PSZ pszOut, ULONG cbOut);
// The name of an internal object: string 40 of ZTCNR, "Internal (%s)",
// filled with a class code (the code alone should the string be missing).
void CnrInternalName(PCSZ pszCode, PSZ pszOut, ULONG cbOut);

// The labels a save gives the header: for an external object with a file
// name, szLabel and szObjectName are the file-name part of that name up to
// its first "." (at most 31 characters); otherwise both are "Internal (CNR)".
void CnrSetHeaderLabels(ObjHead* pHead, CHAR cLinkage, PCSZ pszExternalFile);

// Reads the header and the Container of an open container object file.
// pCnr is zero-filled unless a Container was found.
LONG CnrReadObject(DBLHANDLE hdbl, ObjHead* pHead, Container* pCnr);

// Fills the two records of an object link: a pseudo Process and the Step
// that names the object (new record ids, class names from the class table,
// the label of an external file or the internal name). FALSE, with both
// zero-filled, when the name is empty or "None": no link.
BOOL CnrMakeLink(PCSZ pszClassCode, PCSZ pszObjectName, PCSZ pszPath, PCSZ pszDescription, CHAR cLinkage, Process* pPrc,
                 Step* pStep);

// Writes an object link into the list at ulOffset of a stored record: the
// list is emptied, then (unless the name is empty or "None") filled with the
// pseudo Process and its Step of CnrMakeLink. For an internal link (cLinkage 'I')
// pszPath names the internal object's temporary file, whose record tree is
// carried into the Step. 1 = a link was written; 0 = no link; negative =
// the record store failed (the error was reported).
LONG CnrWriteLink(PVOID pRecord, ULONG ulOffset, PCSZ pszClassCode, PCSZ pszObjectName, PCSZ pszPath,
                  PCSZ pszDescription, CHAR cLinkage);

// Reads the object link in the list at ulOffset of a record (see results
// above). An internal object is carried into a new temporary file.
LONG CnrReadLink(PVOID pRecord, ULONG ulOffset, PCNRLINK pLink);

}  // extern "C"
