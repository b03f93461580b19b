// The container object file's header and Container, and the object links
// that its records hold: a list with one pseudo Process whose first Step
// names the linked object.
#include <cstddef>
#include <cstring>
#include <string>

#include "container/model/cnr_model.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "tree/zttree.h"
#include "zte.h"
#include "zts.h"

// Reads a container file's header and Container, and converts object links between plain strings
// and a Process record with a Step below it. CnrMakeLink fills both records in memory,
// CnrWriteLink stores them parent first, and CnrReadLink follows the same chain back into a
// CNRLINK. Internal objects pass through a temporary file in both directions, while external ones
// are kept as a name and a path. CnrReadObject reads into a local record and copies it out after
// the type check, so a record of another type does not reach the caller.
LONG CnrReadObject(DBLHANDLE hdbl, ObjHead* pHead, Container* pCnr) {
  memset(pHead, 0, sizeof(ObjHead));
  memset(pCnr, 0, sizeof(Container));
  if (dblReadHeader(pHead, sizeof(ObjHead), hdbl) == 0) return CNR_READ_NOHEADER;

  Container cnr;
  if (!ztReadFirstElement(pHead, offsetof(ObjHead, lChildList), &cnr, sizeof cnr) || cnr.nType != ZT_TYPE_CONTAINER)
    return CNR_READ_NOCONTAINER;
  memcpy(pCnr, &cnr, sizeof cnr);
  return CNR_READ_OK;
}

BOOL CnrMakeLink(PCSZ pszClassCode, PCSZ pszObjectName, PCSZ pszPath, PCSZ pszDescription, CHAR cLinkage, Process* pPrc,
                 Step* pStep) {
  memset(pPrc, 0, sizeof(Process));
  memset(pStep, 0, sizeof(Step));
  if (pszObjectName == nullptr || pszObjectName[0] == '\0' || strcmp(pszObjectName, CNR_NO_LINK_NAME) == 0)
    return FALSE;

  // Record ids are drawn after the name test, so a call that makes no link uses none up.
  pPrc->nType = ZT_TYPE_PROCESS;
  pPrc->lRecID = static_cast<LONG>(ztsNewRecordId());
  pPrc->cContainment = ZT_CONTAINMENT_INTERNAL;
  pPrc->fPseudoProcess = 1;
  ztClassOfExtension(CNR_CLASS_PROCESS, pPrc->szClassName, pPrc->szKnowledgeBase);

  pStep->nType = ZT_TYPE_STEP;
  pStep->lRecID = static_cast<LONG>(ztsNewRecordId());
  pStep->cContainment = cLinkage == 'I' ? 'I' : 'E';
  ztClassOfExtension(pszClassCode ? pszClassCode : "", pStep->szClassName, pStep->szKnowledgeBase);
  ztSetField(pStep->szDescription, pszDescription);
  // An external Step stores name and path. An internal one leaves both empty and gets just a
  // label, since its path names a temporary file.
  if (pStep->cContainment == 'E') {
    ztSetField(pStep->szQualifiedRequirementsFile, pszPath);
    ztSetField(pStep->szRequirementsFile, pszObjectName);
    CnrLabelOf(pszObjectName, pStep->szLabel, sizeof pStep->szLabel);
  } else {
    CnrInternalName(pszClassCode, pStep->szLabel, sizeof pStep->szLabel);
  }
  return TRUE;
}

// The list is emptied before the name is looked at, so passing "None" removes an existing link. A
// failure after that point does not bring the old link back; if the Step cannot be stored, the
// Process remains alone and CnrReadLink reports it as CNR_LINK_NONE.
LONG CnrWriteLink(PVOID pRecord, ULONG ulOffset, PCSZ pszClassCode, PCSZ pszObjectName, PCSZ pszPath,
                  PCSZ pszDescription, CHAR cLinkage) {
  USHORT usOffset = static_cast<USHORT>(ulOffset);
  if (dblClearList(pRecord, usOffset) == 0) {
    zteShowError(0, "dblWrite error");
    return -1;
  }
  Process prc;
  Step step;
  if (!CnrMakeLink(pszClassCode, pszObjectName, pszPath, pszDescription, cLinkage, &prc, &step)) return 0;
  if (dblAppendRecord(pRecord, usOffset, &prc, sizeof prc) == 0) {
    zteShowError(0, "dblWrite error");
    return -1;
  }
  if (dblAppendRecord(&prc, offsetof(Process, lChildList), &step, sizeof step) == 0) {
    zteShowError(0, "dblWrite error");
    return -1;
  }
  // The object's tree goes into the Step, which therefore has to be stored first. Without a path
  // the Step stays, with its label but no carried object, and the result is still 1.
  if (step.cContainment == 'I' && pszPath != nullptr && pszPath[0] != '\0') {
    LONG lCarried = ztCarryInternalObject(pszPath, &step);
    if (lCarried < 0) return lCarried;
  }
  return 1;
}

LONG CnrReadLink(PVOID pRecord, ULONG ulOffset, PCNRLINK pLink) {
  Process prc;
  if (!ztReadFirstElement(pRecord, ulOffset, &prc, sizeof prc)) return CNR_LINK_NONE;

  // A Process with a file name is itself the linked process object;
  // otherwise it is a pseudo process whose first Step names the object.
  Step step;
  if (prc.szRequirementsFile[0] != '\0') {
    memset(&step, 0, sizeof step);
    // This relies on Process and Step having the same layout up to lChildList. Stopping there
    // keeps the Process's child list out of the Step, where it stays zero.
    memcpy(&step, &prc, offsetof(Step, lChildList));
    step.cContainment = 'E';
  } else if (!ztReadFirstElement(&prc, offsetof(Process, lChildList), &step, sizeof step)) {
    return CNR_LINK_NONE;
  }
  ztTerminateField(step.szRequirementsFile);
  ztTerminateField(step.szQualifiedRequirementsFile);
  ztTerminateField(step.szDescription);
  ztTerminateField(step.szClassName);

  ztSetField(pLink->szDescription, step.szDescription);
  LONG lResult = CNR_LINK_READ;
  if (step.cContainment == 'I') {
    char szTemp[260] = "";
    LONG lMade = ztMakeTmpFileForInternal(&step, szTemp, sizeof szTemp);
    if (lMade == TMPINT_OPEN_FAILED) zteShowError(0, "dblOpen error");
    if (lMade == TMPINT_HEADER_FAILED) zteShowError(0, "dblWrite error");
    // A failure code becomes the result, but the name, path and linkage are still filled in below.
    if (lMade != TMPINT_DONE) lResult = lMade;
    ztSetField(pLink->szPath, szTemp);
    if (szTemp[0] == '\0') {
      // No temporary file (the class is unknown): show the Step's own label.
      ztTerminateField(step.szLabel);
      ztSetField(pLink->szName, step.szLabel);
    } else {
      char szExt[16];
      // The name is rebuilt from the temporary file's extension: a file ending in ".MNU" is shown
      // as "Internal (MNU)", whatever label the Step holds.
      CnrExtensionOf(szTemp, szExt, sizeof szExt);
      CnrInternalName(szExt, pLink->szName, sizeof pLink->szName);
    }
  } else {
    ztSetField(pLink->szName, step.szRequirementsFile);
    ztSetField(pLink->szPath, step.szQualifiedRequirementsFile);
  }
  // Any containment other than 'I' is reported as 'E', matching the branch taken above.
  pLink->usLinkage = step.cContainment == 'I' ? 'I' : 'E';
  return lResult;
}
