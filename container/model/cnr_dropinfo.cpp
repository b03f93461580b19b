// The drag/drop information block: the in-memory lists of types and
// rendering pairs, built from a DragDropInfo and written back to one.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "container/model/cnr_instance.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "pm/win.h"
#include "tree/zttree.h"
#include "zte.h"

// Turns a stored DragDropInfo record tree into two flat arrays and appends a new tree built from
// those arrays. CnrBuildDropLists picks the vocabulary by target flavour, walks the record's type
// and pair lists, and falls back on header entries where nothing is stored. CnrWriteDropInfo takes
// its data from the arrays and overwrites the block's record. The block carries the arrays, their
// counts and fIncomplete between the calls. Internal actions sit in temporary files meanwhile, so
// CnrDeleteDropTempFiles belongs after the write and before CnrFreeDropLists or a rebuild, which
// both drop the paths.
#define CNR_STR_ERROR_TITLE 10
#define CNR_STR_NO_CLASS    90

namespace {

// The names of a vocabulary resource: zero-terminated strings ended by an
// empty one.
std::vector<std::string> vocabulary(HMODULE hmod, ULONG id) {
  // A string still open at the end of the data is dropped: the bytes "A", 0, "BC", 0, 0 give two
  // names, but "A", 0, "BC" give one. A missing resource gives an empty list, which the caller
  // turns into an empty header.
  std::vector<std::string> names;
  auto data = pm::res::loadData(hmod, RT_RCDATA, id);
  if (!data) return names;
  std::string current;
  for (std::byte b : *data) {
    if (b != std::byte{0}) {
      current += static_cast<char>(b);
      continue;
    }
    if (current.empty()) break;
    names.push_back(current);
    current.clear();
  }
  return names;
}

// The "#"-terminated entries of a header.
std::vector<std::string> headerEntries(PCSZ pszHeader) {
  // Text behind the last "#" is not an entry: "A#B#" gives A and B, "A#B" gives A alone. Two "#"
  // in a row give an empty entry that still takes a place in the list.
  std::vector<std::string> entries;
  std::string current;
  for (PCSZ pc = pszHeader; *pc; ++pc) {
    if (*pc == '#') {
      entries.push_back(current);
      current.clear();
    } else {
      current += *pc;
    }
  }
  return entries;
}

// Null stands for both an empty list and a failed allocation, so callers set their count after
// testing the pointer. DosAllocMem commits zero-filled pages, so fields left alone, such as
// fUserDef or szActionName of a default entry, read as 0 or empty.
template <typename T>
T* allocList(ULONG count) {
  PVOID pv = nullptr;
  if (count == 0 || DosAllocMem(&pv, count * sizeof(T), PAG_READ | PAG_WRITE | PAG_COMMIT) != 0) return nullptr;
  return static_cast<T*>(pv);
}

void reportMissingClass(HMODULE hmod, PCSZ pszClass) {
  std::string pattern = pm::res::loadString(hmod, CNR_STR_NO_CLASS).value_or("%s");
  std::string caption = pm::res::loadString(hmod, CNR_STR_ERROR_TITLE).value_or("");
  char szText[512];
  snprintf(szText, sizeof szText, pattern.c_str(), pszClass);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, szText, caption.c_str(), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

// Reads the action link of a stored pair into the list entry. FALSE when
// its class is missing (string 90 was shown).
BOOL readAction(RMFData* pRmf, PCNRDROPPAIR pPair, HMODULE hmod) {
  Process prc;
  Step step;
  // A pair without a Process, or a Process without a Step, simply has no action: the result is
  // TRUE and the action strings keep the zeros of their allocation.
  if (!ztReadFirstElement(pRmf, offsetof(RMFData, lActionObj), &prc, sizeof prc)) return TRUE;
  if (!ztReadFirstElement(&prc, offsetof(Process, lChildList), &step, sizeof step)) return TRUE;
  ztTerminateField(step.szClassName);
  ztTerminateField(step.szRequirementsFile);
  pPair->cLinkage = step.cContainment == 'I' ? 'I' : 'E';
  if (pPair->cLinkage == 'I') {
    // The class is checked before a temporary file is made. On a miss the pair keeps linkage 'I'
    // with both action strings empty, so CnrWriteDropInfo writes no link for it and
    // CnrDeleteDropTempFiles passes over it.
    if (ztsClassIndexByName(step.szClassName) < 0) {
      reportMissingClass(hmod, step.szClassName);
      return FALSE;
    }
    char szTemp[260] = "";
    LONG lMade = ztMakeTmpFileForInternal(&step, szTemp, sizeof szTemp);
    if (lMade == TMPINT_OPEN_FAILED) zteShowError(0, "Error dblOpen");
    if (lMade == TMPINT_HEADER_FAILED) zteShowError(0, "Error writing structure to data file");
    // The temporary file stands in for the internal object: its path is what CnrWriteLink later
    // carries back, and its file name supplies the class code.
    ztSetField(pPair->szActionPath, szTemp);
    ztsFileNamePart(pPair->szActionName, szTemp);
  } else {
    ztSetField(pPair->szActionName, step.szRequirementsFile);
    char szFull[260] = "";
    ztsFindObjectFile(step.szRequirementsFile, szFull, sizeof szFull);
    ztSetField(pPair->szActionPath, szFull);
  }
  return TRUE;
}

std::vector<TypeData> storedTypes(DragDropInfo* pDdi) {
  std::vector<TypeData> types;
  TypeData type;
  DBLCURSOR cur = dblFirst(pDdi, offsetof(DragDropInfo, lTypeList));
  // The result of dblNext is tested before the record is used, so the final unsuccessful read does
  // not add the previous record again.
  while (cur != 0 && (cur = dblNext(&type, sizeof type, cur)) != 0)
    if (type.nType == ZT_TYPE_TYPEDATA) types.push_back(type);
  return types;
}

}  // namespace

LONG CnrDropFlavour(void) {
  SHORT sKind = 0;
  // A failed query counts as the C flavour, the one that offers default types.
  if (ztsQueryTargetKind(&sKind) != 0) return CNR_FLAVOUR_C;
  return sKind == 2 ? CNR_FLAVOUR_CPP : CNR_FLAVOUR_C;
}

ULONG CnrOperationsOf(const RMFData* pRmf) {
  // Each nonzero field adds its flag: copy and link together give 0x0001 | 0x0100 = 0x0101, and
  // four zero fields give 0x1000.
  ULONG fl = 0;
  if (pRmf->nOperCopy) fl |= CNR_OPER_COPY;
  if (pRmf->nOperMove) fl |= CNR_OPER_MOVE;
  if (pRmf->nOperLink) fl |= CNR_OPER_LINK;
  if (pRmf->nOperUnknown) fl |= CNR_OPER_UNKNOWN;
  return fl == 0 ? CNR_OPER_UNKNOWN : fl;
}

void CnrSetOperations(RMFData* pRmf, ULONG flOperations) {
  // Replacing 0 first means at least the unknown field is set. A value of 0x0101 sets copy and
  // link to 1 and the other two to 0.
  if (flOperations == 0) flOperations = CNR_OPER_UNKNOWN;
  pRmf->nOperCopy = (flOperations & CNR_OPER_COPY) ? 1 : 0;
  pRmf->nOperMove = (flOperations & CNR_OPER_MOVE) ? 1 : 0;
  pRmf->nOperLink = (flOperations & CNR_OPER_LINK) ? 1 : 0;
  pRmf->nOperUnknown = (flOperations & CNR_OPER_UNKNOWN) ? 1 : 0;
}

void CnrFreeDropLists(PCNRDROPINFO pBlock) {
  if (pBlock->pTypes) DosFreeMem(pBlock->pTypes);
  if (pBlock->pPairs) DosFreeMem(pBlock->pPairs);
  // Null pointers and zero counts let the lists be freed again or looped over without touching
  // released memory. The pointers must be null or valid on entry, so a new block has to be zeroed.
  pBlock->pTypes = nullptr;
  pBlock->pPairs = nullptr;
  pBlock->cTypes = 0;
  pBlock->cPairs = 0;
}

void CnrBuildDropLists(PCNRDROPINFO pBlock, HMODULE hmod) {
  CnrFreeDropLists(pBlock);
  pBlock->fIncomplete = 0;
  BOOL fCpp = CnrDropFlavour() == CNR_FLAVOUR_CPP;
  std::vector<std::string> typeNames = vocabulary(hmod, fCpp ? CNR_RC_TYPES_CPP : CNR_RC_TYPES_C);
  std::vector<std::string> formatNames = vocabulary(hmod, fCpp ? CNR_RC_FORMATS_CPP : CNR_RC_FORMATS_C);
  // The first string of each vocabulary is the header; the default entries are later cut out of
  // this field.
  ztSetField(pBlock->szTypeHeader, typeNames.empty() ? std::string() : typeNames.front());
  ztSetField(pBlock->szRenderHeader, formatNames.empty() ? std::string() : formatNames.front());

  // Types: the stored ones, else the defaults of the C flavour.
  BOOL fStored = pBlock->ddi.lRecID != 0 || pBlock->ddi.nType == ZT_TYPE_DRAGDROPINFO;
  // A zeroed record has neither an id nor a type, so its lists are not walked and the defaults
  // apply.
  std::vector<TypeData> types = fStored ? storedTypes(&pBlock->ddi) : std::vector<TypeData>();
  if (!types.empty()) {
    pBlock->pTypes = allocList<CNRDROPTYPE>(static_cast<ULONG>(types.size()));
    if (pBlock->pTypes) {
      // The count follows the successful allocation. If the type array cannot be allocated, the
      // type list stays empty but the pairs are still built.
      pBlock->cTypes = static_cast<ULONG>(types.size());
      for (ULONG i = 0; i < pBlock->cTypes; ++i) {
        ztTerminateField(types[i].szType);
        ztSetField(pBlock->pTypes[i].szName, types[i].szType);
        pBlock->pTypes[i].fUserDef = types[i].fUserDef;
      }
    }
  } else if (!fCpp) {
    // With the C++ flavour and no stored types this branch is skipped, leaving pTypes null and
    // cTypes 0.
    std::vector<std::string> defaults = headerEntries(pBlock->szTypeHeader);
    pBlock->pTypes = allocList<CNRDROPTYPE>(static_cast<ULONG>(defaults.size()));
    if (pBlock->pTypes) {
      pBlock->cTypes = static_cast<ULONG>(defaults.size());
      for (ULONG i = 0; i < pBlock->cTypes; ++i) ztSetField(pBlock->pTypes[i].szName, defaults[i]);
    }
  }

  // Rendering pairs: the stored ones with their actions, else the header's.
  std::vector<RMFData> pairs;
  if (fStored) {
    RMFData rmf;
    DBLCURSOR cur = dblFirst(&pBlock->ddi, offsetof(DragDropInfo, lRmfList));
    while (cur != 0 && (cur = dblNext(&rmf, sizeof rmf, cur)) != 0)
      if (rmf.nType == ZT_TYPE_RMFDATA) pairs.push_back(rmf);
  }
  if (!pairs.empty()) {
    pBlock->pPairs = allocList<CNRDROPPAIR>(static_cast<ULONG>(pairs.size()));
    if (!pBlock->pPairs) return;
    pBlock->cPairs = static_cast<ULONG>(pairs.size());
    for (ULONG i = 0; i < pBlock->cPairs; ++i) {
      PCNRDROPPAIR pPair = &pBlock->pPairs[i];
      ztTerminateField(pairs[i].szMechanism);
      ztTerminateField(pairs[i].szFormat);
      ztSetField(pPair->szMechanism, pairs[i].szMechanism);
      ztSetField(pPair->szFormat, pairs[i].szFormat);
      pPair->flOperations = CnrOperationsOf(&pairs[i]);
      // Preset because readAction can return before it sets a linkage, when the pair has no
      // action.
      pPair->cLinkage = 'E';
      // A pair whose action cannot be read stays without it; the later
      // pairs are still read, and the stored list is kept at Save.
      if (!readAction(&pairs[i], pPair, hmod)) pBlock->fIncomplete = 1;
    }
    return;
  }
  std::vector<std::string> defaults = headerEntries(pBlock->szRenderHeader);
  pBlock->pPairs = allocList<CNRDROPPAIR>(static_cast<ULONG>(defaults.size()));
  if (!pBlock->pPairs) return;
  pBlock->cPairs = static_cast<ULONG>(defaults.size());
  for (ULONG i = 0; i < pBlock->cPairs; ++i) {
    // "<mechanism,format>"
    std::string entry = defaults[i];
    // Brackets are optional: "<A,B>" and "A,B" both give mechanism A and format B. The split is at
    // the first comma, so "<A,B,C>" gives format "B,C", and "<A>" gives mechanism A with an empty
    // format.
    if (!entry.empty() && entry.front() == '<') entry.erase(0, 1);
    if (!entry.empty() && entry.back() == '>') entry.pop_back();
    auto comma = entry.find(',');
    ztSetField(pBlock->pPairs[i].szMechanism, entry.substr(0, comma));
    ztSetField(pBlock->pPairs[i].szFormat, comma == std::string::npos ? std::string() : entry.substr(comma + 1));
    pBlock->pPairs[i].flOperations = CNR_OPER_UNKNOWN;
    pBlock->pPairs[i].cLinkage = 'E';
  }
}

BOOL CnrWriteDropInfo(PVOID pOwner, ULONG ulOffset, PCNRDROPINFO pBlock) {
  // The old record and its list fields are discarded, so a new tree is written under a new id
  // rather than the old one updated.
  memset(&pBlock->ddi, 0, sizeof pBlock->ddi);
  pBlock->ddi.nType = ZT_TYPE_DRAGDROPINFO;
  pBlock->ddi.nRecSize = sizeof(DragDropInfo);
  pBlock->ddi.lRecID = static_cast<LONG>(ztsNewRecordId());
  // The record must be stored before its children, because the types and pairs are appended to
  // lists inside it.
  if (dblAppendRecord(pOwner, static_cast<USHORT>(ulOffset), &pBlock->ddi, sizeof pBlock->ddi) == 0) return FALSE;
  BOOL fOk = TRUE;
  for (ULONG i = 0; i < pBlock->cTypes; ++i) {
    TypeData type;
    memset(&type, 0, sizeof type);
    type.nType = ZT_TYPE_TYPEDATA;
    type.nRecSize = sizeof(TypeData);
    type.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(type.szType, pBlock->pTypes[i].szName);
    type.fUserDef = static_cast<SHORT>(pBlock->pTypes[i].fUserDef);
    // A failed type is noted in the result but does not stop the remaining types and pairs from
    // being written.
    if (dblAppendRecord(&pBlock->ddi, offsetof(DragDropInfo, lTypeList), &type, sizeof type) == 0) fOk = FALSE;
  }
  for (ULONG i = 0; i < pBlock->cPairs; ++i) {
    const CNRDROPPAIR& pair = pBlock->pPairs[i];
    RMFData rmf;
    memset(&rmf, 0, sizeof rmf);
    rmf.nType = ZT_TYPE_RMFDATA;
    rmf.nRecSize = sizeof(RMFData);
    rmf.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(rmf.szMechanism, pair.szMechanism);
    ztSetField(rmf.szFormat, pair.szFormat);
    CnrSetOperations(&rmf, pair.flOperations);
    if (dblAppendRecord(&pBlock->ddi, offsetof(DragDropInfo, lRmfList), &rmf, sizeof rmf) == 0) {
      fOk = FALSE;
      // The action link hangs in the pair's own record, so there is nothing to attach it to when
      // that record was not stored.
      continue;
    }
    if (pair.szActionName[0] == '\0') continue;
    // The class code is the text after the first "." of the action name.
    PCSZ pszDot = strchr(pair.szActionName, '.');
    // For "A.B.C" the class code is "B.C"; a name without a dot gives "". A result of 0 means no
    // link was needed, so just negative results count as failures. An internal action's temporary
    // file must still exist here.
    if (CnrWriteLink(&rmf, offsetof(RMFData, lActionObj), pszDot ? pszDot + 1 : "", pair.szActionName,
                     pair.szActionPath, "", pair.cLinkage) < 0)
      fOk = FALSE;
  }
  return fOk;
}

void CnrDeleteDropTempFiles(PCNRDROPINFO pBlock) {
  // Linkage 'I' marks files made by readAction; an external action's path names the user's own
  // object file and must stay.
  for (ULONG i = 0; i < pBlock->cPairs; ++i)
    if (pBlock->pPairs[i].cLinkage == 'I' && pBlock->pPairs[i].szActionPath[0] != '\0')
      DosDelete(pBlock->pPairs[i].szActionPath);
}
