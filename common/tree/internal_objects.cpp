// What the designers' object links share: carrying an internal object's file
// back into its Step, the class of an extension, the first element of a list.
#include <cstddef>
#include <cstring>

#include "dbl.h"
#include "pm/memory.h"
#include "records/records.h"
#include "tree/zttree.h"
#include "zte.h"
#include "zts.h"

// Moves child records from an object's file into a Step, looks up class names by extension and
// reads single list elements into caller buffers. The three functions share no state and need no
// order of calls. Failures come back as a negative result, FALSE or empty names, and the
// function-level handlers let no exception out.
ZTEXPORT LONG ztCarryInternalObject(PCSZ pszPath, PVOID pStep) try {
  DBLHANDLE hdbl = dblOpen(pszPath, DBL_MODE_EXISTING, 0);
  if (hdbl == 0) {
    zteShowError(0, "dblOpen error");
    return -1;
  }
  ObjHead head;
  memset(&head, 0, sizeof head);
  LONG lResult = 0;
  if (dblReadHeader(&head, sizeof head, hdbl) == 0) {
    zteShowError(0, "dblOpen error");
    lResult = -1;
  } else {
    DBLLIST list = dblGetList(&head, offsetof(ObjHead, lChildList));
    // A zero list handle is no error: the Step is left alone and the result stays 0.
    if (list != 0 && dblPutList(list, pStep, offsetof(Step, lChildList)) == 0) {
      zteShowError(0, "dblWrite error");
      lResult = -2;
    }
  }
  dblClose(hdbl);
  return lResult;
} catch (...) {
  return -1;
}

// Both names are cleared first, so the early returns leave them empty. The entry lies inside the
// block's table, so its texts are copied out before the block is freed.
ZTEXPORT void ztClassOfExtension(PCSZ pszExtension, PSZ pszClassName, PSZ pszKnowledgeBase) try {
  pszClassName[0] = '\0';
  pszKnowledgeBase[0] = '\0';
  LONG index = ztsClassIndexByExtension(pszExtension);
  if (index < 0) return;
  PZTSSYSINFO pSysInfo = nullptr;
  if (ztsGetSystemInfo(1, &pSysInfo) != 0 || pSysInfo == nullptr) return;
  if (index < pSysInfo->cClasses) {
    const ZtsClassEntry& entry = pSysInfo->pClassTable.get()[index];
    ztSetField(pszClassName, 64, entry.szClassName);
    ztSetField(pszKnowledgeBase, 64, entry.szKnowledgeBase);
  }
  DosFreeMem(pSysInfo);
} catch (...) {}

ZTEXPORT BOOL ztReadFirstElement(const void* pOwner, ULONG ulOffset, PVOID pBuffer, ULONG cbBuffer) try {
  memset(pBuffer, 0, cbBuffer);
  DBLCURSOR cur = dblFirst(pOwner, static_cast<USHORT>(ulOffset));
  return cur != 0 && dblNext(pBuffer, cbBuffer, cur) != 0;
} catch (...) {
  return FALSE;
}
