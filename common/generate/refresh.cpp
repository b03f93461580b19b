// User-code refresh: copies the blocks of user code that users edited in the
// generated sources back into the user-code objects they came from.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "generate/ztgenerate.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "zts.h"

namespace {

const char kMarker[] = UDC_MARKER;
const char kBeginTag[] = UDC_BEGIN_TAG;
const char kEndTag[] = UDC_END_TAG;
const char kInternalPrefix[] = "INTERNAL ";
constexpr size_t kMarkerLen = sizeof kMarker - 1;
constexpr size_t kEndTagLen = sizeof kEndTag - 1;

// One marker line taken apart.
struct MARKER {
  LONG lColumn;                 // characters in front of the marker
  char szName[UDC_NAME_MAX + 1];
  BOOL fNameTooLong;
  PCSZ pszAfterMarker;          // the text behind "//$$UDC:"
  PCSZ pszAtColon;              // the text from the ":" behind the name (or the line's end)
};

// The line's text without its newline: its length.
size_t contentLength(PCSZ pszLine) {
  size_t cch = std::strlen(pszLine);
  if (cch > 0 && pszLine[cch - 1] == '\n') --cch;
  return cch;
}

BOOL parseMarker(PCSZ pszLine, MARKER* pMarker) {
  PCSZ pszMarker = std::strstr(pszLine, kMarker);
  if (!pszMarker) return FALSE;
  pMarker->lColumn = static_cast<LONG>(pszMarker - pszLine);
  pMarker->pszAfterMarker = pszMarker + kMarkerLen;
  PCSZ pszEnd = pMarker->pszAfterMarker;
  while (*pszEnd && *pszEnd != ':' && *pszEnd != '\n') ++pszEnd;
  size_t cchName = static_cast<size_t>(pszEnd - pMarker->pszAfterMarker);
  pMarker->fNameTooLong = cchName > UDC_NAME_MAX;
  if (pMarker->fNameTooLong) cchName = 0;
  std::memcpy(pMarker->szName, pMarker->pszAfterMarker, cchName);
  pMarker->szName[cchName] = '\0';
  pMarker->pszAtColon = pszEnd;
  return TRUE;
}

// An end line: ": END $$" directly before the newline (or the file's end).
BOOL isEndLine(PCSZ pszLine) {
  size_t cch = contentLength(pszLine);
  return cch >= kEndTagLen && std::memcmp(pszLine + cch - kEndTagLen, kEndTag, kEndTagLen) == 0;
}

// Generated sources are outside input: a marker may only name a bare file,
// never a drive, a folder or a way up.
BOOL isBareFileName(PCSZ pszName) {
  if (!*pszName) return FALSE;
  if (std::strpbrk(pszName, "\\/:")) return FALSE;
  return std::strstr(pszName, "..") == nullptr;
}

// The objects looked up during one refresh: a name met again (generated
// code uses an object in many places) is not searched for again. An empty
// path records a name that was not found.
using OBJECTLOOKUPS = std::unordered_map<std::string, std::string>;

// Whether a marker line opens a block whose object can be stored back; the
// object's full path goes to pszPath.
BOOL opensStorableBlock(const MARKER* pMarker, PSZ pszPath, ULONG cbPath, OBJECTLOOKUPS* pLookups) {
  if (pMarker->fNameTooLong) return FALSE;
  if (std::strncmp(pMarker->szName, kInternalPrefix, sizeof kInternalPrefix - 1) == 0) return FALSE;
  if (std::strncmp(pMarker->pszAtColon, kBeginTag, sizeof kBeginTag - 1) != 0) return FALSE;
  if (!isBareFileName(pMarker->szName)) return FALSE;
  auto found = pLookups->find(pMarker->szName);
  if (found == pLookups->end()) {
    if (ztsFindTypedFile(pMarker->szName, nullptr, pszPath, cbPath) != 0) pszPath[0] = '\0';
    found = pLookups->emplace(pMarker->szName, pszPath).first;
  }
  if (found->second.empty()) return FALSE;
  std::memcpy(pszPath, found->second.c_str(), found->second.size() + 1);
  return TRUE;
}

// A growing text buffer for a block's body.
struct BODY {
  PSZ psz = nullptr;
  size_t cch = 0;
  size_t cbAlloc = 0;
};

BOOL appendBody(BODY* pBody, PCSZ pszLine) {
  size_t cchLine = std::strlen(pszLine);
  if (pBody->cch + cchLine + 1 > pBody->cbAlloc) {
    size_t cbNew = pBody->cbAlloc ? pBody->cbAlloc * 2 : 4096;
    while (cbNew < pBody->cch + cchLine + 1) cbNew *= 2;
    PSZ pszNew = static_cast<PSZ>(std::realloc(pBody->psz, cbNew));
    if (!pszNew) return FALSE;
    pBody->psz = pszNew;
    pBody->cbAlloc = cbNew;
  }
  std::memcpy(pBody->psz + pBody->cch, pszLine, cchLine + 1);
  pBody->cch += cchLine;
  return TRUE;
}

void storeBlock(const BODY* pBody, LONG lColumn, PCSZ pszObjectPath, PFN_ZTUDCSTORECODE pfnStore) {
  // The body in a zero-filled buffer of its length plus 100, as the store
  // entry expects a terminated text with room behind it.
  PSZ pszBody = static_cast<PSZ>(std::calloc(pBody->cch + 100, 1));
  if (!pszBody) return;
  if (pBody->cch) std::memcpy(pszBody, pBody->psz, pBody->cch);
  PSZ pszStripped = ztRemoveKNBIndents(pszBody, lColumn);
  pfnStore(pszStripped && *pszStripped ? pszStripped : pszBody, pszObjectPath);
  std::free(pszStripped);
  std::free(pszBody);
}

// Scans one generated source for complete blocks and stores each back.
void scanSource(std::FILE* pFile, PFN_ZTUDCSTORECODE pfnStore, char* pchLine, OBJECTLOOKUPS* pLookups) {
  MARKER marker{};
  char szPath[CCHMAXPATH + 1];
  BODY body;
  BOOL fHaveLine = FALSE;
  while (fHaveLine || std::fgets(pchLine, UDC_LINE_BUFFER, pFile)) {
    fHaveLine = FALSE;
    if (!parseMarker(pchLine, &marker)) continue;
    if (!opensStorableBlock(&marker, szPath, 256, pLookups)) continue;
    body.cch = 0;
    if (body.psz) body.psz[0] = '\0';
    BOOL fOpen = TRUE;
    while (fOpen && std::fgets(pchLine, UDC_LINE_BUFFER, pFile)) {
      MARKER next{};
      if (!parseMarker(pchLine, &next)) {
        if (!appendBody(&body, pchLine)) fOpen = FALSE;
        continue;
      }
      if (!isEndLine(pchLine)) {
        fHaveLine = TRUE;  // a new begin line: the open block is abandoned
      } else if (std::strncmp(next.pszAfterMarker, marker.szName, std::strlen(marker.szName)) == 0) {
        storeBlock(&body, marker.lColumn, szPath, pfnStore);
      }
      fOpen = FALSE;
    }
  }
  std::free(body.psz);
}

// The store entry of the user-code class's designer module, reached through
// the module handle of the class's entry in the class table.
PFN_ZTUDCSTORECODE resolveStoreEntry() {
  PZTSSYSINFO pSysInfo = nullptr;
  if (ztsGetSystemInfo(1, &pSysInfo) != 0) return nullptr;
  PFN_ZTUDCSTORECODE pfn = nullptr;
  LONG index = ztsClassIndexByExtension("UDC");
  if (index >= 0 && index < pSysInfo->cClasses) {
    HMODULE hmod = pSysInfo->pClassTable.get()[index].hmod;
    PFN pfnEntry = nullptr;
    if (hmod && DosQueryProcAddr(hmod, UDC_ORD_STORE_CODE, nullptr, &pfnEntry) == NO_ERROR)
      pfn = reinterpret_cast<PFN_ZTUDCSTORECODE>(pfnEntry);
  }
  DosFreeMem(pSysInfo);
  return pfn;
}

// Reads the module file whole. 0, or the refresh's failure code.
LONG readModuleFile(PCSZ pszModuleFile, PSZ* ppchText, ULONG* pcbText) {
  HFILE hf = 0;
  ULONG ulAction = 0;
  if (DosOpen(pszModuleFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return REFRESH_NO_MODULE_FILE;
  FILESTATUS3 status{};
  if (DosQueryFileInfo(hf, FIL_STANDARD, &status, sizeof status) != NO_ERROR) {
    DosClose(hf);
    return REFRESH_NO_SIZE;
  }
  // One byte more than the file, so that the byte behind a last CR exists.
  PSZ pchText = static_cast<PSZ>(std::calloc(status.cbFile + 1, 1));
  ULONG cbRead = 0;
  if (!pchText || DosRead(hf, pchText, status.cbFile, &cbRead) != NO_ERROR || cbRead != status.cbFile) {
    std::free(pchText);
    DosClose(hf);
    return REFRESH_READ_FAILED;
  }
  DosClose(hf);
  *ppchText = pchText;
  *pcbText = cbRead;
  return REFRESH_DONE;
}

}  // namespace

ZTEXPORT LONG ztModuleFileName(PSZ pszOut, ULONG cbOut, PCSZ pszObjectFile) {
  if (!pszOut || cbOut == 0) return -1;
  pszOut[0] = '\0';
  if (!pszObjectFile) return -1;
  size_t cch = std::strlen(pszObjectFile);
  // Only a "." of the file name counts, not one in a folder's name.
  PCSZ pszName = pszObjectFile;
  for (PCSZ p = pszObjectFile; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') pszName = p + 1;
  PCSZ pszDot = std::strrchr(pszName, '.');
  size_t cchStem = pszDot ? static_cast<size_t>(pszDot - pszObjectFile) : cch;
  if (cchStem + 4 + 1 > cbOut) return -1;
  std::memcpy(pszOut, pszObjectFile, cchStem);
  std::memcpy(pszOut + cchStem, ".MOD", 5);
  return 0;
}

ZTEXPORT PSZ ztRemoveKNBIndents(PCSZ pszText, LONG lColumn) {
  if (!pszText) return nullptr;
  size_t cch = std::strlen(pszText);
  PSZ pszResult = static_cast<PSZ>(std::malloc(cch + 1));
  if (!pszResult) return nullptr;
  size_t cchOut = 0;
  LONG lDropped = 0;
  BOOL fDropping = TRUE;
  for (size_t i = 0; i < cch; ++i) {
    char ch = pszText[i];
    if (fDropping && ch == ' ' && lDropped < lColumn) {
      ++lDropped;
      continue;
    }
    fDropping = FALSE;
    pszResult[cchOut++] = ch;
    if (ch == '\n') {
      fDropping = TRUE;
      lDropped = 0;
    }
  }
  // The block's final newline goes.
  if (cchOut > 0) --cchOut;
  pszResult[cchOut] = '\0';
  return pszResult;
}

ZTEXPORT LONG ztRefreshUDCComponents(PCSZ pszObjectFile) {
  char szModuleFile[CCHMAXPATH];
  if (ztModuleFileName(szModuleFile, sizeof szModuleFile, pszObjectFile) != 0) return REFRESH_NO_MODULE_FILE;

  PSZ pchList = nullptr;
  ULONG cbList = 0;
  LONG rc = readModuleFile(szModuleFile, &pchList, &cbList);
  if (rc != REFRESH_DONE) return rc;

  PFN_ZTUDCSTORECODE pfnStore = resolveStoreEntry();
  if (!pfnStore) {
    std::free(pchList);
    return REFRESH_NO_STORE_ENTRY;
  }

  char* pchLine = static_cast<char*>(std::malloc(UDC_LINE_BUFFER));
  if (!pchLine) {
    std::free(pchList);
    return REFRESH_READ_FAILED;
  }

  // Lines end at a CR (the LF behind it goes with it); only lines whose CR
  // lies within the first 32768 bytes count, and a last line without CR is
  // not used.
  ULONG cbUsed = cbList < UDC_MODULE_FILE_MAX ? cbList : UDC_MODULE_FILE_MAX;
  ULONG ulStart = 0;
  OBJECTLOOKUPS lookups;
  for (ULONG i = 0; i < cbUsed; ++i) {
    if (pchList[i] != '\r') continue;
    pchList[i] = '\0';
    if (i + 1 < cbList) pchList[i + 1] = '\0';
    PCSZ pszSource = pchList + ulStart;
    ulStart = i + 2;
    ++i;
    if (!*pszSource) continue;
    std::FILE* pFile = pm::dos::openFile(pszSource, "r");
    if (!pFile) continue;
    scanSource(pFile, pfnStore, pchLine, &lookups);
    std::fclose(pFile);
  }

  std::free(pchLine);
  std::free(pchList);
  return REFRESH_DONE;
}
