// The notebook object model: defaults, the style word, the reader of the file
// and the data-object link (a pseudo Process in Notebook.lReservedList whose
// Step names the data object).
#include "notebook/model/nbk_model.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "pm/memory.h"
#include "pm/win.h"
#include "tree/zttree.h"
#include "zte.h"
#include "zts.h"

namespace {

// A result of zero or less from WinLoadString counts as a missing string, so a zero-length one
// also yields the fallback.
void loadString(HMODULE hmod, ULONG id, PCSZ pszFallback, PSZ pszOut, ULONG cbOut) {
  if (WinLoadString(0, hmod, id, static_cast<LONG>(cbOut), pszOut) <= 0) ztSetField(pszOut, cbOut, pszFallback);
}

// The label of an external object: its file name cut at the last ".".
void labelOf(PCSZ pszFileName, PSZ pszOut, ULONG cbOut) {
  ztSetField(pszOut, cbOut, pszFileName);
  // "A.B.DOB" becomes "A.B" here, whereas NbkSetHeaderLabels cuts at the first dot and would leave
  // "A". A name without a dot stays whole.
  char* pDot = strrchr(pszOut, '.');
  if (pDot != nullptr) *pDot = '\0';
}

void showMissingClass(HMODULE hmod, PCSZ pszClassName) {
  char szFormat[160];
  char szTitle[64];
  loadString(hmod, NBK_STR_NO_CLASS,
             "Class name %s has not been defined in the VORN.INI file.  This object can not be read.", szFormat,
             sizeof szFormat);
  loadString(hmod, NBK_STR_ERROR_TITLE, "Notebook Designer Error", szTitle, sizeof szTitle);
  char szText[256];
  const char* pMark = strstr(szFormat, "%s");
  if (pMark == nullptr) {
    ztSetField(szText, szFormat);
  } else {
    // The loaded text is not itself used as a format: its first "%s" is replaced and any other
    // percent sign is copied as it stands. A long class name is cut so that the message fits
    // szText.
    snprintf(szText, sizeof szText, "%.*s%s%s", static_cast<int>(pMark - szFormat), szFormat, pszClassName, pMark + 2);
  }
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, szText, szTitle, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

}  // namespace

void NbkResetDefaults(HMODULE hmod, ObjHead* pHead, Notebook* pNbk) {
  memset(pHead, 0, sizeof(ObjHead));
  pHead->nType = ZT_TYPE_OBJHEAD;
  memset(pNbk, 0, sizeof(Notebook));
  pNbk->nType = ZT_TYPE_NOTEBOOK;
  // Through NbkStyleWord these defaults give 0x1 for back page 3, 0x10 for major tab 2, 0x400 for
  // bind style 0, 0x8000 for tab justification 2 and 0x2000 for status justification 2, together
  // 0xA411.
  pNbk->nBackPage = 3;
  pNbk->nStatusJustification = 2;
  pNbk->nBindStyle = 0;
  pNbk->nMajorTab = 2;
  pNbk->nTabType = 0;
  pNbk->nTabJustification = 2;
  pNbk->nSize = 1;
  loadString(hmod, NBK_STR_DEFAULT_FONT, "10.Helv", pNbk->szFontName, sizeof pNbk->szFontName);
  // The memset left the colours at 0, which is not the marker for the system default, so each
  // field has to be set to 1000 explicitly.
  for (ULONG i = 0; i < NBK_COLOR_COUNT; ++i) NbkSetColor(pNbk, i, NBK_COLOR_DEFAULT);
}

// The colour fields are packed: they are reached by offset, not by pointer.
static const size_t aColorOffsets[NBK_COLOR_COUNT] = {
    offsetof(Notebook, lNoteBookOutLineColor), offsetof(Notebook, lNoteBookWinBackColor),
    offsetof(Notebook, lSelectionCursorColor), offsetof(Notebook, lStatusLineTextColor),
    offsetof(Notebook, lMajorTabBackColor),    offsetof(Notebook, lMajorTabTextColor),
    offsetof(Notebook, lMinorTabBackColor),    offsetof(Notebook, lMinorTabTextColor),
    offsetof(Notebook, lNoteBookPageBackColor)};

LONG NbkGetColor(const Notebook* pNbk, ULONG i) {
  LONG lColor = 0;
  // An index of 9 or more reads nothing and yields 0, not NBK_COLOR_DEFAULT; NbkSetColor ignores
  // such an index.
  if (i < NBK_COLOR_COUNT) memcpy(&lColor, reinterpret_cast<const char*>(pNbk) + aColorOffsets[i], sizeof lColor);
  return lColor;
}

void NbkSetColor(Notebook* pNbk, ULONG i, LONG lColor) {
  if (i < NBK_COLOR_COUNT) memcpy(reinterpret_cast<char*>(pNbk) + aColorOffsets[i], &lColor, sizeof lColor);
}

ULONG NbkStyleWord(const Notebook* pNbk) {
  static const ULONG aBackPage[] = {0x8, 0x4, 0x2, 0x1};
  static const ULONG aMajorTab[] = {0x20, 0x40, 0x10, 0x80};
  ULONG fl = 0;
  // The range check keeps a stored value such as 4 from indexing past the table; the field then
  // adds no bit.
  if (pNbk->nBackPage >= 0 && pNbk->nBackPage <= 3) fl |= aBackPage[pNbk->nBackPage];
  if (pNbk->nMajorTab >= 0 && pNbk->nMajorTab <= 3) fl |= aMajorTab[pNbk->nMajorTab];
  if (pNbk->nTabType == 1) fl |= 0x100;
  if (pNbk->nTabType == 2) fl |= 0x200;
  if (pNbk->nBindStyle == 0) fl |= 0x400;
  if (pNbk->nTabJustification == 1) fl |= 0x4000;
  if (pNbk->nTabJustification == 2) fl |= 0x8000;
  if (pNbk->nStatusJustification == 1) fl |= 0x1000;
  if (pNbk->nStatusJustification == 2) fl |= 0x2000;
  return fl;
}

LONG NbkReadObject(DBLHANDLE hdbl, ObjHead* pHead, Notebook* pNbk) {
  memset(pHead, 0, sizeof(ObjHead));
  memset(pNbk, 0, sizeof(Notebook));
  if (dblReadHeader(pHead, sizeof(ObjHead), hdbl) == 0) return NBK_READ_NOHEADER;
  // The record is read into a local copy and handed over only once its type matches, so pNbk stays
  // zeroed on failure. With NBK_READ_NONOTEBOOK the header has still been read, and
  // ztBuildChildTree copies it into its node.
  Notebook nbk;
  if (!ztReadFirstElement(pHead, offsetof(ObjHead, lChildList), &nbk, sizeof nbk) || nbk.nType != ZT_TYPE_NOTEBOOK)
    return NBK_READ_NONOTEBOOK;
  memcpy(pNbk, &nbk, sizeof nbk);
  return NBK_READ_OK;
}

void NbkInternalName(HMODULE hmod, PCSZ pszCode, PSZ pszOut, ULONG cbOut) {
  char szFormat[64];
  loadString(hmod, NBK_STR_INTERNAL, "Internal (%s)", szFormat, sizeof szFormat);
  const char* pMark = strstr(szFormat, "%s");
  if (pMark == nullptr) {
    ztSetField(pszOut, cbOut, szFormat);
    return;
  }
  // For the code "DOB" the format "Internal (%s)" is split at offset 10: "Internal (" is printed,
  // then the code, then the ")" found at pMark + 2.
  snprintf(pszOut, cbOut, "%.*s%s%s", static_cast<int>(pMark - szFormat), szFormat, pszCode, pMark + 2);
}

void NbkSetHeaderLabels(HMODULE hmod, ObjHead* pHead, BOOL fExternal, PCSZ pszExternalFile) {
  char szLabel[256];
  if (fExternal) {
    char szName[256];
    ztsFileNamePart(szName, pszExternalFile != nullptr ? pszExternalFile : "");
    // The cut is at the first dot, so "SALES.OLD.NBK" gives the label "SALES".
    char* pDot = strchr(szName, '.');
    if (pDot != nullptr) *pDot = '\0';
    ztSetField(szLabel, szName);
  } else {
    NbkInternalName(hmod, NBK_CLASS_CODE, szLabel, sizeof szLabel);
  }
  ztSetField(pHead->szLabel, szLabel);
  ztSetField(pHead->szObjectName, szLabel);
}

// Follows lReservedList to its first Process and that Process's first Step. If either cannot be
// read, the result is 0 with an empty name and linkage 'E', which is how a notebook without a link
// looks.
LONG NbkLoadDataLink(HMODULE hmod, const Notebook* pNbk, PNBKDATALINK pLink) {
  memset(pLink, 0, sizeof *pLink);
  pLink->usLinkage = 'E';
  Process prc;
  if (!ztReadFirstElement(pNbk, offsetof(Notebook, lReservedList), &prc, sizeof prc)) return 0;
  Step step;
  if (!ztReadFirstElement(&prc, offsetof(Process, lChildList), &step, sizeof step)) return 0;
  // The fields come straight from the stored record, so they are terminated before being used as C
  // strings below.
  ztTerminateField(step.szRequirementsFile);
  ztTerminateField(step.szQualifiedRequirementsFile);
  ztTerminateField(step.szDescription);
  ztTerminateField(step.szClassName);
  ztSetField(pLink->szDescription, step.szDescription);

  LONG lResult = 0;
  if (step.cContainment == ZT_CONTAINMENT_INTERNAL) {
    // The class is checked before a temporary file is made. On this exit szName is still empty,
    // which a save would take as "no link"; fKeepStored makes NbkWriteDataLink return before it
    // touches the stored list.
    if (ztsClassIndexByName(step.szClassName) < 0) {
      showMissingClass(hmod, step.szClassName);
      pLink->fKeepStored = 1;
      pLink->usLinkage = 'I';
      return TMPINT_NO_CLASS;
    }
    char szTemp[260] = "";
    lResult = ztMakeTmpFileForInternal(&step, szTemp, sizeof szTemp);
    if (lResult == TMPINT_OPEN_FAILED) zteShowError(0, "dblOpen error");
    if (lResult == TMPINT_HEADER_FAILED) zteShowError(0, "dblWrite error");
    // Positive results are folded into 0, so the caller has only zero and negative values to tell
    // apart.
    if (lResult > 0) lResult = 0;
    ztSetField(pLink->szPath, szTemp);
    ztsFileNamePart(pLink->szName, pLink->szPath);
    // Without a temporary file szName is empty as well; without the flag, a save would clear the
    // list and drop the stored object.
    if (szTemp[0] == '\0') pLink->fKeepStored = 1;  // nothing to write back from
  } else {
    ztSetField(pLink->szName, step.szRequirementsFile);
    ztSetField(pLink->szPath, step.szQualifiedRequirementsFile);
  }
  pLink->usLinkage = step.cContainment == ZT_CONTAINMENT_INTERNAL ? 'I' : 'E';
  return lResult;
}

LONG NbkWriteDataLink(HMODULE hmod, Notebook* pNbk, const NBKDATALINK* pLink) {
  if (pLink->fKeepStored) return 0;
  // Clearing comes before the test for an empty name, so saving an empty link removes the old one,
  // and saving a link again replaces the Process instead of adding a second.
  if (dblClearList(pNbk, offsetof(Notebook, lReservedList)) == 0) {
    zteShowError(0, "dblWrite error");
    return -1;
  }
  if (pLink->szName[0] == '\0') return 0;

  Process prc;
  memset(&prc, 0, sizeof prc);
  prc.nType = ZT_TYPE_PROCESS;
  prc.lRecID = static_cast<LONG>(ztsNewRecordId());
  prc.cContainment = ZT_CONTAINMENT_INTERNAL;
  prc.fPseudoProcess = 1;
  ztClassOfExtension(NBK_CLASS_PROCESS, prc.szClassName, prc.szKnowledgeBase);
  // The Process has to be appended before the Step is, because the Step goes into the lChildList
  // of this same prc.
  if (dblAppendRecord(pNbk, offsetof(Notebook, lReservedList), &prc, sizeof prc) == 0) {
    zteShowError(0, "dblWrite error");
    return -1;
  }

  Step step;
  memset(&step, 0, sizeof step);
  step.nType = ZT_TYPE_STEP;
  step.lRecID = static_cast<LONG>(ztsNewRecordId());
  step.cContainment = pLink->usLinkage == 'I' ? ZT_CONTAINMENT_INTERNAL : ZT_CONTAINMENT_EXTERNAL;
  ztClassOfExtension(NBK_CLASS_DATAOBJ, step.szClassName, step.szKnowledgeBase);
  ztSetField(step.szDescription, pLink->szDescription);
  if (step.cContainment == ZT_CONTAINMENT_EXTERNAL) {
    ztSetField(step.szQualifiedRequirementsFile, pLink->szPath);
    ztSetField(step.szRequirementsFile, pLink->szName);
    labelOf(pLink->szName, step.szLabel, sizeof step.szLabel);
  } else {
    NbkInternalName(hmod, NBK_CLASS_DATAOBJ, step.szLabel, sizeof step.szLabel);
  }
  if (dblAppendRecord(&prc, offsetof(Process, lChildList), &step, sizeof step) == 0) {
    zteShowError(0, "dblWrite error");
    return -1;
  }
  // The object's tree is carried into the Step, so this runs only after the Step has been
  // appended. Any result that is not negative is reported as 1.
  if (step.cContainment == ZT_CONTAINMENT_INTERNAL && pLink->szPath[0] != '\0')
    return ztCarryInternalObject(pLink->szPath, &step) < 0 ? -1 : 1;
  return 1;
}
