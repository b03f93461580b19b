// Defaults of new container records and the name helpers.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "container/model/cnr_model.h"
#include "pm/modules.h"
#include "pm/win.h"

// Fills new records with their starting values and derives labels, class codes and extensions from
// file names. Each default function clears the whole record before setting the fields that are not
// zero, so no earlier contents survive. The name helpers share fileNamePart, so a dot in a
// directory name is never taken for an extension, and they write into caller buffers of a given
// size.
static void copyText(PSZ pszOut, ULONG cbOut, PCSZ pszText, size_t cchText) {
  if (cbOut == 0) return;
  // Cuts to leave room for the zero: "ABCDE" into 4 bytes becomes "ABC".
  if (cchText >= cbOut) cchText = cbOut - 1;
  memcpy(pszOut, pszText, cchText);
  pszOut[cchText] = '\0';
}

void CnrDefaultContainer(Container* pCnr) {
  memset(pCnr, 0, sizeof(Container));
  pCnr->nType = ZT_TYPE_CONTAINER;
  pCnr->nRecSize = sizeof(Container);
  pCnr->nContStyles_AutoPos = 1;
  pCnr->nContStyles_VerPtrs = 1;
  pCnr->nBaseStyles_Visible = 1;
  // Full red, green and blue make white.
  pCnr->nRedValue = 255;
  pCnr->nGreenValue = 255;
  pCnr->nBlueValue = 255;
  pCnr->nSupportItemDrag = 1;
  pCnr->nSupportItemDrop = 1;
  pCnr->lCurrentView = CNR_VIEW_ICON;
  pCnr->nIconView = 1;
  pCnr->nNameView = 1;
  pCnr->nTextView = 1;
  pCnr->nTreeView = 1;
  pCnr->nDetailView = 1;
  pCnr->nHasContTitle = 1;
  strcpy(pCnr->szContTitle, "Sample Container");
  pCnr->nTitleSeparator = 1;
  pCnr->nSwapCount = 25;
  strcpy(pCnr->szDefaultIconName, "DEFAULT.ICO");
}

void CnrDefaultViewInfo(ViewInfo* pView) {
  memset(pView, 0, sizeof(ViewInfo));
  pView->nType = ZT_TYPE_VIEWINFO;
  pView->nRecSize = sizeof(ViewInfo);
  strcpy(pView->szFontName, "10.Helv");
  pView->nDetailDisplayHeadings = 1;
}

void CnrDefaultDetailColumn(DetailColumn* pCol) {
  memset(pCol, 0, sizeof(DetailColumn));
  pCol->nType = ZT_TYPE_DETAILCOLUMN;
  // The designer has always stored the size of its in-memory column node
  // here; files rely on it, so it stays.
  pCol->nRecSize = 864;
  pCol->nVerticalSeparator = 1;
  pCol->nHorizontalSeparator = 1;
  pCol->nHeadingVerticalAlignment = 1;
  pCol->nHeadingReadOnly = 1;
  pCol->nDataVerticalAlignment = 1;
  pCol->nDataReadOnly = 1;
}

void CnrDefaultContainerItem(ContainerItem* pItem, SHORT nPosition) {
  memset(pItem, 0, sizeof(ContainerItem));
  pItem->nType = ZT_TYPE_CONTAINERITEM;
  pItem->nRecSize = sizeof(ContainerItem);
  pItem->nItemNumber = nPosition;
  strcpy(pItem->szIconName, "DEFAULT.ICO");
}

void CnrDefaultDragDropInfo(DragDropInfo* pDdi) {
  memset(pDdi, 0, sizeof(DragDropInfo));
  pDdi->nType = ZT_TYPE_DRAGDROPINFO;
}

void CnrDefaultTypeData(TypeData* pType) {
  memset(pType, 0, sizeof(TypeData));
  pType->nType = ZT_TYPE_TYPEDATA;
  pType->nRecSize = sizeof(TypeData);
}

void CnrDefaultRMFData(RMFData* pRmf) {
  memset(pRmf, 0, sizeof(RMFData));
  pRmf->nType = ZT_TYPE_RMFDATA;
  pRmf->nRecSize = sizeof(RMFData);
}

// The file-name part of a path: behind its last backslash, slash or drive colon.
static PCSZ fileNamePart(PCSZ pszPath) {
  // With no separator the whole text is the name; "C:\A.B\MAIN" gives "MAIN".
  PCSZ pszName = pszPath;
  for (PCSZ p = pszPath; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') pszName = p + 1;
  return pszName;
}

void CnrExtensionOf(PCSZ pszPath, PSZ pszOut, ULONG cbOut) {
  PCSZ pszName = fileNamePart(pszPath ? pszPath : "");
  // Takes the last dot of the name only: "MAIN.X.CNR" gives "CNR", while "C:\A.B\MAIN" gives an
  // empty text.
  PCSZ pszDot = strrchr(pszName, '.');
  if (pszDot == nullptr)
    copyText(pszOut, cbOut, "", 0);
  else
    copyText(pszOut, cbOut, pszDot + 1, strlen(pszDot + 1));
}

// The class follows from where the link sits in its record; any place without a fixed class uses
// the file's extension.
void CnrLinkClassCode(const void* pRecord, ULONG ulOffset, PCSZ pszFileName, PSZ pszOut, ULONG cbOut) {
  SHORT nType = 0;
  // The type is read at Container's offset whatever the record is, so other record types must keep
  // nType at that same place. A null record counts as type 0.
  if (pRecord != nullptr) memcpy(&nType, static_cast<const char*>(pRecord) + offsetof(Container, nType), sizeof nType);
  PCSZ pszFixed = nullptr;
  if (nType == ZT_TYPE_CONTAINER && ulOffset == offsetof(Container, lMenuObj)) pszFixed = CNR_CLASS_MENU;
  if (nType == ZT_TYPE_CONTAINER && ulOffset == offsetof(Container, lReservedList1)) pszFixed = CNR_CLASS_DATAOBJ;
  if (nType == ZT_TYPE_CONTAINERITEM && ulOffset == offsetof(ContainerItem, lMenuObj)) pszFixed = CNR_CLASS_MENU;
  if (pszFixed != nullptr)
    copyText(pszOut, cbOut, pszFixed, strlen(pszFixed));
  else
    CnrExtensionOf(pszFileName, pszOut, cbOut);
}

// Cuts the last extension but keeps the directory: "C:\A.B\MAIN.X.CNR" gives "C:\A.B\MAIN.X".
void CnrLabelOf(PCSZ pszFileName, PSZ pszOut, ULONG cbOut) {
  PCSZ pszName = pszFileName ? pszFileName : "";
  PCSZ pszDot = strrchr(fileNamePart(pszName), '.');
  copyText(pszOut, cbOut, pszName, pszDot ? size_t(pszDot - pszName) : strlen(pszName));
}

// Puts the code into the module's text for internal objects; if the module or string cannot be
// had, the result is the bare code.
void CnrInternalName(PCSZ pszCode, PSZ pszOut, ULONG cbOut) {
  char szFormat[64] = "";
  HMODULE hmod = 0;
  if (DosQueryModuleHandle("ZTCNR", &hmod) != NO_ERROR ||
      WinLoadString(0, hmod, CNR_STR_INTERNAL, sizeof szFormat, szFormat) <= 0)
    ztSetField(szFormat, "%s");
  // The text is filled by hand so that it never acts as a format string.
  std::string text(szFormat);
  size_t at = text.find("%s");
  // Only the first "%s" is replaced, and a text without one is used unchanged.
  if (at != std::string::npos) text.replace(at, 2, pszCode ? pszCode : "");
  ztSetField(pszOut, cbOut, text.c_str());
}

// An external object with a file name is labelled by that name; every other one gets the internal
// name for "CNR".
void CnrSetHeaderLabels(ObjHead* pHead, CHAR cLinkage, PCSZ pszExternalFile) {
  char szLabel[sizeof pHead->szLabel];
  if (cLinkage == 'E' && pszExternalFile != nullptr && pszExternalFile[0] != '\0') {
    PCSZ pszName = fileNamePart(pszExternalFile);
    // Cuts at the first dot, unlike CnrLabelOf: "MAIN.X.CNR" becomes "MAIN".
    PCSZ pszDot = strchr(pszName, '.');
    copyText(szLabel, sizeof szLabel, pszName, pszDot ? size_t(pszDot - pszName) : strlen(pszName));
  } else {
    CnrInternalName("CNR", szLabel, sizeof szLabel);
  }
  ztSetField(pHead->szLabel, szLabel);
  ztSetField(pHead->szObjectName, szLabel);
}
